/*
 * Provides the dialogs for drawn lines: entering a note, editing one line's properties, and
 * browsing all lines. The dialogs work on copies and hand them back on OK. EditDrawLine moves one
 * record between the store and the property dialog, while the browser copies the whole store,
 * opens the property dialog on single entries and writes the full set back at the end. The text
 * functions at the top turn a record's packed fields into what both dialogs display.
 */
#include "units/fxt/tools/draw_line_dlgs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/app_msgbox.h"
#include "data/records.h"
#include "common/trading_time.h"
#include "platform/gui/common_dialogs.h"
#include "common/state/look_settings.h"
#include "units/fxt/tools/draw_tools.h"

namespace {
// These two hold the note defaults as long as the setting pointers below aren't directed
// elsewhere.
int g_noteSize = 8;
int g_noteColour = 0xFFFFFF;

// Tells how a line's time is packed: minute periods keep the date in the low 16 bits and the
// minute of the day in the high 16, other periods one plain number.
bool MinutePeriod(int period) {
  return period == 0 || period == 1 || period == 2 || period == 3 || period == 7 || period == 8;
}

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
  // Longer results are cut at 511 bytes. DrawLineAnchorsText formats one anchor per call and joins
  // the pieces itself, so the limit applies to each piece.
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// The third anchor is the first element of an array, not a field like the other two. An index
// other than 0 or 1 lands on it, so callers keep k within 0 to 2.
float AnchorValue(const draw_line_record& r, int k) { return k == 0 ? r.value1 : k == 1 ? r.value2 : r.value3[0]; }
int AnchorTime(const draw_line_record& r, int k) { return k == 0 ? r.time1 : k == 1 ? r.time2 : r.time3[0]; }
void SetAnchorValue(draw_line_record& r, int k, float v) {
  if (k == 0) r.value1 = v;
  else if (k == 1) r.value2 = v;
  else r.value3[0] = v;
}

void TellSaveFailed(CWnd* owner) {
  AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "自画线文件 line.dat 保存失败,画线的修改没有存盘!",
                MB_ICONWARNING);
}

}  // namespace

int* g_DrawNoteSizeSetting = &g_noteSize;
int* g_DrawNoteColourSetting = &g_noteColour;

int DrawNoteDefaultSize() {
  // A null pointer means 8, and a setting outside 1 to 50 is pulled to the nearer end, so 80 gives
  // 50.
  int s = g_DrawNoteSizeSetting ? *g_DrawNoteSizeSetting : 8;
  return std::clamp(s, 1, 50);
}

std::string DrawLineSecurityText(const draw_line_record& r) {
  // The code may fill its array without a terminator, hence the bounded length.
  std::string code(r.code, strnlen(r.code, sizeof r.code));
  if (r.market == 0) return "SZ" + code;
  if (r.market == 1) return "SH" + code;
  if (r.market == 2) return "无法识别";
  return "DS" + code;
}

std::string DrawLinePaneText(const draw_line_record& r) {
  std::string pane(r.pane_name, strnlen(r.pane_name, sizeof r.pane_name));
  // Nine characters reach past the end of the six-letter name, so this is a whole-name match that
  // ignores case; "STANDK2" doesn't match.
  if (strncasecmp(pane.c_str(), "STANDK", 9) == 0) return "STANDK(K线)";
  if (pane == "ZST_PX") return "ZST_PX(分时价线)";
  return pane;
}

std::string DrawLinePeriodText(int period) {
  // Tested before the range check, so the intraday period is accepted whatever its number is.
  if (period == kIntradayPeriod) return "分时走势";
  if (period < 0 || period > 11) return "无法识别";
  return PeriodName(period, "无法识别");
}

std::string DrawLineTimeText(int period, int time) {
  if (MinutePeriod(period)) {
    // For example 37683515 is 575 * 65536 + 315 and gives "0315/09:35".
    const int date = time & 0xFFFF, minutes = (time >> 16) & 0xFFFF;
    return Fmt("%04d/%02d:%02d", date, minutes / 60, minutes % 60);
  }
  return Fmt("%d", time);
}

