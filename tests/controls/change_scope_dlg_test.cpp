// The scope dialog: its rows in order (list types, regions, industries,
// system sectors, combined indexes, user sectors), the preloaded ticks,
// ticking by click and space bar, OK in row order with the 1,000 cap, an
// empty choice, and the single-choice mode.
#include "controls/change_scope_dlg.h"

#include <gtest/gtest.h>

#include <QTableView>
#include <QApplication>
#include <QMouseEvent>
#include <cstring>

#include "data/block.h"
#include "platform/core/gbk.h"
#include "platform/gui/ui_dispatcher.h"

namespace {

// Every test starts from the same global sector tables: three system sectors, two combined indexes
// and two user sectors. With the fixed rows this gives 110 rows, so the literal row numbers below
// (51, 106, 108) depend on these counts and shift if SetUp changes them.
class ChangeScope : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    g_SystemBlockCount = 3;
    for (int i = 0; i < 3; ++i) {
      // Each record is zeroed before its name is copied in, because the table is global and the
      // other fields would otherwise keep what an earlier test left there.
      std::memset(&g_SystemBlocks[i], 0, sizeof g_SystemBlocks[i]);
      CopyGbkField(g_SystemBlocks[i].name, sizeof g_SystemBlocks[i].name, Utf8ToGbk("系统" + std::to_string(i)));
    }
    g_LocalIndexBlocks.clear();
    for (const char* n : {"组合一", "组合二"}) {
      local_index_block b{};
      CopyGbkField(b.name, sizeof b.name, Utf8ToGbk(n));
      g_LocalIndexBlocks.push_back(b);
    }
    SetUserBlocks(2);
  }
  // The tables outlive the test, so the counts go back to zero. The array entries keep their old
  // contents and are cleared when SetUp or SetUserBlocks fills them again.
  void TearDown() override {
    g_SystemBlockCount = 0;
    g_LocalIndexBlocks.clear();
    g_UserBlockCount = 0;
  }
  static void SetUserBlocks(int n) {
    g_UserBlockCount = n;
    for (int i = 0; i < n; ++i) {
      std::memset(&g_UserBlocks[i], 0, sizeof g_UserBlocks[i]);
      CopyGbkField(g_UserBlocks[i].name, sizeof g_UserBlocks[i].name, Utf8ToGbk("板块" + std::to_string(i)));
    }
  }
  // Sends the list's notification straight to the dialog, without a real mouse or keyboard. A key
  // press uses its own structure and ignores item; the other codes carry the row in iItem. The
  // structures live on the stack, which works because SendMessage returns only after the dialog
  // has handled them.
  static void Notify(CDialog& d, UINT code, int item, WORD key = 0) {
    if (code == LVN_KEYDOWN) {
      NMLVKEYDOWN k;
      k.hdr.idFrom = CChangeScopeDlg::IDC_LIST;
      k.hdr.code = code;
      k.wVKey = key;
      d.SendMessage(WM_NOTIFY, CChangeScopeDlg::IDC_LIST, (LPARAM)&k);
      return;
    }
    NMITEMACTIVATE n;
    n.hdr.idFrom = CChangeScopeDlg::IDC_LIST;
    n.hdr.code = code;
    n.iItem = item;
    d.SendMessage(WM_NOTIFY, CChangeScopeDlg::IDC_LIST, (LPARAM)&n);
  }
  // Whether the tick's colour is drawn in the icon of a row.
  static bool TickDrawn(CChangeScopeDlg& s, int row) {
    QTableView* v = s.List().GetView();
    // Pending layout and paint events are run before and after scrolling, so that the row
    // rectangle and the grabbed image describe the same settled view.
    QCoreApplication::processEvents();
    s.List().EnsureVisible(row);
    QCoreApplication::processEvents();
    const QRect r = v->visualRect(v->model()->index(row, 0));
    const QImage img = v->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row rectangles are in logical pixels while the grabbed image is in device pixels. At a ratio
    // of 2, logical x 10 is read at image x 20.
    const qreal dpr = img.devicePixelRatio();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x < r.left() + 24 && x <= r.right(); ++x)
        if (img.valid((int)(x * dpr), (int)(y * dpr)) && (img.pixel((int)(x * dpr), (int)(y * dpr)) & 0xFFFFFF) == 0x0000C0u)
          return true;
    return false;
  }
};

