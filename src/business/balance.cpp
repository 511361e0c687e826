#include "business/balance.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <functional>

#include "business/record_replies.h"
#include "core/timing.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

// Hands `job` to the GUI thread without waiting for it. A job whose control
// is gone by then does nothing (the handles guard their widgets); without an
// application object there is no GUI thread and the job runs at once.
void PostToGui(std::function<void()> job) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    job();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

std::string ShowBalanceOf(const std::string& reply, const ui::StatusBar& status) {
  const std::optional<std::string> balance = BalanceOfReply(reply);
  if (!balance) return {};
  PostToGui([status, text = *balance] { status.SetCellText(kBalanceCell, text); });
  return *balance;
}

}  // namespace

std::string RefreshBalance(WebRequest& request, const ui::StatusBar& status) {
  const std::string reply =
      protocol::RequestOn(request, protocol::LoggedInUrl(protocol::Api::Dalance), Timings().hallRequestMs);
  return ShowBalanceOf(reply, status);
}

std::string RefreshBalance(const ui::StatusBar& status) {
  const std::string reply = protocol::Request(protocol::LoggedInUrl(protocol::Api::Dalance), Timings().hallRequestMs);
  return ShowBalanceOf(reply, status);
}

BalancePoller::BalancePoller(ui::StatusBar status)
    : status_(std::move(status)),
      random_(static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

void BalancePoller::Run(const CancelToken& token) {
  while (!token.StopRequested()) {
    RefreshBalance(request_, status_);
    if (!ui::PumpDelay(NextBalanceWaitMs(random_))) return;
  }
}

}  // namespace lanxi