// Joins one piece for each anchor the tool uses, such as "定位1:值:10.500/时:20240315;". A deleted
// record gives an empty text.
std::string DrawLineAnchorsText(const draw_line_record& r) {
  if (r.deleted) return "";
  std::string s;
  const int rows = DrawToolAnchorRows(r.tool);
  for (int k = 0; k < rows; ++k) {
    const int t = AnchorTime(r, k);
    if (MinutePeriod(r.period)) {
      const int date = t & 0xFFFF, minutes = (t >> 16) & 0xFFFF;
      s += Fmt("定位%d:值:%.3f/时:%04d/%02d:%02d;", k + 1, AnchorValue(r, k), date, minutes / 60, minutes % 60);
    } else {
      s += Fmt("定位%d:值:%.3f/时:%d;", k + 1, AnchorValue(r, k), t);
    }
  }
  return s;
}

// ---- text entry -----------------------------------------------------------

CDrawTextDlg::CDrawTextDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(320, 110);
  SetTitle("文字工具");
  colour = (COLORREF)(g_DrawNoteColourSetting ? *g_DrawNoteColourSetting : 0xFFFFFF);
}

BOOL CDrawTextDlg::OnInitDialog() {
  const DWORD c = WS_CHILD | WS_VISIBLE;
  m_label.Create("文字:", c, RECT{8, 12, 50, 30}, this);
  m_text.Create(c | WS_TABSTOP | ES_AUTOHSCROLL, RECT{52, 8, 312, 32}, this, IDC_TEXT);
  m_colourLabel.Create("颜色:", c, RECT{8, 46, 50, 64}, this);
  m_colour.Create("", c | WS_TABSTOP, RECT{52, 42, 112, 66}, this, IDC_COLOUR);
  m_colour.SetColor(colour);
  m_ok.Create("确定", c | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{170, 76, 236, 102}, this, IDOK);
  m_cancel.Create("取消", c | WS_TABSTOP, RECT{244, 76, 310, 102}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CDrawTextDlg::OnOK() {
  // The results are copied into plain members, so AskDrawNoteText can read them after the dialog
  // has closed.
  text = GetDlgItemText(IDC_TEXT);
  colour = m_colour.GetColor();
  EndDialog(IDOK);
}

LRESULT CDrawTextDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_COLOUR) {
    CColorDialog dlg(m_colour.GetColor(), CC_FULLOPEN, this);
    // The picked colour stays in the button until OK reads it; cancelling the colour dialog keeps
    // the old one.
    if (dlg.DoModal() == IDOK) m_colour.SetColor(dlg.GetColor());
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Returns 1 only for OK. Otherwise the caller's text and colour stay untouched, and either pointer
// may be null.
int AskDrawNoteText(CWnd* owner, std::string* text, COLORREF* colour) {
  CDrawTextDlg dlg(owner);
  if (dlg.DoModal() != IDOK) return 0;
  if (text) *text = dlg.text;
  if (colour) *colour = dlg.colour;
  return 1;
}

// ---- property dialog ------------------------------------------------------

namespace {
enum : UINT {
  IDC_TOOL = 2017, IDC_SECURITY = 2018, IDC_PANE = 2019, IDC_PERIOD = 2020, IDC_COLOUR_BTN = 2021,
  IDC_DEFAULT = 2022, IDC_NOTE_TEXT = 2023, IDC_VALUE1 = 2024, IDC_TIME1 = 2030, IDC_STYLE = 2015,
  IDC_WIDTH = 2016, IDC_SIZE = 1848, IDC_SPIN = 1849
};
// The delete tool lies inside the number range but leaves no line to edit, so it is excluded.
bool KnownTool(int tool) { return tool >= 4106 && tool <= 4130 && tool != kToolDelete; }
}  // namespace

CDrawLinePropDlg::CDrawLinePropDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(460, 330);
  SetTitle("画线属性");
  // Until SetLine runs the tool is 0, which is not a known tool, so ApplyEnableRules and OnOK stop
  // early.
  std::memset(&m_line, 0, sizeof m_line);
  m_colour = SchemeColor(11);
}

// Takes a copy of the record and derives the colour, style, width and default flag from it. It has
// to run before the dialog opens, since OnInitDialog fills the controls from these members.
void CDrawLinePropDlg::SetLine(const draw_line_record* line) {
  if (!line) return;
  m_line = *line;
  const int tool = m_line.tool;
  if (!KnownTool(tool)) return;
  // Notes keep their colour and its flag in fields separate from those of the other tools, and
  // have no pen style or width.
  if (tool == kToolText) {
    if (m_line.text_own_colour) {
      m_colour = m_line.text_colour;
      m_style = 0;
      m_width = 0;
      m_default = 0;
    } else {
      m_default = 1;
      m_colour = SchemeColor(9);
    }
  } else if (m_line.own_style == 1) {
    m_colour = m_line.colour;
    m_style = m_line.pen_style;
    m_width = m_line.pen_width;
    m_default = 0;
  } else {
    // The colour stays at the scheme colour set by the constructor.
    m_default = 1;
  }
  // Before the dialog opens the button doesn't exist yet; OnInitDialog sets its colour then.
  if (m_colourBtn.GetSafeHwnd()) m_colourBtn.SetColor(m_colour);
}

// The copy carries the user's edits only after OnOK has stored them.
void CDrawLinePropDlg::GetLine(draw_line_record* out) const {
  if (out) *out = m_line;
}

BOOL CDrawLinePropDlg::OnInitDialog() {
  const DWORD c = WS_CHILD | WS_VISIBLE;
  const DWORD t = c | WS_TABSTOP;
  int li = 0;
  // Each call takes the next slot of m_labels. The calls here use 14, so another label needs room
  // in that array.
  auto label = [&](const char* text, RECT r) { m_labels[li++].Create(text, c, r, this); };
  label("画线类型", RECT{8, 8, 70, 26});
  m_tool.Create("", c, RECT{72, 8, 200, 26}, this, IDC_TOOL);
  label("绑定个股", RECT{210, 8, 272, 26});
  m_security.Create("", c, RECT{274, 8, 452, 26}, this, IDC_SECURITY);
  label("绑定指标", RECT{8, 30, 70, 48});
  m_pane.Create("", c, RECT{72, 30, 200, 48}, this, IDC_PANE);
  label("绑定周期", RECT{210, 30, 272, 48});
  m_period.Create("", c, RECT{274, 30, 452, 48}, this, IDC_PERIOD);
  label("纵坐标数值", RECT{72, 56, 200, 74});
  label("横坐标时间", RECT{210, 56, 340, 74});
  static const char* kRows[3] = {"定位点1", "定位点2", "定位点3"};
  for (int k = 0; k < 3; ++k) {
    const int y = 78 + 26 * k;
    label(kRows[k], RECT{8, y + 3, 70, y + 21});
    // The IDs run on from IDC_VALUE1, and OnOK reads the boxes back by the same sum.
    m_values[k].Create(t | ES_AUTOHSCROLL, RECT{72, y, 200, y + 22}, this, IDC_VALUE1 + (UINT)k);
    m_times[k].Create("", c, RECT{210, y + 3, 340, y + 21}, this, IDC_TIME1 + (UINT)k);
  }
  m_check.Create("使用系统默认的颜色,线型和线宽", t | BS_AUTOCHECKBOX, RECT{8, 160, 300, 182}, this, IDC_DEFAULT);
  // One row for the colour, the style and the width; one for the note's text and size.
  label("自定颜色", RECT{8, 190, 70, 208});
  m_colourBtn.Create("", t, RECT{72, 186, 120, 210}, this, IDC_COLOUR_BTN);
  label("自定线型", RECT{126, 190, 186, 208});
  m_styleCombo.Create(t | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, RECT{188, 186, 286, 300}, this,
                      IDC_STYLE);
  label("自定线宽", RECT{292, 190, 352, 208});
  m_widthCombo.Create(t | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, RECT{354, 186, 452, 300}, this,
                      IDC_WIDTH);
  label("文字文本", RECT{8, 226, 70, 244});
  m_text.Create(t | ES_AUTOHSCROLL, RECT{72, 222, 330, 246}, this, IDC_NOTE_TEXT);
  label("大小", RECT{340, 226, 372, 244});
  m_size.Create(t, RECT{374, 222, 432, 246}, this, IDC_SIZE);
  m_spin.Create(c | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, RECT{432, 222, 450, 246}, this, IDC_SPIN);
  m_ok.Create("确定", t | BS_DEFPUSHBUTTON, RECT{290, 296, 366, 322}, this, IDOK);
  m_cancel.Create("取消", t, RECT{374, 296, 450, 322}, this, IDCANCEL);
  const BOOL r = CDialog::OnInitDialog();

  const int tool = m_line.tool;
  m_anchors = DrawToolAnchorRows(tool);
  m_tool.SetWindowText(DrawToolName(tool));
  if (tool == kToolText) {
    SetDlgItemText(IDC_NOTE_TEXT, DrawLineText(m_line));
    // The spin control writes its position into its buddy, so the two are joined before the range
    // and position are set. The size is then written once more, held to 1 to 50.
    m_spin.SetBuddy(&m_size);
    m_spin.SetRange32(1, 50);
    m_spin.SetPos32(m_line.text_size);
    SetDlgItemInt(IDC_SIZE, std::clamp((int)m_line.text_size, 1, 50));
  }
  m_security.SetWindowText(DrawLineSecurityText(m_line));
  m_pane.SetWindowText(DrawLinePaneText(m_line));
  m_period.SetWindowText(DrawLinePeriodText(m_line.period));
  for (int k = 0; k < 3; ++k) {
    // Anchors the tool doesn't use show dashes. ApplyEnableRules disables their boxes and OnOK
    // skips them, so the dashes are never parsed as numbers.
    if (k < m_anchors) {
      m_values[k].SetWindowText(Fmt("%.3f", AnchorValue(m_line, k)));
      m_times[k].SetWindowText(DrawLineTimeText(m_line.period, AnchorTime(m_line, k)));
    } else {
      m_values[k].SetWindowText("--.---");
      m_times[k].SetWindowText("------");
    }
  }
  // Index -1 sets the height of the closed box, not of the list items.
  m_styleCombo.SetItemHeight(-1, 20);
  m_widthCombo.SetItemHeight(-1, 20);
  for (int i = 0; i < 5; ++i) {
    m_styleCombo.AddString(Fmt("LineType%d", i));
    m_styleCombo.SetItemData(i, (std::uintptr_t)i);
  }
  for (int i = 0; i < 10; ++i) {
    m_widthCombo.AddString(Fmt("LineWidth%d", i));
    // Styles carry the item data 0 to 4 and widths 5 to 14, so the number alone tells the two
    // lists apart.
    m_widthCombo.SetItemData(i, (std::uintptr_t)(5 + i));
  }
  m_styleCombo.SetCurSel(std::clamp(m_style, 0, 4));
  m_widthCombo.SetCurSel(std::clamp(m_width, 0, 9));
  m_check.SetCheck(m_default ? BST_CHECKED : BST_UNCHECKED);
  m_colourBtn.SetColor(m_colour);
  // Comes last because it reads the anchor count and the check box set above.
  ApplyEnableRules();
  return r;
}

// A value box is enabled for each anchor the tool has. The colour follows the default check box
// for every known tool, style and width only for lines, and text and size only for notes.
void CDrawLinePropDlg::ApplyEnableRules() {
  for (int k = 0; k < 3; ++k) m_values[k].EnableWindow(m_anchors >= k + 1);
  const int tool = m_line.tool;
  if (!KnownTool(tool)) return;
  const BOOL own = m_check.GetCheck() != BST_CHECKED;
  m_colourBtn.EnableWindow(own);
  if (tool == kToolText) {
    m_styleCombo.EnableWindow(FALSE);
    m_widthCombo.EnableWindow(FALSE);
    m_text.EnableWindow(TRUE);
    m_size.EnableWindow(TRUE);
    m_spin.EnableWindow(TRUE);
  } else {
    m_styleCombo.EnableWindow(own);
    m_widthCombo.EnableWindow(own);
    m_text.EnableWindow(FALSE);
    m_size.EnableWindow(FALSE);
    m_spin.EnableWindow(FALSE);
  }
}

void CDrawLinePropDlg::OnOK() {
  const int tool = m_line.tool;
  if (!KnownTool(tool)) return;
  const bool own = m_check.GetCheck() != BST_CHECKED;
  if (tool == kToolText) {
    // The colour is stored even when the default is chosen; the flag decides whether SetLine uses
    // it next time.
    m_line.text_own_colour = own ? 1 : 0;
    m_line.text_colour = m_colour;
    // Text that is no number parses as 0 and becomes size 1.
    const int size = std::clamp(std::atoi(GetDlgItemText(IDC_SIZE).c_str()), 1, 50);
    m_line.text_size = size;
    // The size of a confirmed note becomes the default that DrawNoteDefaultSize returns.
    if (g_DrawNoteSizeSetting) *g_DrawNoteSizeSetting = size;
    SetDrawLineText(&m_line, GetDlgItemText(IDC_NOTE_TEXT));
  } else {
    m_line.own_style = own ? 1 : 0;
    m_line.colour = m_colour;
    const int style = m_styleCombo.GetCurSel();
    // With nothing selected the combo returns -1, which falls back to style 0; the clamp does the
    // same for the width.
    m_line.pen_style = style >= 1 && style <= 4 ? style : 0;
    m_line.pen_width = std::clamp(m_widthCombo.GetCurSel(), 0, 9);
  }
  // Only the values can be edited, the anchor times stay as they were. Text that is no number
  // gives 0.
  for (int k = 0; k < m_anchors && k < 3; ++k)
    SetAnchorValue(m_line, k, (float)std::atof(GetDlgItemText(IDC_VALUE1 + (UINT)k).c_str()));
  EndDialog(IDOK);
}

LRESULT CDrawLinePropDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == IDC_COLOUR_BTN) {
      CColorDialog dlg(0, CC_FULLOPEN, this);
      if (dlg.DoModal() == IDOK) {
        m_colour = dlg.GetColor();
        // The default note colour follows only a note's colour.
        if (m_line.tool == kToolText && g_DrawNoteColourSetting) *g_DrawNoteColourSetting = (int)m_colour;
        m_colourBtn.SetColor(m_colour);
      }
      return 0;
    }
    if (LOWORD(wParam) == IDC_DEFAULT) {
      // The check box toggles by itself, so only the dependent controls need updating.
      ApplyEnableRules();
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- browser --------------------------------------------------------------

CDrawLineBrowseDlg::CDrawLineBrowseDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(680, 360);
  SetTitle("画线浏览");
  draw_line_record* lines = nullptr;
  const int count = g_DrawLineStore.GetLines(&lines);
  if (count > 0 && lines) {
    m_copy.assign(lines, lines + count);
    m_haveCopy = true;
  }
}