TEST_F(ChangeScope, RowsComeInTheirKindsOrder) {
  const std::vector<scope_entry> rows = ListScopeRows();
  ASSERT_EQ(rows.size(), 19u + 32 + 52 + 3 + 2 + 2);
  // The cases cover the first and last row of each kind, so a group that gains or loses a row
  // shows up at its own boundary. For example, 19 list types and 32 regions put the first industry
  // at row 51.
  struct Case {
    int row, kind, index;
    const char* name;
  } cases[] = {
      {0, 0, 0, "上证Ａ股"}, {2, 0, 2, "深证Ａ股"}, {18, 0, 18, "板块指数"}, {19, 1, 0, "黑龙江"},
      {50, 1, 31, "内蒙板块"}, {51, 2, 0, "金融行业"}, {102, 2, 51, "其它类四"}, {103, 3, 0, "系统0"},
      {105, 3, 2, "系统2"}, {106, 4, 0, "组合一"}, {107, 4, 1, "组合二"}, {108, 5, 0, "板块0"},
      {109, 5, 1, "板块1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(rows[(std::size_t)c.row].kind, c.kind);
    EXPECT_EQ(rows[(std::size_t)c.row].index, c.index);
    EXPECT_EQ(ScopeEntryName(rows[(std::size_t)c.row]), c.name);
  }
  // The selector of ListSecuritiesByClass: kind low, index high.
  EXPECT_EQ(ScopeSelectorOf(rows[108]), 5u);
  EXPECT_EQ(ScopeSelectorOf(rows[51]), 2u);
  // Row 2 has kind 0 and index 2, which gives 2 * 65536 = 131072.
  EXPECT_EQ(ScopeSelectorOf(rows[2]), 0u + 2u * 65536u);
  // Names are cut to 9 bytes on whole characters.
  EXPECT_EQ(ScopeEntryName(MakeScopeEntryUtf8(5, 0, "一二三四五")), "一二三四");
  // Each name is followed by a blank, the last one included.
  EXPECT_EQ(ScopeText(rows.data(), 3), "上证Ａ股 上证Ｂ股 深证Ａ股 ");
  // No more than 1,000 rows, however many sectors there are.
  SetUserBlocks(kMaxUserBlocks);
  g_SystemBlockCount = kMaxSystemBlocks;
  g_LocalIndexBlocks.resize(100);
  // The fixed kinds give 19 + 32 + 52 = 103 rows and the combined indexes 100, so the two sector
  // maxima together supply the other 500.
  EXPECT_EQ(ListScopeRows().size(), 703u);
}

TEST_F(ChangeScope, PreloadedEntriesAreTickedAndOkReturnsTheTicksInRowOrder) {
  CChangeScopeDlg dlg;
  // The entries are given against row order, row 51 before row 2, so the check after OK shows that
  // the result follows the rows and not the preload.
  const scope_entry pre[] = {MakeScopeEntryUtf8(2, 0, "金融行业"), MakeScopeEntryUtf8(0, 2, "深证Ａ股")};
  dlg.SetSelection(pre, 2);
  // Both flags start at the value that fails, so the checks after DoModal also fail if the hook
  // never runs.
  bool drawn = false, clearDrawn = true;
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CChangeScopeDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "改变范围");
    s.FillRows();
    EXPECT_EQ(s.List().GetItemText(51, 0), "金融行业");
    EXPECT_TRUE(s.IsTicked(51));
    EXPECT_TRUE(s.IsTicked(2));
    EXPECT_FALSE(s.IsTicked(0));
    drawn = TickDrawn(s, 51);
    clearDrawn = TickDrawn(s, 50);
    // A real click on row 0 ticks it; the space bar on the selected row 108 ticks that.
    QTableView* v = s.List().GetView();
    // The tick checks scrolled the list down to rows 50 and 51. Row 0 must be back in view, or its
    // rectangle would lie outside the viewport and the click would miss it.
    s.List().EnsureVisible(0);
    QCoreApplication::processEvents();
    auto mouse = [&](int row, std::initializer_list<QEvent::Type> events) {
      const QPointF at = v->visualRect(v->model()->index(row, 0)).center();
      for (QEvent::Type t : events) {
        QMouseEvent e(t, at, v->viewport()->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &e);
      }
    };
    mouse(0, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
    EXPECT_TRUE(s.IsTicked(0));
    // A double click toggles once, as a click does.
    mouse(1, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
              QEvent::MouseButtonRelease});
    EXPECT_TRUE(s.IsTicked(1));
    // One more click unticks row 1 again, which keeps it out of the expected result.
    mouse(1, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
    s.List().SetItemState(108, LVIS_SELECTED, LVIS_SELECTED);
    Notify(d, LVN_KEYDOWN, -1, VK_SPACE);
    EXPECT_TRUE(s.IsTicked(108));
    // A second click takes the tick of the industry away.
    Notify(d, NM_CLICK, 51);
    Notify(d, NM_CLICK, 51);
    // The preloaded tick goes off, on and off again over the three clicks. Rows 0, 2 and 108 are
    // then left for OK.
    Notify(d, NM_CLICK, 51);
    EXPECT_FALSE(s.IsTicked(51));
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(clearDrawn);
  const std::vector<scope_entry> got = dlg.Selection();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(ScopeEntryName(got[0]), "上证Ａ股");
  EXPECT_EQ(ScopeEntryName(got[1]), "深证Ａ股");
  EXPECT_EQ(got[2].kind, 5);
  EXPECT_EQ(got[2].index, 0);
  EXPECT_EQ(ScopeEntryName(got[2]), "板块0");
}

TEST_F(ChangeScope, NothingTickedGivesAnEmptySelection) {
  CChangeScopeDlg dlg;
  const scope_entry pre = MakeScopeEntryUtf8(0, 0, "上证Ａ股");
  dlg.SetSelection(&pre, 1);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CChangeScopeDlg&>(d);
    s.FillRows();
    Notify(d, NM_CLICK, 0);   // the preloaded tick goes
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_count, 0);
  // Cancel keeps the preloaded selection.
  CChangeScopeDlg kept;
  kept.SetSelection(&pre, 1);
  // The first hook is still in scope here and would press OK, so the IDCANCEL result relies on the
  // newer hook getting the dialog.
  CModalDialogHook hook2([&](CDialog& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); });
  ASSERT_EQ(kept.DoModal(), IDCANCEL);
  EXPECT_EQ(kept.m_count, 1);
}

