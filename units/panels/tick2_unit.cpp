// The tick-by-tick trade list.
#include "units/panels/tick2_unit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "pages/page_services.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/panels/panel_settings.h"
#include "units/panels/tick_unit.h"

namespace {
COLORREF C(int n) { return SchemeColor(n); }
constexpr COLORREF kPurple = 0xC000C0, kGrey = 0x808080;
constexpr int kRowHeight = 18;
constexpr int kMaxPath = 260;
constexpr int kTimerPoll = 4370;

// Records without a time or a price are left out of the list and the export. They stay in the
// buffer and still count in its indexes and totals.
bool Drawn(const tick_by_tick_record& t) { return t.time != 0 && t.price != 0; }
std::string NameOf(const security_record* s) { return GbkToUtf8(FieldText(s->name, sizeof s->name)); }
// The high byte of value is the direction and the low byte the fraction of the volume: 0x0132 is
// direction 1, drawn as S, with fraction 50.
int Direction(const tick_by_tick_record& t) { return ((std::uint16_t)t.value >> 8) & 0xFF; }
int Fraction(const tick_by_tick_record& t) { return (std::uint16_t)t.value & 0xFF; }

int ScreenHeight() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

// The price step marks: a small triangle up in the rise colour, down in the fall colour.
void DrawStep(CDC* dc, int x, int y, int step) {
  if (step != 1 && step != 2) return;
  const COLORREF c = step == 1 ? C(3) : C(6);
  // Four lines form the triangle, from x + 3 to x + 4 at the tip up to x to x + 7 at the base. For
  // a fall the same lines are stacked from the bottom up.
  for (int i = 0; i < 4; ++i) {
    const int row = step == 1 ? y + i : y + 3 - i;
    g_DrawKit.DrawLineEx(dc, x + 3 - i, row, x + 4 + i, row, c, PS_SOLID, 1);
  }
}
}  // namespace

CTick2Unit::CTick2Unit(const unit_create_info* info) : CUnit(info) {}
CUnit* CreateTick2Unit(const unit_create_info* info) { return new CTick2Unit(info); }

// Finds the security by the code and market saved when it was set, since its place in the table
// may change. The stored number is tried first; if another security is there now, a search by code
// follows and stockNo is corrected. That is why this method isn't const. It returns null when the
// security can't be found.
security_record* CTick2Unit::Current() {
  if (stockNo == -1 || stockNo >= 10000 || m_market < 0 || !g_StockTable) return nullptr;
  security_record* s = g_StockTable->GetStockByIndex(stockNo);
  if (s && s->market == m_market && std::strncmp(s->code, m_code, sizeof m_code) == 0) return s;
  s = g_StockTable->FindStock(m_code, m_market);
  if (!s || s->market != m_market || std::strncmp(s->code, m_code, sizeof m_code) != 0) return nullptr;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return nullptr;
  stockNo = (std::int16_t)n;
  return s;
}

// The big list asks for 180 records. The small one goes by screen height: 40 above 800 pixels, 15
// below 650 unless the unit is in a layout, else 30, which includes the fallback height of 768.
int CTick2Unit::FirstPageCount() const {
  if (style == TICK_BIG) return 180;
  const int h = ScreenHeight();
  if (h > 800) return 40;
  if (h < 650 && !inLayout) return 15;
  return 30;
}

// The four requests, told apart by sub when the answer returns: 0 loads the first page, 1 an older
// page beyond the totalCount records held, 2 the records from nextSequence on, and 3 asks how far
// the sequence has come. It returns 0 if nothing went out. Callers that raised pending must then
// lower it, or the poll stays blocked.
int CTick2Unit::Send(int sub) {
  security_record* s = Current();
  if (!s || !g_HqProtocol) return 0;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, sub);
  int sent = 0;
  switch (sub) {
    case 0: sent = g_HqProtocol->ReqTickByTickMore(s, 0, FirstPageCount(), 1); break;
    case 1: sent = g_HqProtocol->ReqTickByTickMore(s, totalCount, kTick2Page, 1); break;
    case 2: sent = g_HqProtocol->ReqTickByTickMore(s, (int)nextSequence, kTick2Page, 0); break;
    case 3: sent = g_HqProtocol->ReqTickByTick(s, (int)nextSequence); break;
    default: break;
  }
  if (sent) {
    ++requestsSent;
    lastSub = sub;
  }
  return sent;
}

