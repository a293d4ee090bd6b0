// MD5 and Base64 against their reference vectors; the enciphered INI files
// read back, refuse wrong passwords and damaged files, and look keys up
// without regard to case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "libs/brenlo/base64.h"
#include "libs/brenlo/kiv_ini.h"
#include "libs/brenlo/md5.h"

namespace {

// Expected digests are lower-case hex, because the comparison is an exact string match.
struct Md5Case {
  const char* text;
  const char* hex;
};

TEST(BrenloMd5, ReferenceVectors) {
  const Md5Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5_String(c.text), c.hex) << c.text;
}

TEST(BrenloMd5, PiecesGiveTheSameDigest) {
  std::string data(1000, 'x');
  // The cast keeps the low byte of i * 7, so the data holds zero bytes (i = 0, i = 256) and high
  // ones. Both calls therefore have to go by the given length and not stop at a NUL.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = (char)(i * 7);
  CMd5 md5;
  // MD5 works on 64-byte blocks, so steps of 63 put each block boundary at a different place in a
  // piece. 1000 bytes make fifteen pieces of 63 and a last one of 55, which the min cuts to size.
  for (std::size_t i = 0; i < data.size(); i += 63) md5.Update(data.data() + i, std::min<std::size_t>(63, data.size() - i));
  unsigned char a[16], b[16];
  md5.Final(a);
  MD5BIN_Buffer(data.data(), data.size(), b);
  EXPECT_EQ(0, std::memcmp(a, b, 16));
}

TEST(BrenloBase64, RoundTripsAndRefusesBadText) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, enc] : cases) {
    EXPECT_EQ(Base64Encode(plain, std::strlen(plain)), enc);
    std::string back;
    EXPECT_TRUE(Base64Decode(enc, &back));
    EXPECT_EQ(back, plain);
  }
  // The old content shows that a refused text clears the output: "Zm9v" alone would decode to
  // "foo", yet the bad character after it must leave nothing behind.
  std::string out = "x";
  EXPECT_FALSE(Base64Decode("Zm9v!", &out));
  EXPECT_TRUE(out.empty());
  // Three characters without padding are not a full group of four.
  EXPECT_FALSE(Base64Decode("Zm9", &out));
}

class KivIniTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name go into the directory name, so tests running at the same time do
    // not write to the same file.
    dir = std::filesystem::temp_directory_path() / ("brenlo_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    path = (dir / "kivcomte.dat").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string path;
};

// Several lines serve one assertion each: blanks around a value, a negative number, an empty value
// and a value that is no number.
const char kText[] =
    "; hosts of the edition\r\n"
    "[L2HOST]\r\n"
    "HostNum=2\r\n"
    "HostName01 = 高级一 \r\n"
    "IPAddress01=10.0.0.1\r\n"
    "Port01=7709\r\n"
    "[UserHost]\r\n"
    "IPAddress=user.example\r\n"
    "Port=-17\r\n"
    "Empty=\r\n"
    "Junk=abc\r\n";

TEST_F(KivIniTest, ReadsBackWhatWasWritten) {
  ASSERT_EQ(1, WriteKivIni(path.c_str(), "glacier@hubs", kText));
  // The text is not readable on disk.
  std::ifstream in(path, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(raw.find("IPAddress"), std::string::npos);

  KIVINI_HANDLE h = OpenKivIni(path.c_str(), "glacier@hubs");
  ASSERT_NE(h, 0u);
  char buf[48];
  // Section and key are given in another case than in the text. The result is the length in bytes
  // after the blanks around the value are dropped.
  EXPECT_EQ(GetKIVProfileString("l2host", "hostname01", "", buf, sizeof buf, h), std::strlen("高级一"));
  EXPECT_STREQ(buf, "高级一");
  GetKIVProfileString("L2HOST", "IPAddress01", "", buf, 5, h);
  EXPECT_STREQ(buf, "10.0");   // cut at size - 1
  GetKIVProfileString("L2HOST", "IPAddress09", "none", buf, sizeof buf, h);
  EXPECT_STREQ(buf, "none");
  EXPECT_EQ(GetKIVProfileInt("L2HOST", "HostNum", 0, h), 2);
  EXPECT_EQ(GetKIVProfileInt("USERHOST", "Port", 7715, h), -17);
  // A key without a value counts as missing and gives the default, while text that is no number
  // gives 0.
  EXPECT_EQ(GetKIVProfileInt("USERHOST", "Empty", 7715, h), 7715);
  EXPECT_EQ(GetKIVProfileInt("USERHOST", "Junk", 7715, h), 0);
  EXPECT_EQ(GetKIVProfileInt("USERHOST", "Missing", 7715, h), 7715);
  CloseKivIni(h);
  // A closed handle answers nothing.
  EXPECT_EQ(GetKIVProfileInt("L2HOST", "HostNum", 5, h), 5);
  // Closing the same handle a second time must do nothing.
  CloseKivIni(h);
}

TEST_F(KivIniTest, RefusesWrongPasswordDamageAndOtherFiles) {
  ASSERT_EQ(1, WriteKivIni(path.c_str(), "glacier@hubs", kText));
  // The right password without its last letter; a refused open returns handle 0.
  EXPECT_EQ(OpenKivIni(path.c_str(), "glacier@hub"), 0u);
  EXPECT_EQ(OpenKivIni((dir / "missing.dat").c_str(), "glacier@hubs"), 0u);

  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    // The intact bytes are kept, so each damaged file below differs from a good one in a single
    // way.
    bytes.assign((std::istreambuf_iterator<char>(in)), {});
  }
  // The stream closes when the lambda returns, so the bytes are on disk before the next open reads
  // them.
  auto put = [&](const std::string& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << b;
  };
  std::string flipped = bytes;
  // A single changed bit has to be enough for a refusal.
  flipped[40] ^= 1;
  put(flipped);
  EXPECT_EQ(OpenKivIni(path.c_str(), "glacier@hubs"), 0u);
  put(bytes.substr(0, bytes.size() - 1));   // short body
  EXPECT_EQ(OpenKivIni(path.c_str(), "glacier@hubs"), 0u);
  put(bytes.substr(0, 10));                  // short header
  EXPECT_EQ(OpenKivIni(path.c_str(), "glacier@hubs"), 0u);
  put("[L2HOST]\r\nHostNum=2\r\n");           // a plain INI file is not a protected one
  EXPECT_EQ(OpenKivIni(path.c_str(), "glacier@hubs"), 0u);
  std::string huge = bytes;
  huge[19] = 0x7F;                            // announced length far beyond the file
  put(huge);
  EXPECT_EQ(OpenKivIni(path.c_str(), "glacier@hubs"), 0u);
}

TEST_F(KivIniTest, UnknownHandlesAreHarmless) {
  char buf[8] = "x";
  // An unknown handle gives an empty string and length 0, not the default. A missing key in an
  // open file does give the default, and so does the integer call below.
  EXPECT_EQ(GetKIVProfileString("a", "b", "dflt", buf, sizeof buf, 12345), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetKIVProfileInt("a", "b", 9, 0), 9);
  CloseKivIni(0);
  CloseKivIni(12345);
}

}  // namespace
