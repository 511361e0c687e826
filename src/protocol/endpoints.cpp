#include "protocol/endpoints.h"

#include <stdexcept>

#include "core/percent.h"
#include "core/timing.h"

namespace lanxi::protocol {
namespace {

using B = BaseGroup;
using C = Credentials;
using T = TimeoutClass;

const std::vector<Endpoint>& Table() {
  static const std::vector<Endpoint> table = {
      {Api::Login, "Login", "/Login/username=", B::Account, C::AccountAndPassword, {{}}, T::Long},
      {Api::ZC, "ZC", "/ZC/username=", B::Account, C::AccountAndPassword,
       {{"&password1=", "&QQ=", "&Referee=&problem=", "&Answer=", "&yzm=", "&type="},
        {"&password1=", "&QQ=", "&Fullname=", "&account=", "&Referee=&problem=", "&Answer=", "&yzm=", "&type="}},
       T::Long},
      {Api::yzm, "yzm", "/yzm?", B::Account, C::None, {{}}, T::Long},
      {Api::zmm, "zmm", "/zmm/username=", B::Account, C::AccountOnly, {{"&w="}}, T::Long},
      {Api::xg_aq, "xg_aq", "/xg_aq/username=", B::Account, C::AccountAndPassword, {{"&w=", "&xt=", "&w1="}},
       T::Short},
      {Api::xg_zl, "xg_zl", "/xg_zl/username=", B::Account, C::AccountAndPassword, {{"&w=", "&q=", "&z=", "&f="}},
       T::Long},
      {Api::xg_mm, "xg_mm", "/xg_mm/username=", B::Account, C::AccountAndPassword, {{"&w=", "&p="}}, T::Short},
      {Api::liebiao_xm, "liebiao_xm", "/liebiao_xm/username=", B::Project, C::AccountAndPassword, {{"&lx=1&ss="}},
       T::Short},
      {Api::xiangmu_shouchan, "xiangmu_shouchan", "/xiangmu_shouchan/username=", B::Project, C::AccountAndPassword,
       {{"&id="}}, T::Short},
      {Api::xiangmu_qxsc, "xiangmu_qxsc", "/xiangmu_qxsc/username=", B::Project, C::AccountAndPassword, {{"&id="}},
       T::Short},
      {Api::xiangmu_ysc, "xiangmu_ysc", "/xiangmu_ysc/username=", B::Project, C::AccountAndPassword, {{}}, T::Short},
      {Api::yhsqxm, "yhsqxm", "/yhsqxm/username=", B::Project, C::AccountAndPassword, {{"&xmmc=", "&gjz="}}, T::Long},
      {Api::yh_zs_lb, "yh_zs_lb", "/yh_zs_lb/username=", B::Docking, C::AccountAndPassword, {{}}, T::Short},
      {Api::yh_zs_jr, "yh_zs_jr", "/yh_zs_jr/username=", B::Docking, C::AccountAndPassword, {{"&d="}}, T::Short},
      {Api::yh_zs_fhzt, "yh_zs_fhzt", "/yh_zs_fhzt/username=", B::Docking, C::AccountAndPassword, {{"&d="}},
       T::Short},
      {Api::yh_zs_sc, "yh_zs_sc", "/yh_zs_sc/username=", B::Docking, C::AccountAndPassword, {{"&d="}}, T::Short},
      {Api::yh_zs_gk_lb, "yh_zs_gk_lb", "/yh_zs_gk_lb/username=", B::Docking, C::AccountAndPassword, {{}}, T::Short},
      {Api::Dalance, "Dalance", "/Dalance/username=", B::Docking, C::AccountAndPassword, {{}}, T::Short},
      {Api::GetPhone, "GetPhone", "/GetPhone/username=", B::Phone, C::AccountAndPassword,
       {{"&id=", "&operator=", "&region=", "&card=", "&loop="}, {"&id=", "&phone=", "&loop=2"}, {"&id=", "&phone="}},
       T::Short},
      {Api::LetOut, "LetOut", "/LetOut/username=", B::Release, C::AccountAndPassword, {{"&id=", "&phone="}},
       T::Short},
      {Api::Defriend, "Defriend", "/Defriend/username=", B::Release, C::AccountAndPassword, {{"&id=", "&phone="}},
       T::Short},
      {Api::GetMessage, "GetMessage", "/GetMessage/username=", B::Message, C::AccountAndPassword,
       {{"&id=", "&phone="}}, T::Short},
      {Api::yh_mx, "yh_mx", "/yh_mx/username=", B::Detail, C::AccountAndPassword, {{}, {"&y="}}, T::Short},
      {Api::yh_mx_s, "yh_mx_s", "/yh_mx_s/username=", B::Detail, C::AccountAndPassword, {{"&n="}, {"&n=", "&y="}},
       T::Short},
      {Api::cz_mx, "cz_mx", "/cz_mx/username=", B::Detail, C::AccountAndPassword, {{}}, T::Short},
      {Api::tj, "tj", "/tj/username=", B::Withdraw, C::AccountAndPassword, {{"&j="}}, T::Short},
      {Api::sc, "sc", "/sc/username=", B::Pay, C::AccountOnly, {{"&channel_id=", "&j="}}, T::PageFetch},
      {Api::cx, "cx", "/cx/username=", B::Pay, C::AccountOnly, {{}}, T::PageFetch},
  };
  return table;
}

bool TakesValue(std::string_view key) { return !key.empty() && key.back() == '='; }

}  // namespace

size_t ValueCount(Api api, int form) {
  const Endpoint& e = EndpointOf(api);
  if (form < 0 || static_cast<size_t>(form) >= e.forms.size()) return 0;
  size_t n = 0;
  for (std::string_view key : e.forms[static_cast<size_t>(form)]) n += TakesValue(key) ? 1 : 0;
  return n;
}

const std::vector<Endpoint>& Endpoints() { return Table(); }

const Endpoint& EndpointOf(Api api) {
  for (const Endpoint& e : Table())
    if (e.api == api) return e;
  throw std::logic_error("endpoint missing from the index");
}

const std::string& BaseOf(const ServerBases& b, BaseGroup group) {
  switch (group) {
    case B::Account: return b.AccountBase;
    case B::Project: return b.ProjectBase;
    case B::Docking: return b.DockingBase;
    case B::Phone: return b.PhoneBase;
    case B::Release: return b.ReleaseBase;
    case B::Message: return b.MessageBase;
    case B::Detail: return b.DetailBase;
    case B::Withdraw: return b.WithdrawBase;
    case B::Pay: return b.PayBase;
  }
  return b.AccountBase;
}

int TimeoutMs(Api api) {
  return EndpointOf(api).timeout == T::Long ? Timings().accountRequestMs : Timings().hallRequestMs;
}

std::string EncodeValue(std::string_view utf8) { return PercentEscape(utf8, PercentKeep::Unreserved); }

std::string BuildUrl(const ServerBases& bases, Api api, std::string_view account, std::string_view password,
                     const std::vector<UrlValue>& values, int form) {
  const Endpoint& e = EndpointOf(api);
  if (form < 0 || static_cast<size_t>(form) >= e.forms.size()) return {};
  const auto& keys = e.forms[static_cast<size_t>(form)];
  if (ValueCount(api, form) != values.size()) return {};
  auto put = [](std::string& url, const UrlValue& v) { url += v.percentEncoded ? v.text : EncodeValue(v.text); };

  std::string url = "http://";
  url += BaseOf(bases, e.base);
  url += e.head;
  if (e.credentials != C::None) {
    put(url, UrlValue(std::string(account)));
    if (e.credentials == C::AccountAndPassword) {
      url += "&password=";
      put(url, UrlValue(std::string(password)));
    }
  }
  size_t next = 0;
  for (std::string_view key : keys) {
    url += key;
    if (TakesValue(key)) put(url, values[next++]);
  }
  return url;
}

std::string LoggedInUrl(Api api, const std::vector<UrlValue>& values, int form) {
  LoginState s = CurrentLogin().Get();
  return BuildUrl(s.bases, api, s.account, s.password, values, form);
}

std::string WebHostUrl(std::string_view webHost, std::string_view path) {
  return "http://" + std::string(webHost) + PercentEscape(path, PercentKeep::UnreservedAndSlash);
}

}  // namespace lanxi::protocol
