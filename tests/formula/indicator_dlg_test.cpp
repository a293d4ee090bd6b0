// The indicator dialogs: the parameter text layout and its markers, values
// shown and written back with the engine's precision, ranges, spins that
// wrap, defaults for one period slot, the chooser's tree and the usage note.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "common/calc_engine.h"
#include "formula/desc_form_dlg.h"
#include "formula/index_note_dlg.h"
#include "formula/index_param_dlg.h"
#include "formula/select_index_dlg.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"

namespace {

// Field arrays are indexed by marker number minus one, whatever the order of the markers in the
// text: Param#2 stands first, so fieldRow[1] is 0 and fieldCol[1] is 6, the width of "Long: ". The
// marker itself gives way to the five blanks, which is why seven spaces separate "Long:" and
// "days": one before the marker, five for the field, one after it.
TEST(ParamLayout, MarkersFollowTheirNumbers) {
  // 40 columns, 5 blanks per field.
  const param_text_layout a = LayoutParamText("Long: Param#2 days\r\nShort: Param#1 days", 40, 5);
  ASSERT_EQ(a.rows.size(), 2u);
  EXPECT_EQ(a.rows[0], "Long:       days");
  EXPECT_EQ(a.fieldRow[1], 0);
  EXPECT_EQ(a.fieldCol[1], 6);
  EXPECT_EQ(a.fieldRow[0], 1);
  EXPECT_EQ(a.fieldCol[0], 7);
  // A two-digit marker goes with its digits wherever it stands; the first
  // marker's number is 10, not "1" followed by a "0".
  const param_text_layout b = LayoutParamText("X Param#10 Y Param#3", 40, 2);
  // "X " takes columns 0 and 1, the first field 2 and 3, " Y " 4 to 6, so the second field begins
  // at column 7.
  EXPECT_EQ(b.rows[0], "X    Y   ");
  EXPECT_EQ(b.fieldCol[9], 2);
  EXPECT_EQ(b.fieldCol[2], 7);
  // Row -1 marks a parameter that has no marker in the text, so a row must be tested before it is
  // used as a position.
  EXPECT_EQ(b.fieldRow[0], -1);
  // Empty lines vanish; a field that does not fit starts the next row.
  const param_text_layout c = LayoutParamText("\r\n\r\nabcdefgParam#1", 10, 5);
  // "abcdefg" fills 7 of the 10 columns and the field needs 5; 7 + 5 is over the limit, so the
  // whole field moves to row 1, column 0.
  ASSERT_EQ(c.rows.size(), 2u);
  EXPECT_EQ(c.fieldRow[0], 1);
  EXPECT_EQ(c.fieldCol[0], 0);
}

// Columns count GBK bytes. After "ab中" four of the five columns are used, and the next character
// needs two, so it wraps whole and a blank fills the fifth column. Cutting at five bytes would
// leave half a character on each row.
TEST(ParamLayout, DoubleByteCharactersAreNotCut) {
  const std::string gbk = Utf8ToGbk("ab中文字");   // 2 + 3 x 2 bytes
  const param_text_layout l = LayoutParamText(gbk.c_str(), 5, 2);
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(GbkToUtf8(l.rows[0]), "ab中 ");
  EXPECT_EQ(GbkToUtf8(l.rows[1]), "文字");
}

// Formatting must be short yet lossless: 0.1f shows as "0.1" and still parses back to the same
// float, hence the exact comparison.
TEST(ParamValues, PrecisionRangesAndSpins) {
  const struct { float v; const char* text; } shown[] = {
      {12, "12"}, {0.5f, "0.5"}, {2.25f, "2.25"}, {0.1f, "0.1"}, {-3, "-3"}, {250000, "250000"}, {0.015f, "0.015"}};
  for (const auto& s : shown) {
    EXPECT_EQ(FormatParamValue(s.v), s.text);
    // The limits are far outside the samples, so clamping cannot hide a conversion error.
    EXPECT_EQ(ParseParamValue(FormatParamValue(s.v), -1e9f, 1e9f), s.v);
  }
  EXPECT_EQ(ParseParamValue("500", 1, 100), 100);
  // Text that holds no number yields the lower limit here, not 0, which would lie outside 2 to
  // 100.
  EXPECT_EQ(ParseParamValue("abc", 2, 100), 2);
  // Arguments are value, direction, step, minimum and maximum. 100 + 1 passes the maximum and
  // lands on 1; 1 - 1 passes the minimum and lands on 100. Typed values are clamped instead, as
  // the parse checks above show.
  EXPECT_EQ(SpinParamValue(100, 1, 1, 1, 100), 1);
  EXPECT_EQ(SpinParamValue(1, -1, 1, 1, 100), 100);
  EXPECT_EQ(SpinParamValue(0.5f, 1, 0.5f, 0, 2), 1.0f);
  EXPECT_EQ(SpinParamValue(3, 1, 0, 1, 100), 4);   // no step of its own: 1
}

// Gives each test its own engine in a fresh temporary directory, with one indicator that has a
// fractional parameter and one that has none. The dialogs are not handed an engine by the tests;
// it is published through g_CalcInterface before any dialog is built.
class IndicatorDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/indicator_dlg_XXXXXX";
    m_dir = mkdtemp(tmpl);
    const std::string p = m_dir + "/";
    m_engine = std::make_unique<CalcInterface>();
    ASSERT_EQ(m_engine->Init(p.c_str(), p.c_str(), (p + "k.ini").c_str(), ""), 1);
    g_CalcInterface = m_engine.get();
    ZeltarFormula f;
    f.group = 0;
    f.name = "FRAC";
    f.desc = "小数参数";
    // Each entry is name, minimum, maximum, step and default. K steps by 0.5 within 0 to 2, so any
    // rounding to whole numbers would show up in the tests.
    f.params = {{"N", 1, 100, 1, 12}, {"K", 0, 2, 0.5f, 0.5f}};
    f.text = "A:MA(C,N)*K;";
    f.note = "第一行\r\n第二行";
    std::string err;
    // Index -1 adds a formula; the result is its number, used for later lookups, or negative on
    // failure with the reason in err.
    m_frac = m_engine->SetFormula(0, -1, f, &err);
    ASSERT_GE(m_frac, 0) << err;
    ZeltarFormula z;
    z.group = 0;
    z.name = "NOPARAM";
    z.text = "A:C;";
    m_noParam = m_engine->SetFormula(0, -1, z, &err);
    ASSERT_GE(m_noParam, 0) << err;
  }
  void TearDown() override {
    // The global is cleared before the engine is destroyed so that it never points to a dead
    // object; the directory goes last, once the engine is gone.
    g_CalcInterface = nullptr;
    m_engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  tag_INDEXINFO* Frac() { return m_engine->GetIndexInfo(0, m_frac); }
  // Reads parameter k for one period slot. The slot matches the third argument of SetIndex, so 6
  // here and 6 there address the same stored value.
  float Val(int k, int slot) {
    const float v = Frac()->params[k].value[slot];
    return v;
  }
  std::string m_dir;
  std::unique_ptr<CalcInterface> m_engine;
  long m_frac = -1, m_noParam = -1;
};

