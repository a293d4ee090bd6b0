// The cost distribution panel and its settings dialog.
#include "units/panels/cb_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/panels/market_totals.h"
#include "units/panels/panel_settings.h"

// Computes and paints how holders' costs are spread over prices at the chart's cursor. Data
// arrives through g_FxtCursorInfo: UM_CB_TAKE_BARS makes TakeBars load bars, capitals and scale,
// and UM_CB_FOLLOW_CURSOR makes FollowCursor recompute when the bar, scale or security changed.
// Both leave their results in chips, which Draw and DrawDistribution read. While chips.hasData is
// 0, cursor notices are ignored until bars are taken again. Settings pass from the file or the
// dialog's block into chips, and a change of settings or mode recomputes and repaints.
int g_CbSwitch = 1;
void (*g_CbSwitchChanged)(int mode) = nullptr;
std::string g_CbSettingsPathForTests;

std::string CbSettingsPath() {
  return g_CbSettingsPathForTests.empty() ? g_PrivatePath + "cbset.dat" : g_CbSettingsPathForTests;
}

namespace {
const COLORREF kFarColors[6] = {RGB(255, 0, 0),   RGB(255, 128, 128), RGB(255, 0, 128),
                                RGB(255, 128, 0), RGB(255, 255, 128), RGB(255, 255, 0)};
const COLORREF kNearColors[6] = {RGB(0, 0, 128),    RGB(0, 40, 160),    RGB(80, 80, 255),
                                 RGB(120, 120, 255), RGB(160, 160, 255), RGB(120, 80, 255)};

std::vector<int> ParsePeriods(const std::string& text, bool* ok) {
  std::vector<int> out;
  std::string t = text;
  // The last three bytes are the UTF-8 form of the full-width comma. Each becomes a space of its
  // own, which the stream skips. "10,20;60" gives 10, 20 and 60.
  for (char& c : t)
    if (c == ',' || c == ';' || c == '\xef' || c == '\xbc' || c == '\x8c') c = ' ';
  std::istringstream in(t);
  std::string w;
  *ok = true;
  while (in >> w) {
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    // A word with anything after its digits, such as "10a", clears ok, but its number is still
    // added; callers have to test ok before using the list.
    if (!end || *end) *ok = false;
    out.push_back((int)v);
  }
  return out;
}
// Slots of 0 or less count as unused and are left out: 5, 10, 0, 0, 0, 0 becomes "5,10".
std::string PeriodsText(const std::int16_t* p) {
  std::string out;
  for (int i = 0; i < 6; ++i)
    if (p[i] > 0) out += (out.empty() ? "" : ",") + std::to_string(p[i]);
  return out;
}
}  // namespace

// ---- the settings dialog -------------------------------------------------------------

CCostDistribDlg::CCostDistribDlg(CWnd* parent) : CDialog(IDD, parent) {
  block = ReadCbSettings(CbSettingsPath());
  SetInitialSize(330, 210);
  SetTitle("成本分布设置");
}

BOOL CCostDistribDlg::OnInitDialog() {
  m_labels[0].Create("历史换手衰减系数", WS_CHILD | WS_VISIBLE, RECT{12, 14, 140, 32}, this, 0xFFFF);
  m_decay.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{146, 10, 226, 32}, this, IDC_DECAY);
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", block.decay);
  m_decay.SetText(t);
  m_uniform.Create("平均分布", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, RECT{12, 42, 110, 62}, this,
                   IDC_UNIFORM);
  m_triangle.Create("三角形分布", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{130, 42, 240, 62}, this, IDC_TRIANGLE);
  m_uniform.SetCheck(block.shape == 0 ? BST_CHECKED : BST_UNCHECKED);
  m_triangle.SetCheck(block.shape == 0 ? BST_UNCHECKED : BST_CHECKED);
  m_labels[1].Create("远期成本分布(天前)", WS_CHILD | WS_VISIBLE, RECT{12, 76, 140, 94}, this, 0xFFFF);
  m_far.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{146, 72, 316, 94}, this, IDC_FAR);
  m_far.SetText(PeriodsText(block.farPeriods));
  m_labels[2].Create("近期成本分布(天内)", WS_CHILD | WS_VISIBLE, RECT{12, 108, 140, 126}, this, 0xFFFF);
  m_near.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{146, 104, 316, 126}, this, IDC_NEAR);
  m_near.SetText(PeriodsText(block.nearPeriods));
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{150, 160, 226, 186}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{236, 160, 312, 186}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

