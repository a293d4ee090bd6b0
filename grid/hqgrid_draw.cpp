// The quote grid unit's painting: geometry, header, cells with their change
// marks, row numbers, the statistics rows and the export lines.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "data/stock_table.h"
#include "net/ds_market_tables.h"
#include "net/services/server_state.h"
#include "grid/hqgrid_unit.h"
#include "platform/core/gbk.h"
#include "common/state/look_settings.h"

namespace {

COLORREF ListColour(int k) { return g_ColorsExt[k]; }
COLORREF TextColour() { return g_Colors[9]; }

bool IsTextColumn(int id) {
  switch (id) {
    case 0: case 1: case 51: case 88: case 93: case 94: case 95: case 102: case 103: case 106: return true;
    default: return false;
  }
}
// Ids below 50 whose averages take every row, traded or not.
bool AllRowsWeighted(int id) {
  return id >= 50 || id == 2 || id == 17 || id == 37 || id == 38 || id == 39 || id == 45;
}

// Draws one cell text: rectangle (x + 4 .. x + w - 4) of the row band,
// transparent, one line; nothing when the column lies beyond the data width.
void CellText(CDC* dc, int x, int w, int top, int height, int dataWidth, std::string_view text, COLORREF c,
              int halign, int valign = 0) {
  if (w < 1 || x + w >= dataWidth + 3) return;
  RECT r{x + 4, top, x + w - 4, top + height};
  UINT f = DT_SINGLELINE | DT_NOPREFIX;
  f |= halign == 0 ? DT_LEFT : halign == 1 ? DT_CENTER : DT_RIGHT;
  f |= valign == 1 ? DT_TOP : valign == 2 ? DT_BOTTOM : DT_VCENTER;
  const COLORREF old = dc->SetTextColor(c);
  const int mode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(text.data(), (int)text.size(), &r, f);
  dc->SetTextColor(old);
  dc->SetBkMode(mode);
}

// What every cell of a row reads of its security, fetched once for the row
// while Draw paints its cells.
struct RowQuote {
  const CHqgridUnit* unit = nullptr;
  const security_record* s = nullptr;
  bool filled = false;
  quote_record q{};
  ds_quote_record ds{};
  bool isDs = false;
  stock_stat_record* st = nullptr;
  int decimals = -1;   // GetPriceDecimals, taken on first use
  bool index = false;
};
RowQuote* g_rowQuote = nullptr;

void FillRowQuote(RowQuote* r, const security_record* s) {
  r->s = s;
  r->filled = true;
  r->q = quote_record{};
  r->ds = ds_quote_record{};
  r->isDs = g_StockTable->IsDsStock(s) != 0;
  if (r->isDs) g_StockTable->GetDsQuote(s, &r->q, &r->ds);
  else g_StockTable->GetQuote(s, &r->q);
  r->st = g_StockTable->GetStatRecord(s->market, s->position % 10000);
  r->decimals = -1;
  r->index = IsIndexSecurity(s) != 0;
}

std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  std::string s = b;
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

void DrawPrintedCellText(CHqgridUnit* unit, CDC* dc, int row, int column, int vertical, int horizontal,
                         COLORREF colour, std::string_view text);

}  // namespace

int CHqgridUnit::ColumnPixelWidth(int id) const {
  if (id < 0) return 0;
  if (id >= kGridBuiltinColumns) {
    const page_column_def* d = PageDefOf(id);
    if (!d || d->width < 0) return charWidth * 9;
    return charWidth * d->width;
  }
  return (int)(charWidth * m_Widths[id] + 4);
}

int CHqgridUnit::ColumnIdAt(int column) const {
  return column >= 0 && column < (int)m_Columns.size() ? m_Columns[column] : -1;
}

int CHqgridUnit::GetColumnX(int column, int* width) {
  *width = 0;
  if (column < 0 || column >= (int)m_Columns.size()) return 0;
  if (m_paintColumns.size() == m_Columns.size()) {
    *width = m_paintColumns[(std::size_t)column].second;
    return m_paintColumns[(std::size_t)column].first;
  }
  int x = numberColumnWidth;
  for (int c = 0; c < frozenColumns && c < (int)m_Columns.size(); ++c) {
    if (c == column) {
      *width = ColumnPixelWidth(m_Columns[c]);
      return x;
    }
    x += ColumnPixelWidth(m_Columns[c]);
  }
  if (column < frozenColumns + firstColumn) return 0;   // scrolled off to the left
  for (int c = frozenColumns + firstColumn; c < column; ++c) x += ColumnPixelWidth(m_Columns[c]);
  *width = ColumnPixelWidth(m_Columns[column]);
  return x;
}

