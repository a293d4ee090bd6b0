// The warrant order-book windows and their settings dialog.
#include "units/panels/kqs_dlg.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "common/view_switch.h"
#include "controls/ini_file.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/profile.h"
#include "platform/gui/dc.h"
#include "shell/frame_messages.h"

// Shows live bid and ask levels in a ten-level and a five-level window, turns clicks on their B
// and S marks into orders, and saves two settings from a small dialog. Both windows open a feed
// through g_KqsServices when they start; UM_FEED_DATA then makes them fetch a fresh book with
// ack10 or ack5 and repaint. Drawing also stores the mark rectangles that mouse handling tests, so
// clicks follow the last painted layout. The ten-level window follows the active security by
// timer, the five-level one shows a warrant picked from a menu. An unset service is skipped or
// treated as a failure, never called.
kqs_services g_KqsServices;
// With g_KqsRelationGP nonzero, ChooseWarrant also opens the picked warrant through OpenSecurity.
int g_KqsUse10 = 1, g_KqsRelationGP = 0;

namespace {


constexpr int kStrip = 26;   // the five-level window's strip with "选择权证"

std::string UserIni() { return g_PrivatePath + "user.ini"; }
// The code may fill all six bytes without a terminator, so the length is bounded.
std::string CodeOf(const security_record* s) { return std::string(s->code, strnlen(s->code, 6)); }
COLORREF Colour(int i) { return g_Colors[i]; }
// The premium order-book right of the login ("S" among its letters).
bool HasBookRight() { return g_RightS != 0; }
// Minutes since local midnight, 0 to 1439; 09:35 gives 575.
int ClockMinute() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return now.tm_hour * 60 + now.tm_min;
}
SIZE ScreenSize() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Without a screen a fixed size still lets the window placement be calculated.
  if (!s) return SIZE{1024, 768};
  return SIZE{s->geometry().width(), s->geometry().height()};
}
void Mark(CDC* dc, const RECT& hot, int x, int y, bool buy) {
  const COLORREF c = buy ? Colour(3) : Colour(6);
  dc->FillSolidRect(x, y, 12, 12, c);
  // The letter in the small font, whatever the rows are drawn with.
  CFont* old = g_DrawKit.SelectFont(dc, 0);
  const char* letter = buy ? "B" : "S";
  // Centres the letter in the 12-pixel square by its measured width: a letter 6 wide starts 3
  // pixels in.
  const int tw = (int)dc->GetTextExtent(letter).cx;
  g_DrawKit.TextOutF(nullptr, dc, x + (12 - tw) / 2, y - 1, Colour(0), "%s", letter);
  g_DrawKit.RestoreFont(dc, old);
  (void)hot;
}

}  // namespace

// One nonzero value is enough, so a book with an empty ask side but a bid of 1.234 still counts as
// data. A freshly cleared book does not.
bool KqsBookHasData(float ask1, float bid1, float last, float price8, float price12) {
  return ask1 + bid1 + last + price8 + price12 >= 0.0001f;
}

// Derives a trade from the growth of the total volume between two books. Totals of 1200 and then
// 1500 with a last price of 1.234 append a trade of 300 at 1234. Returns the new count; the oldest
// trade stays at index 0.
int KqsAddTrade(kqs_trade trades[5], int count, const level10_book& previous, const level10_book& current,
                int clockMinute) {
  count = std::clamp(count, 0, 5);
  // A previous total of 0 means there is no baseline yet, and the whole day's volume would
  // otherwise appear as one trade. An unchanged or smaller total adds nothing, which also keeps
  // the difference below positive.
  if (previous.volume == 0 || current.volume <= previous.volume) return count;
  if (count == 5) {
    // A full list drops its oldest entry: trades 1 to 4 move to 0 to 3, and the new one goes to
    // index 4.
    std::memmove(trades, trades + 1, 4 * sizeof(kqs_trade));
    count = 4;
  }
  kqs_trade t;
  t.minute = (std::uint16_t)std::clamp(clockMinute, 0, 24 * 60 - 1);
  // Prices are kept in thousandths. Rounding matters because the float nearest 1.234 lies slightly
  // below it, and truncation would store 1233.
  t.price = current.last > 0 ? (std::uint32_t)std::lround((double)current.last * 1000.0) : 0u;
  t.volume = current.volume - previous.volume;
  trades[count] = t;
  return count + 1;
}

