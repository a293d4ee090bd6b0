// Scrolling information: the title lists, the marquee items, the floating
// window and the settings dialog.
#include "shell/scroll_info_bar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QRect>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "controls/frame_bars.h"
#include "shell/global_defaults.h"
#include "shell/main_frame.h"
#include "shell/user_settings.h"
#include "platform/gui/common_dialogs.h"

// Moves information titles and favourite quotes into CMarquee controls, hosted either by one
// floating window or by the status bar's rows. SplitFlaggedRecords sorts the delivered columns
// into two lists; FillMarqueeItems turns a list, or the favourites, into marquee items, and
// ApplyRollSettings sets speed, content and style. The floating window reaches both through its
// own messages, the status bar through hooks that PrepareStatusRolls installs. The settings dialog
// edits a private copy and writes it to g_UserSettings on OK. g_UserSettings, g_RollTitles and
// g_StatusRows are the shared state, so the lists must be split before a text fill can show them.
roll_titles g_RollTitles;

namespace {

// The one floating window, or null. Open sets it only after every step has succeeded, and
// CloseCurrent clears it before destroying the window, so Current() does not hand out a half-built
// or dying one.
CScrollInfoBar* g_Bar = nullptr;

// Cuts src to size - 1 bytes and zeroes the rest, so dst always ends in a NUL. size must be at
// least 1, because size - 1 would wrap at 0.
void CopyField(char* dst, std::size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::memcpy(dst, src.data(), std::min(src.size(), size - 1));
}
// Reads a fixed-width field that may fill all its n bytes without a terminator; strnlen stops at
// the first NUL or at n.
std::string Field(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }

// Open reads the window's place through this and CloseCurrent writes it through this, so each mode
// keeps its own place.
std::string UserIni() { return g_PrivatePath + (g_UserSettings.SimpleMode ? "simuser.ini" : "user.ini"); }

// Scales dialog template units to pixels, 3/2 across and 13/8 down. The far edges are scaled from
// the sums, not from w and h alone, so neighbouring controls meet despite integer division: Du(10,
// 10, 50, 10) gives left 15, top 16, right 90, bottom 32.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

}  // namespace

// Two passes over the columns keep column order inside each list: pass 0 takes the columns with
// flag 0, pass 1 the flagged ones. With counts 3, 0, 40, 2, 1 and flags 0, 0, 1, 0, 1 the fast
// list gets 3 + 2 = 5 titles and the slow list 30 + 1 = 31.
void SplitFlaggedRecords(roll_titles* t) {
  t->fast.clear();
  t->slow.clear();
  for (int pass = 0; pass < 2; ++pass)
    for (int c = 0; c < roll_titles::kColumns; ++c) {
      // The clamp keeps the pointer range below inside the column's 30 slots, whatever count was
      // delivered.
      const int n = std::clamp(t->counts[c], 0, roll_titles::kPerColumn);
      if (n <= 0 || (t->slowFlags[c] != 0) != (pass == 1)) continue;
      std::vector<ext_info_title>& out = pass == 0 ? t->fast : t->slow;
      out.insert(out.end(), t->columns[c], t->columns[c] + n);
    }
}

bool MarqueeQuoteIO(int stockNo, marquee_quote* out) {
  if (!g_StockTable || !out) return false;
  security_record* s = g_StockTable->GetStockByIndex(stockNo);
  quote_record q{};
  // The previous close is the divisor of the percentage, so a security without one is refused and
  // out stays untouched.
  if (!s || !g_StockTable->GetQuote(s, &q) || q.prev_close <= 0) return false;
  char buf[32];
  // Before the first trade last is 0; the previous close then stands in and the change comes out
  // as +0.00% in black. With a previous close of 10 and a last price of 10.5 the item reads 10.50
  // and +5.00% in red.
  const float price = q.last > 0 ? q.last : q.prev_close;
  std::snprintf(buf, sizeof buf, "%.2f", price);
  out->price = buf;
  const float pct = (price - q.prev_close) / q.prev_close * 100.0f;
  std::snprintf(buf, sizeof buf, "%+.2f%%", pct);
  out->change = buf;
  // The colour follows the unrounded percentage, so a tiny rise that prints as +0.00% is still
  // red.
  out->colour = pct > 0 ? RGB(255, 0, 0) : pct < 0 ? RGB(0, 128, 0) : RGB(0, 0, 0);
  return true;
}

