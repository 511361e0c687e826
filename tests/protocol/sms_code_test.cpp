// Reading the verification code of an SMS: a corpus of verification SMS in
// the formats real senders use (each with the code a person would type),
// what is kept from the old first-digits reading, hostile texts, and every
// style of SMS the simulator sends.
#include "protocol/sms_code.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "sms_texts.h"

using lanxi::protocol::ReadSmsCode;

namespace {

struct Sms {
  const char* text;
  const char* code;
};

// Chinese and English verification SMS of shops, banks, carriers, railways,
// games, mail, chat and cloud services, written after the public samples of
// their senders.
const std::vector<Sms>& Corpus() {
  static const std::vector<Sms> corpus = {
      // Shops and services, with dates, validity periods and brand digits.
      {"【淘宝】您的验证码是583920，您正在进行身份验证，打死不要告诉别人哦！", "583920"},
      {"【京东】12月5日您正在注册，验证码：8899", "8899"},
      {"【京东】验证码：472913，您正在登录京东账号，请勿泄露，5分钟内有效。", "472913"},
      {"【拼多多】验证码758392，用于登录拼多多，5分钟内有效。请勿告诉他人。", "758392"},
      {"【美团】472918（美团验证码，请勿泄露），您正在登录美团账号，如非本人操作请忽略。", "472918"},
      {"【饿了么】您的验证码是4729，在10分钟内有效。如非本人操作请忽略本短信。", "4729"},
      {"【闲鱼】验证码：362915，您正在登录闲鱼，15分钟内有效，切勿告知他人。", "362915"},
      {"【唯品会】您的验证码为：904712，有效期30分钟，请勿向任何人泄露。", "904712"},
      {"【苏宁易购】您于2026-12-13 08:15申请的验证码为 283746，请在10分钟内完成验证。", "283746"},
      {"【1号店】您的验证码是：6621，3分钟内有效。", "6621"},
      {"【58同城】验证码：5839，10分钟内有效，请勿泄露给他人。", "5839"},
      {"【360】您的验证码是352819，5分钟内有效，请勿泄露。", "352819"},
      {"【抖音】12月13日您正在注册新账号，验证码：6073，10分钟内有效。", "6073"},
      {"【快手】验证码10分钟内有效，验证码：319574，请勿泄露。", "319574"},
      {"【小红书】验证码：847362，你正在登录小红书，3分钟内有效，请勿泄露。", "847362"},
      {"【哔哩哔哩】验证码为 573920，你正在登录哔哩哔哩，10分钟内有效。", "573920"},
      {"【微博】您今天第3次获取验证码，验证码：4821，请在5分钟内使用。", "4821"},
      {"【滴滴出行】验证码8273，用于登录滴滴出行，5分钟内有效。", "8273"},
      {"【携程】您正在绑定12306账号，验证码：582914，10分钟内有效。", "582914"},
      {"【高德地图】您的验证码是：3820，请于2分钟内填写。", "3820"},
      {"【顺丰速运】您的验证码为742910，您于13:45申请查询运单尾号8830的快件，5分钟内有效。", "742910"},
      {"【美团外卖】验证码：6683，你正在使用手机号138****8000登录。", "6683"},
      {"【知乎】你的验证码是 8392，10 分钟内有效。", "8392"},
      {"【百度】验证码：472019，您正在使用短信验证码登录，请勿泄露。", "472019"},
      {"【Keep】您的验证码：2948，5分钟内有效。", "2948"},
      {"【得物】您的验证码为 482913 点击下方链接也可直接登录", "482913"},
      {"【链家】6352为您的登录验证码，请于15分钟内填写。", "6352"},
      {"【叮咚买菜】9281是你的叮咚买菜验证码，2分钟内有效。", "9281"},
      {"【盒马】您正在登录盒马，8402是您本次的动态码，3分钟内有效。", "8402"},
      {"【盒马】您的验证码是8392，第2次发送，请于3分钟内输入，本次验证码仅用于登录。", "8392"},
      {"【京东】您的订单8823412已出库，取货验证码：5567，请凭验证码取件。", "5567"},
      {"【顺丰】2026-12-13 08:15 您正在登录，验证码：319204。", "319204"},
      {"【平安好车主】您于2026/12/13 14:30申请的登录验证码：571839，5分钟内有效。", "571839"},
      {"【某站点】12.13 您的验证码：4821，有效期5min", "4821"},
      {"【某网站】您的验证码（6位）：482913，5分钟内有效。", "482913"},
      {"【某某】您的6位验证码是 093721，5分钟内有效。", "093721"},
      {"【招聘网】验证码：8291（有效期5分钟），如非本人操作，请致电400-820-8820。", "8291"},
      {"【链家】您的验证码为 482 913，请勿泄露。", "482913"},
      {"【某某】验证码 4821 2026年12月13日前有效", "4821"},
      {"验证码：624810，您正在登录，10分钟内有效。", "624810"},
      {"您的验证码是 8831", "8831"},
      {"570316是您的验证码，请于5分钟内填写。如非本人操作，请忽略本短信。", "570316"},
      {"882140（登录验证码），请勿泄露给他人。", "882140"},
      // Railways.
      {"【12306】您的验证码是：284619，用于手机双向验证，请勿泄露给他人。", "284619"},
      {"【铁路12306】验证码：582016，您正在修改账号手机号码，30分钟内有效。", "582016"},
      {"【中国铁路】您于12月13日办理G1234次车票改签，验证码为837261，10分钟内有效。", "837261"},
      {"尊敬的用户，您于12月13日申请的校验码是4829，请在30分钟内使用。[12306]", "4829"},
      {"【铁路12306】您正在为第2位乘车人核验身份，验证码：7391，乘车日期12月20日，车次D301。", "7391"},
      // Banks and payment.
      {"【招商银行】您尾号5203的账户正在进行网上支付，金额66.00元，验证码：483920，请勿泄露。", "483920"},
      {"【工商银行】您正在使用尾号1234的工银e支付付款1,280.00元，验证码562931，5分钟内有效。如有疑问请致电95588。",
       "562931"},
      {"【中国银行】您正在进行网银转账，收款账号末四位8899，金额￥2,000.00，动态密码：382910，请勿泄露。", "382910"},
      {"【建设银行】您于12月13日08:15申请开通快捷支付，验证码为493827，30分钟内有效【建设银行】", "493827"},
      {"【农业银行】尊敬的客户，您尾号为6789的借记卡正在绑定微信支付，验证码728394，请勿泄露。", "728394"},
      {"【交通银行】验证码：192837。您正在使用手机银行登录，如非本人操作请致电95559。", "192837"},
      {"【浦发银行】您正在进行手机号变更，动态码为 657382，有效期3分钟，请勿转发他人。", "657382"},
      {"【平安银行】您的交易验证码为：849201，交易金额：99.90元，商户：京东商城，请在5分钟内完成验证。", "849201"},
      {"【中信银行】您卡号后四位3344的信用卡于14:32消费RMB128.50，本次交易验证码382716。", "382716"},
      {"【邮储银行】您的动态密码为582937，尾号0021账户将于2026年12月13日进行身份核验，请勿泄露。", "582937"},
      {"【民生银行】您尾号7788的卡于12月13日20:15支出￥66.00，动态密码：839201。", "839201"},
      {"【工商银行】验证码：284910。您尾号9921卡12:30在京东支付1,280.50元。", "284910"},
      {"【支付宝】校验码482913，您正在使用支付宝，需要进行校验，请勿向任何人提供您收到的短信校验码。", "482913"},
      {"【微信支付】您正在为尾号8802的银行卡开通支付，验证码：938271，10分钟内有效。", "938271"},
      {"验证码：382019，您正在进行实名认证，如非本人操作请致电客服95188。【支付宝】", "382019"},
      {"【光大银行】您账户3921于12月13日转出5,000元，如非本人操作请致电95595，验证码 5920", "5920"},
      // Carriers.
      {"【中国移动】您的短信随机码为：382716，有效期5分钟，请勿泄露。", "382716"},
      {"【中国联通】您本次登录的验证码是847261，10分钟内有效。客服热线10010。", "847261"},
      {"【中国电信】尊敬的客户，您的动态密码为：573920，30分钟内输入有效。如非本人操作请拨打10000。", "573920"},
      {"【中国移动】尊敬的客户，您正在办理5G套餐变更（月费128元），确认码：8463，回复确认码确认办理。", "8463"},
      {"【中国广电】您的验证码为192022，请于5分钟内填写，第2次发送。", "192022"},
      {"【中国移动】您正在登录中国移动APP，短信验证码为：938201，请在2分钟内输入。详询10086。", "938201"},
      // Games.
      {"【网易】您的验证码是389210，用于网易游戏账号登录，5分钟内有效，请勿泄露。", "389210"},
      {"【腾讯科技】你正在登录王者荣耀，验证码：345678，5分钟内有效，请勿泄露。", "345678"},
      {"【米哈游】您的验证码为458921，5分钟内有效。米哈游工作人员不会向您索取验证码。", "458921"},
      {"【完美世界】验证码：6271，您正在绑定手机，2分钟内有效。", "6271"},
      {"【4399】您的验证码是：837261，请在页面中输入以完成验证。", "837261"},
      {"【盛趣游戏】您的激活码为：73829104，请于24小时内激活。", "73829104"},
      {"【网易游戏】您正在修改密码，验证码：583012，10分钟内有效。", "583012"},
      // Mail.
      {"【网易邮箱】验证码：473829，您正在进行邮箱绑定操作，请于15分钟内完成。", "473829"},
      {"【QQ邮箱】你的邮箱验证码为 627381，10分钟内有效，请勿泄露。", "627381"},
      {"【139邮箱】您的登录验证码为482016，5分钟内有效。", "482016"},
      {"【新浪邮箱】验证码：938104，您正在找回邮箱密码，请勿泄露。", "938104"},
      {"您的验证码是584920，有效期5分钟，请勿泄露。【58同城】", "584920"},
      // Chat.
      {"【腾讯科技】微信验证码：472819，你正在注册微信账号，请勿泄露。", "472819"},
      {"【QQ】验证码 938271，用于QQ号2847361登录，泄露有风险。", "938271"},
      {"【钉钉】您的验证码为：473810，你正在登录钉钉，如非本人操作请忽略。", "473810"},
      {"【飞书】验证码 4829，用于登录飞书，10 分钟内有效。", "4829"},
      {"【陌陌】验证码：5921，2分钟内有效。", "5921"},
      // Cloud and public services.
      {"【阿里云】验证码123456，您正在进行身份验证，打死不要告诉别人哦！", "123456"},
      {"【腾讯云】您的验证码为：729301，5分钟内有效，为了保障您的账户安全，请勿向他人泄漏验证码信息。", "729301"},
      {"【华为云】验证码：384920，您正在登录华为云账号，验证码5分钟内有效，请勿泄露。", "384920"},
      {"【百度智能云】您的验证码是482910，有效期为10分钟。", "482910"},
      {"【七牛云】您的验证码是 748201，30 分钟内有效。", "748201"},
      {"【京东云】您正在重置密码，安全码为：8372，请于3分钟内使用。", "8372"},
      {"【国家政务服务平台】您的短信验证码为582931，有效期为5分钟。", "582931"},
      {"【个人所得税】您的验证码为：927381，您正在进行2025年度个税汇算，请勿泄露。", "927381"},
      {"【学信网】您的手机校验码是：382917，15分钟内有效，请勿泄露。", "382917"},
      // English senders.
      {"G-472915 is your Google verification code.", "472915"},
      {"Your Google verification code is 472915", "472915"},
      {"Use 1234567 as Microsoft account security code", "1234567"},
      {"Your Microsoft account verification code is 8390", "8390"},
      {"Your WhatsApp code: 123-456\nYou can also tap on this link to verify your phone: v.whatsapp.com/123456\n"
       "Don't share this code with others",
       "123456"},
      {"WhatsApp code 482-913. Don't share this code with others", "482913"},
      {"Telegram code: 52814\n\nYou can also tap on this link to log in:\nhttps://t.me/login/52814", "52814"},
      {"Login code: 73821. Do not give this code to anyone, even if they say they are from Telegram!", "73821"},
      {"Your Apple ID Code is: 482913. Don't share it with anyone.\n\n@apple.com #482913 %apple.com", "482913"},
      {"Your Apple Account code is: 615204. Do not share it with anyone.", "615204"},
      {"#651028 is your Instagram code. Don't share it.", "651028"},
      {"Use 123 456 to verify your Instagram account.", "123456"},
      {"FB-48291 is your Facebook confirmation code", "48291"},
      {"123456 is your Amazon OTP. Do not share it with anyone.", "123456"},
      {"PayPal: Your security code is: 582019. Your code expires in 10 minutes. Please don't reply.", "582019"},
      {"Your Uber code: 4829. Never share this code. Reply STOP ENDUBER to unsubscribe.", "4829"},
      {"[TikTok] 582913 is your verification code, valid for 5 minutes. To keep your account safe, never forward this "
       "code.",
       "582913"},
      {"Your X verification code is 582031.", "582031"},
      {"Your Discord security code is: 839201", "839201"},
      {"Your LinkedIn verification code is 482910.", "482910"},
      {"Your Netflix verification code is 5829. It expires in 15 minutes.", "5829"},
      {"Your Airbnb verification code is: 3821. Don't share this code with anyone; we'll never call or text you for "
       "it.",
       "3821"},
      {"<#> Your Signal code: 482-019 Do not share this code\n\ndoDiFGKPO1r", "482019"},
      {"Your Coinbase verification code is: 8492017. Don't share this code with anyone; our employees will never ask "
       "for the code.",
       "8492017"},
      {"Your Amazon Web Services verification code is: 582019", "582019"},
      {"Your card ending in 4821 was used for $66.00 at AMAZON. Your one-time passcode is 839201.", "839201"},
      {"Chase: Your one-time code is 58203941. It expires in 10 min. We'll never call to ask for this code.",
       "58203941"},
      {"Bank of America: Your authorization code is 482913. Call 800-432-1000 if you didn't request it.", "482913"},
      {"Your verification PIN is 7392. It will expire at 10:45 AM.", "7392"},
      {"Dec 13: your Dropbox security code is 582 019.", "582019"},
      {"Enter 582013 to verify your Slack account.", "582013"},
      {"WeChat verification code (482913) may only be used to verify your phone number.", "482913"},
      {"Your Huawei ID verification code is 482013. It will expire in 10 minutes.", "482013"},
      {"Your Steam login code for account tester2026 is 48291", "48291"},
      {"Your Binance verification code: 482910. The code is valid for 30 minutes.", "482910"},
  };
  return corpus;
}

}  // namespace

