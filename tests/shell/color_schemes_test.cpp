// scheme.dat: built-in schemes, damaged entries, limits and a byte-identical round trip.
#include <gtest/gtest.h>

#include <cstring>

#include "common/global_objects.h"
#include "shell/color_schemes.h"
#include "shell/ini_document.h"
#include "shell_fixture.h"

namespace {

// The file tests put a scheme.dat into the fixture's private folder, or leave it out, call
// ReadColorSchemes and inspect the global g_SchemeTable it fills. A valid file comes either from
// WriteColorSchemes or from records encoded with EncodeProfileStruct. DistributeCurrentScheme is a
// separate step after reading, which carries the current scheme into the globals used for drawing.
// The last test takes the hex text and its checksum on their own.
class ColorSchemesTest : public ShellFolderTest {};

TEST_F(ColorSchemesTest, NoFileGivesTheSevenBuiltInSchemes) {
  ReadColorSchemes();
  ASSERT_EQ(g_SchemeTable.count, 7);
  EXPECT_EQ(g_SchemeTable.current, 2);
  EXPECT_EQ(g_SchemeTable.names[2], "红黑");
  EXPECT_EQ(g_SchemeTable.names[6], "传统");
  EXPECT_EQ(g_SchemeNames[4], "汇金");
  EXPECT_EQ(g_SchemeTable.schemes[1].colors[0], 0xFFFFFFu);   // 绿白 is type 0
  EXPECT_EQ(g_SchemeTable.schemes[2].colors[0], 0x0A0A0Au);   // 红黑 is type 1
  EXPECT_EQ(g_SchemeTable.schemes[6].colors[31], 0x80C880u);
  DistributeCurrentScheme();
  EXPECT_EQ(g_Colors.colors[3], 0x3C3CFFu);
  EXPECT_EQ(g_ColorsExt[10], 0xFFFF00u);
  EXPECT_EQ(g_SchemeColor35, 0x0A0A0Au);
  EXPECT_EQ(g_ListColors[1], g_CurrentScheme.colors[4]);
  EXPECT_EQ(g_ListColors[5], g_CurrentScheme.colors[15]);
}

TEST_F(ColorSchemesTest, FewerThanThreeSchemesIgnoreTheFile) {
  // CurrentScheme=0 would be a usable index, so a current scheme of 2 afterwards shows that the
  // whole file was dropped, not only its count.
  WritePrivate("scheme.dat", "[Color]\r\nSchemeNum=2\r\nCurrentScheme=0\r\n");
  ReadColorSchemes();
  EXPECT_EQ(g_SchemeTable.count, 7);
  EXPECT_EQ(g_SchemeTable.current, 2);
}

TEST_F(ColorSchemesTest, DefaultTypesAndEntries19And20) {
  scheme_record r;
  for (int t = 0; t < 6; ++t) {
    // The 0xAB fill makes untouched bytes visible: entries 19 and 20 have to be written as 0, not
    // just left alone.
    std::memset(&r, 0xAB, sizeof r);
    GetDefaultColorScheme(t, &r);
    EXPECT_EQ(r.colors[19], 0u);
    EXPECT_EQ(r.colors[20], 0u);
  }
  std::memset(&r, 0xAB, sizeof r);
  // Types run from 0 to 5; for a number on either side the caller's record keeps its old content.
  GetDefaultColorScheme(6, &r);
  EXPECT_EQ(r.colors[0], 0xABABABABu);   // unchanged
  GetDefaultColorScheme(-1, &r);
  EXPECT_EQ(r.colors[0], 0xABABABABu);
}

TEST_F(ColorSchemesTest, RoundTripIsByteIdentical) {
  ReadColorSchemes();
  g_SchemeTable.names[0] = "我的方案";
  g_SchemeTable.schemes[0].colors[5] = 0x123456;
  g_SchemeTable.current = 4;
  ASSERT_TRUE(WriteColorSchemes());
  std::string first = ReadPrivate("scheme.dat");
  ReadColorSchemes();
  EXPECT_EQ(g_SchemeTable.current, 4);
  EXPECT_EQ(g_SchemeTable.names[0], "我的方案");
  EXPECT_EQ(g_SchemeTable.schemes[0].colors[5], 0x123456u);
  ASSERT_TRUE(WriteColorSchemes());
  EXPECT_EQ(ReadPrivate("scheme.dat"), first);
}

TEST_F(ColorSchemesTest, BadChecksumResetsOnlyThatScheme) {
  ReadColorSchemes();
  ASSERT_TRUE(WriteColorSchemes());
  CIniDocument d;
  d.Load(m_private + "scheme.dat");
  std::string s3 = d.GetString("Color", "Scheme3", "");
  // Two hex digits a byte plus two for the checksum: a 144-byte record gives 2 * 144 + 2 = 290.
  ASSERT_EQ(s3.size(), 290u);
  s3[s3.size() - 1] = s3[s3.size() - 1] == '0' ? '1' : '0';   // checksum off by some
  d.SetString("Color", "Scheme3", s3);
  // This text fails by its length and its digits, and ends in the same fallback as a wrong
  // checksum.
  d.SetString("Color", "Scheme4", "XYZ");
  d.Save(m_private + "scheme.dat");
  ReadColorSchemes();
  scheme_record type0, type2;
  GetDefaultColorScheme(0, &type0);
  GetDefaultColorScheme(2, &type2);
  EXPECT_EQ(std::memcmp(&g_SchemeTable.schemes[3], &type0, sizeof type0), 0);
  EXPECT_EQ(std::memcmp(&g_SchemeTable.schemes[4], &type0, sizeof type0), 0);
  scheme_record type3;
  GetDefaultColorScheme(3, &type3);
  // Built-in scheme 4 is type 3, so this shows the fallback is type 0 whatever the slot, not the
  // slot's own default.
  EXPECT_NE(std::memcmp(&g_SchemeTable.schemes[4], &type3, sizeof type3), 0);
  EXPECT_EQ(g_SchemeTable.schemes[2].colors[0], 0x0A0A0Au);   // others load
}

TEST_F(ColorSchemesTest, CountAndCurrentLimits) {
  std::string file = "[Color]\r\nSchemeNum=25\r\nCurrentScheme=21\r\n";
  ReadColorSchemes();
  for (int n = 0; n < 25; ++n) {
    scheme_record r;
    GetDefaultColorScheme(n % 6, &r);
    // Colour 0 carries the scheme's number, so a shifted or repeated slot would show.
    r.colors[0] = (COLORREF)n;
    file += "SchemeName" + std::to_string(n) + "=S" + std::to_string(n) + "\r\n";
    file += "Scheme" + std::to_string(n) + "=" + EncodeProfileStruct(&r, sizeof r) + "\r\n";
  }
  WritePrivate("scheme.dat", file);
  ReadColorSchemes();
  // The count is cut from 25 to 20, which leaves 21 out of range, and the current scheme falls
  // back to 2.
  EXPECT_EQ(g_SchemeTable.count, 20);
  EXPECT_EQ(g_SchemeTable.current, 2);
  EXPECT_EQ(g_SchemeTable.schemes[19].colors[0], 19u);
  EXPECT_EQ(g_SchemeTable.names[19], "S19");
  // With five schemes the last index is 4, so 5 is the first refused value; the missing names get
  // the placeholder.
  WritePrivate("scheme.dat", "[Color]\r\nSchemeNum=5\r\nCurrentScheme=5\r\n");
  ReadColorSchemes();
  EXPECT_EQ(g_SchemeTable.count, 5);
  EXPECT_EQ(g_SchemeTable.current, 2);
  EXPECT_EQ(g_SchemeTable.names[0], "无名方案");
}

TEST(ProfileStruct, EncodeDecode) {
  const unsigned char bytes[3] = {0x01, 0xAB, 0xFF};
  std::string t = EncodeProfileStruct(bytes, 3);
  // Only the low byte of the sum is appended, AB out of 0x1AB.
  EXPECT_EQ(t, "01ABFFAB");   // 0x01 + 0xAB + 0xFF = 0x1AB
  unsigned char out[3] = {};
  EXPECT_TRUE(DecodeProfileStruct(t, out, 3));
  EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
  EXPECT_TRUE(DecodeProfileStruct("01abffab", out, 3));
  // The three refusals in turn: a checksum one too high, a text too short for three bytes and a
  // checksum, and a G that is no hex digit.
  EXPECT_FALSE(DecodeProfileStruct("01ABFFAC", out, 3));
  EXPECT_FALSE(DecodeProfileStruct("01ABFF", out, 3));
  EXPECT_FALSE(DecodeProfileStruct("01ABFGAB", out, 3));
}

}  // namespace
