#pragma once
// Page 2 "专属对接": the docking codes the user has joined. Loading the list,
// joining by code, pausing, resuming, deleting and copying a code. Everything
// here runs on the GUI thread.
#include "hall/hall_pages.h"

namespace lanxi {

namespace docking_text {
inline constexpr const char* kBadCode = "对接码输入错误";        // join with a code of 12 bytes or less
inline constexpr const char* kOperationFailed = "操作对接失败";  // pause or resume without a usable code
inline constexpr const char* kChooseToDelete = "请选择要删除的对接";
inline constexpr const char* kAskPause = "暂停对接";
inline constexpr const char* kAskResume = "恢复对接码";
inline constexpr const char* kAskDelete = "删除对接";
}  // namespace docking_text

// `LoadExclusiveDockings`: empties the list, disables the hall, runs the
// animation on 进度条3, asks for the list and shows every record of more than
// 8 fields; then hides the bar and enables the hall. Shows no message.
void LoadExclusiveDockings(const ExclusiveDockingPage& page);

// "确定": joins the code in the edit (trimmed); reloads the list on success,
// shows the reply otherwise. The edit keeps its text.
void JoinDockingByCode(const ExclusiveDockingPage& page);

// "暂停对接(Z)" and "恢复对接码(H)": after the question, sends the switch and
// writes the new status into the row on success.
void PauseDocking(const ExclusiveDockingPage& page);
void ResumeDocking(const ExclusiveDockingPage& page);

// "删除对接(S)", "删除对接(H)" and "删除对接码(P)": after the question, deletes
// the entry and removes its row (no reload).
void DeleteDocking(const ExclusiveDockingPage& page);

// "复制对接码", "复制对接码(Y)": the selected row's code to the clipboard.
void CopyDockingCode(const ExclusiveDockingPage& page);

}  // namespace lanxi
