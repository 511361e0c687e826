#include "ui/translations.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace lanxi::ui {

bool UseChineseQtTexts(QCoreApplication& app) {
  if (auto* gui = qobject_cast<QGuiApplication*>(&app))
    gui->setApplicationDisplayName(QString::fromUtf8(kApplicationDisplayName));
  // One translator for the life of the application, owned by it.
  auto* qtTexts = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!qtTexts->load("qtbase_zh_CN", folder)) {
    delete qtTexts;
    return false;
  }
  QCoreApplication::installTranslator(qtTexts);
  return true;
}

}  // namespace lanxi::ui