TEST(SmsCode, EverySmsOfTheCorpusGivesTheCodeAPersonWouldType) {
  for (const Sms& s : Corpus()) EXPECT_EQ(ReadSmsCode(s.text), s.code) << s.text;
}

// Where nothing labels a code, the best unlabelled run of digits, or the
// first run of digits as before; no digits, no code.
TEST(SmsCode, WithoutALabelTheBestRunThenTheFirstRun) {
  const std::vector<Sms> cases = {
      {"【某某】4821，10分钟内有效", "4821"},
      {"【某某】您于12月13日登录，482913，请勿泄露", "482913"},
      {"【某某】2026年12月13日 1234 或 482913", "482913"},  // six digits before four
      {"【某某】订单 99 已发货 4821 58203", "4821"},        // four before five
      {"【京东】12月5日您的订单已发货", "12"},              // nothing else: the first run
      {"尾号5203", "5203"},
      {"【京东】欢迎使用", ""},
      {"", ""},
      {"验证码：A3B7C9", "3"},  // letters and digits mixed: not read as a code, the first run stays
  };
  for (const Sms& s : cases) EXPECT_EQ(ReadSmsCode(s.text), s.code) << s.text;
}

// Texts made to be slow or to break a reader: each gives a code or nothing.
TEST(SmsCode, HostileTextsGiveACodeOrNothing) {
  std::string filler;
  while (filler.size() < 100 * 1024) filler += "您好，这是一条很长的短信。";
  std::string words;
  for (int i = 0; i < 5000; ++i) words += "验证码";
  std::string wordsAndDigits;
  for (int i = 0; i < 5000; ++i) wordsAndDigits += "验证码1";
  std::string manyNumbers;
  for (int i = 0; i < 20000; ++i) manyNumbers += "12月13日 ";
  const std::string digits(100 * 1024, '7');
  struct Case {
    const char* name;
    std::string text;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"100 KB before the code", filler + "验证码：482913", "482913"},
      {"100 KB after the code", "验证码：482913，" + filler, "482913"},
      {"only digits", digits, digits},
      {"thousands of code words", words, ""},
      {"thousands of code words, then the code", words + "482913", "482913"},
      {"the code, then thousands of code words", "482913" + words, "482913"},
      {"thousands of labelled single digits", wordsAndDigits, "1"},
      {"thousands of dates", manyNumbers + "验证码：4821", "4821"},
      {"a lone GBK lead byte before the code", std::string("验证码：\x81") + "482913", "482913"},
      {"a lone GBK lead byte after the code", "验证码：482913\xB5", "482913"},
      {"a lone lead byte at the end", "【京东】\xE9", ""},
      {"the whole SMS in GBK", lanxi::gbk::FromUtf8("【京东】12月5日您正在注册，验证码：8899"), "8899"},
      {"invalid bytes all through", "\xFF\xFE验\xC0\x80证码\xED\xA0\x80：4821\xF8", "4821"},
      {"an unclosed tag", "【12306 验证码：4821", "4821"},
      {"only separators and a code word", "验证码：：：：", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSmsCode(c.text), c.code) << c.name;
}