int CHqgridUnit::ColumnAtX(int x) const {
  x -= m_gridRect.left;
  auto* self = const_cast<CHqgridUnit*>(this);
  for (int c = 0; c < (int)m_Columns.size(); ++c) {
    int w = 0;
    const int cx = self->GetColumnX(c, &w);
    if (w > 0 && x >= cx && x < cx + w) return c;
  }
  return -1;
}

int CHqgridUnit::StatRowsShown() const {
  int n = 0;
  for (int s : g_GridStatRows) n += s ? 1 : 0;
  return n;
}

void CHqgridUnit::ComputeStats() {
  const int nc = (int)m_Columns.size();
  m_Stats.assign(nc, stat_column{});
  if (!g_StockTable) return;
  struct cell_value {
    float v;
    bool traded;
    float weight;
  };
  std::vector<std::vector<cell_value>> values(nc);
  double weightAll = 0, weightTraded = 0;
  for (int i = 0; i < rowCount; ++i) {
    const int stock = rows[i];
    security_record* s = stock >= 0 ? g_StockTable->GetStockByIndex(stock) : nullptr;
    quote_record q{};
    ds_quote_record ds{};
    if (s) {
      if (g_StockTable->IsDsStock(s)) g_StockTable->GetDsQuote(s, &q, &ds);
      else g_StockTable->GetQuote(s, &q);
    }
    float weight = 1;
    if (s && g_GridStatWeighting == 1) weight = s->float_shares * 0.001f;
    if (s && g_GridStatWeighting == 2) weight = s->finance[0] * 0.001f;
    const bool traded = s && q.last > 0.0001f;
    weightAll += weight;
    if (traded) weightTraded += weight;
    const int dataRow = stock < 0 ? -stock - 1 : (i < (int)m_UnsortedPos.size() ? m_UnsortedPos[i] : i);
    for (int c = 0; c < nc; ++c) {
      const int id = m_Columns[c];
      if (id < 0 || IsTextColumn(id)) continue;
      float v = 0;
      if (id >= kGridBuiltinColumns) {
        const page_column_def* d = PageDefOf(id);
        if (!d || d->dataType == 0) continue;
        v = GetPageCellValue(dataRow, d->position);
      } else {
        if (!s) continue;
        grid_cell_style style;
        std::string text;
        stock_stat_record* st = g_StockTable->GetStatRecord(s->market, s->position % 10000);
        FormatCell(id, s, &q, &ds, st, &style, &v, &text, nullptr);
        if (text == kMissingValue) continue;
      }
      if (v == REPORT_NO_VALUE) continue;
      values[c].push_back({v, traded, weight});
    }
  }
  for (int c = 0; c < nc; ++c) {
    stat_column& st = m_Stats[c];
    const int id = m_Columns[c];
    const bool allRows = AllRowsWeighted(id);
    st.weightAll = weightAll;
    st.weightTraded = weightTraded;
    bool first = true;
    st.values = (int)values[c].size();
    for (const cell_value& cv : values[c]) {
      st.weighted += (double)cv.v * cv.weight;
      st.sum += cv.v;
      // The extremes start from the first value, not from a fixed bound.
      if (first || cv.v > st.max) st.max = cv.v;
      if (first || cv.v < st.min) st.min = cv.v;
      first = false;
    }
    const double w = allRows ? weightAll : weightTraded;
    const double avg = w < 0.0001 ? 0 : st.weighted / w;
    st.count = 0;
    for (const cell_value& cv : values[c]) {
      if (!allRows && !cv.traded) continue;
      st.sq += ((double)cv.v - avg) * ((double)cv.v - avg);
      ++st.count;
    }
    st.weighted = avg;   // kept as the average from here on
  }
}

