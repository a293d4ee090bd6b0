// The radar and condition alert lists.
#include "formula/warn_lists.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/view_switch.h"
#include "controls/ini_file.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/message.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/gui/common_dialogs.h"
#include "common/state/look_settings.h"
#include "common/state/view_registry.h"

// Shows one of two global alert logs, radar or condition as the mode says, in a window that stays
// open beside the main one. A change of the log only marks the list dirty; the one-second timer
// then rebuilds the rows from the log, so a burst of alerts costs one refill per tick. Each row
// carries its stock and subKind packed in the item data, which OnAnalyse unpacks to open the chart
// and to post a quick order. Closing stops the timer and posts UM_CLOSED to the parent, with the
// window still alive.
std::function<void(UINT, WPARAM, LPARAM)> CWarnGPDlg::postQuickOrder;
std::function<int(CWnd*)> CWarnGPDlg::chooseBlock;
// This hook has a working default; the two above start empty, so their callers test them before
// the call.
std::function<bool()> CWarnGPDlg::foregroundIsOther = [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; };
SIZE CWarnGPDlg::s_sizes[2] = {};

namespace {

// Relative widths. They add up to 286 while Layout divides by 288, so at ordinary sizes the
// columns stay within the width they share.
constexpr int kColumnWeights[5] = {70, 42, 54, 42, 78};
const char* const kColumnTitles[5] = {"股票名称", "时", "价", "量", "描述"};

// The six row images: rise, fall, neutral, other, buy prompt, sell prompt.
QImage RowPicture(int i) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  const QColor colours[6] = {QColor(220, 0, 0), QColor(0, 150, 0), QColor(128, 128, 128),
                             QColor(0, 90, 200), QColor(230, 120, 0), QColor(0, 160, 160)};
  p.setBrush(colours[i]);
  p.setPen(Qt::NoPen);
  if (i == 0) p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 13), QPoint(2, 13)}));
  else if (i == 1) p.drawPolygon(QPolygon({QPoint(2, 3), QPoint(14, 3), QPoint(8, 14)}));
  else p.drawEllipse(3, 3, 10, 10);
  return img;
}

std::string IniPath() { return g_PrivatePath + "user.ini"; }
const char* Section(int mode) { return mode == 0 ? "WarnGPDlg" : "TJWarnGPDlg"; }

// With no screen reported, 1024 by 768 is assumed, so the placement sums below still have a usable
// size to work with.
int ScreenWidth() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1024;
}
int ScreenHeight() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

}  // namespace

// Walks the log once and keeps the first sight of each stock: numbers 5, 7, 5, -1 give 5, 7.
// Negative numbers are dropped, and the walk ends early when kMaxListStocks are found.
std::vector<std::int16_t> CollectEventStocks(const warn_event* log, int count) {
  std::vector<std::int16_t> out;
  // One flag for each value a 16-bit number can take, so the index needs no range check.
  std::vector<char> seen(65536, 0);
  for (int i = 0; i < count && (int)out.size() < kMaxListStocks; ++i) {
    const std::uint16_t n = (std::uint16_t)log[i].stock;
    if (log[i].stock < 0 || seen[n]) continue;
    seen[n] = 1;
    out.push_back(log[i].stock);
  }
  return out;
}

// A mode other than 0 becomes 1, because m_mode is used as an index into s_sizes.
CWarnGPDlg::CWarnGPDlg(CWnd* parent, int mode) : CDialog(IDD, parent), m_mode(mode ? 1 : 0) {
  SetTitle(m_mode == 0 ? "市场雷达列表" : "条件预警列表");
  const SIZE remembered = s_sizes[m_mode];
  // Both sides must be positive; the zeros that s_sizes starts with lead to the 412 by 270
  // default.
  if (remembered.cx > 0 && remembered.cy > 0) SetInitialSize(remembered.cx, remembered.cy);
  else SetInitialSize(412, 270);
  setWindowFlag(Qt::Window, true);
}

CWarnGPDlg::~CWarnGPDlg() {
  if (g_WarnEngine) g_WarnEngine->OnListClosed(this);
}

