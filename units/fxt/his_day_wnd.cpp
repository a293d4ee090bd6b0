// The history-day window: its two units, tabs, splitter, day stepping,
// answers and export.
#include "units/fxt/his_day_wnd.h"

#include <QImage>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "pages/placeholder_unit.h"
#include "pages/unit_factory.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "units/fxt/period_stat_unit.h"
#include "units/zst/mmp_unit.h"
#include "units/zst/zst_unit.h"

// Runs a modal window with a chart in unit slot 0 and an exchangeable table in slot 1. WindowProc
// turns commands into window operations, sends mouse input to the unit under the pointer unless
// the splitter takes it, and offers ordinary keys to both units. The units share one unit table
// and one request id; a new round replaces the id, so OnHqAnswer passes over answers to earlier
// requests. Dates come from the chart view that opened the window, and StepDay hands each new one
// to both units.
std::int16_t g_HistoryDayTab = 0;
std::function<void(HWND)> g_HistoryDayWindowHook;
int g_HideProductMark = 0;
std::function<void(CUnit*, float)> g_HistoryDayTickPrevClose;

const CHistoryDayDlg::tab_def CHistoryDayDlg::kTabs[kTabCount] = {
    {"分笔", TICK_UNIT, 301}, {"分钟", FSB_UNIT, 501}, {"详盘", MMP_UNIT, 701}, {"数值", HISK_UNIT, 0}};

namespace {

constexpr int kMinSide = 178, kMaxSide = 300;
constexpr int kSplitterSlack = 5;

// The width is a shared setting, so it is bounded on every read: 0 gives 188, 120 gives 178 and
// 400 gives 300.
int SideWidth() { return std::clamp(g_FixedWidth > 0 ? g_FixedWidth : 188, kMinSide, kMaxSide); }

const char* WeekdayName(int date) {
  static const char* const kNames[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  const int w = Weekday(date);
  return kNames[w >= 0 && w < 7 ? w : 0];
}

// The cast to short keeps the sign, as a captured mouse can report coordinates left of or above
// the window.
int PointX(LPARAM lp) { return (short)LOWORD((std::uintptr_t)lp); }
int PointY(LPARAM lp) { return (short)HIWORD((std::uintptr_t)lp); }

bool Holds(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

CHistoryDayDlg::CHistoryDayDlg(CWnd* parent) : CDialog(IDD, parent) {
  // The stored tab indexes kTabs, so it is forced into range first.
  tab = (std::int16_t)std::clamp<int>(g_HistoryDayTab, 0, kTabCount - 1);
  SetInitialSize(860, 560);
}

// OnCancel has normally deleted the units and nulled the slots already; the loop then does
// nothing, but it still frees them if the window ends another way.
CHistoryDayDlg::~CHistoryDayDlg() {
  for (int i = 0; i < 2; ++i) {
    delete table.units[i];
    table.units[i] = nullptr;
  }
  g_HistoryDayTab = tab;
  m_tabBar.reset();
}

void CHistoryDayDlg::CreateTabBar() {
  m_tabBar = std::make_unique<CSwitchEx>(GetSafeHwnd(), this);
  m_tabBar->SetStyle(1);
  m_tabBar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, kTabBarId);
  m_tabBar->SetColorsAndFont(g_Colors[0], g_Colors[0], g_Colors[0], g_Colors[0], g_Colors[1], g_Colors[9], g_Colors[4],
                             g_Colors[5], 128, 12, "宋体");
  // Item i carries command kFirstTabCommand + i, and WindowProc subtracts the base again to get
  // the tab index.
  for (int i = 0; i < kTabCount; ++i) m_tabBar->InsertItem(i, kTabs[i].text, WM_COMMAND, kFirstTabCommand + i, 0, 0, 0);
}

BOOL CHistoryDayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setFocusPolicy(Qt::StrongFocus);
  CreateTabBar();
  // Looked up before the units are made, because SetUnitDate builds the caption from it.
  security = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  if (g_HistoryDayWindowHook) g_HistoryDayWindowHook(GetSafeHwnd());
  CreateUnit(0, ZST_UNIT, 0);
  CreateUnit(1, kTabs[tab].type, kTabs[tab].style);
  // While the count is 0, WM_SIZE skips Arrange, and neither answers nor mouse input reach a slot.
  // It is raised once both slots have been set up.
  table.unitCount = 2;
  RECT rc;
  GetClientRect(&rc);
  clientRect = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
  // Mode 2 gives each unit its rectangle first and then asks it to request its data.
  Arrange(2);
  setFocus();
  return FALSE;
}

// The units go and the count drops to 0 before the hook is cleared and the base closes the window,
// so a message arriving in between finds no unit to call.
void CHistoryDayDlg::OnCancel() {
  for (int i = 0; i < 2; ++i) {
    delete table.units[i];
    table.units[i] = nullptr;
  }
  table.unitCount = 0;
  if (g_HistoryDayWindowHook) g_HistoryDayWindowHook(nullptr);
  CDialog::OnCancel();
}

// Replaces whatever the slot holds. The old unit is deleted and the slot nulled before the new one
// is built, and the type and style are already in the table when its constructor receives a
// pointer to it. The slot stays null if no unit can be made.
void CHistoryDayDlg::CreateUnit(int slot, int type, int style) {
  if (slot < 0 || slot > 1) return;
  delete table.units[slot];
  table.units[slot] = nullptr;
  table.unitTypes[slot] = (std::int16_t)type;
  table.unitStyles[slot] = (std::int16_t)style;
  table.unitHidden[slot] = 0;
  unit_create_info info{};
  info.owner = this;
  info.pageCode = 0x10000;
  info.unitTable = &table;
  info.unitIndex = slot;
  info.unitType = type;
  info.style = style;
  info.inDayWindow = 1;
  CUnit* u = nullptr;
  if (type == ZST_UNIT) {
    u = new CZstUnit(&info);
  } else if (type == HISK_UNIT) {
    u = new CPeriodStatUnit(&info);   // the window's own: no page factory makes it
    m_tableMissing = 0;
  } else {
    u = CreateUnitOfType(type, &info);
    // A table this terminal does not have yet: its place says so.
    if (u && dynamic_cast<CPlaceholderUnit*>(u)) {
      delete u;
      u = nullptr;
    }
    m_tableMissing = u ? 0 : 1;
  }
  table.units[slot] = u;
  if (!u) return;
  if (slot == 1) GiveTablePrevClose();
  if (g_StockTable && g_StockTable->GetStockByIndex(stockNo)) u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)stockNo, 0);
  SetUnitDate(slot, date);
}