// Checks all three texts before it writes, so a returned message means *out is untouched. A null
// out makes it a pure check.
std::string CCostDistribDlg::Apply(const std::string& decayText, int shape, const std::string& farText,
                                   const std::string& nearText, cb_settings* out) {
  char* end = nullptr;
  const double decay = std::strtod(decayText.c_str(), &end);
  if (!end || end == decayText.c_str() || decay < 0.1 - 1e-9 || decay > 10 + 1e-9) return "衰减系数不能超出0.1～10之间!";
  bool okFar = true, okNear = true;
  const std::vector<int> farP = ParsePeriods(farText, &okFar), nearP = ParsePeriods(nearText, &okNear);
  if (!okFar || !okNear) return "周期应在5～500之间!";
  for (const std::vector<int>* p : {&farP, &nearP}) {
    const std::string m = CheckCbPeriods(*p);
    if (!m.empty()) return m;
  }
  // Starting from *out keeps the fields that are not set below.
  cb_settings s = out ? *out : cb_settings{};
  s.decay = (float)decay;
  s.shape = shape == 0 ? 0 : 1;
  s.flag8 = 1;
  s.f12 = 0.1f;
  s.f16 = 0.9f;
  s.farCount = (std::int16_t)farP.size();
  s.nearCount = (std::int16_t)nearP.size();
  // Slots past the end of a list become 0: periods 10 and 20 are stored as 10, 20, 0, 0, 0, 0 with
  // a count of 2.
  for (int i = 0; i < 6; ++i) {
    s.farPeriods[i] = (std::int16_t)(i < (int)farP.size() ? farP[(size_t)i] : 0);
    s.nearPeriods[i] = (std::int16_t)(i < (int)nearP.size() ? nearP[(size_t)i] : 0);
  }
  if (out) *out = s;
  return {};
}

void CCostDistribDlg::OnOK() {
  const std::string m = Apply(m_decay.GetText(), m_uniform.GetCheck() == BST_CHECKED ? 0 : 1, m_far.GetText(),
                              m_near.GetText(), &block);
  if (!m.empty()) {
    AppMessageBox(GetSafeHwnd(), m.c_str(), MB_ICONWARNING);
    return;
  }
  // A failed write keeps the old file; the settings still hold for the run.
  if (!WriteCbSettings(CbSettingsPath(), block))
    AppMessageBox(GetSafeHwnd(), "成本分布设置文件cbset.dat无法保存,原来的文件保持不变,这次的设置下次启动时将不再使用.",
                  MB_OK | MB_ICONWARNING);
  EndDialog(IDOK);
}

// ---- the panel -------------------------------------------------------------------------

CCbUnit::CCbUnit(const unit_create_info* info) : CUnit(info) {
  // DrawDistribution knows only the modes 0 to 2, and displayMode also picks an icon, so a value
  // outside that range falls back to 1, the far windows.
  if (g_CbSwitch < 0 || g_CbSwitch > 2) g_CbSwitch = 1;
  displayMode = g_CbSwitch;
  m_fileSettings = ReadCbSettings(CbSettingsPath());
  chips.SetSettings(m_fileSettings);
}

CCbUnit::~CCbUnit() {
  g_CbSwitch = displayMode;
  if (g_CbSwitchChanged) g_CbSwitchChanged(displayMode);
  // Compares with what the file gave at construction. The dialog does not update m_fileSettings,
  // so settings changed there are written once more here.
  if (std::memcmp(&m_fileSettings, &chips.settings, sizeof m_fileSettings) != 0)
    WriteCbSettings(CbSettingsPath(), chips.settings);
}

CUnit* CreateCbUnit(const unit_create_info* info) { return new CCbUnit(info); }

void CCbUnit::LoadCapitals() {
  const int n = chips.barCount;
  // The array has at least 3000 entries and grows for longer series: 1200 bars use 3000 entries,
  // 4000 bars need 4000. Both branches zero it, so a bar without a capital stays at 0, and
  // DrawDistribution draws no rows at such a bar.
  if (n > 3000 || (int)chips.capitals.size() < n) chips.capitals.assign((size_t)std::max(n, 3000), 0.f);
  else std::fill(chips.capitals.begin(), chips.capitals.end(), 0.f);
  const security_record* s = g_FxtCursorInfo.security;
  if (!s || !chips.bars || n <= 0) return;
  // An index has no shares of its own, so its market's total is used for every bar alike.
  if (IsIndexSecurity(s)) {
    market_totals t;
    MarketTotals(g_StockTable, s->market, &t);
    std::fill(chips.capitals.begin(), chips.capitals.begin() + n, t.tradableCapital);
  } else if (g_StockTable) {
    g_StockTable->GetCapitalSeries(s, chips.bars, chips.capitals.data(), n, s->float_shares);
  }
}

