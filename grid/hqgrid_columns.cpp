// The column catalogue and the cell formatter of the quote grid.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "common/code_rules.h"
#include "common/format.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "net/hq_messages.h"
#include "platform/core/gbk.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"

// Turns a column id into what the quote grid shows: a caption, a default width, a $ code and, for
// one security, the cell's text, raw text, number and colour. The id is both the index into the
// three tables and the case label in FormatCell, so a column inserted in the middle shifts them
// all, and with them StatSlot and the ids tested in GridColumnCaption. FormatCell works from the
// records its caller passes and hands the result back through its output parameters.
// BuildColumnCodeMap has to run before LookupColumnCode can find a code.
float g_GridIndexChangeSz = 0;
float g_GridIndexChangeSh = 0;

// Indexed by column id. A percent sign is written twice here and GridColumnCaption reduces it to
// one, so read captions through that function. Id 87 has an empty caption but keeps its place so
// that later ids do not move.
const char* const g_ColumnCaptions[kGridBuiltinColumns] = {
    "代码   ", "名称", "昨收", "今开", "最高", "最低", "现价", "买入价",
    "卖出价", "总量", "总金额", "现量", "日涨跌", "笔涨跌", "涨幅%%", "振幅%%",
    "均价", "市盈(动)", "委比%%", "内盘", "外盘", "内外比", "委量差", "买量一",
    "卖量一", "买价一", "卖价一", "买价二", "买量二", "卖价二", "卖量二", "买价三",
    "买量三", "卖价三", "卖量三", "量比", "换手%%", "流通股本", "流通市值", "AB股总市值",
    "多空平衡", "多头获利", "多头止损", "空头回补", "空头止损", "强弱度%%", "涨速%%", "活跃度",
    "每笔均量", "每笔换手", "更新日期", "上市日期", "总股本(万)", "国家股", "利润同比", "收入同比",
    "B股(或A)", "H股", "职工股", "总资产(万)", "流动资产", "固定资产", "无形资产", "长期投资",
    "流动负债", "长期负债", "公积金", "净资产", "主营收入", "主营利润", "市净率", "营业利润",
    "投资收益", "经营现金流", "总现金流", "存货", "利润总额", "税后利润", "净利润", "未分利润",
    "调整后净资", "净益率%%", "每股未分配", "每股收益", "每股公积", "每股净资", "权益比%%", "",
    "外汇简称", "结算", "昨结", "买卖差价", "单位", "币种", "均价", "收益率",
    "年高", "年低", "参考价", "参考量", "每股股息", "市盈", "类型", "性质",
    "贡杆比率", "行使价", "到期日", "仓差", "开仓", "平仓", "当日DDX", "当日DDY",
    "当日DDZ", "日DDX", "日DDY", "日DDX", "日DDY", "DDX连红", "10日红DDX", "主买净额",
    "主力净流入", "日净流入", "日净流入", "主力活跃%%", "日活跃%%", "日活跃%%", "大单买入%%", "大单卖出%%",
    "总盘委比", "逐笔均量", "H股代码", "H股名称", "H现价", "H涨幅%%", "H总量", "H股本",
    "H换手%%", "溢价(汇)", "溢价率%%", "热盘委比", "热盘额比", "资金流入率%%",
};

const float g_DefaultColumnWidths[kGridBuiltinColumns] = {
    6, 8, 8, 8, 8, 8, 8, 7, 7, 7, 9, 6, 8, 7,
    7, 7, 8, 8, 7, 7, 7, 7, 7, 7, 7, 8, 8, 7,
    7, 7, 7, 7, 7, 7, 7, 8, 7, 11, 10, 11, 9, 9,
    9, 9, 9, 9, 7, 7, 9, 9, 9, 9, 11, 10, 9, 9,
    11, 11, 9, 13, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    9, 11, 11, 11, 11, 11, 10, 10, 10, 10, 11, 8, 11, 9,
    9, 9, 8, 12, 8, 8, 9, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 10, 7, 7, 7, 9, 9, 9, 9, 9, 8, 9, 9,
    9, 9, 9, 9, 9, 9, 10, 9, 11, 11, 11, 11, 11, 11,
    10, 10, 9, 9, 8, 17, 9, 9, 9, 8, 9, 8, 9, 9,
    9, 12,
};

