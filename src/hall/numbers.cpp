#include "hall/numbers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <memory>

#include "core/config.h"
#include "core/login_state.h"
#include "hall/attribution_worker.h"
#include "hall/copy_commands.h"
#include "hall/kept_numbers.h"
#include "hall/number_commands.h"
#include "hall/project_chooser.h"
#include "hall/sms_poller.h"

namespace lanxi {

void AttachNumbers(HallWindow& hall) {
  const NumbersPage page = NumbersPage::Of(hall);
  HallWindow* w = &hall;

  auto onClick = [w](const ui::Button& button, std::function<void()> f) {
    QObject::connect(button.Get(), &QAbstractButton::clicked, w, [f = std::move(f)] { f(); });
  };
  // The hall is disabled here already, before the handler returns, so that
  // clicks delivered before the load's thread gets going start nothing beside it.
  onClick(page.refreshChooser, [w, page] {
    page.hall.SetEnabled(false);
    w->Threads().Start([page](const CancelToken&) { LoadProjectChooser(page); });
  });
  onClick(page.search, [page] { SearchProjects(page); });
  onClick(page.take, [w, page] {
    if (const std::optional<int> count = BeginBatchTake(page))
      w->Threads().Start([page, n = *count](const CancelToken&) { RunBatchTake(page, n); });
  });
  onClick(page.takeNamed, [page] { NamedTake(page); });
  onClick(page.releaseAll, [page] { ReleaseAll(page, false); });
  onClick(page.blacklistAll, [page] { ReleaseAll(page, true); });
  QObject::connect(page.numbers.Control().Get(), &QTableWidget::cellDoubleClicked, w,
                   [page] { CopyOnDoubleClick(page); });
  // The count takes digits only; a text put in by other means is still checked by the take.
  if (auto* count = qobject_cast<QLineEdit*>(page.count.Widget()))
    count->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), count));

  // The numbers held by the account outlive the client: the ones kept at the
  // last exit come back now, and every change of the list is kept.
  const LoginState login = CurrentLogin().Get();
  QPointer<NumberKeeper> keeper = new NumberKeeper(w, page.numbers, login.settingsRoot, login.account);
  keeper->Restore();

  HallHooks& h = hall.hooks;
  h.copyPhone = [page] { CopySelectedPhone(page); };
  h.copyCode = [page] { CopySelectedCode(page); };
  h.copyAllPhones = [page] { CopyAllPhones(page); };
  h.copySms = [page] { CopySelectedSms(page); };
  h.reuseNumber = [page] { ReuseSelected(page); };
  h.releaseNumber = [page] { ReleaseSelected(page, false); };
  h.blacklistNumber = [page] { ReleaseSelected(page, true); };
  h.copyDetailPhone = [page] { CopyDetailPhone(page); };
  h.copyDetailSms = [page] { CopyDetailSms(page); };
  h.copyOrderNumber = [page] { CopyOrderNumber(page); };
  h.heldNumbers = [keeper] { return keeper ? keeper->Held() : 0; };
  h.beforeExit = [keeper] {
    if (keeper) keeper->Flush();
  };

  std::vector<HallHooks::Worker> workers;
  // The poller's events come from the hooks as they stand at the first
  // activation (features attached after this function fill them).
  workers.push_back([page, w](const CancelToken& token) {
    SmsPoller(page, {w->hooks.codeArrived, w->hooks.numberTimedOut}).Run(token);
  });
  for (auto& other : h.workers) workers.push_back(std::move(other));
  workers.push_back(
      [page, host = AppConfig().segmentHost](const CancelToken& token) { AttributionWorker(page, host).Run(token); });
  workers.push_back([page](const CancelToken&) { LoadProjectChooser(page); });
  h.workers = std::move(workers);
}

}  // namespace lanxi