void CHqgridUnit::DrawStatRows(CDC* dc) {
  const int shown = StatRowsShown();
  if (!shown) return;
  ComputeStats();
  static const char* labels[5] = {"平均值", "合计", "最大值", "最小值", "方差"};
  const RECT d = GetDataRect();
  const int dataWidth = d.right - d.left;
  const int captionHeight = headerHeight - rowHeight * shown;
  int line = 0;
  for (int k = 0; k < 5; ++k) {
    if (!g_GridStatRows[k]) continue;
    const int top = captionHeight + line * rowHeight;
    ++line;
    float avg6 = 0;
    for (int c = 0; c < (int)m_Columns.size(); ++c)
      if (m_Columns[c] == 6) avg6 = (float)m_Stats[c].weighted;
    for (int c = 0; c < (int)m_Columns.size(); ++c) {
      int w = 0;
      const int x = GetColumnX(c, &w);
      if (w <= 0) continue;
      const int id = m_Columns[c];
      const stat_column& st = m_Stats[c];
      if (id == 1) {
        CellText(dc, x, w, top, rowHeight, dataWidth, labels[k], ListColour(8), 0);
        continue;
      }
      if (id < 0 || IsTextColumn(id)) continue;
      double v = 0;
      switch (k) {
        case 0: v = st.weighted; break;
        case 1: v = st.sum; break;
        case 2: v = st.max; break;
        case 3: v = st.min; break;
        default: v = st.count < 0.0001 ? 0 : std::sqrt(st.sq / st.count); break;
      }
      const int decimals = k == 1 ? 2 : 3;
      std::string text;
      COLORREF colour = ListColour(7);
      auto price = [&](double x) { return FormatFixed((float)x, decimals, 0); };
      auto cmp = [&](double x, double ref) {
        colour = x > ref + 0.0001 ? ListColour(5) : x < ref - 0.0001 ? ListColour(6) : ListColour(7);
      };
      if (id >= kGridBuiltinColumns) {
        const page_column_def* def = PageDefOf(id);
        if (!def || def->dataType == 0) continue;
        text = def->dataType == 1 ? Fmt("%14.2f", v) : Fmt("%.0f", v);
      } else if ((id >= 2 && id <= 8)) {
        text = (id == 7 || id == 8) && v <= 0.0001 ? kMissingValue : price(v);
      } else if (id == 9 || id == 23 || id == 24 || id == 28 || id == 30 || id == 32 || id == 34 || id == 11 ||
                 id == 19 || id == 20 || id == 22) {
        text = FormatVolumeText((std::int32_t)v);
        colour = id == 19 ? ListColour(6) : id == 20 ? ListColour(5) : id == 22 ? TextColour()
                 : id == 11 ? ListColour(7) : ListColour(9);
      } else if (id == 10) {
        text = FormatAmountFloat((float)v);
        colour = TextColour();
      } else if (id == 12 || id == 13) {
        text = price(v);
        cmp(v, 0);
      } else if (id == 14 || id == 18) {
        text = FormatFixed((float)v, 2, 0);
        cmp(v, 0);
      } else if (id == 16 || (id >= 25 && id <= 27) || id == 29 || id == 31 || id == 33 || (id >= 40 && id <= 44) ||
                 id == 89 || id == 90 || (id >= 96 && id <= 98) || id == 105 || id == 107) {
        text = price(v);
        cmp(v, avg6);
      } else if (id == 46) {
        text = price(v);
        cmp(v, 0);
      } else if (id == 15) {
        text = Fmt("%5.2f", v), colour = TextColour();
      } else if (id == 17) {
        text = Fmt("%9.2f", v), colour = TextColour();
      } else if (id == 21 || id == 35 || id == 45) {
        text = Fmt("%6.2f", v), colour = TextColour();
      } else if (id == 36 || id == 37) {
        text = Fmt("%14.2f", v), colour = TextColour();
      } else if (id == 38 || id == 39) {
        text = Fmt("%14.2f", v) + "亿", colour = TextColour();
      } else if (id == 47 || id == 108 || id == 109 || id == 117 || id == 118) {
        text = Fmt("%.0f", v), colour = TextColour();
      } else if (id == 49) {
        text = Fmt("%14.4f", v), colour = TextColour();
      } else if (id == 48) {
        text = Fmt("%9.2f", v), colour = ListColour(9);
      } else if (id == 50) {
        text = Fmt("%.0f", v);
      } else if ((id >= 52 && id <= 80) || id == 83) {
        text = Fmt("%14.3f", v);
      } else if (id == 81 || id == 82 || (id >= 84 && id <= 86)) {
        text = Fmt("%14.2f", v);
      } else if ((id >= 119 && id <= 129) || id == 141) {
        text = FormatAmountSigned(v), colour = TextColour();
      } else if (id == 101 || id == 104 || (id >= 110 && id <= 116)) {
        text = Fmt("%.3f", v), colour = TextColour();
      } else {
        continue;
      }
      // No value at all: the extremes show the missing mark.
      if ((k == 2 || k == 3) && st.values == 0) text = kMissingValue;
      CellText(dc, x, w, top, rowHeight, dataWidth, text, colour, 2);
    }
  }
}

