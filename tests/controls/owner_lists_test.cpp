// The owner-drawn lists and the filtered edit: items drawn in their
// colours, the icon list's extent, the line samples only with a selection,
// and the edit's typed and pasted text by mode.
#include "controls/owner_lists.h"

#include <gtest/gtest.h>

#include "controls/filter_edit.h"
#include "tests/support/mem_dc.h"

namespace {
class Parent : public CWnd {};

// Owner drawing is tested without painting: each test creates its control under this visible
// parent, then calls DrawItem directly on a memory surface and reads the pixels back.
class Lists : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Create("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr));
  }
  // The result holds a pointer to m's DC, so m must outlive it. The rectangle covers the whole
  // surface, which lets tests probe any pixel of the row.
  DRAWITEMSTRUCT Item(kvtest::MemDC& m, UINT id, std::uintptr_t data, UINT state = 0) {
    DRAWITEMSTRUCT d;
    d.itemID = id;
    d.itemData = data;
    d.itemState = state;
    d.pDC = &m.dc;
    d.rcItem = RECT{0, 0, m.w(), m.h()};
    return d;
  }
  Parent parent;
};
}  // namespace

TEST_F(Lists, ColourListDrawsByItemData) {
  CColorListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT{0, 0, 100, 100}, &parent, 5));
  list.AddString("█████");
  list.AddString("█████");
  // Both passes draw row 0, so a change of colour can only come from itemData: 2 must give red, 9
  // must give black.
  for (std::uintptr_t data : {(std::uintptr_t)2, (std::uintptr_t)9}) {
    // The surface starts in a near-black that differs from both expected colours, so pixels left
    // undrawn are never counted as hits.
    kvtest::MemDC m(80, 19, RGB(1, 2, 3));
    DRAWITEMSTRUCT d = Item(m, 0, data);
    list.DrawItem(&d);
    const COLORREF expected = data == 2 ? RGB(255, 0, 0) : RGB(0, 0, 0);
    int hits = 0;
    // Only exact matches count; blended glyph edges are ignored, and a threshold replaces an exact
    // count because glyph shapes depend on the font.
    for (const POINT& p : m.Not(RGB(255, 255, 255))) hits += m.at(p.x, p.y) == expected;
    EXPECT_GT(hits, 10) << data;
  }
  kvtest::MemDC sel(80, 19);
  DRAWITEMSTRUCT d = Item(sel, 1, 0, ODS_SELECTED);
  list.DrawItem(&d);
  EXPECT_EQ(sel.at(79, 0), RGB(0, 0, 128));
  MEASUREITEMSTRUCT mis;
  list.MeasureItem(&mis);
  EXPECT_EQ(mis.itemHeight, 19u);
  // The parent hands the drawing on.
  kvtest::MemDC r(80, 19);
  DRAWITEMSTRUCT d2 = Item(r, 0, 3);
  // The control id selects the list: 5 is the id given to Create above, while no child here has id
  // 6, so that call reports the message as unhandled.
  EXPECT_TRUE(ReflectOwnerDraw(&parent, WM_DRAWITEM, 5, (LPARAM)&d2));
  EXPECT_FALSE(ReflectOwnerDraw(&parent, WM_DRAWITEM, 6, (LPARAM)&d2));
}

TEST_F(Lists, IconListExtentFollowsTheWidestText) {
  CIconListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT{0, 0, 60, 100}, &parent, 7));
  list.AddString("a");
  const int small = list.GetHorizontalExtent();
  EXPECT_GT(small, 48);
  list.AddString("a much longer item text than the first");
  EXPECT_GT(list.GetHorizontalExtent(), small);
  list.ResetContent();
  // An emptied list falls back to its created width of 60, not to zero.
  EXPECT_EQ(list.GetHorizontalExtent(), 60);
  EXPECT_EQ(list.GetCount(), 0);
  // A marked item is written in the mark colour.
  list.AddString("█████");
  list.SetMarkTextColor(RGB(0, 200, 0));
  kvtest::MemDC m(80, 16);
  // The mark travels in the item data: 0x1000 makes DrawItem use the mark colour.
  DRAWITEMSTRUCT d = Item(m, 0, 0x1000);
  list.DrawItem(&d);
  int hits = 0;
  for (const POINT& p : m.Not(RGB(255, 255, 255))) hits += m.at(p.x, p.y) == RGB(0, 200, 0);
  EXPECT_GT(hits, 10);
}

TEST_F(Lists, LineStyleComboDrawsNoLineWithoutASelection) {
  CLineStyleCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, RECT{0, 0, 120, 200}, &parent, 9));
  for (int i = 0; i < 16; ++i) combo.SetItemData(combo.AddString(""), (std::uintptr_t)i);
  combo.SetCurSel(-1);
  kvtest::MemDC none(100, 16);
  // Item 6 draws a line further down once a row is selected, so the white centre here depends on
  // the combo's selection alone.
  DRAWITEMSTRUCT d = Item(none, 6, 6);
  combo.DrawItem(&d);
  EXPECT_EQ(none.at(50, 8), RGB(255, 255, 255));
  combo.SetCurSel(0);
  // A line must start at margin and cross the centre. For data 6 with margin 5, x = 6 is black and
  // x = 3 is not; data 15 draws no line even with a selection.
  struct Case {
    int data;
    int margin;
    bool line;
  } cases[] = {{0, 5, true}, {6, 5, true}, {9, 7, true}, {15, 0, false}};
  for (const Case& c : cases) {
    kvtest::MemDC m(100, 16);
    DRAWITEMSTRUCT di = Item(m, (UINT)c.data, (std::uintptr_t)c.data);
    combo.DrawItem(&di);
    EXPECT_EQ(m.at(50, 8) == RGB(0, 0, 0), c.line) << c.data;
    if (c.line) {
      EXPECT_EQ(m.at(c.margin + 1, 8), RGB(0, 0, 0)) << c.data;
      // Wide pens end in round caps; a thin line starts at its margin.
      if (c.data < 7) {
        EXPECT_NE(m.at(c.margin - 2, 8), RGB(0, 0, 0)) << c.data;
      }
    }
  }
}

TEST_F(Lists, FilterEditCutsPastedTextAndDropsRefusedKeys) {
  CFilterEdit edit;
  edit.SetMode(1);
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, &parent, 11));
  // The text is cut at the first refused character, so the valid digits after "a" are lost too.
  edit.SendMessage(WM_SETTEXT, 0, (LPARAM) "12a34");
  EXPECT_EQ(edit.GetText(), "12");
  edit.SendMessage(WM_CHAR, 'x', 0);
  EXPECT_EQ(edit.GetText(), "12");
  // The caret goes behind "12" so that the typed 7 is appended.
  edit.SetSel(2, 2);
  edit.SendMessage(WM_CHAR, '7', 0);
  EXPECT_EQ(edit.GetText(), "127");
  edit.SendMessage(WM_CHAR, 0x08, 0);   // Backspace is never refused
  edit.SetMode(4);
  // Mode 4 lets the point through but stops at the slash.
  edit.SendMessage(WM_SETTEXT, 0, (LPARAM) "1.5/2");
  EXPECT_EQ(edit.GetText(), "1.5");
}
