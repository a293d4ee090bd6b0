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
#include "data/block_edit.h"
#include "data/history_options.h"
#include "data/stock_marks.h"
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

// While a row band's drawing steps are taken, its cells' texts and fills
// are written here in order instead of drawn (null: drawn).
grid_picture_band* g_band = nullptr;
RECT g_cellBox{};   // what the cell being taken has drawn within so far

void AddToCellBox(RECT box) {
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  if (IsRectEmpty(&box)) return;
  if (IsRectEmpty(&g_cellBox)) g_cellBox = box;
  else UnionRect(&g_cellBox, &g_cellBox, &box);
}
// Ends the steps of one cell of the band being taken.
void EndBandCell() {
  if (!g_band) return;
  g_band->ends.push_back((std::uint32_t)g_band->steps.size());
  g_band->boxes.push_back(g_cellBox);
  g_cellBox = RECT{};
}

template <class T>
void PutStep(std::string* steps, const T& v) {
  steps->append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
T TakeStep(const std::string& steps, std::size_t* at) {
  T v{};
  std::memcpy(&v, steps.data() + *at, sizeof v);
  *at += sizeof v;
  return v;
}

void DrawCellText(CDC* dc, int x, int w, int top, int height, std::string_view text, COLORREF c, int halign,
                  int valign) {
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

// Draws one cell text: rectangle (x + 4 .. x + w - 4) of the row band,
// transparent, one line; nothing when the column lies beyond the data width.
void CellText(CDC* dc, int x, int w, int top, int height, int dataWidth, std::string_view text, COLORREF c,
              int halign, int valign = 0) {
  if (w < 1 || x + w >= dataWidth + 3) return;
  if (g_band) {
    std::string* steps = &g_band->steps;
    steps->push_back('T');
    for (const int v : {x, w, top, height}) PutStep(steps, v);
    PutStep(steps, c);
    steps->push_back((char)halign);
    steps->push_back((char)valign);
    PutStep(steps, (std::uint32_t)text.size());
    steps->append(text);
    AddToCellBox(RECT{x + 4, top, x + w - 4, top + height});   // the text is clipped to it
    return;
  }
  DrawCellText(dc, x, w, top, height, text, c, halign, valign);
}

// A cell's fill, taken as a step like its text.
void CellFill(CDC* dc, const RECT& r, COLORREF c) {
  if (g_band) {
    g_band->steps.push_back('F');
    PutStep(&g_band->steps, r);
    PutStep(&g_band->steps, c);
    AddToCellBox(r);
    return;
  }
  dc->FillSolidRect(&r, c);
}

// The mark symbol of a kind (font 2, the kind's colour) at x, centred in
// the row band; its box.
RECT DrawMarkSymbol(CDC* dc, int x, int top, int height, std::uint8_t kind) {
  CFont* old = g_DrawKit.SelectFont(dc, 2);
  const SIZE ext = dc->GetTextExtent(StockMarkSymbol(kind));
  const int y = top + (height - ext.cy) / 2;
  g_DrawKit.TextOutF(nullptr, dc, x, y, ColorForKind(kind), "%s", StockMarkSymbol(kind));
  g_DrawKit.RestoreFont(dc, old);
  return RECT{x, y, x + ext.cx, y + ext.cy};
}

// A security's mark after its name, ending at most at right; taken as a step
// like the texts, so that a changed mark changes the cell.
void CellMark(CDC* dc, int x, int right, int top, int height, std::uint8_t kind) {
  if (!kind) return;
  CFont* old = g_DrawKit.SelectFont(dc, 2);
  const int markWidth = dc->GetTextExtent(StockMarkSymbol(kind)).cx;
  g_DrawKit.RestoreFont(dc, old);
  x = std::min(x, right - markWidth);
  if (g_band) {
    g_band->steps.push_back('M');
    for (const int v : {x, top, height}) PutStep(&g_band->steps, v);
    g_band->steps.push_back((char)kind);
    AddToCellBox(RECT{x, top, x + markWidth, top + height});
    return;
  }
  DrawMarkSymbol(dc, x, top, height, kind);
}

// Draws a band's steps as they were taken; with a rectangle, only those of
// the cells whose box meets it.
void DrawBandSteps(CDC* dc, const grid_picture_band& band, const RECT* within = nullptr) {
  const std::string& steps = band.steps;
  std::size_t at = 0;
  for (std::size_t cell = 0; cell < band.ends.size(); ++cell) {
    const std::size_t end = band.ends[cell];
    RECT meet{};
    if (within && !IntersectRect(&meet, within, &band.boxes[cell])) {
      at = end;
      continue;
    }
    while (at < end) {
      const char kind = steps[at++];
      if (kind == 'F') {
        const RECT r = TakeStep<RECT>(steps, &at);
        dc->FillSolidRect(&r, TakeStep<COLORREF>(steps, &at));
        continue;
      }
      if (kind == 'M') {
        int v[3];
        for (int& k : v) k = TakeStep<int>(steps, &at);
        DrawMarkSymbol(dc, v[0], v[1], v[2], (std::uint8_t)steps[at++]);
        continue;
      }
      int v[4];
      for (int& k : v) k = TakeStep<int>(steps, &at);
      const COLORREF c = TakeStep<COLORREF>(steps, &at);
      const int halign = steps[at++], valign = steps[at++];
      const std::uint32_t n = TakeStep<std::uint32_t>(steps, &at);
      DrawCellText(dc, v[0], v[1], v[2], v[3], std::string_view(steps.data() + at, n), c, halign, valign);
      at += n;
    }
  }
}

bool SameBandSteps(const grid_picture_band& a, const grid_picture_band& b) {
  return a.steps == b.steps && a.ends == b.ends;
}

// The boxes of the cells whose steps differ between two takes of a band
// with as many cells (each the union of the old and the new box).
void ChangedCellBoxes(const grid_picture_band& was, const grid_picture_band& now, std::vector<RECT>* boxes) {
  boxes->clear();
  std::size_t a = 0, b = 0;
  for (std::size_t cell = 0; cell < now.ends.size(); ++cell) {
    const std::size_t aEnd = was.ends[cell], bEnd = now.ends[cell];
    if (aEnd - a != bEnd - b || std::memcmp(was.steps.data() + a, now.steps.data() + b, bEnd - b) != 0) {
      RECT box = was.boxes[cell];
      const RECT& other = now.boxes[cell];
      if (IsRectEmpty(&box)) box = other;
      else if (!IsRectEmpty(&other)) UnionRect(&box, &box, &other);
      if (!IsRectEmpty(&box)) boxes->push_back(box);
    }
    a = aEnd;
    b = bEnd;
  }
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
      ExportPlainCell(id < 0 ? "NULL" : def ? GbkToUtf8(def->caption) : GridColumnCaption(id));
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
  // The premiums at the user's Hong Kong dollar rate ([RATE] HONKONG_RATE).
  const float g = hq.last * g_HongKongRate > 0.0001f ? hq.last * g_HongKongRate : hq.prev_close * g_HongKongRate;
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
    if (exporting) ExportPlainCell("");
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
    if (exporting) ExportPlainCell(text);
    else DrawPrintedCellText(this, dc, j, column, 0, def && def->dataType ? 2 : 0, TextColour(), text);
    return;
  }
  if (!s) {
    if (exporting) ExportPlainCell("");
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
    // Only the code goes quoted to a spreadsheet: the figures stay numbers.
    if (id == 50) ExportPlainCell(Fmt("%.0f", value));
    else if (id >= 51 && id <= 80 && !index) ExportPlainCell(Fmt("%.3f", value));
    else if (id == 0) ExportCell(std::string(s->code, strnlen(s->code, sizeof s->code)));
    else ExportPlainCell(text);
    return;
  }
  if (marked) {
    RECT r{x + 2, top + 2, x + w - 2, top + rowHeight - 2};
    CellFill(dc, r, SchemeColor(5));
    CellText(dc, x, w, top, rowHeight, dataWidth, FormatFixed(value, style.decimals, 0), ListColour(7), 2);
    return;
  }
  if (id == 1) {
    // The name in the colour of the first coloured sector that holds it (the
    // sectors' cached members: a repaint reads no file).
    const COLORREF colour = GetBlockColorOf(s, style.colour, listType);
    CellText(dc, x + 1, w - 1, top, rowHeight, dataWidth, text, colour, 0);
    // The user's mark follows the name.
    if (s->mark && w > 1 && x + w < dataWidth + 3)
      CellMark(dc, x + 5 + dc->GetTextExtent(text).cx, x + w - 2, top, rowHeight, s->mark);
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

void CHqgridUnit::ForgetPicture() {
  m_pictureFrame.clear();
  m_pictureBands.clear();
  m_pictureKept = false;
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
  // The grid is painted within the data rectangle from a context's first
  // state (the target's comes back after), into the picture it keeps of
  // that rectangle, then copied to the target: the row bands drawn with the
  // same steps on the same frame as last time stay as they are there, and
  // of the others only the cells that changed are drawn again. A target
  // clipped to many rectangles (a window's update region) gets the picture
  // always: texts are blended directly only within a single clip rectangle.
  // A paint of many changed rows goes straight into a target of one clip
  // rectangle instead (the copy would only add to it), and so does an
  // export, which keeps nothing.
  RECT clipBox{};
  const bool keep = !IsExporting();
  const bool complexTarget = target->GetClipBox(&clipBox) == COMPLEXREGION;
  bool throughMemory = keep || complexTarget;
  if (!keep) ForgetPicture();
  CDC picture;
  if (throughMemory) {
    picture.CreateCompatibleDC(target);
    const SIZE have = m_pictureBitmap ? m_pictureBitmap->GetBitmapSize() : SIZE{0, 0};
    if (have.cx != width || have.cy != height || m_pictureBitmap->IsMonochrome() != target->IsMonochrome()) {
      m_pictureKept = false;
      m_pictureBitmap = std::make_unique<CBitmap>();
      m_pictureBitmap->CreateCompatibleBitmap(target, width, height);
    }
    picture.SelectObject(m_pictureBitmap.get());
  }
  auto prepare = [&](CDC* c, bool placed) {
    const int level = c->SaveDC();
    if (placed) c->OffsetViewportOrg(d.left, d.top);
    c->IntersectClipRect(0, 0, width, height);
    c->SelectStockObject(BLACK_PEN);
    c->SelectStockObject(WHITE_BRUSH);
    c->SelectStockObject(SYSTEM_FONT);
    c->SetTextColor(RGB(0, 0, 0));
    c->SetBkColor(RGB(255, 255, 255));
    c->SetBkMode(OPAQUE);
    c->SetROP2(R2_COPYPEN);
    c->SetTextAlign(TA_LEFT | TA_TOP);
    c->SetPolyFillMode(ALTERNATE);
    c->MoveTo(0, 0);
    return level;
  };
  CDC* dc = throughMemory ? &picture : target;
  int savedState = prepare(dc, !throughMemory);
  auto show = [&] {
    dc->RestoreDC(savedState);
    if (throughMemory) target->BitBlt(d.left, d.top, width, height, &picture, 0, 0, SRCCOPY);
  };
  if (listType >= 100 && !m_PageLoaded) {
    ForgetPicture();
    dc->FillSolidRect(0, 0, width, height, ListColour(0));
    show();
    return;
  }
  struct PaintScope {
    CHqgridUnit* unit;
    RowQuote* previousRow = g_rowQuote;
    ~PaintScope() {
      unit->m_paintColumns.clear();
      g_rowQuote = previousRow;
      g_band = nullptr;
    }
  } scope{this};
  CFont* oldFont = g_DrawKit.SelectFont(dc, 0);
  const SIZE e = dc->GetTextExtent("8");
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
  auto lines = [&](int top, int end, int fromX = INT_MIN, int toX = INT_MAX) {
    CPen pen(PS_SOLID, 1, ListColour(1));
    CPen* oldPen = dc->SelectObject(&pen);
    auto level = [&](int y) {
      if (y < top || y >= end) return;
      dc->MoveTo(0, y);
      dc->LineTo(lastRight, y);
    };
    level(captionHeight - 1);
    for (int k = 0; k < statShown; ++k) level(captionHeight + (k + 1) * rowHeight - 1);
    for (int j = 0; j < shownRows; ++j) level(headerHeight + (j + 1) * rowHeight - 1);
    // A column's right line is the next one's left line: the same solid
    // segment, drawn once.
    int drawnX = INT_MIN;
    const bool once = dc->GetROP2() == R2_COPYPEN;
    auto upright = [&](int lx) {
      if (lx < fromX || lx >= toX) return;
      if (once && lx == drawnX) return;
      drawnX = lx;
      dc->MoveTo(lx, 0);
      dc->LineTo(lx, bottom);
    };
    for (int c = 0; c < (int)m_Columns.size(); ++c) {
      int w = 0;
      const int x = place(c, &w);
      if (w <= 0 || x >= width) continue;
      upright(x - 1);
      if (x + w <= width) upright(x + w - 1);
    }
    dc->SelectObject(oldPen);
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
      DrawCell(dc, j, c, id, s, stock);
      EndBandCell();
    }
    g_rowQuote = scope.previousRow;
  };
  auto rowNumber = [&](int j) {
    if (numberColumnWidth <= 3) return;
    char num[16];
    const std::to_chars_result n = std::to_chars(num, num + sizeof num, topRow + j + 1);
    CellText(dc, 0, numberColumnWidth, headerHeight + j * rowHeight, rowHeight, width,
             std::string_view(num, (std::size_t)(n.ptr - num)), TextColour(), 2);
    EndBandCell();
  };
  // An export sends every row to the file and draws the picture in one go.
  const bool oneGo = exportAll || !ShortPaint();
  if (oneGo) {
    ForgetPicture();
    dc->FillSolidRect(0, 0, width, height, ListColour(0));
    DrawHeader(dc);
    DrawStatRows(dc);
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
    // it would get from the whole picture drawn in one go. The bands' steps
    // are taken first (the cells' texts, colours and fills, in order).
    auto take = [&](grid_picture_band* into, const auto& draw) {
      into->clear();
      g_band = into;
      g_cellBox = RECT{};
      draw();
      g_band = nullptr;
    };
    m_takenBands.resize((std::size_t)shownRows + 1);
    take(&m_takenBands[0], [&] {   // the header's band is one cell
      DrawHeader(dc);
      DrawStatRows(dc);
      EndBandCell();
    });
    for (int j = 0; j < shownRows; ++j)
      take(&m_takenBands[(std::size_t)j + 1], [&] {
        rowCells(topRow + j);
        rowNumber(j);
      });
    // The frame the bands stand on: when any of it changed, every band is
    // drawn again.
    std::string frame;
    for (const int v : {width, height, rowHeight, headerHeight, shownRows, lastRight, bottom}) PutStep(&frame, v);
    PutStep(&frame, ListColour(0));
    PutStep(&frame, ListColour(1));
    LOGFONT lf{};
    CFont* font = g_DrawKit.GetFont(0);
    const bool fontSet = oldFont && font && !font->IsNull() && font->GetLogFont(&lf);
    frame.push_back(fontSet ? 1 : 0);
    if (fontSet) PutStep(&frame, lf);
    for (const std::pair<int, int>& p : m_paintColumns) {
      PutStep(&frame, p.first);
      PutStep(&frame, p.second);
    }
    const bool comparable = frame == m_pictureFrame && m_pictureBands.size() == m_takenBands.size();
    int changedRows = 0;
    for (std::size_t k = 1; k < m_takenBands.size(); ++k)
      if (!comparable || !SameBandSteps(m_pictureBands[k], m_takenBands[k])) ++changedRows;
    // The picture serves while at most three rows in four changed since it
    // was drawn; without one, it is drawn again once three rows in four
    // stayed as the last paint drew them.
    bool intoPicture = complexTarget;
    if (!intoPicture && keep && comparable)
      intoPicture = (m_pictureKept ? changedRows * 4 <= shownRows * 3 : changedRows * 4 <= shownRows);
    const bool drawAll = !(intoPicture && m_pictureKept && comparable);
    if (!intoPicture && throughMemory) {
      g_DrawKit.RestoreFont(dc, oldFont);
      dc->RestoreDC(savedState);
      dc = target;
      throughMemory = false;
      savedState = prepare(dc, true);
      oldFont = g_DrawKit.SelectFont(dc, 0);
    }
    dc->SetBkColor(ListColour(0));   // as the ground's fill leaves it
    auto band = [&](int top, int end, const auto& draw) {
      if (end <= top) return;
      const int level = dc->SaveDC();
      dc->IntersectClipRect(0, top, width, end);
      dc->FillSolidRect(0, top, width, end - top, ListColour(0));
      draw();
      dc->RestoreDC(level);
    };
    // A band with other cells is drawn anew; otherwise only the boxes of
    // its changed cells are, each as the whole band would draw it there
    // (the ground, the lines and every cell meeting the box).
    std::vector<RECT> changed;
    m_PictureBandsDrawn = m_PictureCellsDrawn = 0;
    for (int k = 0; k <= shownRows; ++k) {
      const int top = k == 0 ? 0 : headerHeight + (k - 1) * rowHeight;
      const int end = k == 0 ? headerHeight : top + rowHeight;
      const grid_picture_band& taken = m_takenBands[(std::size_t)k];
      bool whole = drawAll;
      if (!whole) {
        const grid_picture_band& kept = m_pictureBands[(std::size_t)k];
        whole = kept.ends.size() != taken.ends.size();
        if (!whole) {
          ChangedCellBoxes(kept, taken, &changed);
          if (changed.empty()) continue;
          whole = changed.size() * 3 > taken.ends.size() * 2;
        }
      }
      if (whole) {
        if (k > 0) ++m_PictureBandsDrawn;
        band(top, end, [&] {
          if (k > 0) lines(top, end);
          DrawBandSteps(dc, taken);
          if (k == 0) lines(0, headerHeight);
        });
        continue;
      }
      for (const RECT& box : changed) {
        const RECT bandRect{0, top, width, end};
        RECT r{};
        if (!IntersectRect(&r, &box, &bandRect)) continue;
        if (k > 0) ++m_PictureCellsDrawn;
        const int level = dc->SaveDC();
        dc->IntersectClipRect(r.left, r.top, r.right, r.bottom);
        dc->FillSolidRect(&r, ListColour(0));
        if (k > 0) lines(top, end, r.left, r.right);
        DrawBandSteps(dc, taken, &r);
        if (k == 0) lines(0, headerHeight, r.left, r.right);
        dc->RestoreDC(level);
      }
    }
    const int rest = headerHeight + shownRows * rowHeight;
    if (drawAll) band(rest, height, [&] { lines(rest, height); });
    // What this paint drew, for the next one to compare with.
    m_pictureFrame = std::move(frame);
    m_pictureBands.swap(m_takenBands);
    m_pictureKept = intoPicture;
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
  g_DrawKit.RestoreFont(dc, oldFont);
  show();
  m_paintColumns.clear();
  if (target != &exportDc) DrawRowHighlight(target);
  m_DrawMode = full ? 2 : 1;
  m_PaintState = 2;
}
