// The status line: fields, index quotes, breadth bars and the connection text.
#include "controls/status_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"
#include "controls/resource.h"
#include "platform/core/menu.h"
#include "common/state/main_window.h"

namespace {

// Paints a status line from the data of m_source and turns clicks on it into commands, links or a
// menu. FieldRect divides the width into eight fields, and both Paint and the mouse handlers use
// that layout, so what is drawn and what is clicked stay in step. Paint draws the index slots, the
// breadth bars, the state text and the icons in turn. The move histories and market counts are
// shared by all windows and change while DrawBreadth runs.
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kRed = RGB(0xFF, 0, 0);           // 0x0000FF
constexpr COLORREF kGreen = RGB(0, 0x80, 0);         // 0x008000
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kFace = RGB(0xF0, 0xF0, 0xF0);    // button face
constexpr COLORREF kIconKey = RGB(0xC0, 0xC0, 0xC0); // the icons' see-through grey

// The six last moves of each index's stamp value (process-wide, empty at start).
struct MoveHistory {
  int moves[6] = {0, 0, 0, 0, 0, 0};   // 0 empty, 1 up, 2 down, 3 level; +10 second variant
  float reference = 0;
  bool started = false;
  // Compares value with the one before and puts the result at the end. Pushing 5, 6 and -2 into an
  // empty history gives 3 (the first is level with itself), 1 and 12, so moves becomes {0, 0, 0,
  // 3, 1, 12}.
  void Push(float value) {
    if (!started) {
      started = true;
      reference = value;
    }
    int m = value > reference + 0.0001f ? 1 : (value < reference - 0.0001f ? 2 : 3);
    if (value < 0) m += 10;
    // Brings the oldest move to the last place, where the new one overwrites it.
    std::rotate(moves, moves + 1, moves + 6);
    moves[5] = m;
    reference = value;
  }
};
MoveHistory g_moves[2];
int g_counts[2] = {0, 0};   // Shanghai, Shenzhen: securities without indexes; 0 until taken

// 0 means that there is nothing to draw, as for an empty move.
UINT MoveBitmapOf(int move) {
  switch (move) {
    case 1: return 273;
    case 11: return 274;
    case 2: return 275;
    case 12: return 269;
    case 3: return 276;
    case 13: return 277;
    default: return 0;
  }
}

void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c) {
  CPen pen(PS_SOLID, 1, c);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  // The pen must leave the device context before it is destroyed at the end of this function.
  dc->SelectObject(old);
}

void Fill(CDC* dc, int l, int t, int r, int b, COLORREF c) {
  // Bars can come out with no width; they are skipped here.
  if (r <= l || b <= t) return;
  dc->FillSolidRect(l, t, r - l, b - t, c);
}

}  // namespace

CMyStatusWnd::CMyStatusWnd() {
  m_largeFont.CreateSimple("System", 16);
  m_boldFont.CreateSimple("Arial", 14, 600);
  m_numberFont.CreateSimple("Arial", 14);
  m_smallFont.CreateSimple("宋体", 12);
  SetBackgroundColor(kFace);
}

CMyStatusWnd::~CMyStatusWnd() = default;

// The fixed fields after the first take 190 pixels (108 + 4 * 18 + 10) and field 2 gets what is
// left. At a width of 1024 without the roll, field 1 is 634 to 742, field 2 is 742 to 942, the
// four icons start at 942 and field 7 ends at 1024. In a narrower window field 2 shrinks to
// nothing and the fields after it run past the right edge.
RECT CMyStatusWnd::FieldRect(int i, int w, int h, bool supportRoll) {
  RECT r{0, 0, 0, 0};
  const int f0 = supportRoll ? 651 : 634;
  const int rest = std::max(w - f0 - 190, 0);
  int x = 0, cx = 0;
  switch (i) {
    case 0: x = 0; cx = f0; break;
    case 1: x = f0; cx = 108; break;
    case 2: x = f0 + 108; cx = rest; break;
    case 3: case 4: case 5: case 6: x = f0 + rest + 108 + 18 * (i - 3); cx = 18; break;
    case 7: x = f0 + rest + 180; cx = 10; break;
    default: return r;
  }
  SetRect(&r, x, 0, x + cx, h);
  return r;
}