// Cuts the main window's rectangle down to the primary screen. If nothing is left, the whole
// screen is used: on a screen 1920 wide, a main window spanning 1920 to 3840 gives left = right =
// 1920, which counts as empty.
RECT CWarnGPDlg::DefaultArea() const {
  RECT r{0, 0, ScreenWidth(), ScreenHeight()};
  CWnd* main = g_WarnEngine && g_WarnEngine->MainFrame() ? g_WarnEngine->MainFrame() : GetParent();
  RECT m{};
  if (main && main->GetSafeHwnd() && main->isVisible()) {
    main->GetWindowRect(&m);
    if (m.right > m.left && m.bottom > m.top) {
      r.left = std::max(r.left, m.left);
      r.top = std::max(r.top, m.top);
      r.right = std::min(r.right, m.right);
      r.bottom = std::min(r.bottom, m.bottom);
    }
  }
  if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, ScreenWidth(), ScreenHeight()};
  return r;
}

const warn_event* CWarnGPDlg::Log() const { return m_mode == 0 ? g_RadarEventLog : g_ConditionEventLog; }
// Callers loop up to this count without a check of their own, so it is held between 0 and
// kWarnLogSize.
int CWarnGPDlg::LogCount() const {
  return std::clamp(m_mode == 0 ? g_RadarEventCount : g_ConditionEventCount, 0, kWarnLogSize);
}

BOOL CWarnGPDlg::OnInitDialog() {
  // The columns carry their captions: a row's time, price and volume are
  // read under them.
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS,
                RECT{0, 0, 400, 220}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // The rectangles given here are provisional; Layout places the buttons by the real client size
  // further down.
  m_switch.Create("启动", button, RECT{0, 224, 56, 245}, this, IDC_SWITCH);
  m_save.Create("存盘", button, RECT{242, 224, 298, 245}, this, IDC_SAVE);
  m_analyse.Create("分析", button | BS_DEFPUSHBUTTON, RECT{303, 224, 351, 245}, this, IDC_ANALYSE);
  m_settings.Create("设置", button, RECT{356, 224, 404, 245}, this, IDC_SETTINGS);
  SetDefID(IDC_ANALYSE);
  setMinimumSize(320, 150);

  // Position from user.ini, else the lower right corner of the main window
  // (of the screen when there is none), kept on the screen.
  RECT client;
  GetClientRect(&client);
  const int cw = client.right > 0 ? client.right : 412, ch = client.bottom > 0 ? client.bottom : 270;
  CIniFile ini;
  ini.SetFileName(IniPath());
  ini.SetSection(Section(m_mode));
  const RECT area = DefaultArea();
  const int defLeft = std::max(0, (int)area.right - cw - 8);
  // The condition list opens above the radar list so that the two don't overlap. With area.bottom
  // 1040 and ch 270, the radar list starts at 690 and the condition list at 395, ending at 665.
  const int defTop = std::max(0, m_mode == 0 ? (int)area.bottom - ch - 80 : (int)area.bottom - 2 * ch - 105);
  const int left = ini.GetInt("left", defLeft), top = ini.GetInt("top", defTop);
  // A stored place is used only if part of the window stays within reach. On a 1920 by 1080
  // screen, left may run from -179 to 1889 and top from -79 to 1049; otherwise the window isn't
  // moved at all.
  if (left >= -179 && left < ScreenWidth() - 30 && top >= -79 && top < ScreenHeight() - 30) move(left, top);

  m_imageList.Create(16, 16, 0, 2, 1);
  // The order of adding fixes the image numbers 0 to 5 that RefillList assigns to rows.
  for (int i = 0; i < 6; ++i) m_imageList.Add(RowPicture(i), RGB(255, 0, 255));
  m_list.SetImageList(&m_imageList, LVSIL_SMALL);
  for (int c = 0; c < 5; ++c) m_list.InsertColumn(c, kColumnTitles[c], LVCFMT_LEFT, 60);
  // Needs the list, the buttons and the columns to exist, since it sizes all of them.
  Layout();
  UpdateSwitchTexts();
  RefillList();
  SetTimer(kTimerRefresh, 1000);
  // No room beside the main window: the list waits hidden until it is asked
  // for (the menu, the status bar's alert icon); the icon and the sound tell
  // of the alert, and nothing covers the page the user reads.
  if (m_byItself && !PlaceByItself()) StayHiddenAfterCreate();
  return CDialog::OnInitDialog();
}