// Returns 1 for a rise, 2 for a fall and 0 for no arrow. An unchanged price keeps the old
// direction: 1.234 to 1.235 gives 1, and another 1.235 leaves it at 1. A failed answer or a
// missing old price resets it.
int KqsDirection(int oldDirection, float oldLast, float newLast, bool ok) {
  if (!ok || oldLast < 0.0001f) return 0;
  if (newLast > oldLast + 0.0001f) return 1;
  if (newLast < oldLast - 0.0001f) return 2;
  return oldDirection;
}

// Centres the window when no place was saved or the saved corner is too far out, for example after
// a change to a smaller screen. On 1920 x 1080 a 280 x 500 window is centred at 820, 290; a saved
// left of 1890 is accepted, 1891 is not.
POINT KqsWindowPlace(bool saved, int left, int top, int width, int height, int screenWidth, int screenHeight) {
  const POINT centred{(screenWidth - width) / 2, (screenHeight - height) / 2};
  if (!saved) return centred;
  if (left < -30 || left > screenWidth - 30 || top < -30 || top > screenHeight - 30) return centred;
  return POINT{left, top};
}

// Returns stock table indices, not records, for at most 100 codes that start with 580. Callers
// must look each index up again and allow for null.
std::vector<int> KqsWarrants(CStockTable* table) {
  std::vector<int> out;
  if (!table) return out;
  const int n = table->GetCount(10);
  for (int i = 0; i < n && out.size() < 100; ++i) {
    const security_record* s = table->GetStockByIndex(i);
    if (s && std::strncmp(s->code, "580", 3) == 0) out.push_back(i);
  }
  return out;
}

bool KqsKeyGoesToView(UINT vk) {
  // Letters must arrive in upper case. As virtual key codes, 0x60 to 0x7A run from the numeric
  // keypad through F11.
  return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= 0x60 && vk <= 0x7A) || vk == '.' ||
         vk == '?' || vk == 0xBE /* the full stop key */;
}

// ---- the shared part -----------------------------------------------------------

CKqsBaseDlg::CKqsBaseDlg(UINT idd, int levels, const char* section, CWnd* parent)
    : CDialog(idd, parent), m_levels(levels), m_section(section) {}

// OnCancel clears feedRunning after closing the feed, so this closes it only when the window goes
// away by another route.
CKqsBaseDlg::~CKqsBaseDlg() {
  if (feedRunning && g_KqsServices.closeFeed) g_KqsServices.closeFeed();
}

void CKqsBaseDlg::PlaceFromSettings() {
  window_place place;
  // An impossible position set before loading: if either coordinate still holds it afterwards, the
  // place counts as not saved.
  place.left = place.top = -100000;
  LoadWindowPlace(UserIni(), m_section, &place, false);
  RECT r;
  GetWindowRect(&r);
  const SIZE screen = ScreenSize();
  const POINT p = KqsWindowPlace(place.left != -100000 && place.top != -100000, place.left, place.top,
                                 r.right - r.left, r.bottom - r.top, screen.cx, screen.cy);
  MoveWindow(p.x, p.y, r.right - r.left, r.bottom - r.top, FALSE);
}

int CKqsBaseDlg::OpenFeed() {
  // Only a result of exactly 1 counts as open. The flag later decides whether to subscribe and
  // whether the feed must be closed; on failure the window stays open after the message.
  feedRunning = g_KqsServices.openFeed && g_KqsServices.openFeed(GetSafeHwnd()) == 1;
  if (!feedRunning) AppMessageBox(GetSafeHwnd(), "初始化高速盘口模块失败!", MB_ICONERROR);
  return feedRunning ? 1 : 0;
}

bool CKqsBaseDlg::HitMark(POINT p, int* side, int* direction, int* level) const {
  if (!orderMarks) return false;
  for (int i = 0; i < m_levels; ++i) {
    // The order of the four encodes the result: the first two are the ask side (0), the last two
    // the bid side (1), and even positions are buy (0), odd ones sell (1). Position 2 is thus a
    // buy mark on a bid level.
    const RECT* rects[4] = {&askBuy[i], &askSell[i], &bidBuy[i], &bidSell[i]};
    for (int k = 0; k < 4; ++k)
      if (!IsRectEmpty(rects[k]) && PtInRect(rects[k], p)) {
        *side = k < 2 ? 0 : 1;
        *direction = k % 2;
        *level = i;
        return true;
      }
  }
  return false;
}