void CHqgridUnit::DrawHeader(CDC* dc) {
  const RECT d = GetDataRect();
  const int dataWidth = d.right - d.left;
  const int captionHeight = headerHeight - rowHeight * StatRowsShown();
  std::vector<std::string> captions;
  for (int c = 0; c < (int)m_Columns.size(); ++c) {
    int w = 0;
    const int x = GetColumnX(c, &w);
    if (w <= 0) continue;
    if (x + w > dataWidth + 3) break;
    const int id = m_Columns[c];
    std::string cap;
    int align = c < 2 ? 0 : 2;
    if (id < 0) cap = "NULL";
    else if (id >= kGridBuiltinColumns) {
      const page_column_def* def = PageDefOf(id);
      cap = def ? GbkToUtf8(def->caption) : "NULL";
      if (def) align = def->dataType ? 2 : 0;
    } else if (id == 17 && m_ColumnKind == 3) cap = "持仓量";
    else cap = GridColumnCaption(id);
    captions.push_back(cap);
    const bool sorted = m_SortIndex > 0 && c == m_SortIndex;
    if (sorted && align == 2) {
      CellText(dc, x, w - charWidth, 1, captionHeight - 1, dataWidth, cap, ListColour(3), 2, 1);
      CellText(dc, x + w - charWidth - 6, charWidth + 2 + 4, 1, captionHeight - 1, dataWidth,
               m_SortDesc ? "↓" : "↑", ListColour(4), 0, 1);
    } else {
      CellText(dc, x, w, 1, captionHeight - 1, dataWidth, cap, ListColour(3), align, 1);
      if (sorted) {
        SIZE e = dc->GetTextExtent(cap);
        CellText(dc, x + e.cx, charWidth + 8, 1, captionHeight - 1, dataWidth, m_SortDesc ? "↓" : "↑",
                 ListColour(4), 0, 1);
      }
    }
  }
  if (IsExporting()) {
    for (int c = 0; c < (int)m_Columns.size(); ++c) {
      const int id = m_Columns[c];
      const page_column_def* def = id >= kGridBuiltinColumns ? PageDefOf(id) : nullptr;
      ExportCell(id < 0 ? "NULL" : def ? GbkToUtf8(def->caption) : GridColumnCaption(id));
    }
    ExportEndLine();
  }
}

void CHqgridUnit::AhCell(int id, const security_record* a, const quote_record& aq, grid_cell_style* style,
                         float* value, std::string* text) const {
  security_record* h = g_DsOnline.load() ? FindLinkedHShare(a) : nullptr;
  if (!h) return;
  quote_record hq{};
  ds_quote_record hds{};
  g_StockTable->GetDsQuote(h, &hq, &hds);
  if (id <= 136) {
    // H股本 and H换手% use the A share's figure of the H capital.
    h->finance[57 - 52] = a->finance[57 - 52];
    style->decimals = GetPriceDecimals(h);
    FormatCell(id, h, &hq, &hds, nullptr, style, value, text, nullptr);
    return;
  }
  const float g = hq.last * g_GridHkdRate > 0.0001f ? hq.last * g_GridHkdRate : hq.prev_close * g_GridHkdRate;
  const float price = aq.last > 0.0001f ? aq.last : aq.prev_close;
  if (g <= 0.0001f || price <= 0.0001f) {
    *text = "--- ";
    style->colour = ListColour(7);
    return;
  }
  *value = id == 137 ? price - g : (price - g) * 100 / g;
  char buf[32];
  std::snprintf(buf, sizeof buf, id == 137 ? "%.3f" : "%.2f", *value);
  *text = buf;
  style->colour = *value > 0 ? ListColour(5) : *value < 0 ? ListColour(6) : ListColour(7);
}

