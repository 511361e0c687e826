#pragma once
// Taking numbers, releasing and blacklisting them, and taking a held number
// again. Each takes the page's controls; which thread runs it is given per
// function.
#include <optional>
#include <string>

#include "hall/numbers_page.h"

namespace lanxi {

namespace number_text {
inline constexpr const char* kTooMany = "一次最多只能取10个号码";
inline constexpr const char* kBadCount = "获取数量必须是0到10的整数";
// In the status bar when "获取号码" finds no project in the chooser.
inline constexpr const char* kNoProject = "请先选择项目：项目选择框中没有可取号的项目";
inline constexpr const char* kNoNamedNumber = "请先输入要指定的号码";
inline constexpr const char* kReleasingBatch = "正在释放当前列表手机号码中请稍候..";  // batch take, blacklist all
inline constexpr const char* kReleasingNamed = "当前正在释放列表手机号码中请稍候..";  // named take, release all
inline constexpr const char* kAskRelease = "释放号码";
inline constexpr const char* kAskBlacklist = "拉黑号码";
inline constexpr const char* kWaitingAgain = "还没有收到短信";
}  // namespace number_text

// At most this many numbers per batch take.
inline constexpr int kMaxTake = 10;

// The count box read as a whole number: its text must be decimal digits
// only (no sign, no blank, not empty); -1 when it is not. A count past
// kMaxTake reads as kMaxTake + 1, however long its digits run.
int ReadTakeCount(const std::string& text);

// "确定释放全部N个号码？" / "确定将全部N个号码加黑？加黑后无法再取到这些号码。"
std::string ReleaseAllQuestion(int count, bool blacklist);

// Filter values of a batch take, as they go into the request.
struct TakeFilters {
  std::string carrier;  // "" for "默认", else the item index: 1 移动, 2 联通, 3 电信
  std::string region;   // "" for "默认", else the region name
  std::string card;     // "" for "默认", else the item index: 1 实卡, 2 虚拟卡
};
TakeFilters ReadTakeFilters(const NumbersPage& page);

// "获取号码": releases the held numbers, empties the list and takes as many
// numbers as `编辑框_取号_获取数量` asks for (at most 10), in two halves.
// BeginBatchTake runs in the button's handler on the window's thread: it
// refuses a count that is not a whole number or is above 10 with its message,
// and a chooser without a project with the reason in the status bar (nothing:
// nothing is released), or disables the number-operation group before
// the handler returns, so no click delivered before the take's thread gets
// going can start a second number operation beside it. RunBatchTake does the
// rest on its own thread and enables the group at its end.
// BeginBatchTake gives the count it accepted (nothing when it refused), which
// RunBatchTake falls back on when the box no longer holds a valid count.
std::optional<int> BeginBatchTake(const NumbersPage& page);
void RunBatchTake(const NumbersPage& page, int clickedCount);

// "指定取号": releases the held numbers, empties the list and asks for the
// number in `编辑框_取号_指定` (window thread).
void NamedTake(const NumbersPage& page);

// "释放号码" / "号码加黑" buttons: after a Yes to ReleaseAllQuestion, release
// (or blacklist) every number in the list, then empty it (window thread). An
// empty list asks nothing and sends nothing.
void ReleaseAll(const NumbersPage& page, bool blacklist);

// "释放号码" / "拉黑号码" of the popup: after a Yes, release (or blacklist)
// the selected row's number and delete that row (window thread).
void ReleaseSelected(const NumbersPage& page, bool blacklist);

// "再次使用号码": asks for the selected row's number again under the chooser's
// project and restarts its wait (window thread).
void ReuseSelected(const NumbersPage& page);

}  // namespace lanxi
