#include "hall/project_application.h"

#include "core/blocking.h"
#include "core/config.h"
#include "core/login_state.h"
#include "core/text.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "protocol/request.h"

namespace lanxi {

namespace {

// Signatures of senders the platform does not take, tested in this order;
// only a match at the very start of the signature counts.
constexpr const char* kRefusedPrefixes[] = {"联通", "移动", "电信", "国家", "腾讯"};

}  // namespace

std::string ApplicationKeyword(const std::string& smsText) { return TextBetween(smsText, "【", "】"); }

std::string CheckApplication(const std::string& loginBalance, const std::string& projectName,
                             const std::string& smsText) {
  if (ToInteger(loginBalance) < kLeastApplicationBalance) return apply_text::kBalanceTooLow;
  if (projectName.empty()) return apply_text::kNoName;
  if (smsText.empty()) return apply_text::kNoSms;
  if (!Contains(smsText, "【")) return apply_text::kIncompleteSms;
  const std::string keyword = ApplicationKeyword(smsText);
  if (keyword.empty()) return apply_text::kIncompleteSms;
  for (const char* prefix : kRefusedPrefixes)
    if (StartsWith(keyword, prefix)) return std::string("不支持添加") + prefix + "项目";
  return {};
}

std::optional<std::string> ExistingProjectId(const std::string& reply) {
  std::optional<std::string> id;
  for (const auto& record : protocol::ReadList(reply))
    if (record.size() >= 5) id = record[0];
  return id;
}

std::string ApplicationMailBody(const std::string& account, const std::string& projectName,
                                const std::string& smsText) {
  return "用户名：" + account + "\r\n项目名称：" + projectName + "\r\n短信内容：" + smsText;
}

std::string ApplicationResult::StatusLine() const {
  // The duplicate check and the application fail alike when the server is
  // out of reach: the reason is said once.
  std::string line = checkFailure;
  if (!requestFailure.empty() && requestFailure != checkFailure)
    line += (line.empty() ? "" : "；") + requestFailure;
  if (!mailFailure.empty()) line += (line.empty() ? "" : "；") + (apply_text::kMailFailed + mailFailure);
  return line;
}

ApplicationResult SubmitApplication(const std::string& projectName, const std::string& smsText,
                                    const MailSend& sendMail) {
  using protocol::Api;
  const LoginState login = CurrentLogin().Get();
  ApplicationResult result;
  result.message = CheckApplication(login.balance, projectName, smsText);
  if (!result.message.empty()) return result;

  const std::string keyword = ApplicationKeyword(smsText);
  // A check that gets no answer finds nothing; the server's own check of the
  // application still stands behind it, and the status line says why the
  // check found nothing.
  const protocol::Reply check = protocol::Send(Api::liebiao_xm, protocol::LoggedInUrl(Api::liebiao_xm, {keyword}));
  if (check.Failed()) result.checkFailure = protocol::FailureMessage(check);
  if (auto id = ExistingProjectId(check.body)) {
    result.message = apply_text::kExists + *id;
    return result;
  }

  const protocol::Reply reply =
      protocol::Send(Api::yhsqxm, protocol::LoggedInUrl(Api::yhsqxm, {projectName, "【" + keyword + "】"}));
  if (reply.Failed()) result.requestFailure = protocol::FailureMessage(reply);

  if (sendMail) {
    const std::string body = ApplicationMailBody(login.account, projectName, smsText);
    const std::string recipient = AppConfig().mailRecipient;
    RunBlocking([&] { result.mailFailure = sendMail(apply_text::kMailSubject, body, recipient); });
  }

  result.accepted = reply.body == apply_text::kServerAccepted;
  result.message = result.accepted ? apply_text::kAccepted : apply_text::kRefused;
  return result;
}

}  // namespace lanxi
