// The shared drawing helpers: item lists and their missing values, the
// rise/fall colour, the zoom frame switch and the look records.
#include "common/draw_helpers.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"

namespace {

// Sets up what the drawing tests share: the Qt application first, then the scheme colours, then
// the pens, brushes and fonts made from them.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // A platform already chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv, so they must outlive this method and are
    // static.
    static int argc = 1;
    static char name[] = "draw_helpers_test";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
    scheme_record s{};
    // Distinct colours let a wrong scheme index show up as a wrong colour. The largest red is 35 *
    // 7 + 1 = 246, still within a byte.
    for (int i = 0; i < 36; ++i) s.colors[i] = RGB(i * 7 + 1, 200 - i, 40 + i);
    ApplyColorScheme(s);
    g_DrawKit.CreateSchemeObjects();
  }
  void TearDown() override {
    // The drawing objects go before the application they were created under.
    g_DrawKit.DeleteSchemeObjects();
    delete app;
  }
  QGuiApplication* app = nullptr;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

item_row Item(const char* label, int kind, int second, std::int32_t iv, float fv) {
  item_row r{};
  // Labels must be shorter than the field, since strncpy adds no terminator to a text that fills
  // it.
  std::strncpy(r.label, label, sizeof r.label);
  r.kind = (std::uint8_t)kind;
  r.second_column = (std::uint8_t)second;
  r.ivalue = iv;
  r.fvalue = fv;
  return r;
}
// Copies the bit pattern unchanged into a float; a numeric conversion would produce different
// bits.
float Bits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
// Lit pixels in the value half of the left column (x 40 .. 95) of a 200-wide list.
int ValuePixels(const kvtest::MemDC& m) {
  int n = 0;
  for (int y = 0; y < m.h(); ++y)
    for (int x = 40; x < 95; ++x) n += m.at(x, y) != RGB(0, 0, 0);
  return n;
}

TEST(DrawItemList, StopsAtTheBottomAndSkipsMissingValues) {
  kvtest::MemDC m(200, 60, RGB(0, 0, 0));
  m.dc.SetBkMode(TRANSPARENT);
  const item_row two[] = {Item("A", 7, 1, 5, 0), Item("B", 7, 1, 6, 0)};
  // The one row that fits moves y from 10 to 30, and the skipped row leaves it there.
  EXPECT_EQ(DrawItemList(&m.dc, 200, 40, 10, 2, two, 2, 0, 20, 4), 30);   // the second row would end at 46
  struct Case {
    std::int32_t iv;
    bool drawn;
  };
  // Only 0xF8F8F8F8 leaves the value area blank here; the similar 0xF4F4F4F4 is drawn as a number.
  // The label is empty, so lit pixels can come only from the value.
  for (const Case& c : {Case{(std::int32_t)0xF4F4F4F4, true}, Case{(std::int32_t)0xF8F8F8F8, false}, Case{1234, true}}) {
    kvtest::MemDC v(200, 30, RGB(0, 0, 0));
    v.dc.SetBkMode(TRANSPARENT);
    const item_row it = Item("", 4, 0, c.iv, 0);
    DrawItemList(&v.dc, 200, 30, 2, 1, &it, 2, 0, 20, 4);
    EXPECT_EQ(ValuePixels(v) > 0, c.drawn) << std::hex << c.iv;
  }
  kvtest::MemDC f(200, 30, RGB(0, 0, 0));
  f.dc.SetBkMode(TRANSPARENT);
  // The same bit pattern marks a missing value in the float field.
  const item_row missing = Item("", 1, 0, 0, Bits(0xF8F8F8F8));
  DrawItemList(&f.dc, 200, 30, 2, 1, &missing, 2, 10.f, 20, 4);
  EXPECT_EQ(ValuePixels(f), 0);
  // A left item leaves y for its right neighbour; a separator advances by its height.
  const item_row row[] = {Item("L", 7, 0, 1, 0), Item("R", 7, 1, 2, 0), Item("", 0, 0, 0, 0)};
  kvtest::MemDC g(200, 60, RGB(0, 0, 0));
  // L leaves y at 0, R moves it to 20 and the separator adds 4, giving 24.
  EXPECT_EQ(DrawItemList(&g.dc, 200, 60, 0, 3, row, 2, 0, 20, 4), 24);
}

TEST(UpDownColor, ByTheTenThousandth) {
  // A difference of 0.00005 still counts as unchanged, while 0.001 counts as a rise.
  EXPECT_EQ(UpDownColor(10.00005f, 10.f), SchemeColor(28));
  EXPECT_EQ(UpDownColor(10.001f, 10.f), SchemeColor(26));
  EXPECT_EQ(UpDownColor(9.99f, 10.f), SchemeColor(27));
}

TEST(AnimateZoomRect, OffDrawsNothing) {
  // With the switch at 0 the call must return at once; the time limit would catch an animation
  // that waits between frames.
  g_WindowAnimation = 0;
  const auto start = std::chrono::steady_clock::now();
  AnimateZoomRect(nullptr, RECT{0, 0, 100, 100}, RECT{40, 40, 60, 60});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

TEST(LookRecords, ColoursFontsAndFlags) {
  look_colors c{};
  look_fonts f{};
  look_flags fl{};
  // Restores the default fonts first, because the faces checked below come from these global
  // settings.
  ResetFontSettings();
  GetSchemeColorsAndFonts(&c, &f, &fl);
  // The look record has its own order, so its indexes differ from the scheme's: 2 comes from entry
  // 9, and 9 from entry 30. Entries 35 and 38 are fixed colours that occur nowhere in the test
  // scheme.
  EXPECT_EQ(c.colors[2], SchemeColor(9));
  EXPECT_EQ(c.colors[9], SchemeColor(30));
  EXPECT_EQ(c.colors[34], SchemeColor(17));
  EXPECT_EQ(c.colors[35], 0x0000FFu);
  EXPECT_EQ(c.colors[38], 0xFFFF80u);
  EXPECT_EQ(c.colors[39], SchemeColor(2));
  EXPECT_STREQ(f.fonts[0].face, "System");
  EXPECT_STREQ(f.fonts[1].face, "Arial");
  EXPECT_EQ(fl.menu_mode, 1);
  EXPECT_EQ(fl.zero, 0);
}

}  // namespace