int CTick2Unit::Parse(std::vector<tick_by_tick_record>& out, std::uint32_t* sequence) {
  security_record* s = Current();
  // The parser writes straight into the vector, so room for a full page is made first and cut to
  // the real count afterwards.
  out.assign((size_t)kTick2Page, tick_by_tick_record{});
  int value = 0;
  const int n = s && g_HqProtocol ? g_HqProtocol->ParseTickByTickMore(s, out.data(), kTick2Page, &value) : 0;
  out.resize((size_t)std::clamp(n, 0, kTick2Page));
  // A negative count leaves the caller's sequence as it was, while an empty page still updates it.
  if (sequence && n >= 0) *sequence = (std::uint32_t)value;
  return (int)out.size();
}

// Starts the list over from an answer or, with fromAnswer zero, empties it and may send the first
// request. The view is put at the newest record; an empty list gives lastShown = -1. pageSize and
// firstShown remain 0 until DrawAll works them out from the panel's size.
void CTick2Unit::LoadTicks(int fromAnswer, int sendRequest) {
  quote = quote_record{};
  pageSize = firstShown = totalCount = 0;
  buffer.clear();
  security_record* s = Current();
  if (s) {
    g_StockTable->GetQuote(s, &quote);
    if (fromAnswer) {
      Parse(buffer, &nextSequence);
      BuildRowMarks();
    } else if (g_Online && sendRequest) {
      Send(0);
    }
  }
  totalCount = (int)buffer.size();
  visibleCount = totalCount;
  lastShown = totalCount - 1;
}

// Compares each record with the one before it. Seconds 10, 10, 10, 11 give sameSecond 0, 1, 2, 0,
// and prices 5, 6, 6, 4 give steps 0, 1, 0, 2. Both arrays must match the buffer index for index,
// so they are rebuilt whenever records are added at either end.
void CTick2Unit::BuildRowMarks() {
  const size_t n = buffer.size();
  sameSecond.assign(n, 0);
  priceSteps.assign(n, 0);
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == 0) continue;
    if (SecondsOf(buffer[i]) == SecondsOf(buffer[i - 1])) sameSecond[i] = ++count;
    else count = 0;
    if (buffer[i].price > buffer[i - 1].price) priceSteps[i] = 1;
    else if (buffer[i].price < buffer[i - 1].price) priceSteps[i] = 2;
  }
}

void CTick2Unit::OnAnswer(int sub) {
  TakeAnswer(sub);
  // A Page Up at the top that met the poll's request out asks for the older page now.
  if (olderWanted && !pending) {
    olderWanted = 0;
    // If the answer was itself an older page, the wish has been met and nothing more is sent.
    if (sub != 1 && g_Online && !exhausted) {
      pending = 1;
      if (!Send(1)) pending = 0;
    }
  }
}