// Tries the four sides in a fixed order and takes the first that fits; edges may touch. A 412 by
// 270 window at (1080, 650), a page of 1500 by 1000 and a screen of 1920 by 1040 give (1500, 650),
// as 1500 + 412 is within 1920. On false, out is left untouched.
bool CWarnGPDlg::PlaceOffPage(const RECT& win, const RECT& page, const RECT& screen, RECT* out) {
  const int w = win.right - win.left, h = win.bottom - win.top;
  if (w <= 0 || h <= 0 || !out) return false;
  const auto fits = [&](int x, int y) {
    return x >= screen.left && y >= screen.top && x + w <= screen.right && y + h <= screen.bottom;
  };
  // The screen's left edge wins when the window is wider than the screen; fits then turns the
  // candidate down.
  const auto clampX = [&](int x) { return std::max((int)screen.left, std::min(x, (int)screen.right - w)); };
  const auto clampY = [&](int y) { return std::max((int)screen.top, std::min(y, (int)screen.bottom - h)); };
  const int candidates[4][2] = {
      {(int)page.right, clampY(win.top)},        // right of the main window
      {clampX(win.left), (int)page.bottom},      // below it
      {(int)page.left - w, clampY(win.top)},     // left of it
      {clampX(win.left), (int)page.top - h},     // above it
  };
  for (const auto& c : candidates)
    if (fits(c[0], c[1])) {
      *out = RECT{c[0], c[1], c[0] + w, c[1] + h};
      return true;
    }
  return false;
}

// Remembers which window is active before the list appears, since that is where WM_ACTIVATE sends
// the keyboard back to. Without an active window, the main frame's top-level window takes that
// part.
void CWarnGPDlg::SetOpensByItself() {
  m_byItself = true;
  m_keysAway = true;
  m_keysTo = QApplication::activeWindow();
  if (!m_keysTo && g_WarnEngine && g_WarnEngine->MainFrame()) m_keysTo = g_WarnEngine->MainFrame()->window();
  setAttribute(Qt::WA_ShowWithoutActivating, true);
}

void CWarnGPDlg::ShowAtUsersAsking() {
  // Must come before activateWindow: with the flag still set, the WM_ACTIVATE branch would hand
  // the keyboard straight back to the page.
  m_keysAway = false;
  if (!isVisible()) {
    // Kept hidden since it opened: it comes up laid out and filled as now.
    ShowWindow(SW_SHOW);
    Layout();
    RefillList();
    // The rows were rebuilt just now, so the next timer tick has nothing to do.
    m_dirty = 0;
  }
  if (isMinimized()) ShowWindow(SW_RESTORE);
  raise();
  activateWindow();
}

bool CWarnGPDlg::eventFilter(QObject* watched, QEvent* e) {
  // Presses on the title bar and frame count as well as those inside. The event is still passed
  // on, so the click also does its usual work.
  if (m_keysAway && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::NonClientAreaMouseButtonPress)) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) m_keysAway = false;   // the user turns to the list
  }
  return CDialog::eventFilter(watched, e);
}

