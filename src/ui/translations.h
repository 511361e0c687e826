#pragma once
// The whole interface is Chinese, so Qt's own texts are too: the standard
// buttons of message boxes (确定, 取消, 是, 否), the edit boxes' right-click
// menus and the other texts Qt draws itself, whatever the desktop's locale.
class QCoreApplication;

namespace lanxi::ui {

// The program's name as users know it; it titles windows and boxes that have
// no title of their own.
inline constexpr const char* kApplicationDisplayName = "岚汐短信验证码平台";

// Installs Qt's zh_CN translations (qtbase_zh_CN.qm from Qt's translations
// folder) into `app` and gives the application its display name. Returns
// false when the translations are not installed; the texts then stay English
// and the rest of the client works as before.
bool UseChineseQtTexts(QCoreApplication& app);

}  // namespace lanxi::ui
