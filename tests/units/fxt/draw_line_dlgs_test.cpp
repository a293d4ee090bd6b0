// The drawn-line dialogs: the property dialog's rows, texts, size limits and
// colour (the note colour setting follows only a note), the browser's list,
// delete, edit, OK and Cancel, and a failed save told to the user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/dialog.h"
#include "common/state/look_settings.h"
#include "units/fxt/tools/draw_line_dlgs.h"
#include "units/fxt/tools/draw_tools.h"

namespace {

namespace fs = std::filesystem;

// Plays the user of the drawn-line dialogs without a screen. A test fills a record, hands it to a
// dialog and calls DoModal; a hook then sets controls and sends button commands in the user's
// place, and the result is read back with GetLine, from the shared line store or from line.dat.
// The note settings live in the fixture, so a dialog's writes to them can be seen, and message
// boxes are collected in a list. Records start zeroed and carry three anchors whatever the tool,
// so a blank row in a dialog comes from the tool and not from missing data.
draw_line_record Line(int tool, int period, int market = 1) {
  draw_line_record r;
  std::memset(&r, 0, sizeof r);
  r.tool = tool;
  r.period = (int16_t)period;
  r.market = (uint8_t)market;
  SetDrawLineCode(&r, "600000");
  SetDrawLinePane(&r, period == 100 ? "ZST_PX" : "STANDK");
  r.time1 = 20240105;
  r.value1 = 10.25f;
  r.time2 = 20240110;
  r.value2 = 11.5f;
  r.time3[0] = 20240115;
  r.value3[0] = 9.75f;
  return r;
}

class DrawLineDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    g_Colors[9] = RGB(200, 200, 200);
    g_Colors[11] = RGB(255, 255, 0);
    size_ = 8;
    colour_ = 0xFFFFFF;
    // The dialogs reach the note settings through these global pointers, so pointing them at
    // members lets a test read what OK stored.
    g_DrawNoteSizeSetting = &size_;
    g_DrawNoteColourSetting = &colour_;
    // Process id and test name keep parallel runs out of each other's folder.
    dir_ = fs::temp_directory_path() / ("kv_dlg_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Load tells the store where Save will write. The store is global, so lines from an earlier
    // test are then cleared as well.
    g_DrawLineStore.Load(dir_.string() + "/");
    g_DrawLineStore.SetLines(nullptr, 0);
    // The backend captures this fixture, so TearDown has to remove it before the fixture is gone.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      boxes.push_back(t);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_DrawLineStore.SetLines(nullptr, 0);
    fs::remove_all(dir_);
  }
  int size_ = 8, colour_ = 0xFFFFFF;
  fs::path dir_;
  std::vector<std::string> boxes;
};

TEST(DrawLineTexts, SecurityPanePeriodAndAnchors) {
  draw_line_record r = Line(4106, 1);
  EXPECT_EQ(DrawLineSecurityText(r), "SH600000");
  r.market = 0;
  EXPECT_EQ(DrawLineSecurityText(r), "SZ600000");
  r.market = 2;
  EXPECT_EQ(DrawLineSecurityText(r), "无法识别");
  r.market = 30;
  EXPECT_EQ(DrawLineSecurityText(r), "DS600000");
  EXPECT_EQ(DrawLinePaneText(r), "STANDK(K线)");
  // The pane name is matched without regard to case, and the text shows the table's spelling
  // rather than the record's.
  SetDrawLinePane(&r, "standk");
  EXPECT_EQ(DrawLinePaneText(r), "STANDK(K线)");
  SetDrawLinePane(&r, "MACD");
  EXPECT_EQ(DrawLinePaneText(r), "MACD");
  EXPECT_EQ(DrawLinePaneText(Line(4106, 100)), "ZST_PX(分时价线)");
  EXPECT_EQ(DrawLinePeriodText(100), "分时走势");
  EXPECT_EQ(DrawLinePeriodText(12), "无法识别");
  // A five-minute line at 10.25 on 30 December at 14:35.
  draw_line_record m = Line(4122, 1);
  // Minute periods pack the time: the minute of the day in the high 16 bits, month and day in the
  // low ones. Here 14 * 60 + 35 = 875, and 875 << 16 | 1230 reads back as 1230 and 14:35.
  m.time1 = (14 * 60 + 35) << 16 | 1230;
  // Only one anchor is listed for tool 4122, although the record holds three.
  EXPECT_EQ(DrawLineAnchorsText(m), "定位1:值:10.250/时:1230/14:35;");
  EXPECT_EQ(DrawLineAnchorsText(Line(4106, 4)), "定位1:值:10.250/时:20240105;定位2:值:11.500/时:20240110;");
  draw_line_record d = Line(4106, 4);
  d.deleted = 1;
  EXPECT_EQ(DrawLineAnchorsText(d), "");
}