void CKqsBaseDlg::ClickAt(POINT p) {
  int side = 0, direction = 0, level = 0;
  if (!HitMark(p, &side, &direction, &level)) return;
  const security_record* s = Shown();
  // The price comes from the book as it is now, not from the painted text, so a level that has
  // emptied since the last paint places no order.
  const float price = LevelPrice(side, level);
  if (!s || price < 0.0001f) return;
  if (!g_KqsServices.checkTradeLogin || !g_KqsServices.checkTradeLogin(GetSafeHwnd())) return;
  if (!g_KqsServices.flashOrder) return;
  // Set for the whole call, so that a close or a change of warrant arriving while the order dialog
  // runs is refused by OnCancel and ChooseWarrant.
  orderDialogOpen = true;
  g_KqsServices.flashOrder(direction, s, FormatPrice(price, decimals));
  orderDialogOpen = false;
}

void CKqsBaseDlg::OnCancel() {
  if (orderDialogOpen) {
    AppMessageBox(GetSafeHwnd(), "请先关闭闪电下单对话框", MB_ICONINFORMATION);
    return;
  }
  KillTimer(CKqs2Dlg::kTimerId);
  // Closed before the window is handed over for destruction; clearing the flag keeps the
  // destructor from closing the feed twice.
  if (feedRunning && g_KqsServices.closeFeed) g_KqsServices.closeFeed();
  feedRunning = false;
  RECT r;
  GetWindowRect(&r);
  window_place place;
  // Only the corner is stored, matching PlaceFromSettings, which keeps the window's own size.
  place.left = r.left;
  place.top = r.top;
  SaveWindowPlace(UserIni(), m_section, place, false);
  closed = true;
  // The frame destroys and deletes the window (its handle names it).
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, UM_MODELESS_CLOSED, (WPARAM)GetSafeHwnd(), 0);
  else ShowWindow(SW_HIDE);
}

void CKqsBaseDlg::DrawLevelRow(CDC* dc, int d, int y, int side, int level, float price, std::uint32_t volume,
                               bool hasData, float prevClose, int markOffset) {
  static const char* const kAsk[10] = {"卖①", "卖②", "卖③", "卖④", "卖⑤", "卖⑥", "卖⑦", "卖⑧", "卖⑨", "卖⑩"};
  static const char* const kBid[10] = {"买①", "买②", "买③", "买④", "买⑤", "买⑥", "买⑦", "买⑧", "买⑨", "买⑩"};
  g_DrawKit.TextOutF(nullptr, dc, 4, y, Colour(9), "%s", side == 0 ? kAsk[level] : kBid[level]);
  RECT& buy = side == 0 ? askBuy[level] : bidBuy[level];
  RECT& sell = side == 0 ? askSell[level] : bidSell[level];
  // Emptied before the price test, so a level without a price keeps no clickable mark from an
  // earlier paint.
  SetRectEmpty(&buy);
  SetRectEmpty(&sell);
  // The columns scale with the width. At d = 280 the field is 87 wide, the price starts at 53, the
  // B mark at 148, the S mark at 168 and the volume column at 186.
  const int field = d / 3 - 6;
  if (hasData && price > 0.0001f) {
    g_DrawKit.DrawPrice(nullptr, dc, d / 6 + 7, y, price, prevClose, decimals, field, 0);
    if (orderMarks) {
      const int x = field + (d / 6 + 7) + 8, my = y + markOffset;
      // The clickable area extends 3 pixels beyond the 12-pixel mark on each side, leaving a
      // 2-pixel gap between the two areas.
      buy = RECT{x - 3, my - 3, x + 15, my + 15};
      sell = RECT{x + 17, my - 3, x + 35, my + 15};
      Mark(dc, buy, x, my, true);
      Mark(dc, sell, x + 20, my, false);
    }
  }
  if (hasData && volume > 0) g_DrawKit.TextOutRightF(nullptr, dc, 4 * d / 6, y, Colour(18), field, "%9u", volume);
}

