#include "business/records.h"

#include <QAbstractButton>
#include <memory>

#include "business/balance.h"
#include "business/recharge_records.h"
#include "business/sms_records.h"

namespace lanxi {

void AttachRecords(HallWindow& hall) {
  HallWindow* w = &hall;
  auto sms = std::make_shared<SmsRecords>(hall.smsRecords);
  auto recharges = std::make_shared<RechargeRecords>(hall.rechargeRecords, hall.frame.pages);

  // Each handler keeps its page object alive for its own run: the loads wait
  // in event loops, and the hooks that own the objects could go meanwhile.
  auto onClick = [w, sms](const ui::Button& button, void (SmsRecords::*operation)()) {
    QObject::connect(button.Get(), &QAbstractButton::clicked, w, [sms, operation] {
      const std::shared_ptr<SmsRecords> keep = sms;
      (keep.get()->*operation)();
    });
  };
  const SmsRecordsPage& page = hall.smsRecords;
  onClick(page.refresh, &SmsRecords::Refresh);
  onClick(page.firstPage, &SmsRecords::FirstPage);
  onClick(page.previousPage, &SmsRecords::PreviousPage);
  onClick(page.nextPage, &SmsRecords::NextPage);
  onClick(page.search, &SmsRecords::Search);

  HallHooks& h = hall.hooks;
  h.refreshSmsRecords = [sms] {
    const std::shared_ptr<SmsRecords> keep = sms;
    keep->Refresh();
  };
  h.loadRechargeRecords = [recharges] {
    const std::shared_ptr<RechargeRecords> keep = recharges;
    keep->Load();
  };
  const ui::StatusBar status = hall.frame.status;
  h.refreshBalance = [status] { RefreshBalance(status); };

  // BalancePoller follows SmsPoller. AttachNumbers keeps workers that are
  // already there after SmsPoller; when it ran first, SmsPoller is the first
  // of its workers.
  HallHooks::Worker poller = [status](const CancelToken& token) { BalancePoller(status).Run(token); };
  if (h.workers.empty())
    h.workers.push_back(std::move(poller));
  else
    h.workers.insert(h.workers.begin() + 1, std::move(poller));
}

}  // namespace lanxi