void CTick2Unit::TakeAnswer(int sub) {
  // This answer just notes the latest sequence number. The list stays as it is, and OnTimer
  // compares the two numbers on its next tick.
  if (sub == 3) {
    pending = 0;
    int value = 0;
    if (security_record* s = Current(); s && g_HqProtocol && g_HqProtocol->ParseTickByTick(s, &value))
      latestSequence = (std::uint32_t)value;
    return;
  }
  pending = 0;
  answered = 1;
  if (sub == 0) {
    LoadTicks(1, 1);
    return;
  }
  // Must be taken before records are added, because totalCount changes below and the comparison
  // would then be wrong.
  const bool atNewest = lastShown >= totalCount - 1;
  std::vector<tick_by_tick_record> page;
  if (sub == 1) {
    Parse(page, nullptr);
    const int B = (int)page.size();
    if (B == 0) {
      // An empty older page means there is nothing further back. PageUp stops asking until a new
      // request or another security resets this.
      exhausted = 1;
      return;
    }
    page.insert(page.end(), buffer.begin(), buffer.end());
    buffer.swap(page);
    totalCount += B;
    visibleCount = totalCount;
    // The older records go in front, so the indexes of those already held move up by B.
    firstShown += B;
    if (atNewest) {
      // When the newest record was on view, the page moves up to end just before the former first
      // row. Having shown rows from 0 with a page of 20, B = 30 gives max(30, 20) - 1 = 29, so
      // rows 10 to 29 follow.
      lastShown = style == TICK_SMALL ? std::max(firstShown, pageSize) - 1
                                           : std::max(firstShown, std::min(totalCount, pageSize)) - 1;
      if (lastShown < 0) lastShown = 0;
    } else {
      // Otherwise the same records stay on view: rows 0 to 19 become 100 to 119 after 100 older
      // ones arrive.
      lastShown += B;
    }
    BuildRowMarks();
  } else if (sub == 2) {
    std::uint32_t next = nextSequence;
    Parse(page, &next);
    nextSequence = next;
    const int B = (int)page.size();
    if (B <= 0) return;
    buffer.insert(buffer.end(), page.begin(), page.end());
    totalCount += B;
    visibleCount = totalCount;
    // The view follows new trades just if it was at the end. Someone reading further up keeps the
    // same rows, since adding at the tail moves no index.
    if (atNewest) lastShown = totalCount - 1;
    BuildRowMarks();
  }
}

// Keeps one request under way at a time and waits until the first page has been answered.
void CTick2Unit::OnTimer() {
  if (!g_Online || pending || !answered || !Current()) return;
  if (!IsLevel2Enabled()) return;
  pending = 1;
  // Records are fetched when the known end is ahead of what has been read, otherwise the end is
  // asked for. With next 100 and latest 120 this sends 2; once next has reached 120 it goes back
  // to 3.
  if (!Send(nextSequence < latestSequence ? 2 : 3)) pending = 0;
}

void CTick2Unit::PageUp() {
  if (firstShown > 0) {
    // The new page ends just above the current one: first row 50 with a page of 20 gives 49. Near
    // the top it is kept full, so first row 5 gives 19, not 4.
    lastShown = std::max(firstShown, pageSize) - 1;
    if (lastShown < 0) lastShown = 0;
  } else if (g_Online && !exhausted) {
    if (pending) {
      // A request is already out, so the wish is noted and OnAnswer sends it once the answer is
      // in.
      olderWanted = 1;
    } else {
      pending = 1;
      if (!Send(1)) pending = 0;
    }
  }
  Paint();
}

void CTick2Unit::PageDown() {
  // Steps one page down but not past the newest record: 40 with a page of 20 and 50 records ends
  // at 49. Before the first drawing pageSize may be 0, hence the step of at least 1.
  if (lastShown < visibleCount - 1) lastShown = std::min(visibleCount - 1, lastShown + std::max(1, pageSize));
  Paint();
}

