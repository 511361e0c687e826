// The refusal rules of the four account operations (in the order they are
// tested, lengths in GBK bytes) and the reading of the withdrawal amount.
#include "business/settings_rules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lanxi;
namespace t = lanxi::settings_text;

namespace {

struct PasswordCase {
  const char* answer;
  const char* newPassword;
  const char* confirmation;
  std::string expected;  // empty: accepted
};

TEST(SettingsRules, PasswordChangeRefusalsInOrder) {
  const PasswordCase cases[] = {
      {"", "abcdef", "abcdef", t::kAnswerMissing},
      {"", "abc", "x", t::kAnswerMissing},  // the answer is tested first
      {"a", "abcde", "abcde", t::kNewPasswordLength},
      {"a", "abcdef", "abcdef", ""},
      {"a", "abcdefghijklmno", "abcdefghijklmno", ""},                       // 15 bytes
      {"a", "abcdefghijklmnop", "abcdefghijklmnop", t::kNewPasswordLength},  // 16 bytes
      {"a", "密码密码密码密", "密码密码密码密", ""},                         // 7 Chinese characters: 14 bytes
      {"a", "密码密码密码密码", "密码密码密码密码", t::kNewPasswordLength},  // 16 bytes
      {"a", "密码", "密码", t::kNewPasswordLength},                          // 4 bytes (6 in UTF-8)
      {"a", "", "", t::kNewPasswordLength},
      {"a", "abcdef", "abcde", t::kConfirmationShort},
      {"a", "abcdef", "", t::kConfirmationShort},
      {"a", "abcdef", "abcdeg", t::kConfirmationDiffers},
      {"a", "abcdef", "abcdefg", t::kConfirmationDiffers},
      {"a", "密码密码", "密码密码", ""},                   // 8 bytes
      {"a", "abcdef", "密码", t::kConfirmationShort},      // 4 bytes
      {"a", "abcdef", "密码密", t::kConfirmationDiffers},  // 6 bytes: long enough, different
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckPasswordChange(c.answer, c.newPassword, c.confirmation), c.expected)
        << "answer '" << c.answer << "' new '" << c.newPassword << "' confirmation '" << c.confirmation << "'";
}

TEST(SettingsRules, SecurityChangeRefusalsInOrder) {
  EXPECT_EQ(CheckSecurityChange("", ""), t::kOldAnswerMissing);
  EXPECT_EQ(CheckSecurityChange("", "b"), t::kOldAnswerMissing);
  EXPECT_EQ(CheckSecurityChange("a", ""), t::kNewAnswerMissing);
  EXPECT_EQ(CheckSecurityChange("a", "b"), "");
}

struct ProfileCase {
  const char* answer;
  const char* qq;
  const char* fullName;
  const char* alipay;
  std::string expected;
};

TEST(SettingsRules, ProfileRefusalsInOrder) {
  const ProfileCase cases[] = {
      {"", "", "", "", t::kAnswerMissing},
      {"a", "12345", "n", "p", t::kQqInvalid},  // five digits
      {"a", "123456", "n", "p", ""},            // six digits
      {"a", "abcdef", "n", "p", ""},            // six bytes of letters
      {"a", "abcde", "n", "p", t::kQqInvalid},
      {"a", "", "n", "p", t::kQqInvalid},
      {"a", "号码", "n", "p", t::kQqInvalid},  // 4 GBK bytes although 6 in UTF-8
      {"a", "QQ号码", "n", "p", ""},           // 6 GBK bytes
      {"a", "123456", "", "p", t::kFullNameMissing},
      {"a", "12345", "", "", t::kQqInvalid},  // the QQ before the name
      {"a", "123456", "n", "", t::kAlipayMissing},
      {"a", "123456", "", "", t::kFullNameMissing},  // the name before Alipay
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckProfile(c.answer, c.qq, c.fullName, c.alipay), c.expected)
        << "answer '" << c.answer << "' qq '" << c.qq << "' name '" << c.fullName << "' alipay '" << c.alipay << "'";
}

TEST(SettingsRules, WithdrawalRefusesUsersBeforeTheAmount) {
  struct Case {
    const char* role;
    const char* amount;
    std::string expected;
  };
  const Case cases[] = {
      {"用户", "abc", t::kUsersRefused},
      {"用户", "100", t::kUsersRefused},
      {"开发者", "49.9", t::kAmountTooLow},
      {"开发者", "50", ""},
      {"开发者", "abc", t::kAmountTooLow},
      {"开发者", "", t::kAmountTooLow},
      {"开发者", "1e9", ""},
      {"开发者", "-100", t::kAmountTooLow},
      {"商户", "50", ""},
      {"", "60", ""},  // every role but "用户" may go on
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckWithdrawal(c.role, c.amount), c.expected) << "role '" << c.role << "' amount '" << c.amount << "'";
}

TEST(SettingsRules, AmountReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"50", 50.0f},   {"49.9", 49.9f}, {" 60.5元", 60.5f}, {"abc", 0.0f},  {"", 0.0f},
      {"1e9", 1e9f},   {"2E2", 200.0f}, {"5e", 5.0f},       {"5e+", 5.0f},  {".5", 0.5f},
      {"-70", -70.0f}, {"+70", 70.0f},  {"7a0", 7.0f},      {"1e-1", 0.1f}, {"0x100", 0.0f},
      {"nan", 0.0f},   {"inf", 0.0f},   {"50abc", 50.0f},   {"-", 0.0f},    {".", 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ReadAmount(c.text), c.value) << "amount '" << c.text << "'";
  // Single precision: the reading is a float, not a double rounded later.
  EXPECT_EQ(ReadAmount("49.99999999"), 50.0f);
  EXPECT_TRUE(std::isinf(ReadAmount("1e99")));
}

}  // namespace
