#include "hall/projects.h"

#include <QAbstractButton>

#include "core/text.h"
#include "core/timing.h"
#include "hall/apply_project_window.h"
#include "hall/project_list.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

using protocol::Api;

// The loading bar runs from 0 to the position a load sets when its reply has
// arrived; the animation before the request steps through its first fifth.
constexpr int kReplyArrived = 600;
constexpr int kAnimationSteps = 5;
constexpr int kAnimationStep = 25;

// Shows the bar and steps it while the window keeps processing its events.
void LoadingAnimation(const ProjectsPage& page) {
  page.progress.SetRange(0, kReplyArrived);
  page.progress.SetPosition(0);
  page.progress.SetVisible(true);
  for (int i = 1; i <= kAnimationSteps; ++i) {
    page.progress.SetPosition(i * kAnimationStep);
    ui::PumpDelay(Timings().loadAnimationStepMs);
  }
}

void BeginLoad(const ProjectsPage& page) {
  page.list.DeleteAllRows();
  page.hall.SetEnabled(false);
  LoadingAnimation(page);
}

void EndLoad(const ProjectsPage& page) {
  page.hall.SetEnabled(true);
  page.progress.SetVisible(false);
}

void Fill(const ProjectsPage& page, const std::vector<ProjectRow>& rows) {
  for (const ProjectRow& r : rows) {
    const int row = page.list.AppendRow(r.id);
    page.list.SetCellText(row, projcol::kName, r.name);
    page.list.SetCellText(row, projcol::kPrice, r.price);
    page.list.SetCellText(row, projcol::kType, r.type);
    page.list.SetCellText(row, projcol::kFavourite, r.mark);
  }
}

// The list view of a "/liebiao_xm/" search text: the full list for an empty
// text, else the search.
void LoadList(const ProjectsPage& page, const std::string& searchText, ProjectView view) {
  page.favouritesOnly.SetChecked(false);
  BeginLoad(page);
  const std::string reply = protocol::Request(Api::liebiao_xm, protocol::LoggedInUrl(Api::liebiao_xm, {searchText}));
  page.progress.SetPosition(kReplyArrived);
  Fill(page, ProjectRows(reply, view));
  EndLoad(page);
}

// The text a refusal shows: the server's reply, or why no reply came.
std::string RefusalText(const std::string& reply) { return reply.empty() ? "网络连接失败" : reply; }

}  // namespace

ProjectsPage ProjectsPage::Of(HallWindow& w) {
  ProjectsPage p;
  p.hall = ui::Window(&w);
  p.list = w.超级列表框_项目列表_收短信;
  p.searchText = w.编辑框_项目列表_收短信_搜索项目;
  p.search = w.按钮_项目列表_收短信_搜索;
  p.refresh = w.按钮_项目列表_收短信_刷新;
  p.favouritesOnly = w.选择框_已收藏项目列表;
  p.apply = w.超级按钮1;
  p.progress = w.进度条1;
  p.statusBar = w.状态条1;
  return p;
}

void LoadProjectList(const ProjectsPage& page) { LoadList(page, "", ProjectView::FullList); }

void SearchProjectList(const ProjectsPage& page) {
  const std::string text = page.searchText.Text();
  if (text.empty()) {
    ui::MessageBox(project_text::kEnterSearch, ui::StyleQuestion);
    return;
  }
  LoadList(page, text, ProjectView::Search);
}

void ShowFavouriteProjects(const ProjectsPage& page) {
  BeginLoad(page);
  const std::string reply = protocol::Request(Api::xiangmu_ysc, protocol::LoggedInUrl(Api::xiangmu_ysc));
  Fill(page, ProjectRows(reply, ProjectView::Favourites));
  EndLoad(page);
}

void AddSelectedFavourite(const ProjectsPage& page) {
  const int row = page.list.SelectedRow();
  const std::string id = page.list.CellText(row, projcol::kId);
  if (id.empty()) return;
  const std::string value =
      id + "#c-" + page.list.CellText(row, projcol::kName) + "#c-" + page.list.CellText(row, projcol::kPrice);
  const std::string reply =
      protocol::Request(Api::xiangmu_shouchan, protocol::LoggedInUrl(Api::xiangmu_shouchan, {value}));
  if (protocol::WordSucceeded(reply)) {
    // The row is marked only while it still shows the project asked for.
    if (page.list.CellText(row, projcol::kId) == id) page.list.SetCellText(row, projcol::kFavourite, project_text::kFavouriteMark);
    return;
  }
  ui::MessageBox(RefusalText(reply), ui::StyleQuestion);
}

void RemoveSelectedFavourite(const ProjectsPage& page) {
  const int row = page.list.SelectedRow();
  const std::string id = page.list.CellText(row, projcol::kId);
  if (!IsDigits(id) || ToInteger(id) < 1000) return;
  page.hall.SetEnabled(false);
  LoadingAnimation(page);
  const std::string reply = protocol::Request(Api::xiangmu_qxsc, protocol::LoggedInUrl(Api::xiangmu_qxsc, {id}));
  if (protocol::WordSucceeded(reply) && page.list.CellText(row, projcol::kId) == id) page.list.DeleteRow(row);
  EndLoad(page);
}

void AttachProjects(HallWindow& hall) {
  const ProjectsPage page = ProjectsPage::Of(hall);
  HallWindow* w = &hall;

  auto onClick = [w](const ui::Button& button, std::function<void()> f) {
    QObject::connect(button.Get(), &QAbstractButton::clicked, w, [f = std::move(f)] { f(); });
  };
  onClick(page.refresh, [page] { LoadProjectList(page); });
  onClick(page.search, [page] { SearchProjectList(page); });
  // `clicked` comes from the user only; the loads' own unchecking sends none.
  QObject::connect(page.favouritesOnly.Get(), &QAbstractButton::clicked, w, [page](bool checked) {
    if (checked)
      ShowFavouriteProjects(page);
    else
      LoadProjectList(page);
  });
  onClick(page.apply, [w, page] {
    ApplyProjectWindow::Options o;
    o.statusLine = [](const std::string& text) { ui::MessageBox(text, ui::StyleOk); };
    ApplyProjectWindow::OpenModal(w, std::move(o));
  });

  HallHooks& h = hall.hooks;
  h.loadProjectList = [page] { LoadProjectList(page); };
  h.addFavourite = [page] { AddSelectedFavourite(page); };
  h.removeFavourite = [page] { RemoveSelectedFavourite(page); };
}

}  // namespace lanxi