// True also covers the cases that need no move: no visible main window, or a list that doesn't
// overlap it. False means that it overlaps and no side has room.
bool CWarnGPDlg::PlaceByItself() {
  CWnd* main = g_WarnEngine && g_WarnEngine->MainFrame() ? g_WarnEngine->MainFrame() : GetParent();
  RECT page{};
  if (main && main->GetSafeHwnd() && main->isVisible()) main->GetWindowRect(&page);
  if (page.right <= page.left || page.bottom <= page.top) return true;
  // Measured with title bar and borders, so that the frame too keeps off the page.
  const QRect at = frameGeometry();
  const RECT win{at.left(), at.top(), at.left() + at.width(), at.top() + at.height()};
  if (win.right <= page.left || page.right <= win.left || win.bottom <= page.top || page.bottom <= win.top) return true;
  RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
  // main can't be null here, because page would have stayed empty and the method returned above.
  // The available area leaves out space reserved by the system, such as a taskbar.
  if (QScreen* scr = main->screen()) {
    const QRect a = scr->availableGeometry();
    screen = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
  }
  RECT to{};
  if (!PlaceOffPage(win, page, screen, &to)) return false;
  // Moves by the difference between the two rectangles: from left 1080 to 1500 is a shift of 420.
  move(pos() + QPoint(to.left - win.left, to.top - win.top));
  return true;
}

void CWarnGPDlg::Layout() {
  // WM_SIZE can call this before OnInitDialog has created the list.
  if (!m_list.GetSafeHwnd()) return;
  RECT r;
  GetClientRect(&r);
  const int W = r.right, H = r.bottom;
  // The bottom 26 pixels are kept for the button row. 启动 holds to the left edge, the other three
  // buttons to the right one.
  m_list.MoveWindow(0, 0, std::max(0, W), std::max(0, H - 26));
  m_switch.MoveWindow(0, H - 24, 56, 21);
  m_save.MoveWindow(W - 162, H - 24, 56, 21);
  m_analyse.MoveWindow(W - 101, H - 24, 48, 21);
  m_settings.MoveWindow(W - 50, H - 24, 48, 21);
  // Twenty pixels are held back from the columns. At W = 412, 392 is shared out as 95, 57, 73, 57
  // and 106, in all 388. No column goes below 10, even in a very narrow window.
  for (int c = 0; c < 5; ++c) m_list.SetColumnWidth(c, std::max(10, (W - 20) * kColumnWeights[c] / 288));
}