void CHistoryDayDlg::GiveTablePrevClose() {
  // The chart publishes the close of the bar before the day shown (at the
  // opening and at every day step); the trade list of a past day colours
  // its prices against it.
  if (table.unitTypes[1] == TICK_UNIT && table.units[1] && g_HistoryDayTickPrevClose)
    g_HistoryDayTickPrevClose(table.units[1], g_HisDayPrevClose);
  // The cast gives null for an empty slot or another unit type, so the call is harmless whichever
  // tab is open.
  if (auto* book = dynamic_cast<CMmpUnit*>(table.units[1])) book->SetPastPrevClose(g_HisDayPrevClose);
}

int CHistoryDayDlg::UnitDateOf(int d) {
  // The day still trading is today's live chart: a history answer of it would
  // be a half day, and the trend cache keeps a past day once for good.
  const int today = g_ClockSync.server_date ? g_ClockSync.server_date : g_ListDate;
  return d > 0 && d == today ? 0 : d;
}

// The unit gets the mapped date, which is 0 for the current day, while the caption shows the real
// one. The caption is rebuilt even when the slot is empty.
void CHistoryDayDlg::SetUnitDate(int slot, int d) {
  if (CUnit* u = UnitAt(slot)) u->ProcessMsg(UM_UNIT_SET_DATE, (WPARAM)UnitDateOf(d), 0);
  std::string name, code;
  if (security) {
    name = GbkToUtf8(FieldText(security->name, sizeof security->name));
    code = std::string(FieldText(security->code, sizeof security->code));
  }
  char text[256];
  // The date is yyyymmdd: dividing by 10000 leaves the year, d / 100 % 100 the month and d % 100
  // the day. Longer text is cut to the buffer.
  std::snprintf(text, sizeof text, "%s(%s) %04d年%02d月%02d日 %s PageUp/Down:前后日 %s", name.c_str(), code.c_str(),
                d / 10000, d / 100 % 100, d % 100, WeekdayName(d), g_HideProductMark ? "" : "苇航(R)");
  m_caption = text;
  SetWindowText(m_caption);
}

