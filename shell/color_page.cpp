// The options sheet's colour page and what its OK does to the schemes.
#include "shell/color_page.h"

#include <QLabel>
#include <QWidget>
#include <cstring>
#include <vector>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "shell/frame_info.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "common/state/view_registry.h"
#include "grid/hqgrid_view.h"
#include "pages/unit.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/dc.h"
#include "shell/main_frame.h"

// Rise, flat and fall set the charts' colours and the quote lists' together,
// so one choice recolours both.
const color_page_entry kColorPageEntry[kColorPageEntries] = {
    {0, -1, "背景"},      {1, -1, "坐标线"},    {2, -1, "分隔线"},    {3, 26, "上涨"},      {5, 28, "平盘"},
    {6, 27, "下跌"},      {9, -1, "文字"},      {18, -1, "提示文字"}, {29, -1, "代码"},     {30, -1, "成交量"},
    {31, -1, "金额"},     {12, -1, "指标线1"}, {13, -1, "指标线2"}, {14, -1, "指标线3"}, {15, -1, "指标线4"},
    {16, -1, "指标线5"}, {17, -1, "指标线6"}};

namespace {
// Posted by a swatch to the page with its slot number in wParam; CColorPage::WindowProc turns it
// into OnSwatch.
constexpr UINT kColorBoxClicked = WM_USER + 306;
constexpr const char* kColorNote =
    "选择一个配色方案,或单击颜色块修改某一颜色;修改过的颜色存入\"自定义\"方案.按确定后所有窗口立即使用新的配色.";

// Compares the raw bytes, so a difference in any of the record's colours counts as a change.
bool SameColors(const scheme_record& a, const scheme_record& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

color_choice ReadColorChoice() {
  color_choice c;
  const scheme_table& t = g_SchemeTable;
  // A current index outside the table falls back to scheme 0: with count 7 and current 9, chosen
  // is 0.
  c.chosen = t.current >= 0 && t.current < t.count ? t.current : 0;
  // An empty table has no scheme 0 to copy, so the built-in type 0 stands in and custom holds real
  // colours either way.
  if (t.count > 0) c.custom = t.schemes[0];
  else GetDefaultColorScheme(0, &c.custom);
  return c;
}

void EditChoiceColor(color_choice& c, int entry, COLORREF colour) {
  if (entry < 0 || entry >= kSchemeColors) return;
  const scheme_table& t = g_SchemeTable;
  // The shown scheme is copied only while another scheme than 0 is chosen, and it replaces
  // whatever custom held. After the first edit chosen is 0, so further edits add to the same copy
  // instead of starting over.
  if (c.chosen != 0 && c.chosen < t.count) c.custom = t.schemes[c.chosen];
  c.custom.colors[entry] = colour;
  c.chosen = 0;
  c.edited = 1;
}

int ApplyColorChoice(const color_choice& c) {
  scheme_table& t = g_SchemeTable;
  if (t.count <= 0) return 0;
  // An index outside the table leaves the current scheme chosen.
  const int chosen = c.chosen >= 0 && c.chosen < t.count ? c.chosen : t.current;
  // Taken by value before scheme 0 is overwritten. When scheme 0 is itself current, the old
  // colours would otherwise be gone and the comparison at the end would find no change.
  const scheme_record before = t.current >= 0 && t.current < t.count ? t.schemes[t.current] : scheme_record{};
  const int indexBefore = t.current;
  t.schemes[0] = c.custom;
  t.current = chosen;
  // With scheme 0 current and one colour edited the index stays 0, and only the colour comparison
  // reports the change.
  return (indexBefore != chosen || !SameColors(before, t.schemes[chosen])) ? 1 : 0;
}

void RedrawWithNewLook(CMainFrame* frame) {
  // Comes before the repaint requests, so that the views draw with the rebuilt objects.
  g_DrawKit.RebuildSchemeObjects();
  // Every open view draws again in the new colours: the quote grids every
  // cell (they keep their picture between paints), the pages their units.
  if (IViewRegistry* views = GetViewRegistry()) {
    for (int i = 0; i < views->GetViewCount(); ++i) {
      IOpenView* v = views->GetViewAt(i);
      if (!v) continue;
      if (auto* grid = dynamic_cast<CHqgridView*>(v)) {
        if (grid->Grid()) grid->Grid()->SetPaintState(2);
      } else if (v->IsKindOf("Com") || v->IsKindOf("Com2")) {
        ::SendMessage(v->GetViewHwnd(), UM_PAGE_REDRAW, 0, 0);
      }
    }
  }
  // The bars, trees and panes draw from the look settings when they paint.
  if (frame) {
    frame->update();
    // findChildren walks the whole widget tree, nested widgets included. update() only queues a
    // paint, so the drawing happens once control is back in the event loop.
    for (QWidget* w : frame->findChildren<QWidget*>()) w->update();
  }
}

int TakeNewColors(CMainFrame* frame) {
  // Must come first: it copies the table's current scheme into the look settings, from which the
  // drawing kit then rebuilds. The other way round the kit would be rebuilt with the old colours.
  DistributeCurrentScheme();
  RedrawWithNewLook(frame);
  const std::string path = g_PrivatePath + "scheme.dat";
  if (IsSettingsFileGuarded(path)) {
    // The schemes the user had are in that file still: it is not replaced.
    AppMessageBox(frame ? frame->GetSafeHwnd() : nullptr,
                  "配色文件scheme.dat在启动时无法读取,新的配色只在本次运行中有效,不会写入该文件.", MB_ICONWARNING);
    return 0;
  }
  std::vector<std::string> failed;
  SaveSettingsFile(path, FormatColorSchemes(), &failed);
  // The windows have the new colours by now, so a failed write costs only their survival into the
  // next run.
  if (!failed.empty()) {
    TellUnsavedSettings(failed);
    return 0;
  }
  return 1;
}

CColorPage::CColorPage() : CPropertyPage(IDD, "配色") {
  SetInitialSize(470, 330);
  // Read here and not in OnInitDialog, so TakeChoice and ShownColor have a choice to work with
  // before any control is created.
  m_choice = ReadColorChoice();
}

RECT CColorPage::SwatchRect(int i) {
  // Nine swatches to a column. Swatch 10 is column 1, row 1, which gives x = 320, y = 36 and the
  // rectangle 320, 36, 360, 55.
  const int col = i / 9, row = i % 9;
  const int x = 170 + col * 150, y = 12 + row * 24;
  return RECT{x, y, x + 40, y + 19};
}

BOOL CColorPage::OnInitDialog() {
  m_label.Create("配色方案:", WS_CHILD | WS_VISIBLE, RECT{12, 12, 150, 30}, this, IDC_SCHEME_LABEL);
  // LBS_NOTIFY makes the list send LBN_SELCHANGE, which WindowProc waits for. The list is not
  // sorted, so a row number is also the index into g_SchemeTable.
  m_schemes.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, RECT{12, 32, 150, 222},
                   this, IDC_SCHEMES);
  for (int n = 0; n < g_SchemeTable.count && n < kMaxSchemes; ++n) m_schemes.AddString(g_SchemeTable.names[n]);
  m_schemes.SetCurSel(m_choice.chosen);
  for (int i = 0; i < kColorPageEntries; ++i) {
    const RECT r = SwatchRect(i);
    // page and slot are set before Create, so that the first paint already knows what to draw.
    m_swatches[i].page = this;
    m_swatches[i].slot = i;
    // Swatches take the ids 1310 to 1326 and names 1330 to 1346. More than 20 entries would make
    // the two ranges overlap.
    m_swatches[i].Create("", WS_CHILD | WS_VISIBLE, r, this, IDC_SWATCH1 + (UINT)i);
    m_names[i].Create(kColorPageEntry[i].name, WS_CHILD | WS_VISIBLE, RECT{r.right + 8, r.top + 2, r.right + 100, r.bottom},
                      this, IDC_NAME1 + (UINT)i);
  }
  // slot keeps its -1, which marks this box as the preview.
  m_preview.page = this;
  m_preview.Create("", WS_CHILD | WS_VISIBLE, RECT{12, 232, 150, 318}, this, IDC_PREVIEW);
  m_note.Create(kColorNote, WS_CHILD | WS_VISIBLE, RECT{170, 232, 460, 318}, this, IDC_NOTE);
  if (auto* l = qobject_cast<QLabel*>(m_note.GetWidget())) {
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return CPropertyPage::OnInitDialog();
}

int CColorPage::TakeChoice(CMainFrame* frame) {
  // The edited flag catches a change the first test misses: with scheme 2 current, the user edits
  // a colour, which fills scheme 0, then picks scheme 2 again. Nothing shown differs, yet the new
  // scheme 0 has to be saved.
  if (!ApplyColorChoice(m_choice) && !m_choice.edited) return 0;
  // Cleared so that OK after Apply does not save the same edit again.
  m_choice.edited = 0;
  TakeNewColors(frame);
  SendInfoScheme();   // the information module's pages take the new colours too
  return 1;
}

BOOL CColorPage::OnApply() {
  TakeChoice(g_MainFrame);
  return TRUE;
}

COLORREF CColorPage::ShownColor(int entry) const {
  if (entry < 0 || entry >= kSchemeColors) return 0;
  const scheme_table& t = g_SchemeTable;
  // Scheme 0 is shown from the page's own copy, because edits not yet applied are not in the
  // table.
  if (m_choice.chosen == 0 || m_choice.chosen >= t.count) return m_choice.custom.colors[entry];
  return t.schemes[m_choice.chosen].colors[entry];
}

void CColorPage::ChooseScheme(int index) {
  // Also catches the -1 a list box returns when no row is selected.
  if (index < 0 || index >= g_SchemeTable.count) return;
  m_choice.chosen = index;
  if (m_schemes.GetSafeHwnd() && m_schemes.GetCurSel() != index) m_schemes.SetCurSel(index);
  SetModified();
  Redraw();
}

void CColorPage::OnSwatch(int i) {
  if (i < 0 || i >= kColorPageEntries) return;
  const int entry = kColorPageEntry[i].entry;
  CColorDialog dlg(ShownColor(entry), CC_FULLOPEN | CC_RGBINIT, this);
  if (dlg.DoModal() != IDOK) return;
  // This call makes scheme 0 the chosen one, so the call for the second entry changes that same
  // copy. For "上涨" entries 3 and 26 get one colour.
  EditChoiceColor(m_choice, entry, dlg.GetColor());
  if (kColorPageEntry[i].also >= 0) EditChoiceColor(m_choice, kColorPageEntry[i].also, dlg.GetColor());
  if (m_schemes.GetSafeHwnd()) m_schemes.SetCurSel(0);
  SetModified();
  Redraw();
}

void CColorPage::Redraw() {
  // The window tests let a choice be changed while the controls do not exist yet.
  for (CColorBox& s : m_swatches)
    if (s.GetSafeHwnd()) s.Invalidate();
  if (m_preview.GetSafeHwnd()) m_preview.Invalidate();
}

LRESULT CColorPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kColorBoxClicked) {
    OnSwatch((int)wParam);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_SCHEMES && HIWORD(wParam) == LBN_SELCHANGE) {
    ChooseScheme(m_schemes.GetCurSel());
    return 0;
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

LRESULT CColorPage::CColorBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the background as erased; the paint below fills the whole box, so a separate erase
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT r;
      GetClientRect(&r);
      if (!page) return 0;
      if (slot >= 0) {
        const COLORREF c = page->ShownColor(kColorPageEntry[slot].entry);
        dc.FillSolidRect(&r, RGB(128, 128, 128));
        // Leaves one pixel of the grey fill as a border: a 40 by 19 swatch shows 38 by 17 pixels
        // of colour.
        dc.FillSolidRect(r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, c);
        return 0;
      }
      // The preview: a small quote board in the shown colours.
      dc.FillSolidRect(&r, page->ShownColor(0));
      CPen frame(PS_SOLID, 1, page->ShownColor(1));
      CPen* oldPen = dc.SelectObject(&frame);
      dc.MoveTo(r.left, r.top);
      dc.LineTo(r.right - 1, r.top);
      dc.LineTo(r.right - 1, r.bottom - 1);
      dc.LineTo(r.left, r.bottom - 1);
      dc.LineTo(r.left, r.top);
      // The old pen goes back before the local one is destroyed, since a pen must not be deleted
      // while selected into a device context.
      dc.SelectObject(oldPen);
      dc.SetBkMode(TRANSPARENT);
      struct row {
        int entry;
        const char* text;
      };
      const row rows[4] = {{9, "名称  现价"}, {3, "上涨 12.34"}, {5, "平盘 10.00"}, {6, "下跌  9.87"}};
      for (int k = 0; k < 4; ++k) {
        dc.SetTextColor(page->ShownColor(rows[k].entry));
        dc.TextOut(r.left + 6, r.top + 4 + k * 19, rows[k].text);
      }
      for (int k = 0; k < 3; ++k) {
        // Draws sample lines in entries 12, 13 and 14, each 10 pixels below the one before.
        CPen line(PS_SOLID, 1, page->ShownColor(12 + k));
        CPen* was = dc.SelectObject(&line);
        const int y = r.top + 14 + k * 10;
        dc.MoveTo(r.right - 44, y + 8);
        dc.LineTo(r.right - 30, y);
        dc.LineTo(r.right - 8, y + 12);
        dc.SelectObject(was);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The preview has no slot and ignores clicks. The message is posted, so the modal colour
      // dialog opens after this handler has returned.
      if (slot >= 0)
        if (CWnd* p = GetParent()) p->PostMessage(kColorBoxClicked, (WPARAM)slot, 0);
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