// Each kind of fill clears and rebuilds only its own item list, so text and securities can both be
// loaded and SetContentMode picks the one on view.
void FillMarqueeItems(CMarquee* m, int index, WPARAM w, std::uint32_t colour) {
  if (!m) return;
  if (w == 1) {
    m->ClearStockItems();
    std::vector<std::int16_t> list(6000);
    // The limit of 50 applies before unknown securities are skipped, so the marquee can end up
    // with fewer than 50 even when more favourites follow.
    const int n = std::min(ReadBlockFile(0, list.data()), 50);
    for (int i = 0; i < n && g_StockTable; ++i) {
      security_record* s = g_StockTable->GetStockByIndex(list[(size_t)i]);
      if (!s) continue;   // a favourite the table does not know is left out
      marquee_stock_item it;
      it.market = (std::int16_t)s->market;
      CopyField(it.code, sizeof it.code, Field(s->code, sizeof s->code));
      std::string name = Field(g_StockTable->GetStockName(list[(size_t)i]), 16);
      // 16 bytes of name plus the terminator make the 17.
      CopyField(it.name, 17, name);   // up to 8 characters
      it.stockNo = list[(size_t)i];
      m->AddStockItem(it);
    }
  } else if (w == 0) {
    m->ClearTextItems();
    const std::vector<ext_info_title>& titles = index == 0 ? g_RollTitles.fast : g_RollTitles.slow;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      marquee_text_item it;
      // Titles carry their 1-based place in the list. The urgent notice and the status message
      // below set neither position nor colour and keep the item's defaults.
      it.position = (std::int32_t)i + 1;
      it.colour = colour;
      CopyField(it.text, sizeof it.text, Field(titles[i].text, sizeof titles[i].text));
      m->AddTextItem(it);
    }
    if (!g_UrgentTitle.empty()) {
      marquee_text_item it;
      CopyField(it.text, sizeof it.text, g_UrgentTitle);
      m->AddTextItem(it);
    }
    const std::string status = Field(g_StatusMessage.text, sizeof g_StatusMessage.text);
    // A status message counts only with a non-zero end date; text left in the buffer without one
    // is not shown.
    if (g_StatusMessage.end_date != 0 && !status.empty()) {
      marquee_text_item it;
      CopyField(it.text, sizeof it.text, status);
      CopyField(it.link, sizeof it.link, Field(g_StatusMessage.link, sizeof g_StatusMessage.link));
      m->AddTextItem(it);
    }
  } else {
    // An unknown w leaves before Show, so the marquee's items and visibility stay as they were.
    return;
  }
  m->Show();
}

// Index 0 takes the fast settings, any other index the slow ones. The same spacing value goes to
// SetInterval and to the timer, so the two stay in step.
void ApplyRollSettings(CMarquee* m, int i, std::uintptr_t timerId) {
  if (!m) return;
  const user_settings& s = g_UserSettings;
  const int space = i == 0 ? s.MovingSpaceTime_Fast : s.MovingSpaceTime_Slow;
  m->SetInterval(&space);
  m->SetPause(i == 0 ? s.MovingStopTime : s.MovingStopTime_Slow);
  m->SetFlagB(1);
  // Only the value 1 selects securities; any other stored value falls back to text.
  m->SetContentMode((i == 0 ? s.InfoType : s.InfoType_Slow) == 1 ? CMarquee::kContentStocks : CMarquee::kContentText);
  m->SetScrollStyle(i == 0 ? s.ScrollType : s.ScrollType_Slow);
  m->SetTimerWith(timerId, space);
}

// ---- the floating window ----------------------------------------------------

CScrollInfoBar* CScrollInfoBar::Current() { return g_Bar; }

// On a screen 1920 wide 2880 is still accepted and 2881 becomes 465. A screen width of 0 means
// unknown and drops the upper limit.
int CScrollInfoBar::CheckedWidth(int stored, int screenWidth) {
  if (stored < 280 || (screenWidth > 0 && stored > screenWidth * 3 / 2)) return 465;
  return stored;
}

