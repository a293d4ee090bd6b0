// The indicator chooser's folders: a folder (with or without entries) turns
// "用法注释" off, shows an empty panel and chooses nothing (OK, double-click,
// the note button); a formula turns it on; the folder and formula icons of
// its image list are drawn in their rows.
#include "formula/select_index_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "common/calc_engine.h"
#include "pages/page_services.h"

namespace {

// Drives the real chooser dialog from inside its modal loop and checks what folders and formulas
// allow. Each test gets a new formula engine in a temporary directory, with MACD as the one
// often-used entry, so the first folder has a known child. A test sets the filter, installs a hook
// and calls DoModal; the hook's callback then selects tree items and sends the messages a user's
// clicks would cause. The callback has to close the dialog itself, or DoModal would not return.
class ChooserFolders : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/select_index_XXXXXX";
    m_dir = mkdtemp(tmpl);
    const std::string p = m_dir + "/";
    m_engine = std::make_unique<CalcInterface>();
    ASSERT_EQ(m_engine->Init(p.c_str(), p.c_str(), (p + "k.ini").c_str(), ""), 1);
    g_CalcInterface = m_engine.get();
    g_OftenUseZbCount = 1;
    g_OftenUseZb[0] = "MACD";
  }
  void TearDown() override {
    // The global only borrows the engine, so it is cleared before the engine is destroyed.
    g_CalcInterface = nullptr;
    m_engine.reset();
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of the teardown.
    std::filesystem::remove_all(m_dir, ec);
  }
  // Sends the notification that the tree would send to its parent. SendMessage returns after it
  // has been handled, so the header can live on the stack.
  static void DoubleClick(CSelectIndexDlg& s) {
    NMHDR h{};
    h.hwndFrom = s.Tree().GetSafeHwnd();
    h.idFrom = CSelectIndexDlg::IDC_TREE;
    h.code = NM_DBLCLK;
    s.SendMessage(WM_NOTIFY, CSelectIndexDlg::IDC_TREE, (LPARAM)&h);
  }
  static int Image(CSelectIndexDlg& s, HTREEITEM h) {
    int i = -1, sel = -1;
    s.Tree().GetItemImage(h, i, sel);
    return i;
  }
  std::string m_dir;
  std::unique_ptr<CalcInterface> m_engine;
};

TEST_F(ChooserFolders, AFolderChoosesNothingAndHasNoNote) {
  CSelectIndexDlg dlg;
  dlg.SetFilter(0, 5, "", 0);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CSelectIndexDlg&>(d);
    EXPECT_FALSE(s.NoteButton().IsWindowEnabled());   // nothing chosen yet
    HTREEITEM often = s.Tree().GetRootItem();
    ASSERT_EQ(s.Tree().GetItemText(often), "常用指标");
    HTREEITEM macd = s.Tree().GetChildItem(often);
    ASSERT_NE(macd, nullptr);
    s.Tree().SelectItem(macd);
    EXPECT_TRUE(s.NoteButton().IsWindowEnabled());
    EXPECT_NE(s.Panel().Info(), nullptr);
    // Every root is a folder: kind 0, whatever it holds.
    for (HTREEITEM r = often; r; r = s.Tree().GetNextSiblingItem(r)) {
      // Going back to the formula before each root turns the button on and fills the panel, so the
      // checks see the change made by choosing the folder and not a state left from the root
      // before.
      s.Tree().SelectItem(macd);
      s.Tree().SelectItem(r);
      // The bits of the item data above the low 16 hold the kind.
      EXPECT_EQ(s.Tree().GetItemData(r) >> 16, (std::uintptr_t)SELECT_KIND_FOLDER) << s.Tree().GetItemText(r);
      EXPECT_FALSE(s.NoteButton().IsWindowEnabled()) << s.Tree().GetItemText(r);
      EXPECT_EQ(s.Panel().Info(), nullptr) << s.Tree().GetItemText(r);
    }
    s.Tree().SelectItem(often);
    int notes = 0;
    {
      // Any note dialog that opens is counted and closed at once, so a wrong one shows up as a
      // count and does not block the test. The block ends the hook's life before the next step.
      CModalDialogHook inner([&](CDialog& n) {
        ++notes;
        n.EndDialog(IDOK);
      });
      s.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectIndexDlg::IDC_NOTE, BN_CLICKED), 0);
    }
    EXPECT_EQ(notes, 0);
    // Neither a double-click nor OK may close the dialog while a folder is selected.
    DoubleClick(s);
    s.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(s.IsWindowVisible());   // still open
    EXPECT_EQ(s.m_chosenNumber, -1);
    // A formula's note opens the note dialog.
    s.Tree().SelectItem(macd);
    {
      CModalDialogHook inner([&](CDialog& n) {
        ++notes;
        EXPECT_EQ(n.GetWindowText(), "[MACD]指标用法");
        n.EndDialog(IDOK);
      });
      s.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectIndexDlg::IDC_NOTE, BN_CLICKED), 0);
    }
    EXPECT_EQ(notes, 1);
    // On a formula the double-click does choose: it ends the modal loop with IDOK and sets the
    // number checked below.
    DoubleClick(s);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_chosenNumber, m_engine->GetIndexNo(0, "MACD"));
}