// Random texts made of the pieces the reader looks at, and of random bytes:
// the code is digits only, and a text with a digit always gets a code.
TEST(SmsCode, AnyTextWithADigitGetsACodeOfDigitsOnly) {
  const std::vector<std::string> pieces = {
      "验证码", "code", "G-",  "【",  "】", "[",  "]",    "1",    "12", "123",  "4567", "-",  ".",   ":",
      "/",      ",",    " ",   "　",  "月", "日", "分钟", "尾号", "*",  "\x81", "\xE9", "是", "为",  "，",
      "。",     "\n",   "<#>", "OTP", "a",  "￥", "第",   "次",   "+",  "@",    "#",    "号", "点击"};
  std::mt19937 random(2026);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int k = static_cast<int>(random() % 30); k > 0; --k)
      text += random() % 5 == 0 ? std::string(1, static_cast<char>(random() % 256)) : pieces[random() % pieces.size()];
    const std::string code = ReadSmsCode(text);
    const bool hasDigit = text.find_first_of("0123456789") != std::string::npos;
    ASSERT_EQ(code.empty(), !hasDigit) << text;
    ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << text;
  }
}

// The simulator's SMS plan: every style, on dates and times that look most
// like codes, with codes of every length it sends, reads back its code.
TEST(SmsCode, EverySmsTheSimulatorSendsGivesItsCode) {
  struct When {
    int year, month, day, hour, minute;
  };
  std::vector<std::tm> days;
  for (const When& w : {When{2026, 12, 13, 8, 15}, When{2027, 1, 1, 0, 0}, When{2026, 10, 31, 23, 59}}) {
    std::tm t{};
    t.tm_year = w.year - 1900;
    t.tm_mon = w.month - 1;
    t.tm_mday = w.day;
    t.tm_hour = w.hour;
    t.tm_min = w.minute;
    days.push_back(t);
  }
  for (unsigned style = 0; style < lanxi::sim::kSmsStyles; ++style)
    for (const std::tm& day : days)
      for (const char* code : {"4821", "58203", "619274"})
        for (unsigned extra : {0u, 7u, 123456789u, 4294967295u})
          for (const char* brand : {"京东", "淘宝特价版"}) {
            const std::string sms = lanxi::sim::VerificationSms(style, brand, code, day, extra);
            EXPECT_EQ(ReadSmsCode(sms), code) << sms;
          }
}