// The bottom right corner is fixed first and the window grows up and left from it. A frame 0, 0,
// 1024, 768 with statusTop 745 and a window of 465 x 22 gives 559, 723, 1024, 745. In a frame
// smaller than the window the left and top edges win, and the window sticks out to the right or
// below.
RECT CScrollInfoBar::DefaultPlace(const RECT& frame, int statusTop, int width, int height) {
  const int bottom = std::clamp(statusTop, (int)frame.top, (int)frame.bottom);
  const int left = std::max((int)frame.left, (int)frame.right - width);
  const int top = std::max((int)frame.top, bottom - height);
  return RECT{left, top, left + width, top + height};
}
namespace {
// The 16 x 16 pictures of the bar's two icon buttons: a cross (close) and a
// small wheel (settings), dark on a clear ground.
QImage BarIcon(bool close) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(48, 48, 48), 1.6));
  if (close) {
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
  } else {
    p.drawEllipse(QPointF(8, 8), 3.2, 3.2);
    for (int i = 0; i < 8; ++i) {
      // save and restore undo the rotation for each spoke; without them the angles would add up
      // instead of stepping by 45 degrees.
      p.save();
      p.translate(8, 8);
      p.rotate(45.0 * i);
      p.drawLine(QPointF(0, 4.2), QPointF(0, 6.6));
      p.restore();
    }
  }
  return img;
}
}  // namespace

// Returns the existing window if there is one, ignoring frame. The new one is created without a
// parent and knows the frame only by its handle.
CScrollInfoBar* CScrollInfoBar::Open(CWnd* frame) {
  if (g_Bar) return g_Bar;
  auto* b = new CScrollInfoBar();
  b->m_frame = frame ? frame->GetSafeHwnd() : nullptr;
  const std::string ini = UserIni();
  // A place the user left the window at; none (or one on no screen): the default place.
  constexpr int kNone = -0x7FFF;
  // The cast to int brings back negative coordinates, which are valid on a screen left of or above
  // the primary one.
  int left = (int)GetPrivateProfileInt("movinginfo", "left", kNone, ini.c_str());
  int top = (int)GetPrivateProfileInt("movinginfo", "top", kNone, ini.c_str());
  int screenWidth = 0;
  if (QScreen* scr = QGuiApplication::primaryScreen()) screenWidth = scr->geometry().width();
  b->m_width = CheckedWidth((int)GetPrivateProfileInt("movinginfo", "width", 465, ini.c_str()), screenWidth);
  // Touching a screen is enough: a window partly off the edge keeps its place, while one saved on
  // a monitor since unplugged gets the default.
  bool onScreen = false;
  if (left != kNone && top != kNone)
    for (QScreen* scr : QGuiApplication::screens())
      if (scr->geometry().intersects(QRect(left, top, b->m_width, (int)kHeight))) onScreen = true;
  if (!onScreen) {
    RECT fr{0, 0, screenWidth > 0 ? screenWidth : 1024, 768};
    int statusTop = fr.bottom;
    if (frame) {
      frame->GetWindowRect(&fr);
      statusTop = fr.bottom;
      if (auto* main = dynamic_cast<CMainFrame*>(frame); main && main->StatusBar().GetSafeHwnd() &&
                                                           main->StatusBar().isVisible()) {
        RECT sb;
        main->StatusBar().GetWindowRect(&sb);
        // The status bar's top is used only when it lies within the frame's rectangle; otherwise
        // the frame's bottom edge stays the limit.
        if (sb.top > fr.top && sb.top <= fr.bottom) statusTop = sb.top;
      }
    }
    const RECT at = DefaultPlace(fr, statusTop, b->m_width, (int)kHeight);
    left = at.left;
    top = at.top;
  }
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
  if (g_UserSettings.TopMost) flags |= Qt::WindowStaysOnTopHint;
  b->setWindowFlags(flags);
  b->setAttribute(Qt::WA_ShowWithoutActivating);
  // g_Bar is not set yet, so a failure here or at the marquee only needs the object deleted, and a
  // later Open can try again.
  if (!b->Create("滚动资讯", WS_POPUP, RECT{left, top, left + b->m_width, top + (int)kHeight}, nullptr, IDD)) {
    delete b;
    return nullptr;
  }
  b->m_marquee = NewMarquee(b, IDC_MARQUEE);
  if (!b->m_marquee) {
    delete b;
    return nullptr;
  }
  CMarquee* m = b->m_marquee;
  m->SetModeA(1);
  m->NotifyClicks(b->GetSafeHwnd(), UM_ROLL_ITEM_CLICK, 0);
  m->SetQuoteCallback(MarqueeQuoteIO);
  // Static, so the table passed by pointer outlives this call.
  static const std::uint32_t kColours[6] = {0, 0, RGB(255, 0, 0), RGB(0, 128, 0), RGB(220, 120, 60), RGB(0, 128, 128)};
  m->SetBackColor(RGB(250, 250, 250));
  m->SetItemColors(kColours);
  m->SetSecondColor(kColours[5]);
  m->SetModeA(0);
  b->m_settings.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 18, 18}, b, IDC_SETTINGS);
  b->m_settings.SetIcon(BarIcon(false));
  b->m_settings.setToolTip(QString::fromUtf8("滚动资讯设置"));
  b->m_close.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 18, 18}, b, IDC_CLOSE);
  b->m_close.SetIcon(BarIcon(true));
  b->m_close.setToolTip(QString::fromUtf8("关闭滚动资讯"));
  b->Layout();
  g_Bar = b;
  // Together with WA_ShowWithoutActivating this leaves the keyboard focus where the user was
  // working.
  b->ShowWindow(SW_SHOWNOACTIVATE);
  // Posted, so the work runs from the message loop after Open has returned: first the settings,
  // then the text items, then the securities.
  b->PostMessage(UM_ROLL_APPLY, 0, 0);
  b->PostMessage(UM_ROLL_REFILL, 0, 0);
  b->PostMessage(UM_ROLL_REFILL, 1, 0);
  return b;
}