TEST_F(DrawLineDialogs, PropertyRowsAndTexts) {
  struct { int tool, period; const char* v[3]; const char* t[3]; } cases[] = {
      {4128, 4, {"10.250", "11.500", "9.750"}, {"20240105", "20240110", "20240115"}},
      {4122, 4, {"10.250", "--.---", "--.---"}, {"20240105", "------", "------"}},
      {4106, 100, {"10.250", "11.500", "--.---"}, {"20240105", "20240110", "------"}},
  };
  for (auto& c : cases) {
    draw_line_record r = Line(c.tool, c.period);
    CDrawLinePropDlg dlg(nullptr);
    dlg.SetLine(&r);
    CModalDialogHook hook([&](CDialog& d) {
      // Values sit in controls 2024 to 2026 and times in 2030 to 2032, so k picks the same anchor
      // in both.
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(d.GetDlgItemText(2024 + (UINT)k), c.v[k]) << c.tool << " row " << k;
        EXPECT_EQ(d.GetDlgItemText(2030 + (UINT)k), c.t[k]) << c.tool << " row " << k;
      }
      EXPECT_EQ(d.GetDlgItemText(2017), DrawToolName(c.tool));
      if (c.period == 100) {
        EXPECT_EQ(d.GetDlgItemText(2019), "ZST_PX(分时价线)");
        EXPECT_EQ(d.GetDlgItemText(2020), "分时走势");
      }
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

TEST_F(DrawLineDialogs, DefaultStyleStillStoresTheShownColour) {
  draw_line_record r = Line(4106, 4);
  r.own_style = 1;
  r.colour = RGB(1, 2, 3);
  r.pen_style = 2;
  r.pen_width = 3;
  CDrawLinePropDlg dlg(nullptr);
  dlg.SetLine(&r);
  CModalDialogHook hook([&](CDialog& d) {
    // The box is set without sending a click, so the cleared own_style must come from what OK
    // reads. Colour, pen style and width are still carried through unchanged.
    d.CheckDlgButton(2022, BST_CHECKED);
    d.SetDlgItemText(2024, "12.5");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  draw_line_record out;
  dlg.GetLine(&out);
  EXPECT_EQ((int)out.own_style, 0);
  EXPECT_EQ((COLORREF)out.colour, RGB(1, 2, 3));
  EXPECT_EQ((int)out.pen_style, 2);
  EXPECT_EQ((int)out.pen_width, 3);
  EXPECT_FLOAT_EQ((float)out.value1, 12.5f);
}

TEST_F(DrawLineDialogs, NoteSizeIsClampedAndRemembered) {
  // The range is 1 to 50. The setting starts at 8 and goes to 50, 1 and 12, so each case needs a
  // fresh write to pass.
  struct { const char* typed; int want; } cases[] = {{"80", 50}, {"0", 1}, {"12", 12}};
  for (auto& c : cases) {
    draw_line_record r = Line(4118, 4);
    SetDrawLineText(&r, "旧");
    r.text_size = 10;
    CDrawLinePropDlg dlg(nullptr);
    dlg.SetLine(&r);
    CModalDialogHook hook([&](CDialog& d) {
      d.SetDlgItemText(1848, c.typed);
      d.SetDlgItemText(2023, "新注释");
      d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    draw_line_record out;
    dlg.GetLine(&out);
    EXPECT_EQ((int)out.text_size, c.want) << c.typed;
    EXPECT_EQ(size_, c.want) << c.typed;
    EXPECT_EQ(DrawLineText(out), "新注释");
  }
}

TEST_F(DrawLineDialogs, NoteColourSettingFollowsOnlyNotes) {
  // Answers the colour chooser that button 2021 opens, so no real chooser has to be shown.
  CCommonDialogHook colours([](common_dialog_request& r) {
    r.color = RGB(9, 8, 7);
    return IDOK;
  });
  for (int tool : {4106, 4118}) {
    // Reset for each tool, so the untouched value after the segment proves that nothing was
    // written.
    colour_ = 0xFFFFFF;
    draw_line_record r = Line(tool, 4);
    CDrawLinePropDlg dlg(nullptr);
    dlg.SetLine(&r);
    CModalDialogHook hook([&](CDialog& d) {
      // With the default-style box cleared the line uses its own colour. The colour must be picked
      // before OK closes the dialog.
      d.CheckDlgButton(2022, BST_UNCHECKED);
      d.SendMessage(WM_COMMAND, MAKEWPARAM(2021, BN_CLICKED), 0);
      d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    draw_line_record out;
    dlg.GetLine(&out);
    // A note keeps its colour in the text fields, and any other tool tested here in the pen
    // fields.
    if (tool == 4118) {
      EXPECT_EQ(colour_, (int)RGB(9, 8, 7));
      EXPECT_EQ((COLORREF)out.text_colour, RGB(9, 8, 7));
      EXPECT_EQ((int)out.text_own_colour, 1);
    } else {
      EXPECT_EQ(colour_, 0xFFFFFF);   // a segment's colour is not the notes' default
      EXPECT_EQ((COLORREF)out.colour, RGB(9, 8, 7));
      EXPECT_EQ((int)out.own_style, 1);
    }
  }
}

TEST_F(DrawLineDialogs, BrowserDeletesAllAndOkEmptiesTheFile) {
  for (int i = 0; i < 3; ++i) {
    draw_line_record r = Line(4106, 4);
    g_DrawLineStore.AddLine(&r);
  }
  // Writes three records first, so the empty file at the end shows that OK rewrote it.
  ASSERT_EQ(g_DrawLineStore.Save(), 1);
  CDrawLineBrowseDlg dlg(nullptr);
  CModalDialogHook hook([&](CDialog& d) {
    auto& b = static_cast<CDrawLineBrowseDlg&>(d);
    ASSERT_EQ(b.List().GetItemCount(), 3);
    EXPECT_EQ(b.List().GetItemText(0, 0), "SH600000");
    EXPECT_EQ(b.List().GetItemText(0, 3), "线段");
    // Row 2 is the last one. Deleting it moves the selection to row 1, so the following deletes
    // need no new selection, and only the fourth finds nothing and shows the message.
    b.List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    b.DeleteSelected();
    ASSERT_EQ(b.List().GetItemCount(), 2);
    EXPECT_EQ(b.List().GetNextItem(-1, LVNI_SELECTED), 1);   // the new last row
    b.DeleteSelected();
    b.DeleteSelected();
    EXPECT_EQ(b.List().GetItemCount(), 0);
    b.DeleteSelected();   // nothing selected
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "请在列表中进行选择!");
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 0);
  EXPECT_EQ(fs::file_size(dir_ / "line.dat"), 0u);
}

TEST_F(DrawLineDialogs, BrowserCancelLosesTheEdits) {
  draw_line_record r = Line(4106, 4);
  g_DrawLineStore.AddLine(&r);
  g_DrawLineStore.AddLine(&r);
  CDrawLineBrowseDlg dlg(nullptr);
  CModalDialogHook hook([&](CDialog& d) {
    auto& b = static_cast<CDrawLineBrowseDlg&>(d);
    b.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    b.DeleteSelected();
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 2);
}

TEST_F(DrawLineDialogs, FailedSaveIsTold) {
  draw_line_record r = Line(4106, 4);
  // Nothing can be created under /proc, even by root, so the save is sure to fail. Load comes
  // before AddLine because it sets the folder.
  g_DrawLineStore.Load("/proc/kivw-no-such-folder/");
  g_DrawLineStore.AddLine(&r);
  CDrawLineBrowseDlg dlg(nullptr);
  CModalDialogHook hook([&](CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  // A failed save does not keep the dialog open: it still ends with IDOK, and the flag and the
  // message carry the news.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_saveFailed, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "自画线文件 line.dat 保存失败,画线的修改没有存盘!");
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 1);   // nothing lost in memory
}

}  // namespace