BOOL CDrawLineBrowseDlg::OnInitDialog() {
  const DWORD t = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_list.Create(t | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, RECT{6, 6, 674, 318}, this,
                IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_delete.Create("删除", t, RECT{250, 326, 350, 352}, this, IDC_DELETE);
  m_edit.Create("编辑", t, RECT{360, 326, 460, 352}, this, IDC_EDIT);
  m_ok.Create("确定", t | BS_DEFPUSHBUTTON, RECT{470, 326, 570, 352}, this, IDOK);
  m_cancel.Create("取消", t, RECT{580, 326, 674, 352}, this, IDCANCEL);
  const BOOL r = CDialog::OnInitDialog();
  m_list.InsertColumn(0, "证券", LVCFMT_LEFT, 80);
  m_list.InsertColumn(1, "指标", LVCFMT_LEFT, 120);
  m_list.InsertColumn(2, "周期", LVCFMT_LEFT, 60);
  m_list.InsertColumn(3, "类型", LVCFMT_LEFT, 80);
  m_list.InsertColumn(4, "定位值", LVCFMT_LEFT, 300);
  Fill();
  return r;
}

// Rebuilds the whole list after each change, because erasing an entry shifts the positions stored
// as item data. Deleted records are listed too, marked as such and without anchors.
void CDrawLineBrowseDlg::Fill() {
  m_list.DeleteAllItems();
  for (std::size_t i = 0; i < m_copy.size(); ++i) {
    const draw_line_record& rec = m_copy[i];
    const int row = m_list.InsertItem((int)i, DrawLineSecurityText(rec));
    if (row < 0) continue;
    m_list.SetItemText(row, 1, DrawLinePaneText(rec));
    m_list.SetItemText(row, 2, DrawLinePeriodText(rec.period));
    m_list.SetItemText(row, 3, rec.deleted ? "已经删除" : DrawToolName(rec.tool));
    m_list.SetItemText(row, 4, DrawLineAnchorsText(rec));
    m_list.SetItemData(row, i);
  }
}

void CDrawLineBrowseDlg::Select(int row) {
  const int n = m_list.GetItemCount();
  if (n <= 0) return;
  // After the last of five rows is deleted, row 4 no longer exists and row 3 is selected instead.
  row = std::min(row, n - 1);
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(row);
}

void CDrawLineBrowseDlg::DeleteSelected() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    AppMessageBox(GetSafeHwnd(), "请在列表中进行选择!", MB_ICONWARNING);
    return;
  }
  // The position in the copy comes from the item data rather than from the row number.
  const std::size_t pos = m_list.GetItemData(row);
  if (pos < m_copy.size()) m_copy.erase(m_copy.begin() + (std::ptrdiff_t)pos);
  Fill();
  Select(row);
}