CScrollInfoBar::~CScrollInfoBar() {
  // After a close by the user the object dies later through deleteLater, when a new window may
  // already be open; the comparison keeps that one registered.
  if (g_Bar == this) g_Bar = nullptr;
  DelMarquee(m_marquee);
  m_marquee = nullptr;
}

// Places everything from the right edge: at a width of 465 the close button starts at 447, the
// settings button at 428, and the marquee covers 8 to 425. The 8 pixels left of it stay free,
// because WindowProc uses them as the drag handle.
void CScrollInfoBar::Layout() {
  resize(m_width, kHeight);
  RECT c;
  GetClientRect(&c);
  m_close.MoveWindow(c.right - 18, 2, 18, 18);
  m_settings.MoveWindow(c.right - 37, 2, 18, 18);
  if (m_marquee) {
    m_marquee->Move(8, 0, std::max<int>(0, c.right - 40 - 8), c.bottom);
    m_marquee->SetTimerWith(kTimerId, g_UserSettings.MovingSpaceTime_Fast);
  }
}

// Does nothing without a window. Both ways clear g_Bar before DestroyWindow, so messages handled
// during destruction no longer find it through Current().
void CScrollInfoBar::CloseCurrent(bool savePlace) {
  CScrollInfoBar* b = g_Bar;
  if (!b) return;
  if (!savePlace) {
    // At exit, outside the window's own messages: gone at once.
    g_Bar = nullptr;
    b->DestroyWindow();
    delete b;
    return;
  }
  RECT r;
  b->GetWindowRect(&r);
  const std::string ini = UserIni();
  WritePrivateProfileString("movinginfo", "left", std::to_string(r.left).c_str(), ini.c_str());
  WritePrivateProfileString("movinginfo", "top", std::to_string(r.top).c_str(), ini.c_str());
  WritePrivateProfileString("movinginfo", "width", std::to_string(std::max<int>(0, r.right - r.left)).c_str(),
                            ini.c_str());
  // Only a close by the user switches the bar off; the exit path returns earlier and leaves the
  // setting on for the next start.
  g_UserSettings.RollBarOn = 0;
  g_Bar = nullptr;
  b->DestroyWindow();
  // The close button gets here from this object's own WindowProc, so deleting it at once would
  // free it while its method is still running.
  b->deleteLater();
}

