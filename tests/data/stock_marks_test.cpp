// Stock marks: mark.dat keys and values, the note's line breaks, the kinds
// that carry a note, extended-market securities, and the drawn symbols with
// the tip area of a text mark.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "data/stock_marks.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "common/state/look_settings.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/support/mem_dc.h"
#include "tests/support/unprivileged.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

// Checks stock marks end to end: a mark or note is set on a security record, then read back from
// mark.dat as plain profile strings, so the stored form is pinned as well as the return values.
// One offscreen QGuiApplication serves the whole run, because the drawing test needs it. Each test
// gets a fresh temporary folder and its own security pf. Message boxes and tip areas are caught by
// callbacks, which a test takes out again before it ends.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so these must
    // outlast SetUp.
    static int argc = 1;
    static char name[] = "stock_marks_test";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    // Goes before the delete, so the drawing objects are released while the application still
    // exists.
    g_DrawKit.DeleteSchemeObjects();
    delete app;
  }
  QGuiApplication* app = nullptr;
};
// The initialiser registers the environment before main runs; gtest owns and deletes the object.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class StockMarks : public ::testing::Test {
protected:
  std::string File() const { return dir.Dir() + "/mark.dat"; }
  kvtest::MarketCacheDir dir;
  // MakeSecurity leaves position at 0x5A5A, so the tests that store a mark through pf set a real
  // position first.
  security_record pf = kvtest::MakeSecurity(1, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8.f);
};

TEST_F(StockMarks, KindsGoToTheMarkSection) {
  pf.position = 1;
  EXPECT_EQ(SetStockMark(&pf, 3), 1);
  EXPECT_EQ(pf.mark, 3);
  // The key is the market in two digits followed by the code: market 1 and 600000 give 01600000.
  EXPECT_EQ(ProfileGetString("MARK", "01600000", "", File()), "3");
  EXPECT_EQ(SetStockMark(&pf, 0), 1);
  EXPECT_EQ(ProfileGetString("MARK", "01600000", "", File()), "0");
  security_record sz = kvtest::MakeSecurity(0, "000001", "PA", 1.f);
  sz.position = 0;
  SetStockMark(&sz, 5);
  EXPECT_EQ(ProfileGetString("MARK", "00000001", "", File()), "5");
  // Extended-market securities and null take no mark.
  security_record hk = kvtest::MakeSecurity(31, "00700", "TX", 1.f);
  hk.position = 10000;
  EXPECT_EQ(SetStockMark(&hk, 2), 0);
  EXPECT_EQ(hk.mark, 0);
  EXPECT_EQ(SetStockMark(nullptr, 2), 0);
  // Kind 0 was stored as "0" and did not remove its key, so 01600000 and 00000001 both remain; the
  // refused calls added none.
  EXPECT_EQ(ProfileKeyNames("MARK", File()).size(), 2u);
}

TEST_F(StockMarks, AMarkTheFileCannotTakeKeepsTheFileAndIsToldOnce) {
  pf.position = 1;
  ASSERT_EQ(SetStockMark(&pf, 3), 1);
  const std::string before = dir.Read("mark.dat");
  security_record sz = kvtest::MakeSecurity(0, "000001", "PA", 1.f);
  sz.position = 0;
  ::chmod(dir.Dir().c_str(), 0555);
  security_record* a = &pf;
  security_record* b = &sz;
  // Mode 0555 does not stop root from writing, so the calls run unprivileged and report back in
  // one string.
  const std::string result = RunUnprivileged([a, b] {
    int boxes = 0;
    SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
      boxes += text.find("mark.dat") != std::string::npos;
      return IDOK;
    });
    std::string r = std::to_string(SetStockMark(a, 5));
    r += std::to_string(SetStockMark(b, 2));   // the same failure: no second message
    r += std::to_string(SetStockMarkText(a, "x"));
    r += " " + std::to_string(boxes) + " " + std::to_string(a->mark);
    // The backend refers to the local counter, so it is removed before the lambda returns.
    SetMessageBoxBackend(nullptr);
    return r;
  });
  ::chmod(dir.Dir().c_str(), 0755);
  // Three calls returned 0 and one box named mark.dat. The mark is 7 all the same: the record in
  // memory changes even when the file does not.
  EXPECT_EQ(result, "000 1 7");
  EXPECT_EQ(dir.Read("mark.dat"), before);
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // A write that succeeds ends the quiet spell: the next failure is told again.
  int boxes = 0;
  SetMessageBoxBackend([&](const std::string&, const std::string&, UINT) { return ++boxes, IDOK; });
  EXPECT_EQ(SetStockMark(&pf, 4), 1);
  std::filesystem::remove(File());
  // A folder that is not empty now holds the path of mark.dat, which makes the write fail whatever
  // the user's rights.
  std::filesystem::create_directories(File() + "/in-the-way");
  EXPECT_EQ(SetStockMark(&pf, 5), 0);
  EXPECT_EQ(SetStockMark(&pf, 6), 0);
  SetMessageBoxBackend(nullptr);
  EXPECT_EQ(boxes, 1);
  std::filesystem::remove_all(File());
  EXPECT_EQ(SetStockMark(&pf, 0), 1);
}