RECT CMyStatusWnd::GetFieldRect(int i) const {
  RECT c;
  GetClientRect(&c);
  return FieldRect(i, c.right, c.bottom, m_source && m_source->SupportStatusRoll());
}

std::string CMyStatusWnd::FormatPrice(double v, int decimals) {
  char buf[64];
  const char* fmt = "%7.2f";
  // Tested first, so that large values lose decimals: 12345.678 gives "12345.7" with 2 or 3
  // decimals, while 9.5 with 2 gives "9.50" padded to seven characters.
  if (std::fabs(v) >= 10000 && decimals >= 2) fmt = "%7.1f";
  else if (decimals >= 3) fmt = "%7.3f";
  else if (decimals == 1) fmt = "%7.1f";
  else if (decimals <= 0) fmt = "%7.0f";
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string CMyStatusWnd::FormatPercent(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f%%", v);
  return buf;
}

std::string CMyStatusWnd::FormatAmount(double v) {
  char buf[64];
  // Each step picks a unit and its decimals: 56780 becomes "6万", 123456789 becomes "1.23亿" and
  // 1.5e12 becomes "1.50兆". A negative value takes this first branch whatever its size.
  if (v < 10000) std::snprintf(buf, sizeof buf, "%4.0f", v);
  else if (v < 1e8) std::snprintf(buf, sizeof buf, "%.0f万", v * 1e-4);
  else if (v < 1e10) std::snprintf(buf, sizeof buf, "%.2f亿", v * 1e-8);
  else if (v < 1e11) std::snprintf(buf, sizeof buf, "%.1f亿", v * 1e-8);
  else if (v < 1e12) std::snprintf(buf, sizeof buf, "%.0f亿", v * 1e-8);
  else std::snprintf(buf, sizeof buf, "%.2f兆", v * 1e-12);
  return buf;
}

// The comparison is exact; equal values give black.
COLORREF CMyStatusWnd::ValueColor(double v, double ref) { return v > ref ? kRed : (v < ref ? kGreen : kBlack); }

std::string CMyStatusWnd::GetStateText() const {
  if (!m_source) return std::string();
  // Being offline comes before any server text; online, a message replaces the server's title.
  if (!m_source->IsOnline())
    return m_source->IsAutoReconnecting() ? "系统正在自动重连..." : "已断开,点击此处连接行情主站";
  const std::string msg = m_source->GetServerMessage();
  return msg.empty() ? m_source->GetServerTitle() : msg;
}

// Needs m_source, which Paint has checked. Slot edges come from the field width, and each slot is
// drawn inside its own clip.
void CMyStatusWnd::DrawIndexSlots(CDC* dc, const RECT& field) {
  const bool big = m_source->BigStatusBar();
  int x0 = field.left;
  if (m_source->SupportStatusRoll()) {
    g_GdiHelper.DrawTransparentBitmapId(dc, field.left, field.top, 16, 16, 16, 16, kIconKey,
                                        m_source->IsStatusRollOn() ? 409 : 411);
    // The icon's 16 pixels and one of space; the mouse handlers use the same 17.
    x0 += 17;
  }
  const int width = field.right - x0;
  CFont* nameFont = big ? &m_largeFont : &m_smallFont;
  CFont* old = dc->SelectObject(nameFont);
  for (int i = 0; i < m_slots; ++i) {
    // Multiplying before dividing spreads the remainder: 634 pixels in 3 slots start at 0, 211 and
    // 422.
    const int xi = x0 + i * width / m_slots;
    if (i > 0) Line(dc, xi - 2, field.top, xi - 2, field.bottom, kGrey);
    // Nothing of a slot paints over the next slot's separator line.
    const int slotRight = i + 1 < m_slots ? x0 + (i + 1) * width / m_slots - 2 : (int)field.right;
    // RestoreDC brings back the clip, font and colour, so neither this slot's clip nor the fonts
    // DrawSlotValues selects reach the next slot.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(xi, field.top, slotRight, field.bottom);
    std::string name, code;
    int market = 0;
    m_source->GetIndexSlot(i, &name, &market, &code);
    dc->SelectObject(nameFont);
    dc->SetTextColor(kBlack);
    dc->TextOut(xi, field.top + (big ? 2 : 3), name);
    quote_record q{};
    int decimals = 2;
    // Without a quote the slot shows only its name.
    if (m_source->GetQuote(code, market, &q, &decimals)) DrawSlotValues(dc, xi, slotRight, field.top + 1, q, decimals);
    dc->RestoreDC(saved);
  }
  dc->SelectObject(old);
}

namespace {
// The least room between two figures of an index slot.
constexpr int kValueGap = 6;
}  // namespace

void CMyStatusWnd::DrawSlotValues(CDC* dc, int xi, int right, int y, const quote_record& q, int decimals) {
  const bool big = m_source->BigStatusBar();
  CFont* valueFont = big ? &m_largeFont : &m_boldFont;
  CFont* amountFont = big ? &m_largeFont : &m_numberFont;
  // Before there is a last price the previous close is shown, which compares equal to itself and
  // so comes out black.
  const double price = q.last < 0.0001f ? q.prev_close : q.last;
  dc->SelectObject(valueFont);
  dc->SetTextColor(ValueColor(price, q.prev_close));
  const std::string priceText = FormatPrice(price, decimals);
  dc->TextOut(xi + (big ? 35 : 25), y, priceText);
  // Measured while the value font is still selected; the place for the change depends on this
  // width.
  const int priceEnd = xi + (big ? 35 : 25) + (int)dc->GetTextExtent(priceText).cx;
  // The volume stands in when there is no amount.
  const double amount = q.amount < 0.0001f ? q.volume : q.amount;
  const bool both = q.last > 0.0001f && q.prev_close > 0.0001f;
  // Without a last price there is no change to show, so only the price is drawn. The small layout
  // also needs the previous close.
  if (!(big ? q.last > 0.0001f : both)) return;
  const double change = q.last - q.prev_close;
  dc->SetTextColor(ValueColor(change, 0));
  const std::string changeText = FormatPrice(change, decimals);
  // A price wider than its place (an index above 10,000 in the large
  // figures) pushes the change right instead of running into it.
  const int changeAt = std::max(xi + (big ? 95 : 75), priceEnd + kValueGap);
  dc->TextOut(changeAt, y, changeText);
  // From here on, used is the right end of the last figure drawn, which the amount must not cross.
  int used = changeAt + (int)dc->GetTextExtent(changeText).cx;
  if (!big && q.prev_close > 0.0001f) {
    const double pct = change * 100.0 / q.prev_close;
    const std::string text = FormatPercent(pct);
    // The small tolerance keeps a change that is practically zero black.
    dc->SetTextColor(pct > 0.00001 ? kRed : (pct < -0.00001 ? kGreen : kBlack));
    dc->TextOut(xi + 123, y, text);
    used = xi + 123 + (int)dc->GetTextExtent(text).cx;
  }
  dc->SelectObject(amountFont);
  dc->SetTextColor(kBlack);
  // A long amount moves left into the gap before it, so its unit stays whole
  // inside the slot; what still does not fit is cut at the slot's edge.
  const std::string text = FormatAmount(amount);
  const int place = xi + (big ? 151 : 170);
  // In the small layout with xi 0 and right 209, a text 45 wide starts at 163 instead of 170. If
  // the percentage ends at 165, it starts at 168 and the slot's clip cuts the rest.
  const int fit = std::min(place, right - 1 - (int)dc->GetTextExtent(text).cx);
  dc->TextOut(std::max(std::min(place, fit), used + (big ? 4 : 3)), y, text);
}

void CMyStatusWnd::DrawBreadth(CDC* dc, const RECT& field) {
  Line(dc, field.left, field.top, field.left, field.bottom, kGrey);
  quote_record sh{}, sz{};
  const bool haveSh = m_source->GetQuoteAnyMarket("999999", &sh);
  const bool haveSz = m_source->GetQuoteAnyMarket("399001", &sz);
  const int x = field.left + 3, y = field.top + 2;
  const bool big = m_source->BigStatusBar();
  // This branch returns early, so while the total is shown no moves are recorded and no counts are
  // fetched.
  if (m_source->ShowTotalAmount()) {
    CFont* old = dc->SelectObject(big ? &m_largeFont : &m_smallFont);
    dc->SetTextColor(kBlack);
    dc->TextOut(x, big ? y : y + 1, "总成交");
    dc->SelectObject(big ? &m_largeFont : &m_numberFont);
    // An index without a quote adds zero to the sum.
    dc->TextOut(x + 55, y, FormatAmount((haveSh ? sh.amount : 0.0) + (haveSz ? sz.amount : 0.0)));
    dc->SelectObject(old);
    return;
  }
  // A count that is not yet positive is asked for again on each pass; a positive one is kept until
  // TakeMarketCountsAgain. Box 0 asks for market 1 and box 1 for market 0.
  for (int k = 0; k < 2; ++k)
    if (g_counts[k] <= 0) g_counts[k] = std::max(0, m_source->GetStockCount(k == 0 ? 1 : 0));
  const quote_record* quotes[2] = {haveSh ? &sh : nullptr, haveSz ? &sz : nullptr};
  for (int k = 0; k < 2; ++k) {
    // Each box is 50 wide with 2 between them, so both end at 105 of the field's 108 pixels.
    const int bx = x + 52 * k;
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&white);
    // With no brush, Rectangle draws only the outline and leaves the face colour inside.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(bx, y, bx + 50, y + 7);
    for (int t : {12, 25, 37}) {
      dc->MoveTo(bx + t, y);
      dc->LineTo(bx + t, y + 2);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    const quote_record* q = quotes[k];
    if (!q) continue;
    // The bars need the market's count; without one they wait for it, the
    // moves are drawn all the same.
    if (g_counts[k] > 0) {
      // The half width of 25 pixels stands for the whole count. With 2000 securities s is 0.0125,
      // so a bid_volume[2] of 800 reaches 10 pixels left of the middle and an ask_volume[2] of
      // 1200 reaches 15 pixels right.
      const double c = bx + 25, s = 50.0 / (2.0 * g_counts[k]);
      const int a = (int)(c - q->bid_volume[2] * s), b = (int)(c + q->ask_volume[2] * s);
      if (a < (int)c) Fill(dc, a, y + 1, (int)c, y + 7, kRed);
      // Goes on outward from the end of the red bar and overlaps it by one column, so even a small
      // positive value stays visible. The light green part on the right does the same.
      if (q->bid_volume[1] != 0) Fill(dc, (int)(a - q->bid_volume[1] * s), y + 1, a + 1, y + 7, RGB(0x80, 0, 0));
      if (b > (int)c) Fill(dc, (int)c, y + 1, b, y + 7, kGreen);
      if (q->ask_volume[1] != 0) Fill(dc, b - 1, y + 1, (int)(b + q->ask_volume[1] * s), y + 7, RGB(0, 0xFF, 0));
    }
    // Each drawing with a quote adds one move, so a repaint with an unchanged stamp adds a level
    // one.
    g_moves[k].Push(q->stamp);
    // The oldest move is on the left; the marks are 6 wide and 8 apart, below the bar.
    for (int m = 0; m < 6; ++m)
      if (const UINT id = MoveBitmapOf(g_moves[k].moves[m])) g_GdiHelper.DrawBitmapId(dc, id, bx + 4 + 8 * m, y + 7, 6, 7);
  }
}

// Zero makes the next DrawBreadth that draws the bars ask for the counts again.
void CMyStatusWnd::TakeMarketCountsAgain() { g_counts[0] = g_counts[1] = 0; }

void CMyStatusWnd::ResetBreadthState() {
  TakeMarketCountsAgain();
  // A fresh history takes the next stamp as its reference, so the first move after a reset is
  // level.
  g_moves[0] = MoveHistory{};
  g_moves[1] = MoveHistory{};
}

UINT CMyStatusWnd::MoveBitmap(int bar, int k) {
  // A bar or place out of range gives the same 0 as an empty move.
  if (bar < 0 || bar > 1 || k < 0 || k > 5) return 0;
  return MoveBitmapOf(g_moves[bar].moves[k]);
}

void CMyStatusWnd::DrawState(CDC* dc, const RECT& field) {
  // In a narrow window FieldRect leaves this field no width, and then not even its separator is
  // drawn.
  if (field.right <= field.left) return;
  Line(dc, field.left, field.top, field.left, field.bottom, kGrey);
  RECT r = field;
  const int inset = m_source->BigStatusBar() ? 4 : 2;
  r.left += 4;
  r.top += inset;
  r.bottom -= inset;
  CFont* old = dc->SelectObject(&m_smallFont);
  dc->SetTextColor(kBlack);
  // DT_NOPREFIX shows an ampersand in a server text as it is; a text that is too long ends in
  // dots.
  dc->DrawText(GetStateText(), &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc->SelectObject(old);
}

void CMyStatusWnd::Paint(CDC* dc, const RECT& client) {
  // The face is filled before the source is checked, so a window without a source still paints its
  // background.
  dc->FillSolidRect(&client, kFace);
  if (!m_source) return;
  dc->SetBkMode(TRANSPARENT);
  CResourceScope scope(g_SkinModule ? g_SkinModule : GetResourceHandle());
  // With local data and no connection the figures are left out, but the state text is still drawn,
  // since a click on it connects.
  const bool blank = m_source->IsLocalDataMode() && !m_source->IsOnline();
  if (!blank) DrawIndexSlots(dc, GetFieldRect(0));
  if (!blank) DrawBreadth(dc, GetFieldRect(1));
  DrawState(dc, GetFieldRect(2));
  // The state icons: link, feature, radar and condition alerts, system status.
  const bool big = m_source->BigStatusBar();
  for (int i = 3; i <= 7; ++i) {
    const UINT id = IconId(i);
    if (!id) continue;
    const RECT f = GetFieldRect(i);
    g_GdiHelper.DrawTransparentBitmapId(dc, f.left, f.top + (big ? 1 : 0), 16, 16, 16, 16, kIconKey, id);
  }
}

// Gives the icon of fields 3 to 7, or 0 for none. Radar and condition alerts show their "on" icon
// only while online; offline they look switched off.
UINT CMyStatusWnd::IconId(int field) const {
  if (!m_source) return 0;
  const bool online = m_source->IsOnline();
  const bool blank = m_source->IsLocalDataMode() && !online;
  switch (field) {
    case 3: return m_source->GetCompanyLink().empty() ? 0 : 870;
    case 4: return blank ? 0 : (m_source->IsFeatureOn() ? 813 : 465);
    case 5: return blank ? 0 : (online && m_source->IsRadarOn() ? 658 : 657);
    case 6: return blank ? 0 : (online && m_source->IsConditionAlertOn() ? 590 : 595);
    case 7: return 385;
    default: return 0;
  }
}

void CMyStatusWnd::SendCommand(UINT id) {
  HWND target = m_commandTarget;
  // Sent, not posted, so the command has been handled when this returns. Without a target nothing
  // happens.
  if (target) ::SendMessage(target, WM_COMMAND, id, 0);
}

void CMyStatusWnd::OnLButtonDown(POINT p) {
  if (!m_source) return;
  auto in = [&](int i) {
    const RECT r = GetFieldRect(i);
    // The right and bottom edges are excluded, so neighbouring fields never share a pixel.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  const bool online = m_source->IsOnline();
  // Only the roll icon reacts to a single click in field 0; the index slots respond to a double
  // click.
  if (m_source->SupportStatusRoll() && p.x < 17 && in(0)) {
    if (m_source->IsStatusRollOn()) ShowRollMenu();
    else if (m_commandTarget) ::PostMessage(m_commandTarget, WM_COMMAND, ID_STATUS_ROLL_WINDOW, 0);
    return;
  }
  if (in(2)) {
    // Offline a click asks for a connection; online it opens a link only when there is both a
    // message and a link for it.
    if (!online) SendCommand(ID_STATUS_CONNECT);
    else if (!m_source->GetServerMessage().empty() && !m_source->GetServerMessageLink().empty())
      m_source->OpenLink(m_source->GetServerMessageLink());
    return;
  }
  if (in(3)) {
    const std::string link = m_source->GetCompanyLink();
    if (!link.empty()) m_source->OpenLink(link);
    return;
  }
  if (in(7)) {
    SendCommand(ID_STATUS_SYSTEM);
    return;
  }
  // Fields 2, 3 and 7 are dealt with above and so work without a connection; the three below are
  // blocked exactly when IconId leaves their icons out.
  if (m_source->IsLocalDataMode() && !online) return;
  if (in(4)) SendCommand(ID_STATUS_FEATURE);
  else if (in(5)) SendCommand(ID_STATUS_RADAR_LIST);
  else if (in(6)) SendCommand(ID_STATUS_CONDITION_LIST);
}

void CMyStatusWnd::ShowRollMenu() {
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  // Without a roll bar the entries are still listed, but greyed.
  const UINT state = m_source->HasStatusRollBar() ? 0u : (UINT)MF_GRAYED;
  menu.AppendMenu(MF_STRING | state, ID_STATUS_ROLL_SETTINGS, "滚动资讯设置");
  if (m_source->CanOpenStatusRoll()) menu.AppendMenu(MF_STRING | state, ID_STATUS_ROLL_OPEN, "打开滚动资讯");
  menu.AppendMenu(MF_STRING | state, ID_STATUS_ROLL_CLOSE, "关闭滚动资讯");
  // Above the field's top left corner; the chosen command goes to the main window.
  const RECT f = GetFieldRect(0);
  POINT at{f.left, f.top};
  ClientToScreen(&at);
  // The menu needs an owner for its command, so the main window serves when no target is set.
  const HWND owner = m_commandTarget ? m_commandTarget : GetMainWindowHandle();
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_LEFTBUTTON, at.x, at.y, owner);
}

void CMyStatusWnd::OnLButtonDblClk(POINT p) {
  if (!m_source) return;
  const RECT f = GetFieldRect(0);
  int x0 = f.left + (m_source->SupportStatusRoll() ? 17 : 0);
  if (p.x < x0 || p.x >= f.right || m_slots <= 0) return;
  const int width = f.right - x0;
  // Reverses the slot division of DrawIndexSlots: 300 pixels into a width of 634 with 3 slots
  // gives 900 / 634, slot 1. The limits guard against a division by zero and a slot past the last.
  const int slot = std::min(m_slots - 1, (int)((p.x - x0) * m_slots / std::max(width, 1)));
  std::string name, code;
  int market = 0;
  m_source->GetIndexSlot(slot, &name, &market, &code);
  // A slot without a code opens nothing.
  if (!code.empty()) m_source->OpenSecurity(code, market);
}

LRESULT CMyStatusWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: PaintBuffered(this, [this](CDC* dc, const RECT& c) { Paint(dc, c); }); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