// Places both units and the tab bar, then acts by mode: 0 and 1 paint the units, 2 makes them
// request data, and another value such as 3 only resizes. In a client area of 860 x 560 with a
// side width of 188, the chart spans 0 to 672 and the table 672 to 860 with a height of 542, above
// the 18 pixels of the tab bar.
void CHistoryDayDlg::Arrange(int mode) {
  const int W = SideWidth();
  const int cw = clientRect.right - clientRect.left, ch = clientRect.bottom - clientRect.top;
  const RECT rects[2] = {RECT{0, 0, std::max(0, cw - W), ch}, RECT{std::max(0, cw - W), 0, cw, std::max(0, ch - kTabHeight)}};
  for (int i = 0; i < 2; ++i) {
    table.unitRects[i] = rects[i];
    CUnit* u = table.units[i];
    if (!u) continue;
    const RECT& r = table.unitRects[i];
    // To a unit, WM_SIZE carries left and top in wParam and width and height in lParam, which
    // differs from the Windows meaning.
    u->ProcessMsg(WM_SIZE, MAKEWPARAM((unsigned)r.left, (unsigned)r.top),
                  MAKELPARAM((unsigned)std::max(0, (int)(r.right - r.left)), (unsigned)std::max(0, (int)(r.bottom - r.top))));
    if (mode == 0 || mode == 1) u->ProcessMsg(WM_PAINT, mode == 1 ? 1 : 0, 0);
    else if (mode == 2) u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  }
  if (m_tabBar) {
    m_tabBar->SetWindowPos(nullptr, std::max(0, cw - W), std::max(0, ch - kTabHeight), W, kTabHeight, 0);
    m_tabBar->ShowWindow(SW_SHOW);
    m_tabBar->SetCurSel(tab);
  }
  Invalidate(FALSE);
}

// Offline, the current id is kept and nothing else happens.
void CHistoryDayDlg::NewRequestRound() {
  if (!g_Online) return;
  if (g_HqConnection) g_HqConnection->SetQueueCount(0);
  requestId = (std::int16_t)MakeRequestId(&requestId, kHistoryDayOwner);
}

void CHistoryDayDlg::OnHqAnswer() {
  // The message does not say which of the two headers was filled, so both are compared with the
  // window's id.
  const hq_answer_header* headers[2] = {&g_HqAnswerHeader, &g_DsAnswerHeader};
  for (const hq_answer_header* h : headers) {
    // An id of 0 means no round has begun and must not match an empty header. The cast undoes the
    // signed storage: 40000 is held as -25536.
    if (requestId == 0 || h->req_id != (unsigned short)requestId) continue;
    short slot = 0, sub = 0;
    SplitUnitTag((short)h->tag, &slot, &sub);
    if (slot >= 0 && slot < table.unitCount && slot < 2 && table.units[slot])
      table.units[slot]->ProcessMsg(UM_HQ_ANSWER, (WPARAM)(std::uint8_t)sub, 0);
  }
}

void CHistoryDayDlg::SwitchTab(int t) {
  if (t < 0 || t >= kTabCount || t == tab) return;
  tab = (std::int16_t)t;
  // The new round must come before the new table's request. Otherwise a late answer meant for the
  // old table would still match the id and be delivered to its successor in slot 1.
  NewRequestRound();
  CreateUnit(1, kTabs[t].type, kTabs[t].style);
  if (CUnit* u = UnitAt(1)) u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  Arrange(0);
  SetCursor(LoadCursor(IDC_ARROW));
}

int CHistoryDayDlg::StepDay(int next) {
  if (!chartView) return 0;
  // Sent rather than posted, because the return value is the date of the neighbouring bar.
  const LRESULT r = chartView->SendMessage(kStepDay, next ? 1 : 0, 0);
  // A day before the 1990s or a negative answer: no further day bar.
  if (r <= 19900100 || r > 20991231 || (int)r == date) return 0;
  date = (std::int32_t)r;
  NewRequestRound();
  // The table gets its new reference price before the loop repaints it.
  GiveTablePrevClose();
  for (int i = 0; i < 2; ++i) {
    SetUnitDate(i, date);
    if (CUnit* u = UnitAt(i)) u->ProcessMsg(WM_PAINT, 1, 0);
  }
  Invalidate(FALSE);
  return 1;
}

