#include "business/balance.h"

#include <QCoreApplication>
#include <chrono>

#include "business/record_replies.h"
#include "core/timing.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

std::string ShowBalanceOf(const std::string& reply, const ui::StatusBar& status) {
  const std::optional<std::string> balance = BalanceOfReply(reply);
  if (!balance) return {};
  // Posted: the caller (the poller, the payment worker) never waits for the
  // window. The application is the context; the handle does nothing once the
  // status bar is gone.
  ui::Post(QCoreApplication::instance(), [status, text = *balance] { status.SetCellText(kBalanceCell, text); });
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
