/*
 * The dialog builds three check boxes from the running HallOptions. On 确定 it writes them to the
 * "hall" section of the ini file at iniPath_, then into the running configuration. The ini write
 * comes first, so a failed write leaves the running configuration unchanged and the dialog open.
 * 取消 closes without saving anything.
 */
#include "hall/hall_options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config.h"
#include "core/ini_edit.h"
#include "ui/dialogs.h"

namespace lanxi {

namespace {
// Booleans are stored in the ini as the words "true" and "false".
const char* Flag(bool on) { return on ? "true" : "false"; }
}  // namespace

HallOptionsDialog::HallOptionsDialog(QWidget* parent, std::string iniPath)
    : QDialog(parent), iniPath_(std::move(iniPath)) {
  setObjectName("HallOptionsDialog");
  setWindowTitle(QString::fromUtf8("设置"));
  const HallOptions now = AppConfig().hall;
  auto* layout = new QVBoxLayout(this);
  // Each call names the box, sets its text and starting state, and stacks it under the previous
  // box in call order.
  auto box = [&](const char* name, const char* text, bool checked) {
    auto* b = new QCheckBox(QString::fromUtf8(text), this);
    b->setObjectName(name);
    b->setChecked(checked);
    layout->addWidget(b);
    return b;
  };
  notify_ = box("notifyCodes", "验证码到达时显示桌面通知", now.notifyCodes);
  copy_ = box("autoCopy", "自动复制最新的验证码（两秒内改动过的剪贴板不覆盖）", now.autoCopy);
  release_ = box("autoRelease", "号码超时未收到短信时自动释放", now.autoRelease);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
  layout->addWidget(buttons);
  // accept() runs only after Save succeeds, so a failed write keeps the dialog and the user's
  // choices on screen.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Save()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool HallOptionsDialog::Save() {
  HallOptions options;
  options.notifyCodes = notify_->isChecked();
  options.autoCopy = copy_->isChecked();
  options.autoRelease = release_->isChecked();
  std::string error;
  if (!SaveIniValues(iniPath_, "hall",
                     {{"notifyCodes", Flag(options.notifyCodes)},
                      {"autoCopy", Flag(options.autoCopy)},
                      {"autoRelease", Flag(options.autoRelease)}},
                     &error)) {
    ui::MessageBox("设置保存失败：" + error, ui::StyleQuestion);
    return false;
  }
  // The whole configuration is copied and only its hall part replaced, so the other settings stay
  // as they were.
  Config config = AppConfig();
  config.hall = options;
  SetAppConfig(config);
  return true;
}

}  // namespace lanxi
