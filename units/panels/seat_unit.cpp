// The broker queue: requests, the entries read with their ends forced, the
// drawing of both sides, the name switch, tips and double clicks.
#include "units/panels/seat_unit.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/small_helpers.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/panels/panel_settings.h"

// Requests the broker queue of one extended-market security, keeps both sides as fixed-size text
// entries and draws them as a grid of seats. A request or a changed quote sends a query through
// LoadAndRequest, and the answer message has the same method replace the lists before the repaint.
// DrawAll records the rectangles of the drawn seats and of the name switch. Tips, clicks and
// double clicks are resolved against those, so they depend on the last paint. The tracked seat and
// the name switch are shared by all units of this kind.
int g_TrackedSeat = -1;
int g_SeatShowNames = 0;

namespace {

COLORREF C(int n) { return SchemeColor(n); }
}  // namespace

// Reads the leading digits up to the first other character: "0123AB" gives 123. Eight digits are
// the longest number accepted; nine or more give -1.
int SeatNumberOf(const ds_broker_item& e) {
  const char c = (char)e.bytes[0];
  if (c == ' ' || c == '+' || c == '-' || c == 0) return -1;
  // Any other entry is a seat, numbered by its leading digits (none: seat 0,
  // as a name without a number reads). A number of more digits than any
  // seat has cannot be read into an int and is no seat.
  int n = 0, digits = 0;
  // Digits past the ninth are still counted but no longer added, so n stays at or below 999999999
  // and can't overflow. The cast to unsigned char is needed because isdigit is undefined for
  // negative values, which GBK bytes may be as plain char.
  for (int i = 0; i < kDsBrokerItemSize - 1 && std::isdigit((unsigned char)e.bytes[i]); ++i, ++digits)
    if (digits < 9) n = n * 10 + (e.bytes[i] - '0');
  return digits < 9 ? n : -1;
}

std::string SeatEntryText(const ds_broker_item& e) {
  // The buffer starts zeroed and its last byte is never copied into, so the text ends even if the
  // entry fills its whole record.
  char t[kDsBrokerItemSize] = {};
  std::memcpy(t, e.bytes, kDsBrokerItemSize - 1);
  return GbkToUtf8(t);
}

// The tip control is created on the owner window. Without an owner it stays uncreated, which is
// why its users test IsCreated first.
CSeatUnit::CSeatUnit(const unit_create_info* info) : CUnit(info) {
  m_tip = std::make_unique<CTipCtrl>();
  if (owner) m_tip->Create(owner, 1);
}

CSeatUnit::~CSeatUnit() {
  // The tool was registered on the owner, so it is removed there while the tip object still
  // exists; m_tip itself is destroyed after this body.
  if (m_tip && m_tip->IsCreated() && owner) m_tip->RemoveTool(owner);
}

CUnit* CreateSeatUnit(const unit_create_info* info) { return new CSeatUnit(info); }

security_record* CSeatUnit::Current() const {
  // Numbers from 10000 up stand for extended-market securities, and the table index is the rest:
  // 10025 is index 25. Smaller numbers yield null, and with that Handles is false.
  if (stockNo < 10000 || !g_StockTable) return nullptr;
  return g_StockTable->GetDsStock(stockNo - 10000);
}

bool CSeatUnit::Handles() const {
  const security_record* s = Current();
  return s && s->category == 2;
}

void CSeatUnit::ClearLists() {
  std::memset(bidSeats, 0, sizeof bidSeats);
  std::memset(askSeats, 0, sizeof askSeats);
  // The cells go with the entries, so the pointer can't hit a seat that has just been cleared
  // before the next paint.
  for (RECT& r : seatCell) SetRectEmpty(&r);
}

// Reloads the quote on every call, then decodes, sends or does both as asked. Offline it empties
// quote and lists. Without a security the quote is empty as well, but the lists stay.
void CSeatUnit::LoadAndRequest(int decode, int send) {
  quote = quote_record{};
  dsQuote = ds_quote_record{};
  if (!g_Online) {
    ClearLists();
    return;
  }
  security_record* s = Current();
  if (!s || !g_StockTable) return;
  g_StockTable->GetDsQuote(s, &quote, &dsQuote);
  // An answer shorter than its head and the entries it counts is dropped: the lists stay.
  const CAnswerReader a = CAnswerReader::Ds();
  // The entry counts of the two sides are the bytes at 11 and 12, behind which the entries start
  // at 13. Counts of 3 and 2 need at least 13 plus five entry sizes.
  if (decode && g_HqProtocol && a.Length() >= 13 + (a.U8(11) + a.U8(12)) * kDsBrokerItemSize) {
    // The lists are emptied before parsing, so entries of a longer previous queue can't remain
    // behind a shorter new one.
    ClearLists();
    g_HqProtocol->ParseDsBrokerQueue(bidSeats, askSeats, 40);
    // The entries are texts of the record's size: each one ends in its last byte.
    for (int i = 0; i < 40; ++i) {
      bidSeats[i].bytes[kDsBrokerItemSize - 1] = 0;
      askSeats[i].bytes[kDsBrokerItemSize - 1] = 0;
    }
  }
  if (send && g_HqProtocol) {
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    // The tag's second part is 1, the wParam for which ProcessMsg decodes an answer; the two must
    // stay equal.
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 1);
    if (g_HqProtocol->ReqDsBrokerQueue(s, 0, 40)) ++requestsSent;
  }
}