// DoModal blocks until the dialog closes, so the hook must exist beforehand: it makes the checks
// on the open dialog and then sends IDOK. Without that message the test would hang.
TEST_F(IndicatorDialogs, CloseKeepsAFractionalValueAndClampsTypedOnes) {
  ASSERT_NE(Frac(), nullptr);
  EXPECT_EQ(Val(1, 6), 0.5f);
  CIndexParamDlg dlg;
  dlg.SetIndex(0, (int)m_frac, 6, nullptr);
  CModalDialogHook hook([&](CDialog& d) {
    auto& p = static_cast<CIndexParamDlg&>(d).Panel();
    EXPECT_EQ(d.GetWindowText(), "[FRAC]指标参数调整");
    EXPECT_FALSE(static_cast<CIndexParamDlg&>(d).DeleteButton().IsWindowVisible());
    EXPECT_EQ(p.Edit(0).GetText(), "12");
    EXPECT_EQ(p.Edit(1).GetText(), "0.5");
    EXPECT_TRUE(p.Edit(1).IsWindowVisible());
    EXPECT_FALSE(p.Edit(2).IsWindowVisible());
    // 500 is above N's maximum of 100; closing with IDOK stores 100, while the untouched 0.5 of K
    // must survive the trip through its edit text.
    p.Edit(0).SetText("500");
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(Val(0, 6), 100.f);
  EXPECT_EQ(Val(1, 6), 0.5f);
}

TEST_F(IndicatorDialogs, SpinsWrapAndDefaultsComeBackForOneSlot) {
  CDescFormDlg panel;
  ASSERT_TRUE(panel.CreatePanel(nullptr, RECT{0, 0, 300, 200}, 0x5800));
  Frac()->params[0].value[5] = 100;
  // A marker value in the neighbouring slot, checked at the end to prove that restoring defaults
  // stays within slot 5.
  Frac()->params[0].value[4] = 33;
  panel.SetIndex(0, (int)m_frac, 5, 0, 0, nullptr);
  EXPECT_FALSE(panel.Spin(0).Step(+1));   // the panel refuses the spin's own step and sets the value
  EXPECT_EQ(panel.Edit(0).GetText(), "1");
  EXPECT_EQ(Val(0, 5), 1.f);
  panel.Spin(0).Step(-1);
  EXPECT_EQ(Val(0, 5), 100.f);
  panel.Spin(1).Step(+1);   // by the parameter's step
  EXPECT_EQ(Val(1, 5), 1.0f);
  panel.RestoreDefaults();
  EXPECT_EQ(Val(0, 5), 12.f);
  EXPECT_EQ(Val(1, 5), 0.5f);
  EXPECT_EQ(Val(0, 4), 33.f);   // other slots untouched
  // Given values outside their range take the default.
  const float given[16] = {7, 9};
  panel.SetIndex(0, (int)m_frac, 5, 0, 1, given);
  EXPECT_EQ(panel.CurrentValues()[0], 7.f);
  EXPECT_EQ(panel.CurrentValues()[1], 0.5f);
}

TEST_F(IndicatorDialogs, FieldsSitAtTheirMarkersAndTheTextIsDrawn) {
  CDescFormDlg panel;
  ASSERT_TRUE(panel.CreatePanel(nullptr, RECT{0, 0, 360, 160}, 0x5800));
  panel.SetIndex(0, (int)m_frac, 5, 0, 0, nullptr);
  const param_text_layout& l = panel.Layout();
  ASSERT_GE(l.fieldRow[1], 1);
  for (int k = 0; k < 2; ++k) {
    RECT r;
    panel.Edit(k).GetWindowRect(&r);
    // GetWindowRect returns screen coordinates, while the layout formula is relative to the panel.
    // Rows are one character height plus 8 apart: with a height of 16, a field in row 1 has its
    // top at 24 + 6 = 30.
    panel.ScreenToClient(&r);
    EXPECT_EQ(r.left, l.fieldCol[k] * panel.CharWidth() + 2) << k;
    EXPECT_EQ(r.top, l.fieldRow[k] * (panel.CharHeight() + 8) + 6) << k;
  }
  // Painting is forced here, because the pixel counts below read the finished surface.
  panel.UpdateWindow();
  // The first row's text starts at x = 1 in black.
  const QImage& img = panel.GetSurfaceImage();
  int dark = 0;
  for (int y = 8; y < 8 + panel.CharHeight(); ++y)
    for (int x = 1; x < l.fieldCol[0] * panel.CharWidth(); ++x)
      if (qGray(img.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 5);
  // The text after the first field starts past the field: nothing of it
  // lies under the field, and its next character follows the blanks.
  const int y0 = l.fieldRow[0] * (panel.CharHeight() + 8) + 8;
  // The spin's right edge ends the field, so the checked strip covers the edit and its spin
  // together.
  RECT field;
  panel.Spin(0).GetWindowRect(&field);
  panel.ScreenToClient(&field);
  int under = 0, after = 0;
  for (int y = y0; y < y0 + panel.CharHeight(); ++y) {
    for (int x = l.fieldCol[0] * panel.CharWidth() + 2; x < field.right; ++x)
      if (qGray(img.pixel(x, y)) < 100) ++under;
    // Looks four characters past the field, stopping at the image width so that no pixel outside
    // it is read.
    for (int x = field.right; x < field.right + 4 * panel.CharWidth() && x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 100) ++after;
  }
  EXPECT_EQ(under, 0);
  EXPECT_GT(after, 0);
}

TEST_F(IndicatorDialogs, NoParametersDrawsItsLine) {
  CDescFormDlg panel;
  ASSERT_TRUE(panel.CreatePanel(nullptr, RECT{0, 0, 300, 120}, 0x5800));
  panel.SetIndex(0, (int)m_noParam, 5, 0, 0, nullptr);
  for (int k = 0; k < kParamFields; ++k) EXPECT_FALSE(panel.Edit(k).IsWindowVisible());
  panel.UpdateWindow();
  const QImage& img = panel.GetSurfaceImage();
  int dark = 0, darkBelow = 0;
  // Splits dark pixels into the band of the first text line and everything else. With a character
  // height of 16 the band is y 6 to 25; a second line or a stray field would count in darkBelow.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 100) ++(y >= 6 && y < 8 + panel.CharHeight() + 2 ? dark : darkBelow);
  EXPECT_GT(dark, 20);
  EXPECT_EQ(darkBelow, 0);
}

TEST_F(IndicatorDialogs, ChooserListsMainIndicatorsOnlyWhereAsked) {
  g_OftenUseZbCount = 2;
  g_OftenUseZb[0] = "MACD";
  g_OftenUseZb[1] = "MA";
  // Counts indicator entries of one sort across the whole tree. The vector serves as a queue that
  // grows during the walk, hence the index loop: iterators would be invalidated by push_back. Item
  // data holds the kind in the high 16 bits and the number in the low 16, so folders and special
  // charts are skipped. An indicator listed in two folders counts twice.
  auto count = [&](CSelectIndexDlg& s, bool main) {
    int n = 0;
    std::vector<HTREEITEM> stack;
    for (HTREEITEM r = s.Tree().GetRootItem(); r; r = s.Tree().GetNextSiblingItem(r)) stack.push_back(r);
    for (std::size_t i = 0; i < stack.size(); ++i) {
      for (HTREEITEM c = s.Tree().GetChildItem(stack[i]); c; c = s.Tree().GetNextSiblingItem(c)) stack.push_back(c);
      const std::uintptr_t data = s.Tree().GetItemData(stack[i]);
      if ((data >> 16) != SELECT_KIND_INDEX) continue;
      const tag_INDEXINFO* info = m_engine->GetIndexInfo(0, (long)(data & 0xFFFF));
      if (info && ((info->flags & ZELTAR_FLAG_MAIN) != 0) == main) ++n;
    }
    return n;
  };
  {
    CSelectIndexDlg dlg;
    // The last argument 1 asks for main chart indicators; the name is the entry to preselect.
    dlg.SetFilter(0, 5, "MA", 1);
    CModalDialogHook hook([&](CDialog& d) {
      auto& s = static_cast<CSelectIndexDlg&>(d);
      EXPECT_EQ(d.GetWindowText(), "请选择主图的指标");
      EXPECT_GT(count(s, true), 1);
      EXPECT_EQ(count(s, false), 0);
      EXPECT_TRUE(s.NoteButton().IsWindowEnabled());   // "MA" preselected
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_chosenNumber, m_engine->GetIndexNo(0, "MA"));
    EXPECT_EQ(dlg.m_special, 0);
  }
  {
    CSelectIndexDlg dlg;
    dlg.SetFilter(0, 5, "", 0);
    CModalDialogHook hook([&](CDialog& d) {
      auto& s = static_cast<CSelectIndexDlg&>(d);
      EXPECT_EQ(d.GetWindowText(), "请选择指标");
      EXPECT_EQ(count(s, true), 1);   // MA through the often-used list only
      EXPECT_GT(count(s, false), 3);
      // A folder chooses nothing; a special chart closes with its number.
      s.Tree().SelectItem(s.Tree().GetRootItem());
      EXPECT_FALSE(s.NoteButton().IsWindowEnabled());
      // With a folder selected IDOK must leave the dialog open, so the same hook can go on to
      // choose a real entry.
      d.SendMessage(WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(d.IsWindowVisible());
      HTREEITEM tow = s.FindItem("TOW");
      ASSERT_NE(tow, nullptr);
      s.Tree().SelectItem(tow);
      EXPECT_TRUE(s.NoteButton().IsWindowEnabled());
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_chosenNumber, 7);
    // m_special tells the two number ranges apart: 7 here is a special chart's number, not
    // indicator 7 of the engine.
    EXPECT_EQ(dlg.m_special, 1);
  }
  {
    CSelectIndexDlg dlg;
    dlg.SetFilter(0, 6, "FRAC", 0);
    CModalDialogHook hook([&](CDialog& d) {
      auto& s = static_cast<CSelectIndexDlg&>(d);
      EXPECT_EQ(s.Panel().Edit(1).GetText(), "0.5");
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_chosenNumber, m_frac);
    // The chooser hands back the parameter values along with the number, here K's untouched
    // default for slot 6.
    EXPECT_EQ(dlg.m_values[1], 0.5f);
  }
}

TEST_F(IndicatorDialogs, UsageNotes) {
  CIndexNoteDlg a;
  a.SetIndexByNumber(0, (int)m_frac, 0);
  EXPECT_EQ(a.Caption(), "[FRAC]指标用法");
  // The shown text gets a leading line break and loses the one inside the note, so the two stored
  // lines run together.
  EXPECT_EQ(CIndexNoteDlg::ShownText(a.Note()), "\r\n第一行第二行");
  CIndexNoteDlg b;
  b.SetIndex(0, "NOPARAM");
  EXPECT_EQ(b.Note(), "无用法注释");
  CIndexNoteDlg c;
  // The third argument 1 makes the number count among the special charts, so 1 gives EQUK and not
  // an engine indicator.
  c.SetIndexByNumber(0, 1, 1);
  EXPECT_EQ(c.Caption(), "[EQUK]指标用法");
  EXPECT_NE(c.Note(), "无用法注释");
  CIndexNoteDlg d;
  d.SetIndex(0, "NOSUCH");
  // An unknown name leaves the caption empty, which is how a caller can tell that nothing was
  // found.
  EXPECT_EQ(d.Caption(), "");
  CModalDialogHook hook([&](CDialog& dlg) {
    EXPECT_EQ(dlg.GetWindowText(), "[FRAC]指标用法");
    EXPECT_EQ(static_cast<CIndexNoteDlg&>(dlg).NoteCtrl().GetText().find("第一行第二行") != std::string::npos, true);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(a.DoModal(), IDOK);
}

}  // namespace