// LoadCapitals reads chips.bars and barCount, so these are set before it, and Compute comes last,
// after capitals and scale. Only pointers to the chart's bars and security are kept, so both must
// stay valid while the panel shows them.
void CCbUnit::TakeBars() {
  chips.ClearSnapshots();
  const fxt_cursor_info& f = g_FxtCursorInfo;
  shown = f.security;
  chips.bars = f.bars;
  chips.barCount = f.count;
  if (f.count <= 0 || !f.bars) {
    chips.hasData = 0;
    return;
  }
  chips.hasData = 1;
  chips.cursorBar = f.cursorBar;
  chips.topY = f.highY;
  chips.bottomY = f.lowY;
  cursorY = f.cursorY;
  chips.closeY = f.closeY;
  chips.highPrice = f.high;
  chips.lowPrice = f.low;
  mousePrice = f.mousePrice;
  LoadCapitals();
  chips.SetupScale();
  chips.Compute();
}

void CCbUnit::FollowCursor() {
  if (!chips.hasData) return;
  const fxt_cursor_info& f = g_FxtCursorInfo;
  // Tests what the result depends on: security, bar count, cursor bar and vertical scale. Prices
  // within 0.0001 count as equal, so 10.00 against 10.00005 brings no new computation.
  const bool same = shown && f.security && shown->market == f.security->market &&
                    strncasecmp(shown->code, f.security->code, sizeof shown->code) == 0 && f.count == chips.barCount &&
                    f.highY == chips.topY && f.lowY == chips.bottomY && f.cursorBar == chips.cursorBar &&
                    std::fabs(f.high - chips.highPrice) < 0.0001 && std::fabs(f.low - chips.lowPrice) < 0.0001;
  // Taken even when nothing else changed: drawing reads these directly, so moving the mouse within
  // one bar costs a repaint but no Compute.
  chips.bars = f.bars;
  cursorY = f.cursorY;
  chips.closeY = f.closeY;
  mousePrice = f.mousePrice;
  if (same) return;
  shown = f.security;
  chips.barCount = f.count;
  chips.cursorBar = f.cursorBar;
  chips.topY = f.highY;
  chips.bottomY = f.lowY;
  chips.highPrice = f.high;
  chips.lowPrice = f.low;
  if (!chips.bars || chips.barCount <= 0) {
    chips.hasData = 0;
    return;
  }
  chips.ClearWindows();
  chips.Compute();
}

void CCbUnit::Recompute() {
  if (!chips.hasData) return;
  chips.ClearWindows();
  chips.Compute();
}

void CCbUnit::Paint() {
  PaintInMemory([this](CDC* mem) { Draw(mem); });
}

LRESULT CCbUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      PaintInMemory([this](CDC* mem) { g_DrawKit.FillBar(mem, 0, 0, RectWidth(rect), RectHeight(rect), 6); });
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case UM_UNIT_REQUEST:
      chips.hasData = 0;
      return 1;
    case WM_SIZE: {
      const int W = g_FixedWidth > 0 ? g_FixedWidth : 188;
      const int lefts[4] = {W - 90, W - 72, W - 54, W - 36};
      // With W = 188 the icons start at 98, 116, 134 and 152, each 16 wide with a gap of 2. Until
      // the first WM_SIZE the rectangles are empty and no click can hit them.
      for (int i = 0; i < 4; ++i) icons[i] = RECT{lefts[i], 2, lefts[i] + 16, 18};
      break;
    }
    case WM_PAINT: Paint(); return 1;
    case WM_LBUTTONDOWN: {
      const POINT p{(short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top};
      auto in = [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
      if (in(icons[3])) {
        CCostDistribDlg dlg(owner);
        if (dlg.DoModal() == IDOK) {
          chips.SetSettings(dlg.block);
          Recompute();
          Paint();
        }
      } else {
        for (int m = 0; m < 3; ++m)
          if (in(icons[m])) {
            displayMode = m;
            Recompute();
            Paint();
          }
      }
      break;
    }
    case UM_CB_TAKE_BARS: TakeBars(); Paint(); break;
    case UM_CB_CLEAR: chips.hasData = 0; break;
    case UM_CB_FOLLOW_CURSOR:
      if (chips.hasData) {
        FollowCursor();
        Paint();
      }
      break;
    default: break;
  }
  return CUnit::ProcessMsg(message, wParam, lParam);
}

