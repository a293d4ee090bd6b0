#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <cstring>

#include "platform/core/gbk.h"

namespace {

const std::string kSzzs = "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD";   // 上证指数 in GBK

TEST(Gbk, RoundTrips) {
  EXPECT_EQ(Utf8ToGbk("上证指数"), kSzzs);
  EXPECT_EQ(GbkToUtf8(kSzzs), "上证指数");
  const char* texts[] = {"", "600000", "浦发银行", "ST东方A", "万 亿 ，。（）", "深证成指 399001"};
  for (const char* t : texts) EXPECT_EQ(GbkToUtf8(Utf8ToGbk(t)), t);
}

TEST(Gbk, BadBytesBecomeQuestionMarks) {
  EXPECT_EQ(GbkToUtf8("A\xC9"), "A?");                   // lead byte cut at the end
  EXPECT_EQ(GbkToUtf8("\xFF" "B"), "?B");                // not a GBK byte
  EXPECT_EQ(GbkToUtf8("\xC9\xCF\xC9\x20"), "上? ");      // lead byte with a bad trail
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");                    // no GBK form: one '?'
  EXPECT_EQ(Utf8ToGbk("a\xE4\xB8" "b"), "a??b");          // broken UTF-8
  std::string garbage;
  for (int i = 0; i < 256; ++i) garbage += (char)i;
  EXPECT_FALSE(GbkToUtf8(garbage).empty());
  EXPECT_FALSE(Utf8ToGbk(garbage).empty());
}

TEST(Gbk, SafeLengthNeverCutsACharacter) {
  struct Case {
    std::string text;
    std::size_t max, expected;
  };
  const Case cases[] = {
      {kSzzs, 8, 8}, {kSzzs, 7, 6}, {kSzzs, 6, 6}, {kSzzs, 1, 0}, {kSzzs, 0, 0}, {kSzzs, 100, 8},
      {"A" + kSzzs, 2, 1}, {"A" + kSzzs, 3, 3}, {"AB", 1, 1},
      {"\xC9", 1, 1},            // a lone lead byte counts as one byte
      {"\xC9\x20\xC9\xCF", 3, 2},   // lead with a bad trail stands alone
  };
  for (const Case& c : cases) EXPECT_EQ(GbkSafeLength(c.text, c.max), c.expected) << c.max;
}

TEST(Gbk, CopyFieldAndFieldText) {
  char field[7];
  std::memset(field, 'x', sizeof field);
  // Six bytes fit beside the NUL: three whole characters of 上证指数.
  EXPECT_EQ(CopyGbkField(field, sizeof field, kSzzs), 6u);
  EXPECT_EQ(GbkToUtf8(FieldText(field, sizeof field)), "上证指");
  EXPECT_EQ(field[6], 0);

  char name[9];
  EXPECT_EQ(CopyGbkField(name, sizeof name, kSzzs), 8u);
  EXPECT_EQ(FieldText(name, sizeof name), kSzzs);

  char small[4];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(CopyGbkField(small, sizeof small, "AB"), 2u);
  EXPECT_EQ(std::string(small, 4), std::string("AB\0\0", 4));   // zero-filled
  EXPECT_EQ(CopyGbkField(small, 0, "AB"), 0u);

  const char full[4] = {'1', '2', '3', '4'};   // no NUL inside the field
  EXPECT_EQ(FieldText(full, sizeof full), "1234");
}

}  // namespace

namespace {

// Conversions keep working to the end of the program: an object destroyed
// at exit after the thread's own objects (a static saving a user's file)
// still converts. Run in a child process that exits normally.
TEST(Gbk, ConversionsWorkFromDestructorsAtExit) {
  char path[] = "/tmp/kv_gbk_exit_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct SavesAtExit {
      std::string file;
      ~SavesAtExit() {
        const std::string gbk = Utf8ToGbk("中文公式") + "|" + GbkToUtf8(Utf8ToGbk("回到"));
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
          std::fwrite(gbk.data(), 1, gbk.size(), f);
          std::fclose(f);
        }
      }
    };
    (void)Utf8ToGbk("先用一次");   // the thread's converters exist before the static
    (void)GbkToUtf8(Utf8ToGbk("先用一次"));
    static SavesAtExit saver{path};
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::FILE* f = std::fopen(path, "rb");
  ASSERT_NE(nullptr, f);
  char buf[64] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::remove(path);
  EXPECT_EQ(Utf8ToGbk("中文公式") + "|回到", std::string(buf, n));
}

}  // namespace
