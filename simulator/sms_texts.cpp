/*
 * Builds verification SMS texts for the simulated senders. VerificationSms picks one of kSmsStyles
 * templates by style and fills it with the bracketed brand tag, the code, and values taken from
 * the tm time and from extra. Two small local helpers supply the zero padding and the digit
 * strings.
 */
#include "sms_texts.h"

namespace lanxi::sim {

namespace {

// Pads to two digits for dates and clock times: 7 gives "07", while 12 stays "12".
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// `count` digits taken from `seed`.
std::string DigitsOf(unsigned seed, int count) {
  std::string out;
  for (int i = 0; i < count; ++i, seed /= 10) out += static_cast<char>('0' + seed % 10);
  return out;
}

}  // namespace

std::string VerificationSms(unsigned style, const std::string& brand, const std::string& code, const std::tm& when,
                            unsigned extra) {
  const std::string tag = "【" + brand + "】";
  const std::string monthDay = std::to_string(when.tm_mon + 1) + "月" + std::to_string(when.tm_mday) + "日";
  const std::string isoDate =
      std::to_string(when.tm_year + 1900) + "-" + Two(when.tm_mon + 1) + "-" + Two(when.tm_mday);
  const std::string clock = Two(when.tm_hour) + ":" + Two(when.tm_min);
  static const char* const kMinutes[] = {"3", "5", "10", "15", "30"};
  // extra drives every number besides the code. For extra 23 this gives 15 minutes, count 5 (2 +
  // 23 % 4) and tail "3001" (23 / 7 + 1000 = 1003, read lowest digit first).
  const std::string minutes = kMinutes[extra % 5];
  const std::string count = std::to_string(2 + extra % 4);
  const std::string tail = DigitsOf(extra / 7 + 1000, 4);
  // The modulo keeps any style in range; style 10, and any style congruent to it, falls to the
  // default case.
  switch (style % kSmsStyles) {
    case 0:
      return tag + "您的验证码是" + code + "，5分钟内有效，请勿泄露给他人。";
    case 1:
      return tag + "验证码" + code + "，您正在登录，若非本人操作请忽略本短信。";
    case 2:
      return tag + monthDay + "您正在注册新账号，验证码：" + code + "，10分钟内有效。";
    case 3:
      return tag + "尊敬的用户，您的校验码为" + code + "，请在页面中输入完成验证。";
    case 4:
      return tag + "验证码" + minutes + "分钟内有效，验证码：" + code + "，这是您今天第" + count + "次获取验证码。";
    case 5:
      return code + "是您的" + brand + "验证码，" + minutes + "分钟内有效。您于" + isoDate + " " + clock +
             "申请登录，如非本人操作请致电客服95" + DigitsOf(extra / 3, 3) + "。" + tag;
    case 6:
      return tag + code + "（" + brand + "登录验证码），尾号" + tail + "的手机于" + clock + "申请登录，请勿告诉他人。";
    case 7: {
      static const char* const kPartners[] = {"铁路12306", "58同城", "360", "139邮箱"};
      return tag + "您正在绑定" + kPartners[extra % 4] + "账号，验证码：" + code + "，" + minutes + "分钟内有效。";
    }
    case 8:
      // The amount runs from 10 to 199 yuan, with the cents taken from extra % 100; extra 23 gives
      // "33.23".
      return tag + "您正在支付" + std::to_string(10 + extra % 190) + "." + Two(static_cast<int>(extra % 100)) +
             "元，银行卡尾号" + tail + "，动态码：" + code + "，" + minutes + "分钟内有效，第" + count + "次发送。";
    case 9: {
      // English, with a six-digit code written in two groups.
      const std::string shown = code.size() == 6 ? code.substr(0, 3) + "-" + code.substr(3) : code;
      return tag + "Your " + brand + " code: " + shown + ". It expires in " + minutes +
             " minutes. Don't share this code with others.";
    }
    default:
      return tag + std::to_string(when.tm_year + 1900) + "年" + monthDay + " " + clock +
             "，您的账号在新设备登录，安全码 " + code + "，" + minutes + "分钟内有效，如非本人操作请拨打400-" +
             DigitsOf(extra, 3) + "-" + DigitsOf(extra / 5 + 1000, 4) + "。";
  }
}

}  // namespace lanxi::sim
