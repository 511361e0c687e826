#pragma once
// HallOptionsDialog "设置": switches the code-arrival notice, auto-copy and
// auto-release on and off. "确定" writes them into the [hall] section of
// client.ini and into the running configuration, so they apply at once.
#include <string>

#include <QDialog>

class QCheckBox;

namespace lanxi {

class HallOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // `iniPath`: the client.ini to write (DefaultConfigPath() in the client).
  HallOptionsDialog(QWidget* parent, std::string iniPath);

  QCheckBox* notifyCodes() const { return notify_; }
  QCheckBox* autoCopy() const { return copy_; }
  QCheckBox* autoRelease() const { return release_; }

  // Writes the boxes into client.ini and the running configuration; a
  // failed write shows its reason and keeps the dialog open. True when saved.
  bool Save();

 private:
  std::string iniPath_;
  QCheckBox* notify_;
  QCheckBox* copy_;
  QCheckBox* release_;
};

}  // namespace lanxi