// Rebuilds every row from the log. The log runs from oldest to newest and each event is inserted
// at row 0, which puts the newest on top. Row numbers therefore don't match log indexes, the more
// so as some events are skipped.
void CWarnGPDlg::RefillList() {
  if (!m_list.GetSafeHwnd()) return;
  const warn_event* log = Log();
  const int count = LogCount();
  // The event the user selected stays selected, wherever the newer events
  // push its row (the list was refilled every second of a busy market and
  // the selection lost, so 分析 opened nothing, or the row under the mouse
  // had moved on by the time of the click).
  std::uintptr_t keptData = 0;
  std::string keptTime, keptPrice, keptText;
  // The selection has to be read before DeleteAllItems, which takes the row texts and data with
  // it.
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) {
    keptData = m_list.GetItemData(selected);
    keptTime = m_list.GetItemText(selected, 1);
    keptPrice = m_list.GetItemText(selected, 2);
    keptText = m_list.GetItemText(selected, 4);
  }
  m_list.DeleteAllItems();
  m_images.clear();
  m_list.SetBkColor(g_Colors[0]);
  m_list.SetTextColor(g_Colors[9]);
  if (!g_StockTable) return;
  for (int k = 0; k < count; ++k) {
    const warn_event& e = log[k];
    if (m_mode == 0 && e.kind == 5 && !g_RadarOptions.bigVolumeOn) continue;
    security_record* s = g_StockTable->GetStockByIndex(e.stock);
    if (!s) continue;
    int image;
    if (m_mode == 1) {
      // The trade prompt in subKind outranks the kind: 2 and 4 show the buy image, 3 and 5 the
      // sell image. OnAnalyse uses the same split for its quick orders, so change both together.
      if (e.subKind == 2 || e.subKind == 4) image = 4;
      else if (e.subKind == 3 || e.subKind == 5) image = 5;
      else if (e.kind == 13 || e.kind == 24 || e.kind == 26 || e.kind == 30) image = 0;
      else if (e.kind == 14 || e.kind == 25 || e.kind == 27 || e.kind == 31) image = 1;
      else image = 3;
    } else {
      image = GetWarnKindDirection(e.kind, e.direction);
    }
    char name[18] = {};
    // Copies 17 bytes into a zeroed array of 18, so the name ends in a zero even when the field is
    // full.
    std::memcpy(name, s->name, 17);
    char buf[64];
    const int row = m_list.InsertItem(0, GbkToUtf8(name), image);
    if (row < 0) continue;
    // Inserted at the front like the row itself, which keeps m_images[r] in step with row r.
    m_images.insert(m_images.begin(), image);
    std::snprintf(buf, sizeof buf, "%02d:%02d", e.time.wHour, e.time.wMinute);
    m_list.SetItemText(row, 1, buf);
    std::snprintf(buf, sizeof buf, GetPriceDecimals(s) == 2 ? "%5.2f" : "%5.3f", e.price);
    m_list.SetItemText(row, 2, buf);
    std::snprintf(buf, sizeof buf, "%-5ld", (long)e.volume);
    m_list.SetItemText(row, 3, buf);
    std::string text = WarnEventText(e.kind);
    if (m_mode == 0 && g_WarnScope != 1 && IsFavouriteStock(e.stock)) text += "-自";
    m_list.SetItemText(row, 4, text);
    // Stock in the low 16 bits, subKind in the high 16: stock 1200 (0x04B0) with subKind 2 gives
    // 0x000204B0. The casts to unsigned 16 bits keep a negative stock from spilling into the upper
    // half.
    m_list.SetItemData(row, (std::uintptr_t)((std::uint32_t)(std::uint16_t)e.subKind << 16 | (std::uint16_t)e.stock));
  }
  if (selected < 0) return;
  // Searches from the top for the same data, minute, price and text. If several events agree in
  // all four, the newest of them is selected; if none does, the list stays without a selection.
  for (int r = 0; r < m_list.GetItemCount(); ++r)
    if (m_list.GetItemData(r) == keptData && m_list.GetItemText(r, 1) == keptTime &&
        m_list.GetItemText(r, 2) == keptPrice && m_list.GetItemText(r, 4) == keptText) {
      m_list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      break;
    }
}

bool CWarnGPDlg::RedirectKey(UINT vk) {
  // Typing a code in the list starts the main window's keyboard search.
  const bool typed = (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A) || (vk >= 0x60 && vk <= 0x7A) ||
                     vk == 0x2E || vk == 0x3F;
  if (!typed) return false;
  IViewRegistry* views = GetViewRegistry();
  IOpenView* v = views ? views->GetActiveView() : nullptr;
  if (!v) return false;
  // The keypad's zero is passed on as the ordinary digit zero; the other accepted codes go
  // unchanged.
  if (vk == 0x60) vk = 0x30;
  ::PostMessage(v->GetViewHwnd(), WM_KEYDOWN, (WPARAM)vk, 0);
  // The key was posted, not sent, so the view gets it from the message queue after the focus has
  // moved here.
  CWnd* main = g_WarnEngine && g_WarnEngine->MainFrame() ? g_WarnEngine->MainFrame() : GetParent();
  if (main) main->SetFocus();
  return true;
}

// Leaves the rows alone and only sets the flag for OnTimer. The flash goes to the parent window,
// and only if this mode's popup option is on and the foreground belongs to another program.
void CWarnGPDlg::OnListChanged() {
  m_dirty = 1;
  const int popup = m_mode == 0 ? g_RadarOptions.popup : g_ConditionAlertOptions.popup;
  if (popup && foregroundIsOther && foregroundIsOther()) {
    if (CWnd* frame = GetParent()) QApplication::alert(frame, 700);
  }
}

void CWarnGPDlg::OnTimer() {
  // While no alert arrives, a tick ends here, and the rows and the scroll position aren't
  // disturbed.
  if (!m_dirty) return;
  RefillList();
  UpdateSwitchTexts();
  m_dirty = 0;
}

