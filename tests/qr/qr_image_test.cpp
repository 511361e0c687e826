// The entry CreateQrBmp end to end: what it draws is decoded by zbar, a decoder
// written elsewhere, and its pictures are checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qr/qr_image.h"
#include "qr_test_support.h"

namespace lanxi {
namespace {

using qrtest::Picture;

// Deterministic for a given seed, built from lower-case letters and digits only. Any lower-case
// letter puts the content in byte mode.
std::string RandomText(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
  return s;
}

// Uses EXPECT rather than ASSERT, so a failed call still returns a possibly empty picture and the
// test continues.
Picture Draw(const QrResult& result) {
  Picture picture;
  std::string error;
  EXPECT_TRUE(result.ok) << result.errorText;
  EXPECT_TRUE(qrtest::ParseBmp(result.bmp, picture, error)) << error;
  return picture;
}

// Each case checks the mode, level and (when nonzero) version that LastQrCode reports for the call
// just made, then requires zbar to find one symbol whose text equals the content. As in the
// capacity formula below, 1-L holds 26−7−3=16 content bytes, so 16 letters stay at version 1 and
// 17 need version 2. 2953 is 3706−750−3 at 40-L, and the 543-pixel width gives 3 pixels per module
// across 177+4 modules.
TEST(QrImage, ZbarDecodesWhatIsDrawn) {
  const std::string payment =
      "https://qr.alipay.com/bax08123abcdefghijkl?order=LX2026121300012345&amount=100.00&t=1765584000";
  struct Case {
    std::string name, content, level;
    int64_t width;
    std::string mode;
    int version;  // 0: not checked
    char levelName;
  } cases[] = {
      {"numeric", "01234567", "L", 300, "数字", 1, 'L'},
      {"alphanumeric", "HELLO WORLD", "M", 300, "字母数字", 1, 'M'},
      {"lower-case ASCII", "hello", "Q", 300, "字节", 1, 'Q'},
      {"Chinese", "岚汐短信验证码平台 充值100元", "H", 300, "字节", 0, 'H'},
      {"level in lower case", "HELLO WORLD", "q", 300, "字母数字", 1, 'Q'},
      {"16 bytes fit version 1", "abcdefghijklmnop", "L", 300, "字节", 1, 'L'},
      {"17 bytes take version 2", "abcdefghijklmnopq", "L", 300, "字节", 2, 'L'},
      {"payment text", payment, "L", 300, "字节", 5, 'L'},
      {"version information", RandomText(200, 1), "L", 300, "字节", 9, 'L'},
      {"long numeric", std::string(700, '9'), "H", 400, "数字", 0, 'H'},
      {"largest for version 40 at L", RandomText(2953, 2), "L", 181 * 3, "字节", 40, 'L'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QrResult result = CreateQrBmp(c.content, c.level, c.width, static_cast<int>(c.width));
    const Picture picture = Draw(result);
    const QrCode qr = LastQrCode();
    EXPECT_STREQ(qr.mode->name, c.mode.c_str());
    EXPECT_EQ(qr.level->name, c.levelName);
    if (c.version) {
      EXPECT_EQ(qr.version, c.version);
    }
    const std::vector<std::string> decoded = qrtest::ZbarDecode(picture);
    ASSERT_EQ(decoded.size(), 1u) << "zbar found no symbol";
    EXPECT_EQ(decoded[0], c.content);
  }
}

// The largest byte content of every version at every level takes exactly that
// version and decodes: the block layouts and alignment positions of all forty
// versions are right.
TEST(QrImage, EveryVersionAndLevelDecodes) {
  for (int v = 1; v <= 40; ++v)
    for (char levelName : {'L', 'M', 'Q', 'H'}) {
      const Version& version = QrCode::VersionByNumber(v);
      const EcBlocks& blocks = version.EcBlocksFor(*QrCode::LevelByName(levelName));
      // Data bytes minus 3 is the content capacity used by the encoder. Content of exactly that
      // length must therefore land on version v, no lower and no higher.
      const int capacity = version.numTotalBytes - blocks.TotalEcBytes() - 3;
      const std::string content = RandomText(static_cast<size_t>(capacity), static_cast<unsigned>(v * 4 + levelName));
      // Three pixels per module across the symbol plus two quiet modules on each side.
      const int side = (version.Dimension() + 4) * 3;
      const QrResult result = CreateQrBmp(content, std::string(1, levelName), side, side);
      ASSERT_TRUE(result.ok) << result.errorText;
      EXPECT_EQ(LastQrCode().version, v) << levelName;
      Picture picture;
      std::string error;
      ASSERT_TRUE(qrtest::ParseBmp(result.bmp, picture, error)) << error;
      const std::vector<std::string> decoded = qrtest::ZbarDecode(picture);
      EXPECT_TRUE(decoded.size() == 1 && decoded[0] == content) << "version " << v << levelName;
    }
}

// Blank content, including full-width spaces, is rejected. The level must be one letter of L, M, Q
// or H; "q" was accepted above, so case does not matter. A width of 3000000000 is refused as too
// large. 2954 bytes is one over 40-L's 2953 and fails inside the encoder with an empty message.
// Every failure returns no bitmap and the fixed title.
TEST(QrImage, ErrorsAreReportedToTheCaller) {
  const std::string prefix = "异常来源：[二维码模块]\r\n方法名称：";
  struct Case {
    std::string name, content, level, text;
    int64_t width = 300;
  } cases[] = {
      {"empty", "", "L", prefix + "编码()\r\n异常信息：没有编码内容"},
      {"spaces", "   ", "L", prefix + "编码()\r\n异常信息：没有编码内容"},
      {"full-width spaces", "　 　", "H", prefix + "编码()\r\n异常信息：没有编码内容"},
      {"level X", "abc", "X", prefix + "创建二维码()\r\n异常信息：容错等级必须为L、M、Q、H四个之一。"},
      {"level of two letters", "abc", "LM", prefix + "创建二维码()\r\n异常信息：容错等级必须为L、M、Q、H四个之一。"},
      {"empty level", "abc", "", prefix + "创建二维码()\r\n异常信息：容错等级必须为L、M、Q、H四个之一。"},
      {"picture too large for a BMP file", "abc", "L", prefix + "创建二维码()\r\n异常信息：图片尺寸过大", 3000000000LL},
      {"one byte over version 40", RandomText(2954, 3), "L",
       "异常来源：[编码类]\r\n方法名称：初始化二维码()\r\n异常信息："},
  };
  for (const auto& c : cases) {
    const QrResult result = CreateQrBmp(c.content, c.level, c.width, 300);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_TRUE(result.bmp.empty()) << c.name;
    EXPECT_EQ(result.errorTitle, "程序运行异常提示") << c.name;
    EXPECT_EQ(result.errorText, c.text) << c.name;
  }
  // The module keeps working after an error.
  EXPECT_TRUE(CreateQrBmp("abc").ok);
}

// Compares every pixel with the symbol placed at (left, top) with `scale`
// pixels per module, the centre square [lo, hi] left white and dark modules in
// colour(y). Returns the first difference.
std::string ComparePicture(const Picture& p, const QrCode& qr, int left, int top, int scale, int lo, int hi,
                           const std::function<std::array<int, 3>(int)>& colour) {
  const int n = qr.matrixWidth;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int mx = x - left, my = y - top;
      // Quiet-zone pixels, and any part of the symbol clipped by a narrow picture, count as light.
      bool dark = mx >= 0 && my >= 0 && mx < n * scale && my < n * scale && qr.ModuleAt(mx / scale, my / scale);
      // The centre square is forced white whatever module lies beneath it.
      if (x >= lo && x <= hi && y >= lo && y <= hi) dark = false;
      const std::array<int, 3> want = dark ? colour(y) : std::array<int, 3>{255, 255, 255};
      const std::array<int, 3> got = {p.R(x, y), p.G(x, y), p.B(x, y)};
      if (got != want)
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got[0]) + "," +
               std::to_string(got[1]) + "," + std::to_string(got[2]) + ", expected " + std::to_string(want[0]) + "," +
               std::to_string(want[1]) + "," + std::to_string(want[2]);
    }
  return "";
}

std::array<int, 3> Black(int) { return {0, 0, 0}; }

// The layout rows follow one rule. The scale is min(width, height)/25, at least 1, and the symbol
// is centred: 300 gives 12 with (300−252)/2=24, and 300×150 gives 6 with left 87 and top 12. Zero
// or negative sizes become 100 (scale 4, offset 8). The white square spans centre ± holeSize, so a
// hole of 0 still blanks the single centre pixel.
TEST(QrImage, PlacementScaleAndCentreSquare) {
  // A 21-module symbol whose module (10, 10), under the centre pixel, is dark.
  std::string content;
  // Tries ORDER0, ORDER1 and so on until module (10,10) is dark. The centre pixel 150 lies in
  // module (150−24)/12 = 10, so the whitened centre is visible against a dark module.
  for (int i = 0; content.empty(); ++i) {
    const std::string candidate = "ORDER" + std::to_string(i);
    ASSERT_TRUE(CreateQrBmp(candidate, "L", 300, 300).ok);
    if (LastQrCode().ModuleAt(10, 10) == 1) content = candidate;
  }
  struct Case {
    std::string name;
    int64_t width;
    int height;
    int holeSize;
    int pictureWidth, pictureHeight, left, top, scale, lo, hi;
  } cases[] = {
      {"300 x 300", 300, 300, 0, 300, 300, 24, 24, 12, 150, 150},
      {"centre square", 300, 300, 10, 300, 300, 24, 24, 12, 140, 160},
      {"defaults for zero and negative sizes", 0, -5, 0, 100, 100, 8, 8, 4, 50, 50},
      {"narrower than the symbol and its quiet zone", 20, 20, 0, 20, 20, 2, 2, 1, 10, 10},
      {"not square", 300, 150, 0, 300, 150, 87, 12, 6, 150, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = Draw(CreateQrBmp(content, "L", c.width, c.height, 255, 255, 255, c.holeSize));
    ASSERT_EQ(p.width, c.pictureWidth);
    ASSERT_EQ(p.height, c.pictureHeight);
    const QrCode qr = LastQrCode();
    ASSERT_EQ(qr.matrixWidth, 21);
    EXPECT_EQ(ComparePicture(p, qr, c.left, c.top, c.scale, c.lo, c.hi, Black), "");
  }
  // The defaults of the entry itself.
  const Picture p = Draw(CreateQrBmp(content));
  EXPECT_EQ(p.width, 100);
  EXPECT_EQ(ComparePicture(p, LastQrCode(), 8, 8, 4, 50, 50, Black), "");
  // On the 300 × 300 picture the symbol starts 24 pixels in and the centre
  // pixel is white inside a dark module.
  const Picture big = Draw(CreateQrBmp(content, "L", 300, 300));
  // Row 0 of the finder is dark for seven modules, covering pixels 24 to 24+84−1=107. Pixel 108 is
  // the light separator, and pixels 23 on either axis are quiet zone.
  EXPECT_TRUE(big.White(23, 24) && big.White(24, 23) && big.Black(24, 24) && big.Black(107, 24) && big.White(108, 24));
  EXPECT_TRUE(big.White(150, 150) && big.Black(149, 150) && big.Black(151, 150));
}

// Dark modules on pixel row y take red − (y+1)/4, green − (y+1)/2 and blue − (y+1). Each result is
// truncated and clamped to 0–255, so the colour darkens down the picture and a channel can reach 0
// part way.
TEST(QrImage, ColourDarkensTowardsTheBottom) {
  struct Case {
    int red, green, blue;
  } cases[] = {{255, 0, 0}, {100, 200, 50}, {0, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue));
    const Picture p = Draw(CreateQrBmp("HELLO WORLD", "L", 300, 300, c.red, c.green, c.blue));
    auto colour = [&](int y) {
      auto channel = [](double v) { return std::clamp(static_cast<int>(std::trunc(v)), 0, 255); };
      return std::array<int, 3>{channel(c.red - (y + 1) / 4.0), channel(c.green - (y + 1) / 2.0),
                                channel(c.blue - (y + 1.0))};
    };
    EXPECT_EQ(ComparePicture(p, LastQrCode(), 24, 24, 12, 150, 150, colour), "");
  }
  // Red 255: the red component falls by one every four pixel rows.
  const Picture red = Draw(CreateQrBmp("HELLO WORLD", "L", 300, 300, 255, 0, 0));
  EXPECT_EQ(red.R(24, 24), 248);  // 255 - 25/4
  EXPECT_EQ(red.R(24, 27), 248);  // 255 - 28/4
  EXPECT_EQ(red.R(24, 28), 247);  // 255 - 29/4
}

// The reference bitmaps are made one at a time before any thread starts. Each thread then repeats
// its own content 40 times and counts mismatches in its own slot of wrong, so no slot is written
// by two threads.
TEST(QrImage, ConcurrentCallersGetTheirOwnPictures) {
  const std::vector<std::string> contents = {"first caller 001", "SECOND CALLER 002", RandomText(400, 9)};
  std::vector<std::string> expected;
  for (const auto& c : contents) expected.push_back(CreateQrBmp(c, "M", 200, 200).bmp);
  std::vector<int> wrong(contents.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < contents.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i)
        if (CreateQrBmp(contents[t], "M", 200, 200).bmp != expected[t]) ++wrong[t];
    });
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < contents.size(); ++t) EXPECT_EQ(wrong[t], 0) << contents[t];
}

}  // namespace
}  // namespace lanxi
