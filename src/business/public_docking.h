#pragma once
// Page 3 "公开对接": the docking entries merchants have published. The load
// runs on a worker and posts its rows to the window; the search and the join
// run on the GUI thread. Loads and searches never overlap: each waits for
// the one in progress (RunGate), so the list always shows whole runs.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "business/run_gate.h"
#include "core/cancel.h"
#include "hall/hall_pages.h"

namespace lanxi {

namespace docking_text {
inline constexpr const char* kEnterSearch = "请输入搜索内容";
}  // namespace docking_text

// What the public-list operations work on: the page, the hall's page
// switcher (a load or search ends on page 3), the hall as the context of
// steps posted from a worker (dropped once it is gone) and the gate that
// keeps runs apart. Made on the GUI thread; copied into every worker.
struct PublicDockingContext {
  PublicDockingPage page;
  ui::PageSwitcher pages;
  QPointer<QObject> window;
  std::shared_ptr<RunGate> gate;
};

// `LoadPublicDockings` (worker thread): waits for any run in progress, then
// empties the list, disables the hall, runs the animation on 进度条7, asks for
// the public list and computes the rows of the entries with supply; the rows,
// the end of the animation, the enabled hall and page 3 reach the window in
// one posted step. Ends early, leaving the hall enabled, when `token` stops.
void LoadPublicDockings(const PublicDockingContext& context, const CancelToken& token);

// `SearchPublicDockings` ("搜索项目", GUI thread): the entries of the project
// the search text finds (the last one found). An empty search text shows
// "请输入搜索内容" and then runs `startLoad` (a new LoadPublicDockings).
void SearchPublicDockings(const PublicDockingContext& context, const std::function<void()>& startLoad);

// "加入专属(J)" (GUI thread): joins the selected entry's code; after a success
// `reloadExclusive` runs; the reply is shown in every case.
void JoinPublicDocking(const PublicDockingPage& page, const std::function<void()>& reloadExclusive);

}  // namespace lanxi