void CWarnGPDlg::UpdateSwitchTexts() {
  if (m_mode == 0) {
    m_switch.SetWindowText(g_RadarOn ? "关闭雷达" : "启动雷达");
    SetWindowText(g_RadarOn ? "市场雷达[运行中]" : "市场雷达[已关闭]");
  } else {
    m_switch.SetWindowText(g_ConditionWarnOn ? "关闭预警" : "启动预警");
    SetWindowText(g_ConditionWarnOn ? "条件预警[运行中]" : "条件预警[已关闭]");
  }
}

void CWarnGPDlg::ToggleSwitch() {
  if (m_mode == 0) {
    g_RadarOn = !g_RadarOn;
  } else {
    g_ConditionWarnOn = !g_ConditionWarnOn;
    // Condition alerts need at least one stock. The flag is put back to 0 before the captions are
    // refreshed, so the button still reads 启动预警 after the message.
    if (g_ConditionWarnOn && g_ConditionStockCount <= 0) {
      AppMessageBox(GetSafeHwnd(), "你没有指定预警股票,不能启动条件预警!", MB_ICONINFORMATION);
      g_ConditionWarnOn = 0;
    }
  }
  UpdateSwitchTexts();
}

void CWarnGPDlg::OnAnalyse() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0 || !g_StockTable) return;
  // Undoes the packing of RefillList: 0x000204B0 gives stock 1200 and sub 2. The cast to a signed
  // 16-bit number restores the sign of the stock.
  const std::uint32_t data = (std::uint32_t)m_list.GetItemData(row);
  const int stock = (std::int16_t)(data & 0xFFFF);
  const int sub = (int)(data >> 16);
  security_record* s = g_StockTable->GetStockByIndex(stock);
  if (!s) return;
  // The chart opens for every row with a known stock; a quick order follows only for subKind 2 to
  // 5 and an installed hook.
  OpenSecurity(s->code, s->market, 0);
  if (!postQuickOrder) return;
  // The stock number travels negated in lParam: stock 1200 is passed as -1200.
  if (sub == 2 || sub == 4) postQuickOrder(UM_QUICK_BUY, 11, (LPARAM)-stock);
  else if (sub == 3 || sub == 5) postQuickOrder(UM_QUICK_SELL, 1, (LPARAM)-stock);
}

void CWarnGPDlg::OnSettings() {
  CWnd* main = g_WarnEngine && g_WarnEngine->MainFrame() ? g_WarnEngine->MainFrame() : GetParent();
  if (main) main->SendMessage(WM_COMMAND, m_mode == 0 ? 33093 : 33719, 0);
}

void CWarnGPDlg::ShowSaveMenu() {
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, ID_SAVE_BLOCK, "将股票存为板块");
  menu.AppendMenu(MF_STRING, ID_EXPORT_TEXT, "将内容导为文件");
  RECT r;
  m_save.GetWindowRect(&r);
  // The menu is owned by this window, so the choice comes back as WM_COMMAND and WindowProc starts
  // the save or the export.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, r.left, r.bottom + 2, this);
}

void CWarnGPDlg::SaveAsBlock() {
  const int count = LogCount();
  if (count <= 0) return;
  // Stands for a cancelled choice. Valid results start at -2, so the test below ends the method
  // before any block is cleared.
  int block = -3;
  if (chooseBlock) {
    block = chooseBlock(this);
  } else {
    CSelectBlockDlg dlg(this);
    if (dlg.DoModal() == IDOK) block = dlg.result;
  }
  // The chosen list is replaced whole once the user agreed to lose its stocks.
  if (block < -2 || !ClearBlock(block)) return;
  // Taken from the log, not from the rows, so events that RefillList leaves out count too. A stock
  // with several alerts is saved once.
  const std::vector<std::int16_t> stocks = CollectEventStocks(Log(), count);
  SaveBlockStocks(stocks.data(), (int)stocks.size(), block, 0);
}

