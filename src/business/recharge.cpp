#include "business/recharge.h"

#include <QAbstractButton>

#include "business/payment_worker.h"
#include "ui/widgets.h"

namespace lanxi {

std::shared_ptr<PaymentDesk> AttachRecharge(HallWindow& hall) {
  HallWindow* w = &hall;
  const RechargePage page = hall.recharge;
  auto desk = std::make_shared<PaymentDesk>(
      page, w, [w](std::function<void(const CancelToken&)> body) { return w->Threads().Start(std::move(body)); });

  QObject::connect(page.submitOrder.Get(), &QAbstractButton::clicked, w, [w, desk] {
    // One order per click: the button is disabled before anything else, and
    // a queued or doubled press starts nothing.
    if (!desk->TakeSubmitPress()) return;
    PaymentInput input = desk->TakeInput(w->hooks.refreshBalance);
    std::shared_ptr<PaymentOrder> order = desk->BeginOrder();
    const CancelToken token = desk->Launch(
        [desk, order, input = std::move(input)](const CancelToken& t) { PaymentWorker(desk, order, input).Run(t); });
    desk->Started(order, token);
  });
  QObject::connect(page.closeOrder.Get(), &QAbstractButton::clicked, w, [desk] { desk->Close(); });

  // A left press on a channel's label selects its radio button; the four are
  // one exclusive group, so the other three are cleared with it.
  const std::pair<ui::Label, ui::RadioButton> labels[] = {{page.wechatQrLabel, page.wechatQr},
                                                          {page.alipayQrLabel, page.alipayQr},
                                                          {page.wechatWebLabel, page.wechatWeb},
                                                          {page.alipayWebLabel, page.alipayWeb}};
  for (const auto& [label, radio] : labels)
    if (auto* clickable = qobject_cast<ui::ClickLabel*>(label.Get()))
      QObject::connect(clickable, &ui::ClickLabel::leftPressed, w, [radio] { radio.SetChecked(true); });
  return desk;
}

}  // namespace lanxi