void CHqgridUnit::DrawCell(CDC* dc, int j, int column, int id, const security_record* s, int stockIndex) {
  const RECT d = GetDataRect();
  const int dataWidth = d.right - d.left;
  int w = 0;
  const int x = GetColumnX(column, &w);
  const int top = headerHeight + j * rowHeight;
  const int listRow = topRow + j;
  const bool exporting = IsExporting();
  // A cell wholly right of the data rectangle shows nothing (every drawing
  // of a cell starts inside it), so its text is not made.
  const bool unseen = !exporting && x >= dataWidth && ShortPaint();
  if (id < 0) {
    if (exporting) ExportCell("");
    return;
  }
  if (id >= kGridBuiltinColumns && unseen) return;
  if (id >= kGridBuiltinColumns) {
    const page_column_def* def = PageDefOf(id);
    char buf[256] = {};
    const int dataRow = stockIndex < 0 ? -stockIndex - 1
                        : (listRow < (int)m_UnsortedPos.size() ? m_UnsortedPos[listRow] : listRow);
    if (def) GetPageCellText(buf, sizeof buf, dataRow, def->position);
    const std::string text = GbkToUtf8(buf);
    if (exporting) ExportCell(text);
    else DrawPrintedCellText(this, dc, j, column, 0, def && def->dataType ? 2 : 0, TextColour(), text);
    return;
  }
  if (!s) {
    if (exporting) ExportCell("");
    return;
  }
  static RowQuote spare;   // for a cell drawn outside Draw's rows (UI thread only)
  const bool inRow = g_rowQuote && g_rowQuote->unit == this;
  RowQuote& row = inRow ? *g_rowQuote : spare;
  if (!inRow || !row.filled || row.s != s) FillRowQuote(&row, s);
  const quote_record& q = row.q;
  const ds_quote_record& ds = row.ds;
  const bool isDs = row.isDs;
  stock_stat_record* st = row.st;
  grid_cell_style style;
  style.colour = TextColour();
  if (column >= 2 && row.decimals < 0) row.decimals = GetPriceDecimals(const_cast<security_record*>(s));
  style.decimals = column < 2 ? 2 : row.decimals;
  // The A+H cells copy the H capital into the paired share's record as they
  // are made: those are made even when unseen.
  if (unseen && !(m_AhMode && id >= 130 && id <= 138)) return;
  float value = 0;
  std::string text;
  if (m_AhMode && id >= 130 && id <= 138) {
    // The Hong Kong share paired with the row (empty cells without one).
    AhCell(id, s, q, &style, &value, &text);
  } else {
    FormatCell(id, s, &q, isDs ? &ds : nullptr, st, &style, &value, &text, nullptr);
  }
  const bool index = row.index;
  bool marked = false;
  if (id == 53 || id == 58) text = kMissingValue;
  if ((id == 50 || (id >= 52 && id <= 80)) && index) text.clear();
  if (id == 6) {
    if (q.last <= 0.0001f) {
      text = kMissingValue;
      style.colour = ListColour(7);
    } else if (m_Flash && listRow < (int)m_LastPrice.size() && m_LastPrice[listRow] > 0.0001f &&
               std::fabs(q.last - m_LastPrice[listRow]) > 0.0001f) {
      marked = true;
    }
  }
  if (exporting) {
    if (id == 50) ExportCell(Fmt("%.0f", value));
    else if (id >= 51 && id <= 80 && !index) ExportCell(Fmt("%.3f", value));
    else ExportCell(id == 0 ? std::string(s->code, strnlen(s->code, sizeof s->code)) : text);
    return;
  }
  if (marked) {
    RECT r{x + 2, top + 2, x + w - 2, top + rowHeight - 2};
    dc->FillSolidRect(&r, SchemeColor(5));
    CellText(dc, x, w, top, rowHeight, dataWidth, FormatFixed(value, style.decimals, 0), ListColour(7), 2);
    return;
  }
  if (id == 1) {
    CellText(dc, x + 1, w - 1, top, rowHeight, dataWidth, text, style.colour, 0);
    return;
  }
  if (text == kMissingValue) style.colour = ListColour(7);   // no value: the level colour
  DrawPrintedCellText(this, dc, j, column, style.valign, style.halign, style.colour, text);
}

