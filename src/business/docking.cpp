#include "business/docking.h"

#include <QAbstractButton>
#include <QPointer>

#include "business/exclusive_docking.h"
#include "business/public_docking.h"

namespace lanxi {

ExclusiveDockingPage ExclusiveDockingPage::Of(HallWindow& w) {
  ExclusiveDockingPage p;
  p.hall = ui::Window(&w);
  p.list = w.超级列表框_专属列表;
  p.joinCode = w.编辑框_加入对接;
  p.join = w.按钮1_加入对接;
  p.remove = w.超级按钮_删除对接;
  p.progress = w.进度条3;
  return p;
}

PublicDockingPage PublicDockingPage::Of(HallWindow& w) {
  PublicDockingPage p;
  p.hall = ui::Window(&w);
  p.pages = w.高级选择夹2;
  p.list = w.超级列表框_公开专属列表;
  p.searchText = w.编辑框_公开专属列表;
  p.search = w.按钮3;
  p.refresh = w.按钮1;
  p.progress = w.进度条7;
  return p;
}

void AttachDocking(HallWindow& hall) {
  const ExclusiveDockingPage own = ExclusiveDockingPage::Of(hall);
  const PublicDockingPage pub = PublicDockingPage::Of(hall);
  HallWindow* w = &hall;
  const QPointer<QObject> window(w);
  const std::shared_ptr<RunGate> gate = RunGate::Make();

  // The loading bars show only while a load runs.
  own.progress.SetVisible(false);
  pub.progress.SetVisible(false);

  HallHooks& h = hall.hooks;
  h.loadExclusiveDockings = [own] { LoadExclusiveDockings(own); };
  h.loadPublicDockings = [pub, window, gate](const CancelToken& token) {
    LoadPublicDockings(pub, window, *gate, token);
  };
  h.copyDockingCode = [own] { CopyDockingCode(own); };
  h.pauseDocking = [own] { PauseDocking(own); };
  h.resumeDocking = [own] { ResumeDocking(own); };
  h.deleteDocking = [own] { DeleteDocking(own); };
  h.joinPublicDocking = [pub, own] { JoinPublicDocking(pub, [own] { LoadExclusiveDockings(own); }); };

  auto startPublicLoad = [w] {
    if (w->hooks.loadPublicDockings) w->Threads().Start(w->hooks.loadPublicDockings);
  };
  auto onClick = [w](const ui::Button& button, std::function<void()> f) {
    QObject::connect(button.Get(), &QAbstractButton::clicked, w, [f = std::move(f)] { f(); });
  };
  onClick(own.join, [own] { JoinDockingByCode(own); });
  onClick(own.remove, [own] { DeleteDocking(own); });
  onClick(pub.search, [pub, gate, startPublicLoad] { SearchPublicDockings(pub, *gate, startPublicLoad); });
  // The hall is disabled before the handler returns, so clicks delivered
  // before the load's first step reaches the window start nothing beside it.
  onClick(pub.refresh, [pub, startPublicLoad] {
    pub.hall.SetEnabled(false);
    startPublicLoad();
  });
}

}  // namespace lanxi