LRESULT CScrollInfoBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_ROLL_APPLY:
      Layout();
      // The floating window always uses index 0, the fast settings and list, also in the refill
      // below.
      ApplyRollSettings(m_marquee, 0, kTimerId);
      return 0;
    case UM_ROLL_REFILL:
      FillMarqueeItems(m_marquee, 0, wParam, RGB(220, 120, 60));
      return 0;
    case UM_ROLL_ITEM_CLICK:
      // Clicks on items are handed to the main window with their parameters unchanged; without a
      // frame they are dropped.
      if (m_frame) ::PostMessage(m_frame, message, wParam, lParam);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SETTINGS) {
        if (m_frame) ::PostMessage(m_frame, WM_COMMAND, 1700, 0);
        return 0;
      }
      if (LOWORD(wParam) == IDC_CLOSE) {
        CloseCurrent();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      // The left 8 pixels are the handle the window is dragged by.
      if (GET_X_LPARAM(lParam) < 8) {
        m_dragging = true;
        // Keeps the cursor's offset from the window corner, so the window does not jump when
        // dragged. Pressed at 505, 300 with the window at 500, 290 the offset is 5, 10; a move to
        // 605, 310 puts the window at 600, 300.
        m_dragFrom = QCursor::pos() - pos();
        // With the capture, moves keep arriving when the pointer leaves the narrow handle or
        // outruns the window.
        SetCapture();
      }
      return 0;
    case WM_MOUSEMOVE:
      if (m_dragging) move(QCursor::pos() - m_dragFrom);
      else setCursor(GET_X_LPARAM(lParam) < 8 ? Qt::SizeAllCursor : Qt::ArrowCursor);
      return 0;
    case WM_LBUTTONUP:
      m_dragging = false;
      ::ReleaseCapture();
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the settings dialog ----------------------------------------------------

int CScrollInfoSettingsDlg::ValidFactor(const std::string& text, int* out) {
  // At most six digits keep v below 1000000, so the sum cannot overflow. Leading zeros pass, as in
  // 050000; signs, blanks and 0 are refused, and out is written only on success.
  if (text.empty() || text.size() > 6) return 0;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 50000) return 0;
  if (out) *out = v;
  return 1;
}

// Takes the settings into copy, which all later edits work on, so Cancel needs no undo.
CScrollInfoSettingsDlg::CScrollInfoSettingsDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("滚动资讯设置");
  SetInitialSize(250 * 3 / 2, 190 * 13 / 8);
  const user_settings& s = g_UserSettings;
  copy.infoType[0] = s.InfoType;
  copy.infoType[1] = s.InfoType_Slow;
  copy.scrollType[0] = s.ScrollType;
  copy.scrollType[1] = s.ScrollType_Slow;
  copy.spaceTime[0] = s.MovingSpaceTime_Fast;
  copy.spaceTime[1] = s.MovingSpaceTime_Slow;
  copy.stopTime[0] = s.MovingStopTime;
  copy.stopTime[1] = s.MovingStopTime_Slow;
  copy.colour[0] = (std::uint32_t)s.Color;
  copy.colour[1] = (std::uint32_t)s.Color_Slow;
  copy.topMost = s.TopMost;
}

