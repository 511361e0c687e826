#pragma once
// The platform API's address book and URL grammar. Every request is
//   "http://" + base + head + account [+ "&password=" + password] + key1 + value1 + ...
// with the keys of one endpoint form in a fixed order. The whole index of
// endpoints is one table of data (Endpoints()); URLs are built only from it.
//
// Values are percent-encoded (UTF-8) before they go into the URL, so that a
// value can never add a key or cut the query short; a value the caller has
// already put in percent form is passed through unchanged.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/login_state.h"

namespace lanxi::protocol {

// The nine port groups of the API server.
enum class BaseGroup { Account, Project, Docking, Phone, Release, Message, Detail, Withdraw, Pay };

// What follows the endpoint head.
enum class Credentials {
  AccountAndPassword,  // account + "&password=" + password (login boxes, new account or the logged-in user)
  AccountOnly,         // account, no password
  None,                // nothing at all ("/yzm?")
};

// Which time-out an endpoint uses.
enum class TimeoutClass {
  Long,       // Timings().accountRequestMs
  Short,      // Timings().hallRequestMs
  PageFetch,  // fetched with the one-shot page fetch and its own defaults
};

// The endpoints, named as on the wire.
enum class Api {
  Login,             // log in; the reply carries balance, profile fields and role
  ZC,                // register a user or developer account
  yzm,               // the registration captcha picture
  zmm,               // password recovery by security answer
  xg_aq,             // change the security question and answer
  xg_zl,             // change the profile (contact QQ, full name, Alipay account)
  xg_mm,             // change the password
  liebiao_xm,        // search the project list
  xiangmu_shouchan,  // add a project to the favourites
  xiangmu_qxsc,      // remove a project from the favourites
  xiangmu_ysc,       // the favourite projects
  yhsqxm,            // apply for a new project
  yh_zs_lb,          // the user's exclusive dockings
  yh_zs_jr,          // join an exclusive docking by its code
  yh_zs_fhzt,        // pause or resume an exclusive docking
  yh_zs_sc,          // delete an exclusive docking
  yh_zs_gk_lb,       // the public docking list
  Dalance,           // the current balance
  GetPhone,          // take numbers (batch), a named number, or reuse a held one
  LetOut,            // release a held number
  Defriend,          // blacklist a number
  GetMessage,        // poll a held number for its SMS
  yh_mx,             // SMS detail records, one page
  yh_mx_s,           // SMS detail records matching a project id or phone number
  cz_mx,             // recharge records
  tj,                // apply for a developer withdrawal
  sc,                // create a recharge order (payment page or QR code)
  cx,                // ask whether the recharge order has been paid
};

struct Endpoint {
  Api api;
  std::string_view name;  // endpoint name as on the wire, e.g. "GetPhone"
  std::string_view head;  // e.g. "/GetPhone/username="
  BaseGroup base;
  Credentials credentials;
  // Key literals per form, in order. A key ending in "=" is followed by a
  // value; any other key is a fixed literal ("&loop=2"). "&Referee=&problem="
  // is one key: an empty referee and then the value of "problem". Most endpoints have one form; "ZC" has
  // user/developer, "GetPhone" batch/named/reuse, "yh_mx" and "yh_mx_s" two.
  std::vector<std::vector<std::string_view>> forms;
  TimeoutClass timeout;
};

// The full index, in address-book order (28 entries).
const std::vector<Endpoint>& Endpoints();
const Endpoint& EndpointOf(Api api);

// Form numbers of the endpoints with more than one form.
namespace form {
inline constexpr int kRegisterUser = 0, kRegisterDeveloper = 1;
inline constexpr int kTakeBatch = 0, kTakeNamed = 1, kTakeReuse = 2;
inline constexpr int kDetailFirst = 0, kDetailPage = 1;        // yh_mx: none / "&y="
inline constexpr int kDetailSearch = 0, kDetailSearchPage = 1;  // yh_mx_s: "&n=" / "&n=", "&y="
}  // namespace form

// Number of values a form takes (its keys that end in "=").
size_t ValueCount(Api api, int form = 0);

// The base text (apiHost + ":" + port) of a group.
const std::string& BaseOf(const ServerBases& bases, BaseGroup group);

// Time-out in milliseconds for an endpoint, from the timing table. PageFetch
// endpoints report the short time-out.
int TimeoutMs(Api api);

// One value for the URL. `percentEncoded` marks a value already in percent
// form (it is inserted as it is); anything else is escaped here.
struct UrlValue {
  std::string text;
  bool percentEncoded = false;
  UrlValue(std::string t, bool encoded = false) : text(std::move(t)), percentEncoded(encoded) {}
  UrlValue(const char* t) : text(t) {}
};

// Escapes one value for the query: unreserved ASCII (letters, digits, "-", ".",
// "_", "~") stays, every other byte of the UTF-8 text becomes "%XX".
std::string EncodeValue(std::string_view utf8);

// Builds the URL of `api` (form `form`) from explicit credentials. The number
// of values must equal ValueCount(api, form); otherwise the result
// is empty (a programming error never produces a half-built request).
std::string BuildUrl(const ServerBases& bases, Api api, std::string_view account, std::string_view password,
                     const std::vector<UrlValue>& values = {}, int form = 0);

// The same with the logged-in user's credentials and bases from CurrentLogin().
std::string LoggedInUrl(Api api, const std::vector<UrlValue>& values = {}, int form = 0);

// "http://" + webHost + path, the path escaped except for "/" (so "/岚汐客户端.zip" works).
std::string WebHostUrl(std::string_view webHost, std::string_view path);

}  // namespace lanxi::protocol
