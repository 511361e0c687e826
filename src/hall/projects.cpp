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
  page.loading.SetRange(0, kReplyArrived);
  page.loading.SetPosition(0);
  page.loading.SetVisible(true);
  for (int i = 1; i <= kAnimationSteps; ++i) {
    page.loading.SetPosition(i * kAnimationStep);
    ui::PumpDelay(Timings().loadAnimationStepMs);
  }
}

void BeginLoad(const ProjectsPage& page) {
  page.projects.DeleteAllRows();
  page.hall.SetEnabled(false);
  LoadingAnimation(page);
}

void EndLoad(const ProjectsPage& page) {
  page.hall.SetEnabled(true);
  page.loading.SetVisible(false);
}

void Fill(const ProjectsPage& page, const std::vector<ProjectRow>& rows) {
  for (const ProjectRow& r : rows) {
    const int row = page.projects.AppendRow(r.id);
    page.projects.SetCellText(row, projcol::kName, r.name);
    page.projects.SetCellText(row, projcol::kPrice, r.price);
    page.projects.SetCellText(row, projcol::kType, r.type);
    page.projects.SetCellText(row, projcol::kFavourite, r.mark);
  }
}

// The list view of a "/liebiao_xm/" search text: the full list for an empty
// text, else the search.
void LoadList(const ProjectsPage& page, const std::string& searchText, ProjectView view) {
  page.favouritesOnly.SetChecked(false);
  BeginLoad(page);
  const std::string reply = protocol::Request(Api::liebiao_xm, protocol::LoggedInUrl(Api::liebiao_xm, {searchText}));
  page.loading.SetPosition(kReplyArrived);
  Fill(page, ProjectRows(reply, view));
  EndLoad(page);
}

// The text a refusal shows: the server's reply, or why no reply came.
std::string RefusalText(const std::string& reply) { return reply.empty() ? "网络连接失败" : reply; }

}  // namespace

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
  const int row = page.projects.SelectedRow();
  const std::string id = page.projects.CellText(row, projcol::kId);
  if (id.empty()) return;
  const std::string value =
      id + "#c-" + page.projects.CellText(row, projcol::kName) + "#c-" + page.projects.CellText(row, projcol::kPrice);
  const std::string reply =
      protocol::Request(Api::xiangmu_shouchan, protocol::LoggedInUrl(Api::xiangmu_shouchan, {value}));
  if (protocol::WordSucceeded(reply)) {
    // The row is marked only while it still shows the project asked for.
    if (page.projects.CellText(row, projcol::kId) == id) page.projects.SetCellText(row, projcol::kFavourite, project_text::kFavouriteMark);
    return;
  }
  ui::MessageBox(RefusalText(reply), ui::StyleQuestion);
}

void RemoveSelectedFavourite(const ProjectsPage& page) {
  const int row = page.projects.SelectedRow();
  const std::string id = page.projects.CellText(row, projcol::kId);
  if (!IsDigits(id) || ToInteger(id) < 1000) return;
  page.hall.SetEnabled(false);
  LoadingAnimation(page);
  const std::string reply = protocol::Request(Api::xiangmu_qxsc, protocol::LoggedInUrl(Api::xiangmu_qxsc, {id}));
  if (protocol::WordSucceeded(reply) && page.projects.CellText(row, projcol::kId) == id) page.projects.DeleteRow(row);
  EndLoad(page);
}

void AttachProjects(HallWindow& hall) {
  const ProjectsPage page = hall.projects;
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
  onClick(page.applyProject, [w, page] {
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