void CHistoryDayDlg::ToggleIndexOverlay() {
  CUnit* chart = UnitAt(0);
  if (!chart || !security) return;
  if (security->market != 0 && security->market != 1) {
    AppMessageBox(GetSafeHwnd(), "扩展行情不支持同步叠加大盘!", MB_ICONWARNING);
    return;
  }
  zst_settings& cfg = ZstSettings();
  cfg.historyIndexOverlay = cfg.historyIndexOverlay ? 0 : 1;
  NewRequestRound();
  // The setting has just been flipped, so its new value decides whether overlays are added or
  // cleared.
  chart->ProcessMsg(cfg.historyIndexOverlay ? UM_UNIT_AUTO_OVERLAYS : UM_UNIT_CLEAR_OVERLAYS, 0, 0);
  Invalidate(FALSE);
}

void CHistoryDayDlg::OnMultiDay(int id) {
  CUnit* chart = UnitAt(0);
  if (!chart || table.unitTypes[0] != ZST_UNIT) return;
  NewRequestRound();
  zst_settings& cfg = ZstSettings();
  cfg.histMultiDayOn = id == (int)kMultiDayFirst ? 0 : 1;
  // With kMultiDayFirst at 5070, id 5070 switches the mode off with a count of 1, 5072 gives 3
  // days and 5079 gives 10.
  cfg.histMultiDayCount = id == (int)kMultiDayFirst ? 1 : id - (int)kMultiDayFirst + 1;   // the days shown, the chosen one too
  chart->ProcessMsg(UM_UNIT_MULTIDAY_CHANGED, 0, 0);
  Invalidate(FALSE);
}

bool CHistoryDayDlg::SnapshotImage(QImage* out) {
  if (!out) return false;
  {
    // The inner block ends the paint dc and its scope before the surface is read below.
    CPaintDC dc(this);
    CUnitPaintScope scope(&dc);
    Paint();
  }
  const QImage& surface = GetSurfaceImage();
  if (surface.isNull()) return false;
  CBitmap bmp;
  if (!bmp.CreateFromImage(surface)) return false;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&bmp);
  RECT rc;
  GetClientRect(&rc);
  CPen* old = g_DrawKit.SelectPen(&dc, 0);
  g_DrawKit.DrawFrameRect(&dc, rc);
  if (old) g_DrawKit.RestorePen(&dc, old);
  *out = bmp.GetImage();
  return !out->isNull();
}

void CHistoryDayDlg::Export() {
  if (IsFeatureRestricted() || !security) return;
  char suggested[64];
  std::snprintf(suggested, sizeof suggested, "%d-%s", date, std::string(FieldText(security->code, sizeof security->code)).c_str());
  int kind = 0;
  std::string path;
  if (!PageServices().runExportDialog || PageServices().runExportDialog(suggested, &kind, &path) != IDOK || path.empty())
    return;
  // Kinds 0 and 1 are text formats and are passed on to the unit's exporter; another kind saves a
  // picture.
  if (kind != 0 && kind != 1) {
    QImage image;
    if (!SnapshotImage(&image) || !image.save(QString::fromStdString(path), "BMP")) {
      AppMessageBox(GetSafeHwnd(), "文件写入失败!", MB_ICONWARNING);
      return;
    }
  } else {
    // The result has three meanings: positive is success, negative is a failure already reported,
    // and 0 means there was nothing to export as text, which is also the value for a table other
    // than the trade list.
    const int done = table.unitTypes[1] == TICK_UNIT && table.units[1] && PageServices().exportUnitText
                         ? PageServices().exportUnitText(table.units[1], TICK_UNIT, 0, path, kind)
                         : 0;
    if (done < 0) return;   // the unit told the user
    if (done == 0) {
      AppMessageBox(GetSafeHwnd(), "仅分时成交明细能导出文本数据!", MB_ICONWARNING);
      return;
    }
  }
  if (AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    ShellOpen(path);   // the desktop's opener with the path as one argument, no shell
}

void CHistoryDayDlg::DrawTableNotice(CDC* dc) {
  if (!m_tableMissing || !dc) return;
  RECT r = table.unitRects[1];
  if (r.right <= r.left || r.bottom <= r.top) return;
  dc->FillSolidRect(&r, g_Colors[0]);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 0);
  dc->SetBkMode(TRANSPARENT);
  RECT line1 = r, line2 = r;
  const int mid = (r.top + r.bottom) / 2;
  // Both lines meet at the middle of the area: the caption sits on the bottom of the upper half,
  // the notice at the top of the lower half.
  line1.bottom = mid;
  line2.top = mid;
  g_DrawKit.ExtTextOutF(nullptr, dc, line1, g_Colors[9], DT_CENTER | DT_BOTTOM | DT_SINGLELINE, "%s",
                        kTabs[tab].text);
  g_DrawKit.ExtTextOutF(nullptr, dc, line2, g_Colors[5], DT_CENTER | DT_TOP | DT_SINGLELINE, "%s",
                        "此表暂不提供");
  if (oldFont) dc->SelectObject(oldFont);
}