LRESULT CKqsBaseDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT rc;
      GetClientRect(&rc);
      // At least one pixel each way, so the bitmap is never created with a zero size.
      const int w = std::max(1, (int)(rc.right - rc.left)), h = std::max(1, (int)(rc.bottom - rc.top));
      CDC mem;
      mem.CreateCompatibleDC(&dc);
      CBitmap bmp;
      bmp.CreateCompatibleBitmap(&dc, w, h);
      CBitmap* old = mem.SelectObject(&bmp);
      Draw(&mem, w, h);
      dc.BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
      // The bitmap must be out of the device context before it is destroyed at the end of the
      // block.
      mem.SelectObject(old);
      return 0;
    }
    // Painting covers the whole client area from memory, so erasing first would only flicker.
    case WM_ERASEBKGND: return TRUE;
    case UM_FEED_DATA:
      // The book is updated before the repaint is requested, so the next paint shows the new
      // values.
      OnFeedData();
      Invalidate(FALSE);
      return 0;
    case WM_MOUSEMOVE: {
      int a = 0, b = 0, c = 0;
      const POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      setCursor(HitMark(p, &a, &b, &c) ? Qt::PointingHandCursor : Qt::ArrowCursor);
      return 0;
    }
    case WM_LBUTTONDOWN:
      ClickAt(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return 0;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the ten-level form ----------------------------------------------------------

CKqs2Dlg::CKqs2Dlg(CWnd* parent) : CKqsBaseDlg(IDD, 10, "KQS2Dlg", parent) {
  SetInitialSize(280, 500);
  SetTitle("权证盘口王");
}

BOOL CKqs2Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Lets the window take the keyboard focus, without which keyPressEvent would have no typed keys
  // to pass on.
  setFocusPolicy(Qt::StrongFocus);
  PlaceFromSettings();
  // Offline, the window stays open but starts neither feed nor timer, so it follows no security.
  if (!g_Online) {
    AppMessageBox(GetSafeHwnd(), "本地行情没有连接,初始化失败!", MB_ICONWARNING);
    return TRUE;
  }
  OpenFeed();
  SetWindowText("权证盘口王 点击BS图标下单");
  orderMarks = true;
  // Every half second the timer handler compares the active security with the one shown.
  SetTimer(kTimerId, 500);
  return TRUE;
}

float CKqs2Dlg::LevelPrice(int side, int level) const {
  // A level out of range yields 0, which ClickAt treats as no price.
  if (level < 0 || level >= 10) return 0;
  return side == 0 ? current.askPrice[level] : current.bidPrice[level];
}

void CKqs2Dlg::FollowSecurity(int stockNo) {
  const security_record* s = stockNo >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  // The timer calls this repeatedly; returning for the same record keeps its book and trades. An
  // invalid index leaves the last security on display.
  if (!s || s == shown) return;
  shown = s;
  // Both books are cleared, so the first answer for the new security serves as the volume baseline
  // and adds no trade.
  current = previous = level10_book{};
  tradeCount = 0;
  decimals = GetPriceDecimals(const_cast<security_record*>(s));
  if (feedRunning && HasBookRight()) {
    SetWindowText("权证盘口王 " + GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))));
    if (g_KqsServices.subscribe) g_KqsServices.subscribe(s->market, CodeOf(s).c_str(), 1);
  }
  Invalidate(FALSE);
}

void CKqs2Dlg::OnFeedData() {
  if (!HasBookRight() || !shown) return;
  // The old book must be saved before it is cleared, since KqsAddTrade needs both totals. If a
  // failed fetch leaves the book empty, the next good one is again only a baseline.
  previous = current;
  current = level10_book{};
  const std::string code = CodeOf(shown);
  const int ok = g_KqsServices.ack10 ? g_KqsServices.ack10(shown->market, code.c_str(), &current) : 0;
  if (ok) tradeCount = KqsAddTrade(trades, tradeCount, previous, current, ClockMinute());
}