// Builds the controls in code instead of from a template; the order of creation also gives the tab
// order.
BOOL CScrollInfoSettingsDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_whichLabel.Create("设置滚动条:", vis, Du(10, 10, 50, 10), this);
  m_which.Create(vis | WS_TABSTOP | CBS_DROPDOWNLIST, Du(62, 8, 100, 60), this, IDC_WHICH);
  m_which.AddString("即时信息滚动条");
  m_which.AddString("固定栏目滚动条");
  m_which.SetCurSel(0);
  m_infoGroup.Create("显示内容", vis | BS_GROUPBOX, Du(8, 26, 234, 38), this, 0xFFFF);
  // WS_GROUP starts a new set of radio buttons. The content pair, the three scroll styles and the
  // field after them each begin with it, so choosing a style does not clear the content choice.
  m_infoRoll.Create("显示系统通告和滚动资讯", vis | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, Du(16, 38, 200, 10), this,
                    IDC_INFO_ROLL);
  m_infoStocks.Create("显示自选股信息", vis | WS_TABSTOP | BS_AUTORADIOBUTTON, Du(16, 50, 200, 10), this,
                      IDC_INFO_STOCKS);
  m_scrollGroup.Create("滚动方式", vis | BS_GROUPBOX, Du(8, 68, 234, 50), this, 0xFFFF);
  static const char* const kStyles[3] = {"连续滚动", "滚动一屏时暂停", "整屏滚动切换"};
  for (int i = 0; i < 3; ++i)
    m_scroll[i].Create(kStyles[i], vis | WS_TABSTOP | (i == 0 ? (DWORD)WS_GROUP : (DWORD)0) | BS_AUTORADIOBUTTON, Du(16, 80 + 12 * i, 200, 10), this,
                       IDC_SCROLL0 + (UINT)i);
  m_spaceLabel.Create("显示间隔系数:", vis, Du(10, 124, 60, 10), this);
  m_space.Create(vis | WS_TABSTOP | WS_GROUP, Du(72, 122, 50, 12), this, IDC_SPACE);
  m_stopLabel.Create("滚动暂停系数:", vis, Du(128, 124, 60, 10), this);
  m_stop.Create(vis | WS_TABSTOP, Du(190, 122, 50, 12), this, IDC_STOP);
  m_colourLabel.Create("文字颜色:", vis, Du(10, 140, 60, 10), this);
  m_colour.Create("", vis | WS_TABSTOP, Du(72, 138, 30, 12), this, IDC_COLOUR);
  m_group.Create("总体显示界面", vis | BS_GROUPBOX, Du(120, 134, 122, 22), this, IDC_GROUP);
  m_topMost.Create("总在最前端显示", vis | WS_TABSTOP | BS_AUTOCHECKBOX, Du(128, 143, 100, 10), this, IDC_TOPMOST);
  // Always-on-top belongs to the window, not to one marquee, so it is set once here and LoadFields
  // leaves it alone.
  m_topMost.SetCheck(copy.topMost ? BST_CHECKED : BST_UNCHECKED);
  m_ok.Create("确定", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(130, 168, 50, 15), this, IDOK);
  m_cancel.Create("取消", vis | WS_TABSTOP, Du(190, 168, 50, 15), this, IDCANCEL);
  // Only the fast marquee can be set without the slow row; in the status
  // bar the floating window's options do not apply.
  if (!g_Switches.SupportSlowStatusRoll) m_which.EnableWindow(FALSE);
  // The hidden check box keeps the state set above, so SaveFields writes the same value back.
  if (!g_UserSettings.RollBarDisabled) {
    m_group.ShowWindow(SW_HIDE);
    m_topMost.ShowWindow(SW_HIDE);
  }
  m_current = 0;
  // Runs after all controls exist and matches the combo box's selection of 0 and m_current.
  LoadFields(0);
  return CDialog::OnInitDialog();
}