// Writes the whole buffer, not just the rows on view, as tab-separated GBK text. Without a path or
// a security it returns 0 without a message; the other failures show one. Once the file is written
// the result is 1, even if the user declines to open it.
int CTick2Unit::ExportToFile(const char* path) {
  HWND hwnd = owner ? owner->GetSafeHwnd() : nullptr;
  security_record* s = Current();
  if (!path || !*path || !s) return 0;
  // The limit includes the terminator: 259 bytes are accepted, 260 are refused.
  if (std::strlen(path) >= (size_t)kMaxPath) {
    AppMessageBox(hwnd, (std::string("文件创建错误!\n") + std::strerror(ENAMETOOLONG)).c_str(), MB_ICONWARNING);
    return 0;
  }
  std::string text;
  char line[256];
  std::snprintf(line, sizeof line, "                  %d %s (%s) 逐笔成交明细\r\n\r\n", g_ListDate, NameOf(s).c_str(),
                s->code);
  text += line;
  std::snprintf(line, sizeof line, "%8s\t%8s\t%10s\t%s\r\n", "时间", "价格", "成交量", "方向");
  text += line;
  for (const tick_by_tick_record& t : buffer) {
    if (!Drawn(t)) continue;
    const int dir = Direction(t);
    // Prices are held in ten-thousandths, so 123400 is written as 12.340. A direction other than 0
    // or 1 leaves its column empty.
    std::snprintf(line, sizeof line, "%s\t%8.3f\t%10d\t%s\r\n", FormatSeconds(SecondsOf(t)).c_str(), t.price * 0.0001,
                  (int)t.volume, dir == 0 ? "B" : dir == 1 ? "S" : "");
    text += line;
  }
  if (!WriteFileAtomic(path, Utf8ToGbk(text))) {
    // errno may be 0 even though writing failed; EIO then stands in, so the message does not
    // report success.
    AppMessageBox(hwnd, (std::string("文件创建错误!\n") + std::strerror(errno ? errno : EIO)).c_str(), MB_ICONWARNING);
    return 0;
  }
  if (AppMessageBox(hwnd, "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK) ShellOpen(path);
  return 1;
}

LRESULT CTick2Unit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) {
    // The base class goes first because the code below reads stockNo and security after it has
    // run.
    CUnit::ProcessMsg(message, wParam, lParam);
    std::memset(m_code, 0, sizeof m_code);
    m_market = -1;
    answered = pending = exhausted = olderWanted = 0;
    nextSequence = latestSequence = 0;
    buffer.clear();
    sameSecond.clear();
    priceSteps.clear();
    totalCount = visibleCount = 0;
    lastShown = -1;
    if (stockNo != -1 && stockNo < 10000 && security) {
      // Code and market are copied, and the pointer is dropped further down; from here on Current
      // finds the security by these copies. The last byte stays 0 from the memset. For no security
      // or one from 10000 up, m_market remains -1 and Current returns null.
      std::memcpy(m_code, security->code, sizeof m_code - 1);
      m_market = security->market;
    }
    security = nullptr;
    return 1;
  }
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_KEYDOWN: {
      // A negative result means the key was not used here, and the base class gets it.
      const int r = TradeListKey(style, (unsigned)wParam, owner, [this] { PageUp(); }, [this] { PageDown(); });
      return r >= 0 ? r : CUnit::ProcessMsg(message, wParam, lParam);
    }
    case WM_TIMER:
      if (wParam == kTimerPoll) OnTimer();
      return 1;
    case UM_HQ_ANSWER:
      if (wParam <= 3) OnAnswer((int)wParam);
      Paint();
      return 1;
    case UM_UNIT_REQUEST: {
      pending = 1;
      exhausted = 0;
      answered = 0;
      // Comparing the counter before and after shows whether Send really got a request out. If
      // not, pending has to be lowered again, because OnTimer does nothing while it is set.
      const int before = requestsSent;
      LoadTicks(0, wParam == 0 ? 1 : 0);
      // Without premium quotes (or offline) nothing goes out: the notice shows, nothing waits.
      if (requestsSent == before && g_Online && IsLevel2Enabled()) pending = 0;
      if (!g_Online) pending = 0;
      return 1;
    }
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CTick2Unit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

// Draws the records from..to in one column if rows is 0, otherwise in groups of that many rows
// side by side. W is the width the columns are laid out in, and groupWidth the distance between
// groups: W = 186 gives P = 60 and V = 121. Skipped records take no row.
void CTick2Unit::DrawRows(CDC* dc, security_record* s, int groupWidth, int y0, int rows, int from, int to, int W) {
  const int P = (W - 6) / 3, V = (2 * W - 12) / 3 + 1;
  const float prev = quote.prev_close;
  const bool big = style == TICK_BIG;
  const float scale = s->volume_unit;
  const bool warrant = GetSecurityClass((std::uint8_t)s->market, s->code) == 1 ||
                       GetSecurityClass((std::uint8_t)s->market, s->code) == 12;
  int prevSeconds = from > 0 && from - 1 < totalCount ? SecondsOf(buffer[(size_t)from - 1]) : 0;
  int drawnBefore = 0, lastMinute = -1, lastSecondsDrawn = -1;
  for (int i = from, row = 0; i <= to && i < totalCount; ++i) {
    const tick_by_tick_record& t = buffer[(size_t)i];
    if (!Drawn(t)) continue;
    // Times never run backwards on screen: a record stamped earlier than the one before it shows
    // that one's time. The start value comes from the record just above the page, so scrolling
    // gives the same result.
    const int seconds = std::max(SecondsOf(t), prevSeconds);
    prevSeconds = seconds;
    const int group = rows > 0 ? row / rows : 0;
    const int x = group * groupWidth;
    // With 20 rows to a group, row 25 is drawn in group 1 at its row 5.
    const int y = y0 + (rows > 0 ? row % rows : row) * kRowHeight;
    const int rowInGroup = rows > 0 ? row % rows : row;
    ++row;
    // Ties the buffer index to the place where it was drawn; the two can't be derived from each
    // other once records have been skipped.
    drawnRows.push_back({i, x, y});
    const int right = big ? x + groupWidth : RectWidth(rect);
    const int minute = seconds / 60;
    // The dotted line marks a new minute. It is left out at the top of a group, where there is no
    // row above to separate.
    if (drawnBefore && rowInGroup > 0 && minute != lastMinute)
      g_DrawKit.DrawDottedLine(dc, x + 1, y - 1, right - 1, y - 1, C(1), 4);
    // Within one second the time is shown once; later rows show their running number, so the
    // second trade reads 2 and the third 3.
    if (drawnBefore && seconds == lastSecondsDrawn)
      g_DrawKit.TextOutRightF(nullptr, dc, x, y, kGrey, 59, "%d", (i < (int)sameSecond.size() ? sameSecond[(size_t)i] : 0) + 1);
    else
      g_DrawKit.TextOutF(nullptr, dc, x + 3, y, C(9), "%s", FormatSeconds(seconds).c_str());
    drawnBefore = 1;
    lastMinute = minute;
    lastSecondsDrawn = seconds;
    g_DrawKit.DrawPrice(nullptr, dc, x + P + 3, y, (float)(t.price * 0.0001), prev, decimals, P, 0);
    DrawStep(dc, x + V, y + 3 + 4, i < (int)priceSteps.size() ? priceSteps[(size_t)i] : 0);
    const COLORREF vc = IsHighlightVolume(t.volume, s) ? kPurple : C(18);
    // The small list shows whole units alone. The big one adds the fraction: none for a unit of 1,
    // one digit for 10, two for others, so 12 with fraction 5 reads 12.05. Security classes 1 and
    // 12 take the two-digit form whatever their unit.
    if (!big) {
      g_DrawKit.TextOutRightF(nullptr, dc, x + V, y, vc, P - 8, "%9d", (int)t.volume);
    } else if (scale == 1.f && !warrant) {
      g_DrawKit.TextOutRightF(nullptr, dc, x + V, y, vc, P + 14, "%12d", (int)t.volume);
    } else if (scale == 10.f && !warrant) {
      g_DrawKit.TextOutRightF(nullptr, dc, x + V, y, vc, P + 14, "%12d.%d", (int)t.volume, Fraction(t) % 10);
    } else {
      g_DrawKit.TextOutRightF(nullptr, dc, x + V, y, vc, P + 14, "%12d.%02d", (int)t.volume, Fraction(t) % 100);
    }
    const int dir = Direction(t);
    if (dir == 0) g_DrawKit.TextOutRightF(nullptr, dc, right - 16, y, C(3), 14, "B");
    else if (dir == 1) g_DrawKit.TextOutRightF(nullptr, dc, right - 16, y, C(6), 14, "S");
  }
}

void CTick2Unit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  drawnRows.clear();
  noticeShown = 0;
  // A different background tells the user that the newest record is not on view.
  const bool behind = totalCount >= 1 && lastShown != totalCount - 1;
  g_DrawKit.FillBar(dc, 0, 0, w, h, behind ? 10 : 6);
  security_record* s = Current();
  if (!s) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  const bool big = style == TICK_BIG;
  if (h >= 20) {
    if (g_Online && !IsLevel2Enabled()) {
      // Without premium quotes nothing is asked for: say why the list stays empty.
      // On two lines where the panel is too narrow for one (it ended cut off).
      const std::string notice = kTick2Notice;
      const std::size_t cut = notice.find("Level2");
      const int y = big ? 30 : 4;
      // Too wide for one line, the notice is split before the word "Level2"; if the word is absent
      // it stays on one line.
      if (6 + (int)dc->GetTextExtent(notice).cx <= w - 2 || cut == std::string::npos) {
        g_DrawKit.TextOutF(nullptr, dc, 6, y, C(9), "%s", notice.c_str());
      } else {
        const int lineHeight = std::max(14, (int)dc->GetTextExtent(notice).cy + 2);
        g_DrawKit.TextOutF(nullptr, dc, 6, y, C(9), "%s", notice.substr(0, cut).c_str());
        g_DrawKit.TextOutF(nullptr, dc, 6, y + lineHeight, C(9), "%s", notice.substr(cut).c_str());
      }
      noticeShown = 1;
    } else if (!big) {
      if (visibleCount >= 1) {
        // The order matters: the page size comes from the height, then lastShown is brought into
        // range, and firstShown follows from both. A height of 200 gives 11 rows, so with 39 as
        // last row the first is 29. Paging and answer handling rely on these values from the last
        // drawing.
        pageSize = std::max(1, (h - 2) / kRowHeight);
        lastShown = std::clamp(lastShown, 0, visibleCount - 1);
        firstShown = std::max(0, lastShown - pageSize + 1);
        DrawRows(dc, s, 0, 2, 0, firstShown, lastShown, w);
      }
    } else {
      const int W = std::max(120, g_FixedWidth);
      SIZE title{};
      g_DrawKit.TextOutF(&title, dc, 18, 3, C(7), "%6s %8s 逐笔成交明细", s->code, NameOf(s).c_str());
      g_DrawKit.TextOutF(nullptr, dc, 18 + title.cx + 42, 3, g_ColorsExt[7], "  Up/PageUp:上翻 Down/PageDown:下翻");
      // As many column groups as fit, at least one, share the width evenly: w = 800 with W = 181
      // gives 800 / 200 = 4 groups, 199 pixels apart.
      const int N = std::max(1, w / (W + 19)), gw = (w - 1) / N;
      const int P = (W - 6) / 3, V = (2 * W - 12) / 3 + 1;
      DrawLine(dc, 0, 26, w, 26);
      DrawLine(dc, N * gw, 26, N * gw, h);
      for (int g = 0; g < N; ++g) {
        const int x = g * gw;
        g_DrawKit.TextOutF(nullptr, dc, x + 3, 28, C(9), "成交时间");
        g_DrawKit.TextOutRightF(nullptr, dc, x + P + 3, 28, C(9), P, "价格");
        g_DrawKit.TextOutRightF(nullptr, dc, x + V, 28, C(9), P + 14, "成交量");
        DrawLine(dc, x + gw, 26, x + gw, h);
      }
      DrawLine(dc, 0, 48, w, 48);
      const int rows = std::max(1, (h - 52) / kRowHeight);
      // A page spans all groups: a height of 500 gives 448 / 18 = 24 rows, and four groups make 96
      // records.
      pageSize = rows * N;
      if (visibleCount >= 1) {
        lastShown = std::clamp(lastShown, 0, visibleCount - 1);
        firstShown = std::max(0, lastShown - pageSize + 1);
        DrawRows(dc, s, gw, 52, rows, firstShown, lastShown, W);
      }
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