void CKqs2Dlg::Draw(CDC* dc, int d, int h) {
  g_DrawKit.FillBar(dc, 0, 0, d, h, 6);
  dc->SetBkMode(TRANSPARENT);
  if (!shown) {
    CFont* old = g_DrawKit.SelectFont(dc, 1);
    const char* text = "请用键盘精灵选择Level2品种";
    const int tw = (int)dc->GetTextExtent(text).cx;
    g_DrawKit.TextOutF(nullptr, dc, std::max(0, (d - tw) / 2), h / 2 - 8, Colour(9), "%s", text);
    g_DrawKit.RestoreFont(dc, old);
    return;
  }
  CFont* oldFont = g_DrawKit.SelectFont(dc, 9);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  const bool data = KqsBookHasData(current.askPrice[0], current.bidPrice[0], current.last, current.price8,
                                   current.price12);
  const float prev = shown->prev_close;
  // Asks run from level 10 at y = 1 down to level 1 at y = 181, so the best ask and the best bid
  // at 205 meet at the dividing line.
  for (int i = 9; i >= 0; --i)
    DrawLevelRow(dc, d, 1 + (9 - i) * 20, 0, i, current.askPrice[i], current.askVolume[i], data, prev, 2);
  for (int i = 0; i < 10; ++i)
    DrawLevelRow(dc, d, 205 + i * 20, 1, i, current.bidPrice[i], current.bidVolume[i], data, prev, 2);
  dc->MoveTo(0, 202);
  dc->LineTo(d, 202);
  dc->MoveTo(0, 406);
  dc->LineTo(d, 406);
  if (h > 407) g_DrawKit.FillBar(dc, 0, 407, d, h, 10);
  for (int i = 0; i < tradeCount; ++i) {
    const kqs_trade& t = trades[i];
    // Five trades of 16 pixels fill 407 to 487, the oldest on top.
    const int y = 407 + 16 * i;
    g_DrawKit.TextOutF(nullptr, dc, 4, y, Colour(9), "%02d:%02d", t.minute / 60, t.minute % 60);
    g_DrawKit.DrawPrice(nullptr, dc, d / 6 + 25, y, (float)t.price / 1000.f, prev, decimals, 0, 0);
    g_DrawKit.TextOutF(nullptr, dc, d / 2 + 6, y, Colour(18), "%d", (int)t.volume);
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

LRESULT CKqs2Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    FollowSecurity(GetActiveSecurityNo());
    return 0;
  }
  return CKqsBaseDlg::WindowProc(message, wParam, lParam);
}

// Passes a typed character on to the active view and returns true if it did so. On false,
// keyPressEvent gives the key to the base class.
bool CKqs2Dlg::HandKeyToView(QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QList<uint> text = e->text().toUcs4();
  // Keys without text, such as the arrows, and characters outside ASCII stay with this window.
  if (text.size() != 1 || text[0] > 0x7F) return false;
  UINT vk = text[0];
  // Lower case is folded first: 's' (0x73) becomes 'S' (0x53), the form KqsKeyGoesToView expects
  // for letters.
  if (vk >= 'a' && vk <= 'z') vk -= 'a' - 'A';
  if (!KqsKeyGoesToView(vk)) return false;
  IViewRegistry* r = GetViewRegistry();
  IOpenView* v = r ? r->GetActiveView() : nullptr;
  CWnd* view = v ? CWnd::FromHandle(v->GetViewHwnd()) : nullptr;
  if (!view) return false;
  // The main window takes the focus and the view gets the key, as typed there.
  if (QWidget* main = view->window()) main->activateWindow();
  view->setFocus();
  QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers(), e->text());
  // sendEvent delivers before it returns, so an event on the stack is enough; a posted event would
  // have to be on the heap.
  QCoreApplication::sendEvent(view, &copy);
  return true;
}

void CKqs2Dlg::keyPressEvent(QKeyEvent* e) {
  if (HandKeyToView(e)) return;
  CKqsBaseDlg::keyPressEvent(e);
}

// ---- the five-level form -----------------------------------------------------------

CKqsDlg::CKqsDlg(CWnd* parent) : CKqsBaseDlg(IDD, 5, "KQSDlg", parent) {
  SetInitialSize(280, 350);
  SetTitle("权证盘口王");
}

const security_record* CKqsDlg::Shown() const {
  // Null until a warrant is chosen. Drawing then stops at the background, and feed data and clicks
  // are ignored.
  if (chosen < 0 || chosen >= (int)warrants.size() || !g_StockTable) return nullptr;
  return g_StockTable->GetStockByIndex(warrants[(std::size_t)chosen]);
}