TEST_F(StockMarks, NotesKeepTheirLines) {
  pf.position = 1;
  ASSERT_EQ(SetStockMarkText(&pf, "第一行\r\nline two"), 1);
  EXPECT_EQ(pf.mark, 7);
  EXPECT_EQ(ProfileGetString("MARK", "01600000", "", File()), "7");
  // The note must fit one profile line, so the line break is stored as "#$" and the text as GBK.
  EXPECT_EQ(ProfileGetString("TIP", "01600000", "", File()), "\xB5\xDA\xD2\xBB\xD0\xD0#$line two");
  std::string out = "x";
  EXPECT_EQ(GetStockMarkText(&out, &pf, 0), 1);
  EXPECT_EQ(out, "第一行\r\nline two");
  // With 1 as the last argument a heading line with name, code and key hint comes before the note;
  // with 0 the note stands alone.
  EXPECT_EQ(GetStockMarkText(&out, &pf, 1), 1);
  EXPECT_EQ(out, "浦发银行(600000)标记文字(选中股票按Ctrl+Q修改)\r\n第一行\r\nline two");
  // Another kind has no note: out stays.
  SetStockMark(&pf, 2);
  out = "kept";
  EXPECT_EQ(GetStockMarkText(&out, &pf, 0), 0);
  EXPECT_EQ(out, "kept");
  // A text mark without its note shows the name.
  security_record other = kvtest::MakeSecurity(1, "600839", "\xCB\xC4\xB4\xA8\xB3\xA4\xBA\xE7", 4.f);
  other.mark = 7;
  EXPECT_EQ(GetStockMarkText(&out, &other, 0), 1);
  EXPECT_EQ(out, "四川长虹");
}

struct TipArea {
  RECT r;
  const security_record* s;
};
std::vector<TipArea> g_areas;

TEST_F(StockMarks, SymbolsInTheirColours) {
  scheme_record scheme{};
  // Gives every slot its own colour, so a wrong slot shows: slot 3 is RGB(22, 197, 43), slot 31 is
  // RGB(218, 169, 71).
  for (int i = 0; i < 36; ++i) scheme.colors[i] = RGB(i * 7 + 1, 200 - i, 40 + i);
  ApplyColorScheme(scheme);
  g_DrawKit.CreateSchemeObjects();
  EXPECT_EQ(ColorForKind(1), SchemeColor(31));
  EXPECT_EQ(ColorForKind(2), SchemeColor(3));
  EXPECT_EQ(ColorForKind(6), SchemeColor(14));
  EXPECT_EQ(ColorForKind(7), SchemeColor(31));
  EXPECT_STREQ(StockMarkSymbol(1), "①");
  EXPECT_STREQ(StockMarkSymbol(6), "⑥");
  EXPECT_STREQ(StockMarkSymbol(7), "T");

  kvtest::MemDC m(80, 40, RGB(0, 0, 0));
  // Without a filled text background, the changed pixels are those of the symbol alone.
  m.dc.SetBkMode(TRANSPARENT);
  SetMarkTipAreaSink([](const RECT& r, const security_record* s, CWnd*) { g_areas.push_back({r, s}); });
  pf.mark = 0;
  SIZE none = DrawStockMarkIcon(&pf, &m.dc, 10, 10, 0, 0, nullptr);
  EXPECT_EQ(none.cx, 0);
  EXPECT_TRUE(m.Not(RGB(0, 0, 0)).empty());
  pf.mark = 7;
  const SIZE t = DrawStockMarkIcon(&pf, &m.dc, 10, 10, 100, 200, nullptr);
  EXPECT_GT(t.cx, 0);
  int inColour = 0;
  for (const POINT& p : m.Not(RGB(0, 0, 0))) {
    EXPECT_GE(p.x, 10);
    EXPECT_LT(p.x, 10 + t.cx + 1);
    // Smoothed edges may have blended colours, so one pixel of the exact colour is enough.
    if (m.at(p.x, p.y) == SchemeColor(31)) ++inColour;
  }
  EXPECT_GT(inColour, 0);
  // One area for two draws: the security without a mark reported none.
  ASSERT_EQ(g_areas.size(), 1u);
  EXPECT_EQ(g_areas[0].s, &pf);
  EXPECT_EQ(g_areas[0].r.left, 100);
  // The area starts 8 below the 200 that was passed in.
  EXPECT_EQ(g_areas[0].r.top, 208);
  SetMarkTipAreaSink(nullptr);
}

}  // namespace