// The units are passed no dc. Both callers open a CUnitPaintScope around this call.
void CHistoryDayDlg::Paint() {
  for (int i = 0; i < 2; ++i) {
    if (table.units[i]) table.units[i]->ProcessMsg(WM_PAINT, 0, 0);
  }
}

// Coordinates stay relative to the window and are not shifted to the unit. A point in neither
// rectangle, such as the tab bar strip, yields 0.
LRESULT CHistoryDayDlg::ForwardToUnit(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = PointX(lParam), y = PointY(lParam);
  for (int i = 0; i < table.unitCount && i < 2; ++i)
    if (table.units[i] && Holds(table.unitRects[i], x, y)) return table.units[i]->ProcessMsg(message, wParam, lParam);
  return 0;
}

void CHistoryDayDlg::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = PointX(lParam);
  // The splitter is the left edge of the side column. At a client width of 860 and a side width of
  // 188 it lies at 672, and x from 668 to 676 grabs it.
  const int line = clientRect.right - SideWidth();
  const bool onSplitter = x > line - kSplitterSlack && x < line + kSplitterSlack;
  switch (message) {
    case WM_MOUSEMOVE:
      // During a drag only the marker line moves; the units keep their size until the button is
      // released.
      if (dragging) {
        dragX = x;
        Invalidate(FALSE);
        return;
      }
      if (onSplitter) {
        SetCursor(LoadCursor(IDC_SIZEWE));
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      if (onSplitter && !dragging) {
        dragging = 1;
        // A negative position keeps WM_PAINT from drawing the marker until the mouse has moved.
        dragX = -10;
        SetCapture();
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (dragging) {
        dragging = 0;
        ReleaseCapture();
        SetCursor(LoadCursor(IDC_ARROW));
        // The width is measured from the right edge: releasing at 600 in a client area of 860
        // gives 260, and releasing at 400 would give 460, which is cut to 300.
        g_FixedWidth = std::clamp((int)clientRect.right - x, kMinSide, kMaxSide);
        Arrange(0);
        SetCursor(LoadCursor(IDC_SIZEWE));
      }
      return;
    default: break;
  }
  ForwardToUnit(message, wParam, lParam);
}

void CHistoryDayDlg::OnKeyDown(UINT key, LPARAM) {
  if (key == VK_DELETE) {
    // Posting lets the key handler return before OnCancel deletes the units.
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (key == 'W' || key == VK_F8) {
    PostMessage(WM_COMMAND, kIntervalStatKey, 0);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (!table.units[i]) continue;
    table.units[i]->ProcessMsg(WM_KEYDOWN, key, 1);
  }
}

// Acting on the release means a held PageUp or PageDown steps one day, not one for each key
// repeat.
void CHistoryDayDlg::OnKeyUp(UINT key) {
  if (key == VK_PRIOR || key == VK_NEXT) {
    StepDay(key == VK_NEXT ? 1 : 0);
  } else if (key == VK_ADD) {
    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Adding kTabCount - 1 steps back without going negative: from tab 0 it gives 3 % 4 = 3.
    SwitchTab(back ? (tab + kTabCount - 1) % kTabCount : (tab + 1) % kTabCount);
  }
}

bool CHistoryDayDlg::eventFilter(QObject* watched, QEvent* e) {
  // Esc is the intraday chart's first (its cross-hair goes); only an Esc it
  // does not take closes the window.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter may see keys of other windows, so the watched widget must belong to this one. The
    // chart claims the key by returning exactly 1; any other result lets Esc go on to the base
    // class.
    if (w && w->window() == this && isVisible() && table.units[0] &&
        table.units[0]->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0) == 1) {
      table.units[0]->ProcessMsg(WM_PAINT, 0, 0);
      Invalidate(FALSE);
      return true;
    }
  }
  return CDialog::eventFilter(watched, e);
}