void CDrawLineBrowseDlg::EditSelected() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    AppMessageBox(GetSafeHwnd(), "请在列表中进行选择!", MB_ICONWARNING);
    return;
  }
  const std::size_t pos = m_list.GetItemData(row);
  if (pos >= m_copy.size()) return;
  CDrawLinePropDlg dlg(this);
  dlg.SetLine(&m_copy[pos]);
  if (dlg.DoModal() == IDOK) {
    // The entry is overwritten only on OK, so a cancelled edit leaves the copy as it was.
    dlg.GetLine(&m_copy[pos]);
    Fill();
    Select(row);
  }
}

void CDrawLineBrowseDlg::OnOK() {
  // The flag is tested rather than the size, so that deleting every line still writes an empty set
  // back, while a store that had no lines is left alone.
  if (m_haveCopy) {
    g_DrawLineStore.SetLines(m_copy.data(), (int)m_copy.size());
    // A failed save is reported and remembered in m_saveFailed, but the store already has the new
    // lines and the dialog still closes with OK.
    if (!g_DrawLineStore.Save()) {
      m_saveFailed = 1;
      TellSaveFailed(this);
    }
  }
  EndDialog(IDOK);
}

LRESULT CDrawLineBrowseDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == IDC_DELETE) {
      DeleteSelected();
      return 0;
    }
    if (LOWORD(wParam) == IDC_EDIT) {
      EditSelected();
      return 0;
    }
  } else if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    // A double click in the list does the same as the edit button.
    if (h->idFrom == IDC_LIST && h->code == NM_DBLCLK) {
      EditSelected();
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

int RunDrawLineBrowser(CWnd* owner) {
  CDrawLineBrowseDlg dlg(owner);
  return (int)dlg.DoModal();
}

// Returns IDOK once the edited record is in the store, even if saving the file then fails and the
// user is told so. A bad index or a cancelled dialog returns IDCANCEL.
int EditDrawLine(CWnd* owner, int index) {
  draw_line_record* line = g_DrawLineStore.GetLine(index);
  if (!line) return IDCANCEL;
  CDrawLinePropDlg dlg(owner);
  dlg.SetLine(line);
  if (dlg.DoModal() != IDOK) return IDCANCEL;
  // The modal dialog ran its own message loop, so the line is looked up again instead of writing
  // through the earlier pointer.
  line = g_DrawLineStore.GetLine(index);
  if (!line) return IDCANCEL;
  dlg.GetLine(line);
  if (!g_DrawLineStore.Save()) TellSaveFailed(owner);
  return IDOK;
}

bool DrawLineOfSecurity(const draw_line_record& r, const security_record* s) {
  // The null test comes first. The market is narrowed to the single unsigned byte the record is
  // compared with.
  return s && r.market == (std::uint8_t)s->market && DrawLineCodeIs(r, s->code);
}

void AskDeleteSecurityLines(HWND owner, const security_record* s) {
  draw_line_record* lines = nullptr;
  const int count = g_DrawLineStore.GetLines(&lines);
  // A first pass looks for a match, so the question isn't asked for a security without lines.
  bool any = false;
  for (int j = 0; j < count; ++j)
    if (DrawLineOfSecurity(lines[j], s)) any = true;
  if (!any || AppMessageBox(owner, "您要删除该证券关联的所有画线吗 ?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The loop goes on using the same array and count, so it relies on DeleteLine leaving positions
  // unchanged; Compact must wait until all matches are handled.
  for (int j = 0; j < count; ++j)
    if (DrawLineOfSecurity(lines[j], s)) g_DrawLineStore.DeleteLine(j);
  g_DrawLineStore.Compact();
}