// Indexes 0 to 39 are the bid side and 40 to 79 the ask side, as DrawAll stores them. Separators
// and entries that did not fit have empty rectangles and are passed over.
int CSeatUnit::SeatCellAt(POINT p) const {
  for (int i = 0; i < 80; ++i) {
    const RECT& r = seatCell[i];
    if (!IsRectEmpty(&r) && PointInRectStrict(r.left, r.top, r.right, r.bottom, p.x, p.y)) return i;
  }
  return -1;
}

LRESULT CSeatUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    // A paint with wParam 1 first requests anew, with lParam handed on as the request's wParam;
    // zero there means that a query is sent.
    if (stockNo != -1 && Handles() && wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
    Paint();
    return 1;
  }
  // Painting has been dealt with above, so a security of another kind still gets its background
  // and frame. Its other messages go to the base class.
  if (stockNo == -1 || message == UM_UNIT_SET_STOCK || !Handles()) return CUnit::ProcessMsg(message, wParam, lParam);
  const POINT p{(short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top};
  switch (message) {
    case WM_MOUSEMOVE: {
      const int cell = SeatCellAt(p);
      if (cell < 0) return 1;
      const ds_broker_item& e = cell < 40 ? bidSeats[cell] : askSeats[cell - 40];
      char shortName[22] = {}, fullName[62] = {};
      FindBrokerSeat(SeatNumberOf(e), shortName, fullName);
      shownTip = SeatEntryText(e) + "\r\n" + GbkToUtf8(shortName) + "\r\n" + GbkToUtf8(fullName) +
                 "\r\n双击打开经纪席位追踪";
      if (owner && m_tip && m_tip->IsCreated()) {
        // Cells are stored in unit coordinates while the tip is registered on the owner window, so
        // the unit's origin is added back.
        RECT area = seatCell[cell];
        OffsetRect(&area, rect.left, rect.top);
        m_tip->AddToolAndActivate(owner, shownTip.c_str(), &area, 204);
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
      if (PtInRect(&toggleRect, p)) {
        // The switch is global, but just this unit is repainted at once; another seat unit follows
        // at its own next paint.
        g_SeatShowNames = g_SeatShowNames ? 0 : 1;
        Paint();
      }
      return 1;
    case WM_LBUTTONDBLCLK: {
      const int cell = SeatCellAt(p);
      if (cell >= 0)
        PostMessage(GetMainWindowHandle(), UM_SHOW_BROKER_TRACK,
                    (WPARAM)SeatNumberOf(cell < 40 ? bidSeats[cell] : askSeats[cell - 40]), 0);
      return 1;
    }
    case UM_STOCK_PUSHED: {
      // While an answer is awaited a push is ignored, so quick quote changes don't pile up
      // requests. The low 16 bits of wParam carry the security number.
      if (!answered || (int)(std::int16_t)(wParam & 0xFFFF) != stockNo) return 1;
      security_record* s = Current();
      if (!s || !g_StockTable) return 1;
      quote_record q{};
      ds_quote_record d{};
      g_StockTable->GetDsQuote(s, &q, &d);
      // The queue is asked for again just when the quote differs from the one stored; a push
      // without a change costs no request.
      if (std::memcmp(&q, &quote, sizeof q) == 0 && std::memcmp(&d, &dsQuote, sizeof d) == 0) return 1;
      quote = q;
      dsQuote = d;
      answered = 0;
      LoadAndRequest(0, 1);
      return 1;
    }
    case UM_HQ_ANSWER:
      if (wParam == 1) {
        answered = 1;
        LoadAndRequest(1, 0);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      answered = 0;
      // A non-zero wParam reloads the quote without sending a query.
      LoadAndRequest(0, wParam == 0 ? 1 : 0);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CSeatUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CSeatUnit::DrawAll(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  log.Clear();
  g_DrawKit.FillBar(dc, 0, 0, W, H, 6);
  if (stockNo == -1) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 1);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, H);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, W - 1, 0, W - 1, H);
  DrawLine(dc, 0, H - 1, W, H - 1);
  if (H >= 20) {
    if (g_PageTopLine) DrawLine(dc, 0, 0, W, 0);   // the lightning page's panels are framed at the top too
    DrawLine(dc, 0, 21, W, 21);
    DrawLine(dc, W / 2, 0, W / 2, H);
    // The best prices against the previous close.
    auto colour = [&](float v) {
      // Differences within 0.00001 count as unchanged, so float rounding doesn't colour a price
      // that equals the previous close.
      if (v > quote.prev_close + 0.00001f) return C(3);
      if (v < quote.prev_close - 0.00001f) return C(6);
      return C(5);
    };
    const std::string bid = L2Fmt("买一价: %.3f", (double)quote.bid_price[0]);
    const std::string ask = L2Fmt("卖一价: %.3f", (double)quote.ask_price[0]);
    SIZE ext{};
    g_DrawKit.ExtTextOutF(&ext, dc, RECT{3, 3, W - 3, 24}, colour(quote.bid_price[0]), 4, "%s", bid.c_str());
    g_DrawKit.ExtTextOutF(&ext, dc, RECT{3, 3, W - 3, 24}, colour(quote.ask_price[0]), 6, "%s", ask.c_str());
    if (log.on) {
      log.texts.push_back({3, 3, colour(quote.bid_price[0]), bid, 3, 3});
      log.texts.push_back({W - 3, 3, colour(quote.ask_price[0]), ask, W - 3, W - 3});
    }
    // The switch between numbers and names.
    const std::string sw = g_SeatShowNames ? " 切换到编号 " : " 切换到简称 ";
    const int tw = (int)dc->GetTextExtent(sw).cx;
    // The box is centred on the text width: W = 250 and a 90-pixel text give left 80 and right
    // 176. Its top at -1 puts the upper frame edge outside the panel; it is moved to 2 afterwards
    // for the text and the click area.
    RECT box{(W - tw - 6) / 2 + 3, -1, 0, 21};
    box.right = box.left + tw + 6;
    g_DrawKit.FillBarRect(dc, box, 6);
    g_DrawKit.DrawFrameRectEx(dc, box, C(1), PS_SOLID, 1);
    box.top = 2;
    g_DrawKit.ExtTextOutF(&ext, dc, box, C(9), 5, "%s", sw.c_str());
    if (log.on) log.texts.push_back({box.left, box.top, C(9), sw, box.left, box.right});
    toggleRect = box;
    // The seat grid: columns of rows, top to bottom, then the next column.
    for (RECT& r : seatCell) SetRectEmpty(&r);
    // Rows are 18 pixels high and columns 58 wide. H = 154 and W = 250 give 7 rows and 2 columns,
    // so 14 of the 40 entries of a side fit. The loop's check for positive rows also guards the
    // division by rows.
    const int rows = (H - 28) / 18, cols = (W / 2 - 5) / 58;
    CFont* gridFont = g_DrawKit.SelectFont(dc, 3);
    for (int side = 0; side < 2 && rows > 0 && cols > 0; ++side) {
      const int x0 = side ? W / 2 + 5 : 5;
      for (int i = 0; i < 40; ++i) {
        // Entries run down a column first: with 7 rows, entry 9 is in column 1, row 2, at x0 + 58
        // and y = 63.
        const int col = i / rows, row = i % rows;
        if (col >= cols) break;
        const int x = x0 + col * 58, y = 27 + row * 18;
        const ds_broker_item& e = side ? askSeats[i] : bidSeats[i];
        const std::string text = SeatEntryText(e);
        const int seat = SeatNumberOf(e);
        // A separator is drawn but gets no cell, so it has neither tip nor double click. An empty
        // entry still takes up its place in the grid.
        if (seat < 0) {
          if (!text.empty()) L2Text(&log, dc, x, y, C(3), text);
          continue;
        }
        char shortName[22] = {};
        // The broker is looked up just while names are switched on. A seat that isn't found falls
        // back to its own text in the grid font.
        const bool named = g_SeatShowNames && FindBrokerSeat(seat, shortName, nullptr);
        CFont* nameFont = named ? g_DrawKit.SelectFont(dc, 6) : nullptr;
        L2Text(&log, dc, x, y, seat == g_TrackedSeat ? C(18) : C(9), named ? GbkToUtf8(shortName) : text);
        if (nameFont) g_DrawKit.RestoreFont(dc, nameFont);
        SetRect(&seatCell[side * 40 + i], x, y, x + 58, y + 17);
      }
    }
    g_DrawKit.RestoreFont(dc, gridFont);
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