float CKqsDlg::LevelPrice(int side, int level) const {
  if (level < 0 || level >= 5) return 0;
  return side == 0 ? current.askPrice[level] : current.bidPrice[level];
}

std::vector<std::string> CKqsDlg::MenuItems() const {
  std::vector<std::string> out;
  for (int n : warrants) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) continue;
    out.push_back(CodeOf(s) + " " + GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))));
  }
  return out;
}

BOOL CKqsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceFromSettings();
  m_choose.Create("选择权证", WS_CHILD | WS_VISIBLE, RECT{4, 2, 84, 24}, this, CKqsDlg::IDC_CHOOSE);
  // ChooseWarrant takes positions in this list, not stock table indices.
  warrants = KqsWarrants(g_StockTable);
  OpenFeed();
  SetWindowText("权证盘口王(点击BS标记闪电下单)");
  orderMarks = true;
  return TRUE;
}

void CKqsDlg::ChooseWarrant(int n) {
  if (orderDialogOpen) {
    AppMessageBox(GetSafeHwnd(), "请先关闭闪电下单对话框", MB_ICONINFORMATION);
    return;
  }
  if (n < 0 || n >= (int)warrants.size()) return;
  chosen = n;
  if (!g_Online || !IsLevel2Enabled()) {
    AppMessageBox(GetSafeHwnd(), "只有使用Level2行情主站才能使用[权证盘口王]功能!", MB_ICONINFORMATION);
    return;
  }
  const security_record* s = Shown();
  if (!s) return;
  if (g_KqsRelationGP) OpenSecurity(CodeOf(s).c_str(), s->market, 0);
  // Clearing the book and the direction keeps the previous warrant's prices off the screen; with a
  // last price of 0 the first answer cannot produce an arrow either.
  current = level5_book{};
  direction = 0;
  Invalidate(FALSE);
  decimals = GetPriceDecimals(const_cast<security_record*>(s));
  // Subscribes under market 1, the same market OnFeedData passes to ack5.
  if (feedRunning && HasBookRight() && g_KqsServices.subscribe) g_KqsServices.subscribe(1, CodeOf(s).c_str(), 0);
}

void CKqsDlg::OnFeedData() {
  const security_record* s = Shown();
  if (!HasBookRight() || !s) return;
  // Taken before the book is cleared, because the direction compares the old last price with the
  // new one.
  const float oldLast = current.last;
  current = level5_book{};
  const std::string code = CodeOf(s);
  const int ok = g_KqsServices.ack5 ? g_KqsServices.ack5(1, code.c_str(), &current) : 0;
  direction = KqsDirection(direction, oldLast, current.last, ok != 0);
}

