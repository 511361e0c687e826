#include "hall/projects.h"

#include <QAbstractButton>

#include "core/project_id.h"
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

// The loading bar has the range of every loading bar (0 to 100); the
// position a load sets when its reply has arrived is past it and shows the
// bar full.
constexpr int kReplyArrived = 600;
constexpr int kAnimationSteps = 5;
constexpr int kAnimationStep = 25;

// Shows the bar and steps it while the window keeps processing its events.
void LoadingAnimation(const ProjectsPage& page) {
  page.loading.ShowEmpty();
  for (int i = 1; i <= kAnimationSteps; ++i) {
    page.loading.SetPosition(i * kAnimationStep);
    ui::PumpDelay(Timings().loadAnimationStepMs);
  }
}

void BeginLoad(const ProjectsPage& page) {
  page.failure.Clear();
  page.projects.DeleteAllRows();
  page.hall.SetEnabled(false);
  LoadingAnimation(page);
}

void EndLoad(const ProjectsPage& page) {
  page.hall.SetEnabled(true);
  page.loading.SetVisible(false);
}

// The list stays empty and no box is shown when a load fails on the
// network; the status bar says why, so the click is not taken as ignored.
void ReportFailure(const ProjectsPage& page, const protocol::Reply& reply) {
  if (reply.Failed()) page.failure.Show(protocol::FailureMessage(reply));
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
  const protocol::Reply reply = protocol::Send(Api::liebiao_xm, protocol::LoggedInUrl(Api::liebiao_xm, {searchText}));
  page.loading.SetPosition(kReplyArrived);
  Fill(page, ProjectRows(reply.body, view));
  ReportFailure(page, reply);
  EndLoad(page);
}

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
  const protocol::Reply reply = protocol::Send(Api::xiangmu_ysc, protocol::LoggedInUrl(Api::xiangmu_ysc));
  Fill(page, ProjectRows(reply.body, ProjectView::Favourites));
  ReportFailure(page, reply);
  EndLoad(page);
}

void AddSelectedFavourite(const ProjectsPage& page) {
  const int row = page.projects.SelectedRow();
  const std::string id = page.projects.CellText(row, projcol::kId);
  if (id.empty()) return;
  const std::string value =
      id + "#c-" + page.projects.CellText(row, projcol::kName) + "#c-" + page.projects.CellText(row, projcol::kPrice);
  page.failure.Clear();
  const protocol::Reply reply =
      protocol::Send(Api::xiangmu_shouchan, protocol::LoggedInUrl(Api::xiangmu_shouchan, {value}));
  if (protocol::WordSucceeded(reply.body)) {
    // The row is marked only while it still shows the project asked for.
    if (page.projects.CellText(row, projcol::kId) == id) page.projects.SetCellText(row, projcol::kFavourite, project_text::kFavouriteMark);
    return;
  }
  ui::MessageBox(protocol::ReplyTextOrFailure(reply), ui::StyleQuestion);
}

bool RemovableFavouriteId(const std::string& idCell) {
  return IsDigits(idCell) && idCell.size() <= 9 && CountsAsProject(ToInt(idCell));
}

void RemoveSelectedFavourite(const ProjectsPage& page) {
  const int row = page.projects.SelectedRow();
  const std::string id = page.projects.CellText(row, projcol::kId);
  if (!RemovableFavouriteId(id)) return;
  page.failure.Clear();
  page.hall.SetEnabled(false);
  LoadingAnimation(page);
  const protocol::Reply reply = protocol::Send(Api::xiangmu_qxsc, protocol::LoggedInUrl(Api::xiangmu_qxsc, {id}));
  if (protocol::WordSucceeded(reply.body) && page.projects.CellText(row, projcol::kId) == id)
    page.projects.DeleteRow(row);
  ReportFailure(page, reply);  // a refusal by the server shows nothing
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
    o.statusLine = [page](const std::string& text) {
      if (text.empty())
        page.failure.Clear();
      else
        page.failure.Show(text);
    };
    ApplyProjectWindow::OpenModal(w, std::move(o));
  });

  HallHooks& h = hall.hooks;
  h.loadProjectList = [page] { LoadProjectList(page); };
  h.addFavourite = [page] { AddSelectedFavourite(page); };
  h.removeFavourite = [page] { RemoveSelectedFavourite(page); };
}

}  // namespace lanxi