void CCbUnit::Draw(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 1);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (chips.hasData && shown) {
    if (chips.barCount > 0 && chips.bars) DrawDistribution(dc);
    g_DrawKit.TextOutF(nullptr, dc, 2, 2, SchemeColor(7), "%6s", shown->code);
    // The mode icons: plain, far, near; then the settings icon.
    for (int i = 0; i < 4; ++i) {
      const RECT& r = icons[i];
      const COLORREF c = i == 1 ? kFarColors[0] : i == 2 ? kNearColors[2] : SchemeColor(12);
      CBrush b(c);
      RECT inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
      if (i < 3) dc->FillSolidRect(&inner, c);
      else g_DrawKit.DrawFrameEx(dc, inner.left, inner.top, inner.right, inner.bottom, SchemeColor(9), PS_SOLID, 1);
    }
    if (displayMode >= 0 && displayMode < 3) {
      const RECT& r = icons[displayMode];
      g_DrawKit.DrawFrameEx(dc, r.left, r.top, r.right, r.bottom, SchemeColor(3), PS_SOLID, 1);
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CCbUnit::DrawDistribution(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  const CCostDistribution& c = chips;
  // Bar 0 is refused along with positions outside the series. Draw has already checked that c.bars
  // is not null, which the date line below needs.
  if (!c.hasData || c.cursorBar <= 0 || c.cursorBar >= c.barCount) return;
  RECT area{1, c.topY, w - 2, c.bottomY};
  dc->FillSolidRect(&area, SchemeColor(0));
  const int cur = c.cursorBar;
  // maxRow divides in len, so a value near 0 must not reach it. When draws is false the legend and
  // the text lines still appear.
  const bool draws = c.maxRow >= 0.0001 && cur < (int)c.capitals.size() && c.capitals[(size_t)cur] >= 0.0001f;
  const int R = std::min(c.Rows(), CCostDistribution::kBuckets);
  // Scales the longest row to the panel's width less 2: at w = 188, half of maxRow gives 93
  // pixels.
  auto len = [&](double v) { return (int)((w - 2) * v / c.maxRow); };
  if (draws && (displayMode == 1 || displayMode == 2)) {
    CPen line(PS_SOLID, 1, SchemeColor(12));
    CPen* old = dc->SelectObject(&line);
    for (int r = 0; r < R; ++r)
      if (c.rows[(size_t)r] >= 0.0001) DrawLine(dc, 0, c.RowY(r), len(c.rows[(size_t)r]), c.RowY(r));
    dc->SelectObject(old);
    const int* order = displayMode == 1 ? c.farOrder : c.nearOrder;
    const cost_window* set = displayMode == 1 ? c.far : c.near;
    const COLORREF* colors = displayMode == 1 ? kFarColors : kNearColors;
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    // order turns a drawing position into a window number; later shapes cover earlier ones where
    // they overlap.
    for (int pos = 0; pos < 6; ++pos) {
      const cost_window& win = set[order[pos]];
      // Period 0 is an unused slot. Otherwise the period must be smaller than the cursor's bar
      // number: at bar 60 a period of 60 is skipped, at bar 61 it is drawn.
      if (win.period == 0 || win.period >= cur) continue;
      std::vector<POINT> pts;
      int lowest = -1, highest = -1;
      for (int r = 0; r < R; ++r) {
        const double v = win.rows[(size_t)r];
        if (v < 0.0001 || len(v) <= 0) continue;
        if (lowest < 0) lowest = r;
        highest = r;
        pts.push_back(POINT{len(v), c.RowY(r)});
      }
      if (pts.empty()) continue;
      // Both ends are brought back to the left edge one row beyond the data, so the polygon closes
      // along the axis. For rows 12 to 40 these points lie at RowY(11) and RowY(41); at the ends
      // of the scale bottomY + 1 and topY are used.
      pts.insert(pts.begin(), POINT{0, lowest == 0 ? c.bottomY + 1 : c.RowY(lowest - 1)});
      pts.push_back(POINT{0, highest + 1 >= R ? c.topY : c.RowY(highest + 1)});
      CBrush fill(colors[pos]);
      CBrush* ob = dc->SelectObject(&fill);
      CPen* op = dc->SelectObject(&white);
      const int oldMode = dc->SetPolyFillMode(WINDING);
      dc->Polygon(pts.data(), (int)pts.size());
      dc->SetPolyFillMode(oldMode);
      dc->SelectObject(op);
      dc->SelectObject(ob);
    }
  } else if (draws && displayMode == 0 && h >= 20) {
    CPen below(PS_SOLID, 1, SchemeColor(13)), above(PS_SOLID, 1, SchemeColor(12));
    CPen* old = dc->SelectObject(&below);
    for (int r = 0; r < R; ++r) {
      if (c.rows[(size_t)r] < 0.0001) continue;
      const int y = c.RowY(r);
      // Screen y grows downward, so y > closeY means a price under the close, and that row gets
      // the below pen.
      dc->SelectObject(y > c.closeY ? &below : &above);
      DrawLine(dc, 0, y, len(c.rows[(size_t)r]), y);
    }
    CPen cross(PS_SOLID, 1, SchemeColor(5));
    dc->SelectObject(&cross);
    // cursorY is in the owner's coordinates and is shifted by rect.top; the row and close
    // positions are used as they are.
    DrawLine(dc, 0, cursorY - rect.top, w - 2, cursorY - rect.top);
    dc->SelectObject(old);
  }
  // The legend of the windows.
  if (displayMode == 1 || displayMode == 2) {
    const int* order = displayMode == 1 ? c.farOrder : c.nearOrder;
    const cost_window* set = displayMode == 1 ? c.far : c.near;
    const COLORREF* colors = displayMode == 1 ? kFarColors : kNearColors;
    for (int b = 0; b < 6; ++b) {
      // Boxes stack upward from h - 100. The far list runs backward: b = 0 shows position 5
      // between h - 117 and h - 100, b = 1 shows position 4 above it. An unused slot leaves its
      // place blank.
      const int pos = displayMode == 1 ? 5 - b : b;
      const cost_window& win = set[order[pos]];
      if (win.period == 0) continue;
      const int bottom = h - 100 - b * 17, top = bottom - 17;
      RECT box{w - 130, top, w - 4, bottom};
      dc->FillSolidRect(&box, colors[pos]);
      g_DrawKit.TextOutF(nullptr, dc, box.left + 6, top, SchemeColor(0), displayMode == 1 ? "%d日前成本%.1f%%" : "%d日内成本%.1f%%",
                         win.period, win.share * 100);
    }
  }
  // The text lines.
  const COLORREF tc = SchemeColor(9);
  // Receives the width of a label just written, and the value goes 10 pixels past it. Code that
  // needs a label's width must run before the next label overwrites it.
  SIZE ext{};
  // The date is one number in year, month, day order: dividing by 10000 gives the year, the next
  // two digits the month, the last two the day.
  const int date = c.bars[cur].date;
  g_DrawKit.TextOutF(&ext, dc, 4, h - 100, tc, "成本分布,日期: ");
  g_DrawKit.TextOutF(nullptr, dc, 4 + ext.cx + 10, h - 100, tc, "%04d/%02d/%02d", date / 10000, date / 100 % 100, date % 100);
  g_DrawKit.TextOutF(&ext, dc, 4, h - 83, tc, "获利比例:");
  const int left = 4 + ext.cx + 10;
  g_DrawKit.DrawFrameEx(dc, left, h - 83, w - 8, h - 67, SchemeColor(12), PS_SOLID, 1);
  const int filled = (int)((w - ext.cx - 18) * c.profitRatio);
  if (filled > 0) g_DrawKit.DrawFrameEx(dc, left, h - 83, left + filled, h - 67, SchemeColor(13), PS_SOLID, 1);
  g_DrawKit.TextOutF(nullptr, dc, (w + ext.cx + 2) / 2 - 14, h - 83, tc, "%3.1f%%", c.profitRatio * 100);
  g_DrawKit.TextOutF(&ext, dc, 4, h - 66, tc, "%.2f处获利盘:", mousePrice);
  // Worked out at paint time from the mouse price, which is why FollowCursor can take a new
  // mousePrice without calling Compute.
  g_DrawKit.TextOutF(nullptr, dc, 4 + ext.cx + 10, h - 66, tc, "%.2f%%", c.ProfitRatioAt(mousePrice) * 100);
  g_DrawKit.TextOutF(nullptr, dc, 4, h - 49, tc, "平均成本:  %.2f元", c.averageCost);
  g_DrawKit.TextOutF(nullptr, dc, 4, h - 32, tc, "90%%成本%.2f-%.2f集中%.1f%%", c.low90, c.high90, c.span90);
  g_DrawKit.TextOutF(nullptr, dc, 4, h - 15, tc, "70%%成本%.2f-%.2f集中%.1f%%", c.low70, c.high70, c.span70);
}