// Same index as the captions. A null entry means the column has no code; BuildColumnCodeMap skips
// it, so such a column cannot be reached by LookupColumnCode.
const char* const g_ColumnCodes[kGridBuiltinColumns] = {
    "$ZQDM", "$ZQJC", "$ZRSP", "$JRKP", "$ZGCJ", "$ZDCJ", "$ZJCJ", "$ZGJM",
    "$ZDJM", "$CJL", nullptr, "$XS", "$QRSD", "$QBSD", "$ZAF", "$ZEF",
    "$JUNJ", "$SYL", "$WTB", "$LP", "$WP", "$LWB", "$WLC", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "$LIANGB", "$J_HSL", "$J_LTGB", "$J_LTSZ", "$J_ZSZ",
    "$DKPH", "$DTHL", "$DTZS", "$KTHB", "$KTZS", "$QRD", "$ZANGSU", "$HYD",
    "$MBZL", "$MBHSL", nullptr, "$J_START", "$J_ZGB", nullptr, nullptr, nullptr,
    "$J_BG", "$J_HG", nullptr, "$J_ZZC", "$J_LDZC", "$J_GDZC", "$J_WXZC", "$J_CQTZ",
    "$J_LDFZ", "$J_CQFZ", "$J_ZBGJJ", "$J_JZC", "$J_ZYSY", "$J_ZYLY", "$SJL", "$J_YYLY",
    "$J_TZSY", "$J_JYXJL", "$J_ZXJL", "$J_CH", "$J_LYZE", "$J_SHLY", "$J_JLY", "$J_WFPLY",
    "$J_TZMGJZ", nullptr, "$J_MGWFP", "$J_MGSY", "$J_MGGJJ", "$J_MGJZC", "$J_GDQYB", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int g_GridShortPeriod = 10;
int g_GridLongPeriod = 60;

std::string GridColumnCaption(int id) { return GridColumnCaption(id, g_GridShortPeriod, g_GridLongPeriod); }

// An id outside the table gives an empty string. The columns over several days store only the tail
// of their caption and get the day count in front: with 10 and 60 days, id 113 becomes "10日DDX"
// and id 115 "60日DDX".
std::string GridColumnCaption(int id, int shortDays, int longDays) {
  if (id < 0 || id >= kGridBuiltinColumns) return {};
  std::string c;
  for (const char* p = g_ColumnCaptions[id]; *p; ++p) {
    c += *p;
    if (p[0] == '%' && p[1] == '%') ++p;
  }
  if (id == 113 || id == 114 || id == 121 || id == 124) return std::to_string(shortDays) + c;
  if (id == 115 || id == 116 || id == 122 || id == 125) return std::to_string(longDays) + c;
  return c;
}

namespace {

// Prices and ratios at or below this count as absent, and two prices closer than this count as
// equal, so float rounding does not colour an unchanged price.
constexpr float kEps = 0.0001f;

COLORREF ListColour(int k) { return g_ColorsExt[k]; }   // scheme entries 21 + k
COLORREF RiseColour() { return ListColour(5); }
COLORREF FallColour() { return ListColour(6); }
COLORREF LevelColour() { return ListColour(7); }
COLORREF CodeColour() { return ListColour(8); }
COLORREF VolumeColour() { return ListColour(9); }
COLORREF AmountColour() { return ListColour(10); }
COLORREF TextColour() { return g_Colors[9]; }
COLORREF UpDown(float v, float ref) {
  if (v > ref + kEps) return RiseColour();
  if (v < ref - kEps) return FallColour();
  return LevelColour();
}

std::string Printf(const char* fmt, double v) {
  char b[128];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}
std::string PrintfInt(const char* fmt, long v) {
  char b[64];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}
std::string Trim(std::string s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(a, e - a + 1);
}

// F[n] of the financial block: 50 and 51 dates, 52..80 floats.
float Fin(const security_record* s, int n) {
  // A float holds whole numbers exactly only up to 16777216, so an eight-digit date can be off by
  // one here. FormatCell therefore prints dates from the integer fields.
  if (n == 50) return (float)s->base_update_date;
  if (n == 51) return (float)s->listing_date;
  if (n >= 52 && n <= 80) return s->finance[n - 52];
  return 0;
}
bool IsFutures(const security_record* s) { return s->market >= 2 && s->category == 3; }
// Open interest and opened positions of a futures quote.
std::uint32_t OpenInterest(const quote_record* q) { return q->inner_volume; }
// For futures the quote record's fields carry other figures: inner_volume is the open interest,
// stamp_raw the opened volume and ext1 the bits of a float settlement price. Check IsFutures
// before using these three helpers, as the callers in FormatCell do.
std::uint32_t OpenedVolume(const quote_record* q) { return q->stamp_raw; }
float Settlement(const quote_record* q) {
  float f;
  // The four bytes are copied, not converted: a cast of ext1 would turn the bit pattern into a
  // meaningless large number.
  std::memcpy(&f, &q->ext1, 4);
  return f;
}
std::string NameUtf8(const security_record* s) {
  // strnlen bounds the read, because a name that fills the whole array has no terminating zero.
  return GbkToUtf8(std::string_view(s->name, strnlen(s->name, sizeof s->name)));
}

const char* WarrantStyleName(int ex) {
  switch (ex) {
    case 1: return "欧式";
    case 2: return "美式";
    case 3: return "百慕大";
    default: return "--- ";
  }
}
const char* WarrantKindName(int wk) {
  switch (wk) {
    case 0: return "认购";
    case 1: return "认沽";
    case 2: return "牛证";
    case 3: return "熊证";
    default: return "--- ";
  }
}

// Slot of the statistics record of columns 110..129 and 139..141; -1 none.
int StatSlot(int id) {
  // Entry i belongs to column 110 + i. The values -2 and -3 are no slots but marks for columns 117
  // and 118, whose two counts share slot 12; they must stay different from -1, which means no
  // statistics column.
  static const int slots[] = {0, 1, 2, 5, 9, 6, 10, -2, -3, 30, 20, 24, 25, 21, 28, 29, 13, 14, 15, 17};
  if (id >= 110 && id <= 129) return slots[id - 110];
  if (id == 139) return 18;
  if (id == 140) return 19;
  if (id == 141) return 31;
  return -1;
}

void SetVolume(std::int64_t v, std::string* text, std::string* raw) {
  *text = FormatVolumeText((std::int32_t)v);
  if (raw) *raw = PrintfInt("%ld", (long)v);
}

// Minutes of trading that the day's volume is spread over, for the volume ratio. Markets 0 and 1
// use the default sessions, others those of their market slot. A result of 0, as when the slot is
// not found, leaves the ratio cell at the missing value.
int TradeMinutesElapsed(const security_record* s, const ds_quote_record* ds) {
  trading_sessions ses{};
  if (s->market == 0 || s->market == 1) {
    GetDefaultSessions(s->market == 1 ? 1 : 0, &ses);
    return CurrentTradeMinute(ses);
  }
  if (!g_StockTable) return 0;
  ds_time_record* slot = g_StockTable->GetDsMarketSlot(s->ds_time_slot);
  if (!slot) return 0;
  CopyMarketSessions(slot, &ses);
  if (ds) {
    std::int32_t date = 0;
    std::memcpy(&date, ds->bytes97, 4);
    // A quote from another trade date holds a complete day's volume, so it is divided by the full
    // session length instead of the minutes elapsed today.
    if (date != TodayTradeDate(slot)) return TotalTradeMinutes(ses);
  }
  return CurrentTradeMinute(ses);
}

std::string ReportMark(float months) {
  switch ((int)months) {
    case 3: return "㈠";
    case 6: return "㈡";
    case 9: return "㈢";
    case 12: return "㈣";
    default: return "";
  }
}

}  // namespace

// The output starts as the missing value with number 0, and a case overwrites it only when it has
// a figure, so a plain break means "no data". The caller must set style->decimals beforehand, and
// also a default colour and alignment, since several cases leave those untouched. A null security
// or an unknown id returns at once; a null quote is read as all zeros.
void CHqgridModel::FormatCell(int id, const security_record* s, const quote_record* q, const ds_quote_record* ds,
                              const stock_stat_record* st, grid_cell_style* style, float* value, std::string* text,
                              std::string* rawText) {
  // Without a raw text wanted (a repaint) none is made.
  std::string unwanted;
  // Keeps the caller's own pointer, because rawText is redirected to a dummy below. Code that has
  // to format a separate raw text tests wantedRaw; testing rawText would always succeed.
  std::string* const wantedRaw = rawText;
  if (!rawText) rawText = &unwanted;
  *text = kMissingValue;
  rawText->clear();
  *value = 0;
  if (id < 0 || id >= kGridBuiltinColumns || !s) return;
  quote_record zq{};
  if (!q) q = &zq;
  const bool index = IsIndexSecurity(s) != 0;
  const int dec = style->decimals;
  auto price = [&](float v) { return FormatFixed(v, dec, 0); };
  auto pct2 = [&](float v) { return FormatFixed(v, 2, 0); };
  const float P = q->prev_close, L = q->last;

  // The financial columns read the security record alone and return early, past the trimming at
  // the end. Indices have no such figures and show the missing value in both texts.
  if (id == 50 || (id >= 52 && id <= 80)) {
    if (index) {
      *rawText = *text;
      return;
    }
    if (id == 50) {
      *text = PrintfInt("%ld", (long)s->base_update_date);
    } else if (id == 70) {
      // Book value per share is net assets over total shares, with F[80] as the fallback when
      // either is absent. Net assets of 50000 and 10000 shares give 5, so a price of 12 shows
      // 2.40. A book value that is zero or negative shows 0.00.
      float bv = Fin(s, 80);
      if (Fin(s, 52) > 1 && std::fabs(Fin(s, 67)) > kEps) bv = Fin(s, 67) / Fin(s, 52);
      float v = 0;
      if (bv > kEps) {
        // Before the first trade there is no last price, so the quote's previous close stands in,
        // and after that the one kept in the security record.
        float y = L > kEps ? L : (P > kEps ? P : (s->prev_close > kEps ? s->prev_close : 0));
        v = y / bv;
      }
      *value = v;
      *text = Trim(Printf("%14.2f", v));
    } else {
      *value = Fin(s, id);
      *text = Trim(Printf("%14.2f", *value));
    }
    if (wantedRaw && rawText->empty()) *rawText = *text;
    return;
  }

  auto noIndexMissing = [&]() { return index; };
  float v = 0;
  bool has = true;
  switch (id) {
    case 0:
      *text = std::string(s->code, strnlen(s->code, sizeof s->code));
      style->halign = 0;
      style->colour = CodeColour();
      break;
    case 1:
    case 131:
      *text = NameUtf8(s);
      style->halign = 0;
      style->colour = CodeColour();
      break;
    case 2:
      *value = P;
      *text = price(P);
      break;
    case 3: case 4: case 5: {
      float x = id == 3 ? q->open : id == 4 ? q->high : q->low;
      *value = x;
      if (x > kEps) *text = price(x);
      style->colour = UpDown(x, P);
      break;
    }
    case 6:
      *value = L;
      *text = price(L);
      if (L > kEps) style->colour = UpDown(L, P);
      break;
    case 7: case 8: {
      if (noIndexMissing()) break;
      float x = id == 7 ? q->bid_price[0] : q->ask_price[0];
      *value = x;
      if (x > kEps) *text = price(x);
      style->colour = UpDown(x, P);
      break;
    }
    case 9:
      *value = (float)q->volume;
      SetVolume(q->volume, text, wantedRaw);
      style->colour = VolumeColour();
      break;
    case 10:
      if (IsFutures(s)) break;
      *value = q->amount;
      if (q->amount > kEps) {
        *text = FormatAmountFloat(q->amount);
        if (wantedRaw) *rawText = Printf("%.f", q->amount);
      }
      style->colour = AmountColour();
      break;
    case 11:
      if (noIndexMissing()) break;
      SetVolume(q->last_volume, text, wantedRaw);
      if ((s->market == 0 || s->market == 1) && IsHighlightVolume(q->last_volume, s)) {
        style->colour = RGB(192, 0, 192);
      } else {
        // The low two bits of flags give the side of the last trade: 0 takes the rise colour, 1
        // the fall colour, 2 and 3 the level colour. The highlight for large trades above takes
        // precedence, in markets 0 and 1 only.
        int d = q->flags & 3;
        style->colour = d == 0 ? RiseColour() : d == 1 ? FallColour() : LevelColour();
      }
      break;
    case 12: case 14: {
      float x = L;
      // With no trade yet but equal best bid and ask, as in a call auction, that common price
      // stands in for the last one. With a previous close of 10.00 and both sides at 10.30, column
      // 12 shows 0.30 and column 14 shows 3.00.
      if (L < kEps && q->bid_price[0] > kEps && std::fabs(q->bid_price[0] - q->ask_price[0]) < kEps)
        x = q->bid_price[0];
      if (id == 12) {
        v = x - P;
        if (x > kEps) {
          *value = v;
          *text = price(v);
        }
      } else if (P > kEps && x > kEps) {
        v = (x - P) / P * 100;
        *value = v;
        *text = pct2(v);
      }
      // The colour comes from *value, not from the price, so a cell without a figure gets the
      // level colour.
      style->colour = UpDown(*value, 0);
      break;
    }
    case 13:
      v = L >= kEps ? q->tick_change : 0;
      *value = v;
      *text = price(v);
      style->colour = UpDown(v, 0);
      break;
    case 15:
      if (P > kEps && L > kEps) {
        // A missing high or low gives a range of 0.00, while a missing last price or previous
        // close leaves the cell at the missing value.
        v = (q->high > kEps && q->low > kEps) ? (q->high - q->low) / P * 100 : 0;
        *value = v;
        *text = Trim(Printf("%5.2f", v));
      }
      style->colour = TextColour();
      break;
    case 16:
      v = GetAveragePrice(s, q);
      *value = v;
      *text = price(v);
      style->colour = UpDown(v, P);
      break;
    case 17:
      style->colour = TextColour();
      if (s->market == 0 || s->market == 1) {
        if (index || Fin(s, 52) <= 1) break;
        // Earnings are scaled to a full year before use. A profit of 3000 after 6 months on 10000
        // shares is 3000 * 12 / 6 / 10000 = 0.6 a share, so a price of 12 shows 20.00. Unknown
        // report months count as 12, and a loss leaves the cell missing.
        float e = Fin(s, 78) * 12 / (s->report_months > 0 ? s->report_months : 12) / Fin(s, 52);
        if (e <= kEps || (L <= kEps && P <= kEps)) break;
        v = (L > kEps ? L : P) / e;
        *value = v;
        *text = Trim(Printf("%9.2f", v));
      } else if (IsFutures(s) && OpenInterest(q) > 0) {
        // For futures the same column shows the open interest, without decimals.
        v = (float)OpenInterest(q);
        *value = v;
        *text = Trim(Printf("%9.0f", v));
      }
      break;
    case 18: case 22: {
      if (noIndexMissing()) break;
      double diff = 0, sum = 0;
      for (int k = 0; k < 5; ++k) {
        // Each volume becomes a double before the subtraction, so a larger ask side gives a
        // negative difference instead of an unsigned wrap. Bids of 300 against asks of 100 give a
        // difference of 200 for column 22 and 200 * 100 / 400 = 50.00 for column 18.
        diff += (double)q->bid_volume[k] - (double)q->ask_volume[k];
        sum += (double)q->bid_volume[k] + (double)q->ask_volume[k];
      }
      if (id == 18) {
        if (sum != 0) {
          v = (float)(diff * 100 / sum);
          *value = v;
          *text = pct2(v);
        }
        style->colour = UpDown(*value, 0);
      } else {
        *value = (float)diff;
        *text = FormatVolumeText((std::int32_t)diff);
        if (wantedRaw) *rawText = PrintfInt("%ld", (long)diff);
        style->colour = TextColour();
      }
      break;
    }
    case 19: case 20: {
      if (noIndexMissing()) break;
      // The inner volume is not stored for these securities but derived: total 1000 with 600 outer
      // leaves 400 inner. The subtraction is done in 64 bits.
      std::int64_t x = id == 19 ? (std::int64_t)q->volume - q->outer_volume : q->outer_volume;
      *value = (float)x;
      SetVolume(x, text, wantedRaw);
      style->colour = id == 19 ? FallColour() : RiseColour();
      break;
    }
    case 21:
      style->colour = TextColour();
      if (index || q->outer_volume == 0) break;
      v = (float)((double)q->volume - q->outer_volume) / (float)q->outer_volume;
      *value = v;
      *text = Trim(Printf("%6.2f", v));
      break;
    case 23: case 24: case 28: case 30: case 32: case 34: {
      if (noIndexMissing()) break;
      // From id 27 on the ids interleave price and volume of each level, bid before ask: 27 and 28
      // are the second bid, 29 and 30 the second ask. This case and the price case below split
      // them, so a change to one needs checking against the other.
      std::uint32_t x = id == 23 ? q->bid_volume[0] : id == 24 ? q->ask_volume[0] : id == 28 ? q->bid_volume[1]
                        : id == 30 ? q->ask_volume[1] : id == 32 ? q->bid_volume[2] : q->ask_volume[2];
      *value = (float)x;
      SetVolume(x, text, wantedRaw);
      style->colour = VolumeColour();
      break;
    }
    case 25: case 26: case 27: case 29: case 31: case 33: {
      if (noIndexMissing()) break;
      float x = id == 25 ? q->bid_price[0] : id == 26 ? q->ask_price[0] : id == 27 ? q->bid_price[1]
                : id == 29 ? q->ask_price[1] : id == 31 ? q->bid_price[2] : q->ask_price[2];
      *value = x;
      if (x > kEps) *text = price(x);
      style->colour = UpDown(x, P);
      break;
    }
    case 35: {
      style->colour = TextColour();
      if (index) break;
      int m = TradeMinutesElapsed(s, ds);
      if (m > 0 && s->avg_minute_volume > 0) {
        // Volume per elapsed minute over the average per minute: 12000 in 60 minutes is 200, and
        // against an average of 100 the cell shows 2.00.
        v = (float)q->volume / m / s->avg_minute_volume;
        *value = v;
        *text = Trim(Printf("%6.2f", v));
      }
      break;
    }
    case 36: case 37: case 38: case 39: {
      if (index) break;
      float y = L > kEps ? L : P;
      if (id == 36) {
        style->colour = TextColour();
        if (s->float_shares <= 1) break;
        // Shares are counted in units of 10000, so the percentage leaves a divisor of 100. A
        // volume of 50000 with unit 100 on 10000 float units is 5000000 / 1000000 = 5.00 percent.
        v = (float)q->volume * s->volume_unit / (s->float_shares * 100);
        *text = Trim(Printf("%14.2f", v));
      } else if (id == 37) {
        style->colour = TextColour();
        v = s->float_shares;
        *text = Trim(Printf("%14.2f", v));
      } else {
        style->colour = AmountColour();
        // Price times units of 10000 shares, scaled by 0.0001, gives hundreds of millions: 12 *
        // 10000 * 0.0001 shows 12.00亿. Column 39 takes F[57], the H shares, off the total first.
        v = id == 38 ? y * s->float_shares * 0.0001f : y * (Fin(s, 52) - Fin(s, 57)) * 0.0001f;
        *text = Trim(Printf("%14.2f", v)) + "亿";
      }
      *value = v;
      break;
    }
    case 40: case 41: case 42: case 43: case 44: {
      if (index) break;
      if (id == 40) v = s->balance_price;
      else if ((id == 41 || id == 42) && s->long_short_state != 1) has = false;
      else if ((id == 43 || id == 44) && s->long_short_state != 0) has = false;
      else v = (id == 41 || id == 43) ? s->stop_price : s->target_price;
      style->colour = UpDown(has ? v : 0, P);
      if (!has) break;
      *value = v;
      *text = price(v);
      break;
    }
    case 45: {
      style->colour = TextColour();
      if (P <= kEps) break;
      // The index changes are fractions, not percentages: a stock up 0.03 with its index up 0.01
      // shows 2.00. Markets other than 0 are measured against the Sh figure, and a stock without a
      // last price counts as unchanged.
      float idx = s->market == 0 ? g_GridIndexChangeSz : g_GridIndexChangeSh;
      float d = L < kEps ? 0 : L - P;
      v = (d / P - idx) * 100;
      *value = v;
      *text = Trim(Printf("%6.2f", v));
      break;
    }
    case 46:
      if (g_Online && AllowsVolumeDisplay(s) && s->rise_speed != REPORT_NO_VALUE && L > kEps) {
        v = s->rise_speed;
        *value = v;
        *text = Trim(Printf("%14.2f", v));
      }
      style->colour = UpDown(*value, 0);
      break;
    case 47:
      style->colour = TextColour();
      if (index || s->activity == 0) break;
      *value = (float)s->activity;
      *text = Trim(PrintfInt("%7ld", (long)s->activity));
      break;
    case 48: case 49:
      style->colour = id == 48 ? VolumeColour() : TextColour();
      if (index || q->trade_count == 0) break;
      if (id == 48) {
        v = (float)q->volume / (float)q->trade_count;
        *text = Trim(Printf("%9.2f", v));
      } else {
        if (s->float_shares <= 1) break;
        v = (float)q->volume * s->volume_unit / (s->float_shares * 100) / (float)q->trade_count;
        *text = Trim(Printf("%14.4f", v));
      }
      *value = v;
      break;
    case 51:
      if (index || s->listing_date <= 0) break;
      *value = (float)s->listing_date;
      *text = Trim(PrintfInt("%7ld", (long)s->listing_date));
      break;
    case 81: case 82: case 83: case 84: case 85: case 86: {
      if (index) break;
      float f52 = Fin(s, 52), f67 = Fin(s, 67);
      // Each ratio needs a denominator above 1, otherwise the cell stays missing; column 83 is the
      // exception and shows zero. Columns 81 and 83 also carry the quarter mark, since their
      // profit covers only the months reported: 3000 on net assets of 50000 after six months shows
      // 6.00㈡.
      has = false;
      if (id == 81 && f67 > 1) { v = Fin(s, 78) / f67 * 100; has = true; }
      if (id == 82 && f52 > 1) { v = Fin(s, 79) / f52; has = true; }
      if (id == 83) {
        // The last report's net profit over the total shares. F[58] is the
        // base table's employee shares (the column 职工股), never the earnings.
        has = true;
        v = f52 > 1 ? Fin(s, 78) / f52 : 0;
      }
      if (id == 84 && f52 > 1) { v = Fin(s, 66) / f52; has = true; }
      if (id == 85 && f52 > 1) { v = std::fabs(f67) > kEps ? f67 / f52 : Fin(s, 80); has = true; }
      if (id == 86 && Fin(s, 59) > 1) { v = f67 * 100 / Fin(s, 59); has = true; }
      if (!has) break;
      *value = v;
      if (id == 83) *text = FormatFixed(v, 3, 0) + ReportMark(s->report_months);
      else if (id == 81) *text = Trim(Printf("%14.2f", v)) + ReportMark(s->report_months);
      else *text = Trim(Printf("%14.2f", v));
      break;
    }
    case 87: case 91: case 93: case 94: case 95:
      break;
    case 88:
      *text = NameUtf8(s);
      style->halign = 0;
      style->colour = CodeColour();
      break;
    case 89: case 90: case 96: case 97: case 98: {
      if ((id == 89 || id == 90) && !IsFutures(s)) break;
      // Column 89 gets its price from the quote itself, so it alone works without the ds record.
      if (id != 89 && !ds) break;
      float x = id == 89 ? Settlement(q) : id == 90 ? ds->prev_settlement : id == 96 ? ds->year_high
                : id == 97 ? ds->year_low : ds->ref_price;
      if (id == 96 && x <= kEps) break;
      // Outside 0 to 10000 the year low counts as not set and the cell stays missing.
      if (id == 97 && !(x > kEps && x < 10000)) break;
      *value = x;
      *text = price(x);
      style->colour = UpDown(x, P);
      break;
    }
    case 99:
      if (!ds) break;
      *value = ds->ref_volume;
      *text = Printf("%.0f", ds->ref_volume);
      style->colour = VolumeColour();
      break;
    case 92:
      if (!ds) break;
      *value = (float)ds->trade_unit;
      *text = PrintfInt("%ld", (long)ds->trade_unit);
      style->colour = TextColour();
      break;
    case 100: case 104:
      v = Fin(s, id == 100 ? 80 : 79);
      *value = v;
      *text = Trim(Printf(id == 100 ? "%14.2f" : "%.3f", v));
      style->colour = TextColour();
      break;
    case 101:
      if (!ds) break;
      // Column 101 reads prev_settlement, the field column 90 shows for futures. An out-of-range
      // figure appears as 0.000, not as the missing value.
      v = (ds->prev_settlement > 0 && ds->prev_settlement < 10000) ? ds->prev_settlement : 0;
      *value = v;
      *text = Printf("%.3f", v);
      style->colour = TextColour();
      break;
    case 102:
      *value = (float)s->reserved216;
      *text = WarrantStyleName(s->reserved216);
      style->colour = TextColour();
      break;
    case 103: {
      int wk = s->reserved218;
      *value = (float)wk;
      *text = WarrantKindName(wk);
      style->colour = (wk == 1 || wk == 3) ? g_Colors[3] : (wk == 0 || wk == 2) ? g_Colors[4] : TextColour();
      break;
    }
    case 105:
      v = Fin(s, 80);
      *value = v;
      *text = price(v);
      style->colour = UpDown(v, P);
      break;
    case 106:
      *text = PrintfInt("%ld", (long)s->listing_date);
      style->colour = TextColour();
      break;
    case 107: case 108: case 109: {
      if (!IsFutures(s)) break;
      double x = 0;
      // The change in open interest is zero while today's figure is still zero; otherwise the
      // whole previous position would appear as a fall. Opened and closed volume add up to the
      // total: 600 opened out of 1000 leaves 400 closed.
      if (id == 107) x = OpenInterest(q) != 0 ? (double)OpenInterest(q) - (ds ? ds->prev_open_interest : 0) : 0;
      else if (q->volume != 0) x = id == 108 ? (double)OpenedVolume(q) : (double)q->volume - OpenedVolume(q);
      *value = (float)x;
      *text = FormatFixed((float)x, 0, 0);
      style->colour = AmountColour();
      break;
    }
    // Columns 130 to 136 read the same s and q as the ordinary columns, so what they show depends
    // on whose records the caller passes.
    case 130:
      *text = std::string(s->code, strnlen(s->code, sizeof s->code));
      style->halign = 0;
      style->colour = CodeColour();
      break;
    case 132:
      *value = L;
      *text = FormatFixed(L, 3, 0);
      if (L > kEps) style->colour = UpDown(L, P);
      break;
    case 133:
      if (P > kEps) {
        // Unlike column 14, a missing last price counts as unchanged here, so the cell shows 0.00
        // instead of the missing value.
        float y = L < kEps ? P : L;
        v = (y - P) / P * 100;
        *value = v;
        *text = pct2(v);
      }
      style->colour = UpDown(*value, 0);
      break;
    case 134:
      *value = (float)q->volume;
      SetVolume(q->volume, text, wantedRaw);
      style->colour = VolumeColour();
      break;
    case 135: case 136:
      style->colour = TextColour();
      // Turnover is worked out as in column 36, but on the H shares in F[57]; with none it shows
      // 0.00.
      v = id == 135 ? Fin(s, 57)
                    : (Fin(s, 57) > 1 ? (float)q->volume * s->volume_unit / (Fin(s, 57) * 100) : 0);
      *value = v;
      *text = Trim(Printf("%14.2f", v));
      break;
    case 137: case 138:
      break;
    default: {
      int slot = StatSlot(id);
      if (slot == -1 || !st) break;
      if (slot < 0) {
        std::int16_t pair[2];
        // Slot 12 holds two 16-bit counts in the bytes of one value, so the bytes are copied out;
        // reading it as a number would give nonsense. The first count goes to column 117, the
        // second to 118.
        std::memcpy(pair, &st->values[12], 4);
        int n = slot == -2 ? pair[0] : pair[1];
        *value = (float)n;
        *text = PrintfInt("%ld", (long)n);
        style->colour = AmountColour();
        break;
      }
      v = st->values[slot];
      // This marks a figure that was not computed. It has to be caught before formatting, or the
      // marker itself would be printed as a number.
      if (v == REPORT_NO_VALUE) break;
      *value = v;
      if (id == 119 || id == 120 || id == 121 || id == 122 || id == 141) {
        *text = Trim(FormatAmountSigned(v));
        style->colour = UpDown(v, 0);
      } else if (id >= 123 && id <= 125) {
        *text = Printf("%.2f", v);
        style->colour = AmountColour();
      } else {
        *text = pct2(v);
        style->colour = (id >= 126 && id <= 127) || id == 129 ? AmountColour() : UpDown(v, 0);
      }
      break;
    }
  }
  // The texts are drawn trimmed; the blank that ends "--- " stays.
  std::size_t lead = text->find_first_not_of(' ');
  if (lead != std::string::npos && lead > 0) text->erase(0, lead);
  // Columns without a raw form of their own use the displayed text. This comes after the trimming
  // so that both agree.
  if (wantedRaw && rawText->empty()) *rawText = *text;
  if (id == 11) *value = 0;
}

// Clears first, so it can be called again without leaving old entries behind.
void CHqgridModel::BuildColumnCodeMap() {
  m_CodeMap.clear();
  for (int i = 0; i < kGridBuiltinColumns; ++i)
    if (g_ColumnCodes[i]) m_CodeMap[g_ColumnCodes[i]] = i;
}

// An unknown code is no error: id becomes -1 and the code itself serves as the caption. A known
// one gets its caption in GBK, with the current day counts. The caption buffer must hold 31 bytes,
// 30 of text and the terminating zero.
void CHqgridModel::LookupColumnCode(const char* code, char* caption, int* id) const {
  auto it = m_CodeMap.find(code);
  std::string c;
  if (it != m_CodeMap.end()) {
    *id = it->second;
    c = Utf8ToGbk(GridColumnCaption(it->second));
  } else {
    *id = -1;
    c = code;
  }
  if (c.size() > 30) c.resize(30);
  std::memcpy(caption, c.c_str(), c.size() + 1);
}