void CScrollInfoSettingsDlg::LoadFields(int which) {
  which = which == 1 ? 1 : 0;
  m_infoRoll.SetCheck(copy.infoType[which] == 1 ? BST_UNCHECKED : BST_CHECKED);
  m_infoStocks.SetCheck(copy.infoType[which] == 1 ? BST_CHECKED : BST_UNCHECKED);
  // A stored style outside 0 to 2 checks none of the three; SaveFields then finds none checked and
  // keeps the stored value.
  for (int i = 0; i < 3; ++i) m_scroll[i].SetCheck(copy.scrollType[which] == i ? BST_CHECKED : BST_UNCHECKED);
  m_space.SetText(std::to_string(copy.spaceTime[which]));
  m_stop.SetText(std::to_string(copy.stopTime[which]));
  const std::uint32_t c = copy.colour[which];
  // The colour holds red in its lowest byte, so 0xFF0000 becomes rgb(0,0,255), blue.
  m_colour.setStyleSheet(QString("background-color: rgb(%1,%2,%3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
}

// Both factors are checked before anything is stored, so a refusal leaves copy as it was. The
// colour is not read here, since the colour button writes it to copy directly.
BOOL CScrollInfoSettingsDlg::SaveFields(int which) {
  which = which == 1 ? 1 : 0;
  int space = 0, stop = 0;
  if (!ValidFactor(m_space.GetText(), &space) || !ValidFactor(m_stop.GetText(), &stop)) {
    AppMessageBox(GetSafeHwnd(), "请输入1到50000之间的整数!", MB_ICONWARNING);
    return FALSE;
  }
  copy.infoType[which] = m_infoStocks.GetCheck() == BST_CHECKED ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    if (m_scroll[i].GetCheck() == BST_CHECKED) copy.scrollType[which] = i;
  copy.spaceTime[which] = space;
  copy.stopTime[which] = stop;
  copy.topMost = m_topMost.GetCheck() == BST_CHECKED ? 1 : 0;
  return TRUE;
}

// Saves the marquee being left before loading the other one; both share the same controls, so its
// edits would otherwise be overwritten.
void CScrollInfoSettingsDlg::SelectMarquee(int which) {
  if (which == m_current) return;
  if (!SaveFields(m_current)) {
    // The combo box has already moved to the new entry; this puts it back to the marquee whose
    // fields are still shown.
    m_which.SetCurSel(m_current);
    return;
  }
  m_current = which == 1 ? 1 : 0;
  m_which.SetCurSel(m_current);
  LoadFields(m_current);
}

void CScrollInfoSettingsDlg::OnOK() {
  // Only the visible marquee needs saving, as SelectMarquee stored the other one when it was left.
  // A bad factor keeps the dialog open.
  if (!SaveFields(m_current)) return;
  user_settings& s = g_UserSettings;
  s.InfoType = copy.infoType[0];
  s.InfoType_Slow = copy.infoType[1];
  s.ScrollType = copy.scrollType[0];
  s.ScrollType_Slow = copy.scrollType[1];
  s.MovingSpaceTime_Fast = copy.spaceTime[0];
  s.MovingSpaceTime_Slow = copy.spaceTime[1];
  s.MovingStopTime = copy.stopTime[0];
  s.MovingStopTime_Slow = copy.stopTime[1];
  s.Color = (int)copy.colour[0];
  s.Color_Slow = (int)copy.colour[1];
  s.TopMost = copy.topMost;
  EndDialog(IDOK);
}

LRESULT CScrollInfoSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == IDC_WHICH && HIWORD(wParam) == CBN_SELCHANGE) {
      SelectMarquee(m_which.GetCurSel());
      return 0;
    }
    if (LOWORD(wParam) == IDC_COLOUR && HIWORD(wParam) == BN_CLICKED) {
      CColorDialog dlg((COLORREF)copy.colour[m_current], CC_FULLOPEN, this);
      if (dlg.DoModal() == IDOK) {
        // The chosen colour reaches only the copy; it takes effect in the settings with OK.
        copy.colour[m_current] = dlg.GetColor();
        LoadFields(m_current);
      }
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the status bar's rows --------------------------------------------------

namespace {
// RollBarOn is the master switch for both rows. With it on, RollOpen off and RollOpen_Slow on, row
// 1 is hidden and row 2 shown, provided the slow row is supported.
void SyncRowFlags() {
  const user_settings& s = g_UserSettings;
  g_StatusRows.locked = g_Switches.SupportStatusRoll ? 0 : 1;
  g_StatusRows.row2Supported = g_Switches.SupportSlowStatusRoll ? 1 : 0;
  g_StatusRows.setting = s.RollBarOn;
  g_StatusRows.row1Shown = s.RollBarOn && s.RollOpen ? 1 : 0;
  g_StatusRows.row2Shown = s.RollBarOn && s.RollOpen_Slow && g_StatusRows.row2Supported ? 1 : 0;
}
}  // namespace

// Also accepts a null bar, in which case the flags and hooks are still set.
void PrepareStatusRolls(CMyStatusBar* bar) {
  SyncRowFlags();
  status_roll_hooks& h = StatusRollHooks();
  h.fill = [](CMarquee* m, int index, WPARAM w) {
    // The colours are read when the hook runs, so a changed setting shows at the next fill without
    // installing the hooks again.
    FillMarqueeItems(m, index, w, (std::uint32_t)(index == 0 ? g_UserSettings.Color : g_UserSettings.Color_Slow));
  };
  h.apply = [](CMarquee* m, int index, std::uintptr_t timerId) {
    m->SetQuoteCallback(MarqueeQuoteIO);
    ApplyRollSettings(m, index, timerId);
  };
  if (bar) bar->logoFolder = g_HomePath;
}

// The order matters: the flags first, since the height depends on locked, then the height, which
// the frame's layout needs, and last the settings. SendMessage has them applied before this
// returns.
void RelayoutStatusRolls(CMainFrame& f) {
  SyncRowFlags();
  CMyStatusBar& bar = f.StatusBar();
  // A locked bar gets only its base height, 20 or 17; otherwise the height of the rolling rows is
  // added.
  bar.SetMinHeight((g_UserSettings.BigStatusBar ? 20 : 17) + (g_StatusRows.locked ? 0 : GetStatusBarsHeight()));
  f.RecalcLayout();
  bar.SendMessage(UM_ROLL_APPLY, 0, 0);
}