TEST_F(ChangeScope, AThousandTicksAtMost) {
  SetUserBlocks(kMaxUserBlocks);
  g_SystemBlockCount = kMaxSystemBlocks;
  g_LocalIndexBlocks.resize(100);
  CChangeScopeDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CChangeScopeDlg&>(d);
    s.FillRows();
    ASSERT_EQ(s.Rows().size(), 703u);
    // Nothing was preloaded, so one toggle per row ticks all 703. That is below the cap, which is
    // reached only by the preload further down.
    for (int r = 0; r < (int)s.Rows().size(); ++r) s.ToggleRow(r);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_count, 703);
  // A preload beyond the cap keeps 1,000.
  std::vector<scope_entry> many(1200, MakeScopeEntryUtf8(0, 0, "上证Ａ股"));
  CChangeScopeDlg big;
  // All 1,200 entries are the same, so the result also shows that repeats are counted one by one
  // and not merged.
  big.SetSelection(many.data(), (int)many.size());
  EXPECT_EQ(big.m_count, kMaxScopeRows);
}

TEST_F(ChangeScope, SingleChoiceTakesTheSelectedRowOnly) {
  CChangeScopeDlg dlg;
  // The mode is set before DoModal; the window title checked in the hook depends on it.
  dlg.singleChoice = 1;
  int stayed = -1;
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CChangeScopeDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "选择分类或板块");
    s.FillRows();
    Notify(d, NM_CLICK, 3);   // clicks do not tick
    EXPECT_FALSE(s.IsTicked(3));
    d.SendMessage(WM_COMMAND, IDOK, 0);   // nothing selected: stays open
    // SendMessage has finished handling OK by now, so a window still visible means that OK was
    // refused. The initial -1 separates this from a hook that never ran.
    stayed = d.IsWindowVisible() ? 1 : 0;
    s.List().SetItemState(106, LVIS_SELECTED, LVIS_SELECTED);
    // The selected state and the notification both name row 106, the first combined index, hence
    // kind 4 and index 0 below.
    Notify(d, NM_DBLCLK, 106);   // a double click is OK
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(stayed, 1);
  ASSERT_EQ(dlg.m_count, 1);
  EXPECT_EQ(dlg.m_selection[0].kind, 4);
  EXPECT_EQ(dlg.m_selection[0].index, 0);
  EXPECT_EQ(ScopeEntryName(dlg.m_selection[0]), "组合一");
}

}  // namespace
