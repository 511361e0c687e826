#include "hall/project_chooser.h"

#include "core/text.h"
#include "core/timing.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

constexpr const char* kSendMarker = "发送";  // names of projects that send instead of receive

std::vector<std::vector<std::string>> Records(const std::string& reply) {
  return protocol::ReadList(RemoveBlanks(reply));
}

bool ForReceiving(const std::vector<std::string>& record, size_t minFields) {
  return record.size() >= minFields && !Contains(record[1], kSendMarker);
}

void Fill(const NumbersPage& page, const std::vector<std::string>& items, const char* placeholder) {
  for (const auto& item : items) page.chooser.AddItem(item);
  if (items.empty()) page.chooser.AddItem(placeholder);
  page.chooser.SetCurrentIndex(0);
}

}  // namespace

std::string ChooserItem(const std::string& id, const std::string& name, const std::string& price) {
  return "[" + id + "]" + name + " - [价格]：" + price;
}

std::vector<std::string> FavouriteItems(const std::string& reply) {
  const auto records = Records(reply);
  std::vector<std::string> items;
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (ForReceiving(*it, 3)) items.push_back(ChooserItem((*it)[0], (*it)[1], (*it)[2]));
  return items;
}

std::vector<std::string> SearchItems(const std::string& reply) {
  std::vector<std::string> items;
  for (const auto& r : Records(reply))
    if (ForReceiving(r, 5)) items.push_back(ChooserItem(r[0], r[1], r[2]));
  return items;
}

void LoadProjectChooser(const NumbersPage& page) {
  page.hall.SetEnabled(false);
  if (!ui::PumpDelay(Timings().chooserSearchWaitMs)) {
    page.hall.SetEnabled(true);
    return;
  }
  page.chooser.Clear();
  page.failure.Clear();
  const protocol::Reply reply =
      protocol::Send(protocol::Api::xiangmu_ysc, protocol::LoggedInUrl(protocol::Api::xiangmu_ysc));
  Fill(page, FavouriteItems(reply.body), chooser_text::kNoFavourites);
  // The placeholder alone would read as "no favourites": say that the load
  // failed. An empty answer is no failure: the user has no favourites.
  if (reply.Failed()) page.failure.Show(protocol::FailureMessage(reply));
  page.hall.SetEnabled(true);
}

void SearchProjects(const NumbersPage& page) {
  const std::string text = RemoveBlanks(page.searchText.Text());
  if (text.empty()) {
    ui::MessageBox(chooser_text::kEnterSearch, ui::StyleQuestion);
    return;
  }
  page.chooser.Clear();
  page.failure.Clear();
  page.hall.SetEnabled(false);
  ui::PumpDelay(Timings().chooserSearchWaitMs);
  const protocol::Reply reply =
      protocol::Send(protocol::Api::liebiao_xm, protocol::LoggedInUrl(protocol::Api::liebiao_xm, {text}));
  Fill(page, SearchItems(reply.body), chooser_text::kNothingFound);
  // The placeholder alone would read as "nothing found": say that the search
  // failed. An empty answer is no failure: nothing was found.
  if (reply.Failed()) page.failure.Show(protocol::FailureMessage(reply));
  page.hall.SetEnabled(true);
}

}  // namespace lanxi