LRESULT CHistoryDayDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      RECT rc;
      GetClientRect(&rc);
      clientRect = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
      // Mode 3 only resizes; the Invalidate at the end of Arrange brings the repaint.
      if (table.unitCount) Arrange(3);
      return 0;
    }
    case WM_PAINT: {
      CPaintDC dc(this);
      CUnitPaintScope scope(&dc);
      Paint();
      DrawTableNotice(&dc);
      // Each mouse move repaints the whole window, so the previous marker line needs no erasing.
      if (dragging && dragX >= 0) {
        CPen pen(PS_SOLID, 1, g_Colors[0] ^ g_Colors[5]);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(dragX, clientRect.top);
        dc.LineTo(dragX, clientRect.bottom);
        dc.SelectObject(old);
      }
      return 0;
    }
    // Returning 1 reports the background as erased, which avoids a flash before the units paint.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, wParam, lParam);
      Invalidate(FALSE);
      return 0;
    case WM_KEYDOWN: OnKeyDown((UINT)wParam, lParam); Invalidate(FALSE); return 0;
    case WM_SYSKEYDOWN:
      if (table.unitTypes[0] == ZST_UNIT && wParam >= '0' && wParam <= '9') {
        // Alt with a digit picks the number of days: 1 to 9 map to the first nine ids, and 0 maps
        // to the tenth, for 10 days.
        PostMessage(WM_COMMAND, wParam == '0' ? kMultiDayFirst + 9 : kMultiDayFirst + (UINT)(wParam - '1'), 0);
        return 0;
      }
      break;
    case WM_KEYUP: OnKeyUp((UINT)wParam); return 0;
    case WM_CHAR:
      for (int i = 0; i < 2; ++i)
        if (table.units[i]) table.units[i]->ProcessMsg(WM_CHAR, wParam, 1);
      return 0;
    case UM_SET_REQUEST_ID:
      // The id is made on first demand. Offline it stays 0, which OnHqAnswer treats as no round.
      if (requestId == 0) NewRequestRound();
      g_ReqId = (unsigned short)requestId;
      return 0;
    case UM_HQ_ANSWER: OnHqAnswer(); Invalidate(FALSE); return 0;
    case UM_UNIT_NOTIFY:
      if (wParam == 1 && table.units[1]) table.units[1]->ProcessMsg(UM_UNIT_SYNC_TIME, (WPARAM)lParam, 0);
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (id >= kFirstTabCommand && id < kFirstTabCommand + kTabCount) {
        SwitchTab((int)(id - kFirstTabCommand));
        return 0;
      }
      if (id >= kMultiDayFirst && id <= kMultiDayFirst + 9) {
        OnMultiDay((int)id);
        return 0;
      }
      if (id == kIntervalStat || id == kIntervalStatKey) {
        // Both commands send the same message; wParam 1 marks the one that came from the keyboard.
        if (table.unitTypes[0] == ZST_UNIT && table.units[0])
          table.units[0]->ProcessMsg(UM_UNIT_INTERVAL_STAT, id == kIntervalStatKey ? 1 : 0, 0);
        return 0;
      }
      if (id == kIndexOverlay) {
        ToggleIndexOverlay();
        return 0;
      }
      if (id == kExport) {
        Export();
        return 0;
      }
      break;
    }
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void RunHistoryDayWindow(int stockNo, int date, CWnd* chartView) {
  // Centred over the main window.
  HWND main = GetMainWindowHandle();
  CHistoryDayDlg dlg(main ? CWnd::FromHandle(main) : nullptr);
  // These fields must be set before DoModal, because OnInitDialog looks up the security and
  // creates the units from them.
  dlg.stockNo = (std::int16_t)stockNo;
  dlg.date = date;
  dlg.chartView = chartView;
  dlg.DoModal();
}