namespace {

// A cell's text as DrawGridCellText prints it: at most 255 bytes, up to its
// first zero byte, drawn without its leading and trailing blanks.
void DrawPrintedCellText(CHqgridUnit* unit, CDC* dc, int row, int column, int vertical, int horizontal,
                         COLORREF colour, std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), (std::size_t)255));
  const std::size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  text = a == std::string_view::npos ? std::string_view() : text.substr(a, b - a + 1);
  int w = 0;
  const int x = unit->GetColumnX(column, &w);
  const RECT d = unit->GetDataRect();
  CellText(dc, x, w, unit->FirstDataRowY() + row * unit->rowHeight, unit->rowHeight, d.right - d.left, text, colour,
           horizontal, vertical);
}

}  // namespace

void DrawGridCellText(CHqgridUnit* unit, CDC* dc, int row, int column, int vertical, int horizontal, COLORREF colour,
                      const char* format, ...) {
  if (!unit || !dc || !format) return;
  char buf[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  DrawPrintedCellText(unit, dc, row, column, vertical, horizontal, colour, buf);
}

void CHqgridUnit::Draw(CDC* target, int full) {
  // An export without a window paints into a context of its own.
  CDC exportDc;
  if (!target) {
    if (!IsExporting()) return;
    exportDc.CreateCompatibleDC(nullptr);
    target = &exportDc;
  }
  const RECT d = GetDataRect();
  const int width = d.right - d.left, height = d.bottom - d.top;
  if (height < 40 || width <= 0) return;
  // The grid is painted straight into the target, within the data rectangle
  // and from a context's first state, as the picture of a memory context of
  // its size blitted there would be (the target's state comes back after).
  // A target clipped to many rectangles (a window's update region) gets the
  // picture through a memory context all the same: texts are blended
  // directly only within a single clip rectangle.
  RECT clipBox{};
  const bool throughMemory = target->GetClipBox(&clipBox) == COMPLEXREGION;
  CDC picture;
  if (throughMemory) {
    // Every pixel of the picture is painted anew: the bitmap of the last one serves.
    picture.CreateCompatibleDC(target);
    const SIZE have = m_pictureBitmap ? m_pictureBitmap->GetBitmapSize() : SIZE{0, 0};
    if (have.cx != width || have.cy != height || m_pictureBitmap->IsMonochrome() != target->IsMonochrome()) {
      m_pictureBitmap = std::make_unique<CBitmap>();
      m_pictureBitmap->CreateCompatibleBitmap(target, width, height);
    }
    picture.SelectObject(m_pictureBitmap.get());
  }
  CDC& mem = throughMemory ? picture : *target;
  const int savedState = mem.SaveDC();
  if (!throughMemory) mem.OffsetViewportOrg(d.left, d.top);
  mem.IntersectClipRect(0, 0, width, height);
  mem.SelectStockObject(BLACK_PEN);
  mem.SelectStockObject(WHITE_BRUSH);
  mem.SelectStockObject(SYSTEM_FONT);
  mem.SetTextColor(RGB(0, 0, 0));
  mem.SetBkColor(RGB(255, 255, 255));
  mem.SetBkMode(OPAQUE);
  mem.SetROP2(R2_COPYPEN);
  mem.SetTextAlign(TA_LEFT | TA_TOP);
  mem.SetPolyFillMode(ALTERNATE);
  mem.MoveTo(0, 0);
  auto show = [&] {
    mem.RestoreDC(savedState);
    if (throughMemory) target->BitBlt(d.left, d.top, width, height, &picture, 0, 0, SRCCOPY);
  };
  if (listType >= 100 && !m_PageLoaded) {
    mem.FillSolidRect(0, 0, width, height, ListColour(0));
    show();
    return;
  }
  struct PaintScope {
    CHqgridUnit* unit;
    RowQuote* previousRow = g_rowQuote;
    ~PaintScope() {
      unit->m_paintColumns.clear();
      g_rowQuote = previousRow;
    }
  } scope{this};
  CFont* oldFont = g_DrawKit.SelectFont(&mem, 0);
  const SIZE e = mem.GetTextExtent("8");
  charWidth = std::max(1, (int)e.cx);
  fontHeight = std::max(1, (int)e.cy);
  rowHeight = fontHeight + 6;
  const int captionHeight = fontHeight + 3;
  headerHeight = captionHeight + rowHeight * StatRowsShown();
  headerTextHeight = captionHeight;
  numberColumnWidth = 5 * charWidth;
  // Fully visible scrollable columns.
  visibleColumns = 0;
  {
    int x = numberColumnWidth;
    for (int c = 0; c < frozenColumns && c < (int)m_Columns.size(); ++c) x += ColumnPixelWidth(m_Columns[c]);
    for (int c = frozenColumns + firstColumn; c < (int)m_Columns.size(); ++c) {
      x += ColumnPixelWidth(m_Columns[c]);
      if (x > width) break;
      ++visibleColumns;
    }
  }
  CalcVisibleRange();
  // The columns' places stay as they are for the rest of the paint.
  m_paintColumns.clear();
  {
    std::vector<std::pair<int, int>> places;
    places.reserve(m_Columns.size());
    for (int c = 0; c < (int)m_Columns.size(); ++c) {
      int w = 0;
      const int x = GetColumnX(c, &w);
      places.emplace_back(x, w);
    }
    m_paintColumns = std::move(places);
  }
  // The index change ratios of 强弱度.
  if (g_StockTable) {
    auto ratio = [](const char* code, int market) {
      quote_record q{};
      security_record* s = g_StockTable->FindStock(code, market);
      if (!s || !g_StockTable->GetQuote(s, &q)) return 0.0f;
      return q.last > 0.0001f && q.prev_close > 0.0001f ? (q.last - q.prev_close) / q.prev_close : 0.0f;
    };
    g_GridIndexChangeSz = ratio("399001", 0);
    g_GridIndexChangeSh = ratio("999999", 1);
  }
  int lastRight = 0;
  {
    int w = 0;
    const int lastCol = std::min((int)m_Columns.size() - 1, frozenColumns + firstColumn + columnsToDraw - 1);
    const int x = GetColumnX(std::max(0, lastCol), &w);
    lastRight = noPartialColumn ? std::min(width, x + w) : width;
  }
  const int shownRows = std::min(rowsToDraw, std::max(0, rowCount - topRow));
  const int bottom = std::min(height, headerHeight + shownRows * rowHeight);
  // A column's place in this paint, as GetColumnX gives it while the paint lasts.
  auto place = [&](int c, int* w) {
    if (m_paintColumns.size() != m_Columns.size()) return GetColumnX(c, w);
    *w = m_paintColumns[(std::size_t)c].second;
    return m_paintColumns[(std::size_t)c].first;
  };
  // The grid lines; a band leaves out the level lines outside [top, end).
  const int statShown = StatRowsShown();
  auto lines = [&](int top, int end) {
    CPen pen(PS_SOLID, 1, ListColour(1));
    CPen* oldPen = mem.SelectObject(&pen);
    auto level = [&](int y) {
      if (y < top || y >= end) return;
      mem.MoveTo(0, y);
      mem.LineTo(lastRight, y);
    };
    level(captionHeight - 1);
    for (int k = 0; k < statShown; ++k) level(captionHeight + (k + 1) * rowHeight - 1);
    for (int j = 0; j < shownRows; ++j) level(headerHeight + (j + 1) * rowHeight - 1);
    // A column's right line is the next one's left line: the same solid
    // segment, drawn once.
    int drawnX = INT_MIN;
    const bool once = mem.GetROP2() == R2_COPYPEN;
    auto upright = [&](int lx) {
      if (once && lx == drawnX) return;
      drawnX = lx;
      mem.MoveTo(lx, 0);
      mem.LineTo(lx, bottom);
    };
    for (int c = 0; c < (int)m_Columns.size(); ++c) {
      int w = 0;
      const int x = place(c, &w);
      if (w <= 0 || x >= width) continue;
      upright(x - 1);
      if (x + w <= width) upright(x + w - 1);
    }
    mem.SelectObject(oldPen);
  };
  const bool exportAll = IsExporting();
  const bool cells = full || m_ColumnKind == 8 || m_ColumnKind == 9 || m_ColumnKind == 11;
  auto rowCells = [&](int i) {
    const int j = i - topRow;
    const int stock = rows[i];
    const security_record* s = stock >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
    RowQuote rowQuote;
    rowQuote.unit = this;
    g_rowQuote = &rowQuote;
    const bool shortPaint = ShortPaint();
    for (int c = 0; c < (int)m_Columns.size(); ++c) {
      const int id = m_Columns[c];
      if (!exportAll) {
        int w = 0;
        const int x = place(c, &w);
        if (w <= 0) continue;
        if (!cells && c >= 2 && m_ColumnKind != 8) continue;
        // An unseen cell makes nothing once its row's decimals are taken
        // (DrawCell takes them, as every cell did).
        if (shortPaint && x >= width && !(m_AhMode && id >= 130 && id <= 138) &&
            (rowQuote.decimals >= 0 || !s || id < 0 || id >= kGridBuiltinColumns))
          continue;
      }
      DrawCell(&mem, j, c, id, s, stock);
    }
    g_rowQuote = scope.previousRow;
  };
  auto rowNumber = [&](int j) {
    if (numberColumnWidth <= 3) return;
    char num[16];
    const std::to_chars_result n = std::to_chars(num, num + sizeof num, topRow + j + 1);
    CellText(&mem, 0, numberColumnWidth, headerHeight + j * rowHeight, rowHeight, width,
             std::string_view(num, (std::size_t)(n.ptr - num)), TextColour(), 2);
  };
  // An export sends every row to the file and draws the picture in one go.
  const bool oneGo = exportAll || !ShortPaint();
  if (oneGo) {
    mem.FillSolidRect(0, 0, width, height, ListColour(0));
    DrawHeader(&mem);
    DrawStatRows(&mem);
    lines(INT_MIN, INT_MAX);
    const int from = exportAll ? 0 : topRow;
    const int to = exportAll ? rowCount : std::min(rowCount, topRow + rowsToDraw);
    for (int i = from; i < to; ++i) {
      rowCells(i);
      if (exportAll) ExportEndLine();
    }
  } else {
    // Band by band (the header, each row, the rest below), each filled and
    // drawn while its pixels are still in the cache; every pixel gets what
    // it would get from the whole picture drawn in one go.
    mem.SetBkColor(ListColour(0));   // as the ground's fill leaves it
    auto band = [&](int top, int end, const auto& draw) {
      if (end <= top) return;
      const int level = mem.SaveDC();
      mem.IntersectClipRect(0, top, width, end);
      mem.FillSolidRect(0, top, width, end - top, ListColour(0));
      draw();
      mem.RestoreDC(level);
    };
    band(0, headerHeight, [&] {
      DrawHeader(&mem);
      DrawStatRows(&mem);
      lines(0, headerHeight);
    });
    for (int j = 0; j < shownRows; ++j) {
      const int top = headerHeight + j * rowHeight;
      band(top, top + rowHeight, [&] {
        lines(top, top + rowHeight);
        rowCells(topRow + j);
        rowNumber(j);
      });
    }
    const int rest = headerHeight + shownRows * rowHeight;
    band(rest, height, [&] { lines(rest, height); });
  }
  // Change memory and the flash flag.
  if (g_StockTable && cells) {
    for (int i = 0; i < rowCount && i < (int)m_LastPrice.size(); ++i) {
      security_record* s = rows[i] >= 0 ? g_StockTable->GetStockByIndex(rows[i]) : nullptr;
      quote_record q{};
      if (s && g_StockTable->GetQuote(s, &q)) {
        m_LastPrice[i] = q.last;
        m_LastBid[i] = q.bid_price[0];
        m_LastAsk[i] = q.ask_price[0];
      }
    }
    m_Flash = (m_SortIndex == 0 || m_SortIndex == 1) ? 1 : 0;
  }
  if (oneGo)
    for (int j = 0; j < shownRows; ++j) rowNumber(j);
  g_DrawKit.RestoreFont(&mem, oldFont);
  show();
  m_paintColumns.clear();
  if (target != &exportDc) DrawRowHighlight(target);
  m_DrawMode = full ? 2 : 1;
  m_PaintState = 2;
}