void CKqsDlg::Draw(CDC* dc, int d, int h) {
  g_DrawKit.FillBar(dc, 0, 0, d, h, 6);
  dc->SetBkMode(TRANSPARENT);
  const security_record* s = Shown();
  if (!s) return;
  CFont* oldFont = g_DrawKit.SelectFont(dc, 11);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  const bool data = KqsBookHasData(current.askPrice[0], current.bidPrice[0], current.last, current.price8,
                                   current.price12);
  const float prev = s->prev_close;
  const int top = kStrip + 6;
  int lastAskTop = top;
  for (int i = 4; i >= 0; --i) {
    // Ask 5 is drawn at y = 32 and ask 1 at 140. The positions below build on that: the line at
    // 172, bid 1 at 178, bid 5 at 286 and the name row at 330.
    lastAskTop = top + (4 - i) * 27;
    DrawLevelRow(dc, d, lastAskTop, 0, i, current.askPrice[i], current.askVolume[i], data, prev, 8);
  }
  dc->MoveTo(0, lastAskTop + 32);
  dc->LineTo(d, lastAskTop + 32);
  int lastBidTop = lastAskTop + 38;
  for (int i = 0; i < 5; ++i) {
    lastBidTop = lastAskTop + 38 + i * 27;
    DrawLevelRow(dc, d, lastBidTop, 1, i, current.bidPrice[i], current.bidVolume[i], data, prev, 8);
  }
  dc->MoveTo(0, lastBidTop + 32);
  dc->LineTo(d, lastBidTop + 32);
  // The font returned here is not needed: oldFont still holds the one from before drawing, and
  // restoring that undoes both selections.
  g_DrawKit.SelectFont(dc, 7);
  SIZE ext{};
  const std::string name = GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
  const int y = lastBidTop + 44;
  g_DrawKit.TextOutF(&ext, dc, 4, y, Colour(9), "%6s   %8s      最新价:", CodeOf(s).c_str(), name.c_str());
  if (current.last > 0.0001f) {
    SIZE p{};
    g_DrawKit.DrawPrice(&p, dc, ext.cx + 8, y, current.last, prev, decimals, 0, 0);
    // The arrow follows the measured text: with a label 200 wide and a price 40 wide it is drawn
    // at 258.
    const int ax = ext.cx + 8 + (int)p.cx + 10;
    if (direction == 1) g_DrawKit.TextOutF(nullptr, dc, ax, y, Colour(3), "%s", "↑");
    else if (direction == 2) g_DrawKit.TextOutF(nullptr, dc, ax, y, Colour(6), "%s", "↓");
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

LRESULT CKqsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam);
    // A menu pick comes back as a command whose distance from kFirstWarrantCommand is the
    // position, so the third item calls ChooseWarrant(2).
    if (id >= kFirstWarrantCommand && id <= kLastWarrantCommand) {
      ChooseWarrant((int)(id - kFirstWarrantCommand));
      return 0;
    }
    if (id == CKqsDlg::IDC_CHOOSE && HIWORD(wParam) == BN_CLICKED) {
      CMenu menu;
      menu.CreatePopupMenu();
      const std::vector<std::string> items = MenuItems();
      for (std::size_t i = 0; i < items.size(); ++i)
        menu.AppendMenu(MF_STRING, kFirstWarrantCommand + i, items[i]);
      // The grey entry keeps the menu from being empty; its id 0 cannot be picked.
      if (items.empty()) menu.AppendMenu(MF_STRING | MF_GRAYED, 0, "(无权证)");
      const QPoint p = QCursor::pos();
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x(), p.y(), GetSafeHwnd());
      return 0;
    }
  }
  return CKqsBaseDlg::WindowProc(message, wParam, lParam);
}

// ---- the settings dialog ------------------------------------------------------------

void SaveKqsSettings(int use10, int relation) {
  // Any nonzero value is stored as "1". Only user.ini is written; the global settings keep their
  // values.
  ProfileWriteString("Other", "KQS_Use10", use10 ? "1" : "0", UserIni());
  ProfileWriteString("Other", "KQS_RelationGP", relation ? "1" : "0", UserIni());
}

CKqsSetDlg::CKqsSetDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(460, 150);
  SetTitle("权证盘口王设置");
}

BOOL CKqsSetDlg::OnInitDialog() {
  m_five.Create("五档精简模式(主动推送权证Level2)", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON,
                RECT{14, 12, 440, 32}, this, IDC_FIVE);
  m_ten.Create("十档细致模式(所有Level2品种有效,主动推送,维护细致分笔)", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
               RECT{14, 40, 440, 60}, this, IDC_TEN);
  m_relation.Create("联动背景品种", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{34, 68, 240, 88}, this,
                    IDC_RELATION);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{270, 108, 350, 136}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{360, 108, 440, 136}, this, IDCANCEL);
  // The checks come from use10 and relation, so the caller must set those before the dialog
  // starts. The linking option is enabled only in the five-level mode.
  m_five.SetCheck(use10 ? 0 : 1);
  m_ten.SetCheck(use10 ? 1 : 0);
  m_relation.SetCheck(relation ? 1 : 0);
  m_relation.EnableWindow(use10 ? FALSE : TRUE);
  return CDialog::OnInitDialog();
}

void CKqsSetDlg::OnOK() {
  use10 = m_ten.GetCheck() ? 1 : 0;
  // The linking choice is read and saved even while its box is disabled, so it survives a switch
  // to the ten-level mode.
  relation = m_relation.GetCheck() ? 1 : 0;
  SaveKqsSettings(use10, relation);
  EndDialog(IDOK);
}

LRESULT CKqsSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      (LOWORD(wParam) == IDC_FIVE || LOWORD(wParam) == IDC_TEN)) {
    // Automatic radio buttons have already changed state when the click is reported, so m_five
    // shows the new choice here.
    m_relation.EnableWindow(m_five.GetCheck() ? TRUE : FALSE);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
