#include "business/docking.h"

#include <QAbstractButton>
#include <QPointer>

#include "business/exclusive_docking.h"
#include "business/public_docking.h"

namespace lanxi {

void AttachDocking(HallWindow& hall) {
  const ExclusiveDockingPage own = hall.exclusiveDocking;
  const PublicDockingContext pub{hall.publicDocking, hall.frame.pages, QPointer<QObject>(&hall), RunGate::Make()};
  HallWindow* w = &hall;

  // The loading bars show only while a load runs.
  own.loading.SetVisible(false);
  pub.page.loading.SetVisible(false);

  HallHooks& h = hall.hooks;
  h.loadExclusiveDockings = [own] { LoadExclusiveDockings(own); };
  h.loadPublicDockings = [pub](const CancelToken& token) { LoadPublicDockings(pub, token); };
  h.copyDockingCode = [own] { CopyDockingCode(own); };
  h.pauseDocking = [own] { PauseDocking(own); };
  h.resumeDocking = [own] { ResumeDocking(own); };
  h.deleteDocking = [own] { DeleteDocking(own); };
  h.joinPublicDocking = [pub, own] { JoinPublicDocking(pub.page, [own] { LoadExclusiveDockings(own); }); };

  auto startPublicLoad = [w] { w->StartPublicDockingLoad(); };
  auto onClick = [w](const ui::Button& button, std::function<void()> f) {
    QObject::connect(button.Get(), &QAbstractButton::clicked, w, [f = std::move(f)] { f(); });
  };
  onClick(own.join, [own] { JoinDockingByCode(own); });
  onClick(own.remove, [own] { DeleteDocking(own); });
  onClick(pub.page.search, [pub, startPublicLoad] { SearchPublicDockings(pub, startPublicLoad); });
  // The hall is disabled before the handler returns, so clicks delivered
  // before the load's first step reaches the window start nothing beside it.
  onClick(pub.page.refresh, [startPublicLoad] { startPublicLoad(); });
}

}  // namespace lanxi