TEST_F(ChooserFolders, AnEmptyFolderToo) {
  // Group 5 main-chart-only: the root "主图指标" and nothing under it.
  CSelectIndexDlg dlg;
  dlg.SetFilter(5, 5, "", 1);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CSelectIndexDlg&>(d);
    HTREEITEM root = s.Tree().GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(s.Tree().GetItemText(root), "主图指标");
    EXPECT_EQ(s.Tree().GetChildItem(root), nullptr);
    s.Tree().SelectItem(root);
    EXPECT_FALSE(s.NoteButton().IsWindowEnabled());
    s.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(s.IsWindowVisible());
    // OK was refused for the folder, so the dialog must be cancelled to let DoModal return.
    s.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_chosenNumber, -1);
}

TEST_F(ChooserFolders, FolderAndFormulaIconsAreDrawn) {
  CSelectIndexDlg dlg;
  dlg.SetFilter(0, 5, "", 0);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CSelectIndexDlg&>(d);
    HTREEITEM often = s.Tree().GetRootItem();
    HTREEITEM macd = s.Tree().GetChildItem(often);
    ASSERT_NE(macd, nullptr);
    EXPECT_EQ(Image(s, often), 0);
    EXPECT_EQ(Image(s, macd), 1);
    // The child needs an open parent to have a visible row, and pending events are processed
    // before the picture is taken.
    s.Tree().Expand(often, TVE_EXPAND);
    QCoreApplication::processEvents();
    QTreeWidget* t = s.Tree().GetTree();
    ASSERT_NE(t, nullptr);
    const QImage img = t->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row rectangles are in logical units and the image in device pixels. At a ratio of 2, x = 10
    // is read at pixel 20.
    const qreal dpr = img.devicePixelRatio();
    auto rowHas = [&](HTREEITEM h, QRgb colour) {
      RECT r{};
      // An item without a rectangle counts as lacking the colour. Each row is therefore also
      // checked for the colour it must have, so an absent row cannot pass.
      if (!s.Tree().GetItemRect(h, &r, FALSE)) return false;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          const int px = (int)(x * dpr), py = (int)(y * dpr);
          // One pixel of exactly this colour is enough; the mask leaves the alpha byte out of the
          // comparison.
          if (img.valid(px, py) && (img.pixel(px, py) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
        }
      return false;
    };
    const QRgb folder = qRgb(240, 200, 80), sheet = qRgb(200, 220, 255);
    EXPECT_TRUE(rowHas(often, folder));
    EXPECT_FALSE(rowHas(often, sheet));
    EXPECT_TRUE(rowHas(macd, sheet));
    EXPECT_FALSE(rowHas(macd, folder));
    s.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  dlg.DoModal();
}

}  // namespace