// Writes the rows as they stand in the list, newest first. The text is put together in UTF-8 and
// converted to GBK in one go at the end; an empty list still yields the caption line.
int CWarnGPDlg::WriteListText(const std::string& pathUtf8) const {
  std::string out;
  for (int c = 0; c < 5; ++c) out += std::string(c ? "\t" : "") + kColumnTitles[c];
  out += "\r\n";
  for (int r = 0; r < m_list.GetItemCount(); ++r) {
    for (int c = 0; c < 5; ++c) out += std::string(c ? "\t" : "") + m_list.GetItemText(r, c);
    out += "\r\n";
  }
  return WriteFileAtomic(pathUtf8, Utf8ToGbk(out)) ? 1 : 0;
}

void CWarnGPDlg::ExportToText() {
  CFileDialog dlg(FALSE, "*.txt", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||",
                  this);
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();
  if (path.empty() || !WriteListText(path)) return;
  if (AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_ICONQUESTION | MB_OKCANCEL) == IDOK)
    ShellOpen(ResolvePath(path));
}

void CWarnGPDlg::SavePosition() {
  // A minimised window has no useful place to store, so the earlier position and size are kept.
  if (isMinimized()) return;
  RECT r;
  GetWindowRect(&r);
  CIniFile ini;
  ini.SetFileName(IniPath());
  ini.SetSection(Section(m_mode));
  ini.WriteInt(r.left, "left");
  ini.WriteInt(r.top, "top");
  // The size is kept in memory for the next list of this mode and is gone when the program ends;
  // the position above goes to user.ini.
  s_sizes[m_mode] = SIZE{width(), height()};
}

void CWarnGPDlg::OnCancel() {
  SavePosition();
  // Stopped first, so that no refill runs while the window waits to be destroyed.
  KillTimer(kTimerRefresh);
  // Posted so that the parent acts after this handler has returned; destroying the window from
  // within its own handler would leave the code running on a dead object.
  if (CWnd* p = GetParent()) p->PostMessage(UM_CLOSED, (WPARAM)GetSafeHwnd(), 0);
}

// Closes in the same way as OnCancel but leaves the stored position and size as they were.
void CWarnGPDlg::OnOK() {
  KillTimer(kTimerRefresh);
  if (CWnd* p = GetParent()) p->PostMessage(UM_CLOSED, (WPARAM)GetSafeHwnd(), 0);
}

LRESULT CWarnGPDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SWITCH: ToggleSwitch(); return 0;
        case IDC_ANALYSE: OnAnalyse(); return 0;
        case IDC_SETTINGS: OnSettings(); return 0;
        case IDC_SAVE: ShowSaveMenu(); return 0;
        case ID_SAVE_BLOCK: SaveAsBlock(); return 0;
        case ID_EXPORT_TEXT: ExportToText(); return 0;
        default: break;
      }
      break;
    case WM_NOTIFY: {
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
      if (h && h->idFrom == IDC_LIST && h->code == NM_DBLCLK) {
        OnAnalyse();
        return 0;
      }
      // The notification is swallowed only if RedirectKey took the key; others, such as the
      // arrows, go on to the base class.
      if (h && h->idFrom == IDC_LIST && h->code == LVN_KEYDOWN &&
          RedirectKey(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey))
        return 0;
      break;
    }
    case WM_ACTIVATE:
      // Activated by the window system as it came up by itself: the keyboard
      // stays with the page.
      if (LOWORD(wParam) != WA_INACTIVE && m_keysAway && m_keysTo && m_keysTo != this && m_keysTo->isVisible()) {
        // The hand-back runs later, outside the activation in progress. The lambda holds its own
        // QPointer and not this, so it can outlive the dialog, and it tests the target again
        // because that may be closed or hidden by then.
        QPointer<QWidget> to = m_keysTo;
        GetUiDispatcher()->RunAsync([to] {
          if (to && to->isVisible()) to->activateWindow();
        });
      }
      break;
    case WM_TIMER:
      // Ticks of other timers fall through to the base class.
      if (wParam == kTimerRefresh) {
        OnTimer();
        return 0;
      }
      break;
    case WM_SIZE: Layout(); break;
    case UM_LIST_CHANGED: OnListChanged(); return 0;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
