// The XML grid pages: the navigation tables, the page files and the page window.
#include "grid/xml_pages.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/dc.h"

// Reads XML files into a navigation tree and into table pages, and draws a page with current
// quotes. LoadXmlNavigation merges up to three files into this shared tree, from which the menu
// and lookup functions work; groups, items and categories refer to each other by index or key, so
// indexes hold only until the next load. GetTendItemFileName turns an item into a file name, and
// CXmlPageWnd::ShowFile parses such a file and keeps the page or an error text. Both parsers build
// a local result and hand it over only when the whole text was accepted.
xml_navigation g_XmlNav;
// One message for each navigation file that was read but refused by the last load; a file that
// could not be read leaves none.
std::vector<std::string> g_XmlNavErrors;

namespace {
XmlPageFetcher s_fetcher = nullptr;
}  // namespace
void SetXmlPageFetcher(XmlPageFetcher fetcher) { s_fetcher = fetcher; }
XmlPageFetcher GetXmlPageFetcher() { return s_fetcher; }

namespace {

// At most `most` bytes of UTF-8, never cutting a character.
std::string XmlCutUtf8(std::string s, std::size_t most) {
  if (s.size() <= most) return s;
  // s[n] is the first byte to be dropped. While it is a continuation byte the cut lies inside a
  // character, so it moves back to the lead byte: two 3-byte characters cut at 4 keep 3 bytes, one
  // whole character.
  std::size_t n = most;
  while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

// A missing attribute and an empty or blank one both give an empty string, so callers test for
// empty to detect either.
std::string XmlAttr(const QXmlStreamAttributes& a, const char* name) {
  return XmlCutUtf8(a.value(QString::fromLatin1(name)).toString().trimmed().toStdString(), (std::size_t)kXmlMaxText);
}

// The name becomes part of a file name. Without dots, slashes or colons it cannot point into
// another folder or change the extension.
bool XmlSafeStem(const std::string& s) {
  if (s.empty() || s.size() > 48) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched
// and keys compare the same under any locale.
std::string XmlLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// The result is false in every case, so a parser can set the message and leave in one return
// statement. With a reader given, its current line number is added.
bool XmlFail(std::string* error, const std::string& text, const QXmlStreamReader* r = nullptr) {
  if (error) {
    *error = text;
    if (r) *error += " (第" + std::to_string(r->lineNumber()) + "行)";
  }
  return false;
}

// A reader that refuses document type declarations (no entity expansion)
// and deep nesting; Next() false ends the loop, with the error set when
// the text was bad.
struct xml_bounded_reader {
  QXmlStreamReader r;
  int depth = 0;
  // Empty after Next has returned false means the text ended properly; the parsers must check it
  // after their loop.
  std::string fault;
  // The QByteArray makes its own copy, so the reader does not depend on the lifetime of the text
  // passed in.
  explicit xml_bounded_reader(const std::string& text) : r(QByteArray(text.data(), (qsizetype)text.size())) {}
  // Stops at start and end tags and skips everything between them, such as character data and
  // comments. Page and navigation data therefore has to be in attributes.
  bool Next() {
    while (!r.atEnd()) {
      const QXmlStreamReader::TokenType t = r.readNext();
      if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
        fault = "文件中不能有文档类型定义";
        return false;
      }
      if (t == QXmlStreamReader::StartElement) {
        // The count goes up at each start tag and down at each end tag, so it is the current
        // nesting and siblings do not add to it. A depth equal to the limit is still accepted.
        if (++depth > kXmlMaxDepth) {
          fault = "元素嵌套过深";
          return false;
        }
        return true;
      }
      if (t == QXmlStreamReader::EndElement) {
        --depth;
        return true;
      }
    }
    // The reason in the user's words (the reader's own text is English); the line follows.
    if (r.hasError())
      fault = r.error() == QXmlStreamReader::PrematureEndOfDocumentError ? "XML格式错误: 文件不完整" : "XML格式错误";
    return false;
  }
};

}  // namespace

// Adds one file to what nav already holds. The work is done on a copy, so a file refused halfway
// adds nothing and the entries of earlier files survive. Unknown elements are passed over here,
// while ParseXmlPage refuses them.
bool ParseXmlNavigation(const std::string& text, int kind, xml_navigation* nav, std::string* error) {
  if (!nav) return false;
  if (text.size() > kXmlFileMaxBytes) return XmlFail(error, "文件过大");
  xml_navigation out = *nav;
  xml_bounded_reader br(text);
  // The category and group now open, as indexes into out; -1 means none is open, and a group or
  // item found there is an error.
  int category = -1, group = -1;
  while (br.Next()) {
    QXmlStreamReader& r = br.r;
    const std::string tag = r.name().toString().toStdString();
    if (r.isEndElement()) {
      if (tag == "category") category = -1;
      if (tag == "group") group = -1;
      continue;
    }
    const QXmlStreamAttributes a = r.attributes();
    if (tag == "category") {
      const std::string key = XmlAttr(a, "key");
      if (key.empty()) return XmlFail(error, "类别缺少key", &r);
      category = -1;
      // Keys match without regard to case, so files can extend each other's categories: after
      // "Stock" a later "stock" reuses the same entry, with the first key and name kept.
      for (std::size_t i = 0; i < out.categories.size(); ++i)
        if (XmlLower(out.categories[i].key) == XmlLower(key)) category = (int)i;
      if (category < 0) {
        if ((int)out.categories.size() >= kXmlMaxCategories) return XmlFail(error, "类别过多", &r);
        xml_category c;
        c.key = key;
        c.name = XmlAttr(a, "name");
        if (c.name.empty()) c.name = key;
        out.categories.push_back(std::move(c));
        category = (int)out.categories.size() - 1;
      }
    } else if (tag == "group") {
      if (category < 0) return XmlFail(error, "分组不在类别中", &r);
      if ((int)out.groups.size() >= kXmlMaxGroups) return XmlFail(error, "分组过多", &r);
      xml_group g;
      // The group keeps the category's key, not its index; FindTendGroupIndex resolves it later.
      g.category = out.categories[(std::size_t)category].key;
      g.name = XmlAttr(a, "name");
      if (g.name.empty()) return XmlFail(error, "分组缺少name", &r);
      out.groups.push_back(std::move(g));
      group = (int)out.groups.size() - 1;
    } else if (tag == "item") {
      if (group < 0) return XmlFail(error, "页面不在分组中", &r);
      if ((int)out.items.size() >= kXmlMaxItems) return XmlFail(error, "页面过多", &r);
      xml_item it;
      // This index counts the groups of earlier files too, because out started as a copy of them,
      // so it stays valid in the merged tree.
      it.group = group;
      it.kind = kind;
      it.name = XmlAttr(a, "name");
      if (!XmlSafeStem(it.name)) return XmlFail(error, "页面文件名无效: " + it.name, &r);
      it.text = XmlAttr(a, "text");
      // An item without a text shows its name, and one without a tip repeats the text, so neither
      // is blank later.
      if (it.text.empty()) it.text = it.name;
      it.tip = XmlAttr(a, "tip");
      if (it.tip.empty()) it.tip = it.text;
      out.items.push_back(std::move(it));
    }
  }
  // Next also returns false on bad text, so without this test a broken file would be taken over up
  // to the fault.
  if (!br.fault.empty()) return XmlFail(error, br.fault, &br.r);
  *nav = std::move(out);
  return true;
}

// Starts from an empty tree and returns the number of items. The folder needs its trailing
// separator, since the file names are simply appended. A missing or refused file does not stop the
// others.
int LoadXmlNavigation(const std::string& folder) {
  g_XmlNav = xml_navigation{};
  g_XmlNavErrors.clear();
  // The position in this list becomes the kind of the items, from which GetTendItemFileName picks
  // the prefix; the order must match there.
  const char* const files[3] = {"tend_std.xml", "tend_qs.xml", "diy\\tend_diy.xml"};
  for (int k = 0; k < 3; ++k) {
    std::string text, error;
    // The limit is one byte above the parser's, so a file just too long can reach the parser's
    // size check and be reported.
    if (!ReadWholeFile(folder + files[k], &text, kXmlFileMaxBytes + 1)) continue;
    if (!ParseXmlNavigation(text, k, &g_XmlNav, &error)) g_XmlNavErrors.push_back(std::string(files[k]) + ": " + error);
  }
  return (int)g_XmlNav.items.size();
}

// Gives the name without a folder: kind 1 with the name "abc" gives "tend_qs_abc.xml". Kinds other
// than 1 and 2 take the first prefix.
std::string GetTendItemFileName(const xml_item& item) {
  const char* prefix = item.kind == 1 ? "tend_qs_" : item.kind == 2 ? "tend_diy_" : "tend_std_";
  return prefix + item.name + ".xml";
}

// Returns the index of the category that the group belongs to, or -1 for a bad group index or an
// unknown key.
int FindTendGroupIndex(int group) {
  if (group < 0 || group >= (int)g_XmlNav.groups.size()) return -1;
  const std::string key = XmlLower(g_XmlNav.groups[(std::size_t)group].category);
  for (std::size_t i = 0; i < g_XmlNav.categories.size(); ++i)
    if (XmlLower(g_XmlNav.categories[i].key) == key) return (int)i;
  return -1;
}

// The zero-based place of an item within its group, equal to its position in GetGroupItems. With
// items in groups 0, 1, 0 the third item has ordinal 1.
int GetTendItemOrdinal(int item) {
  if (item < 0 || item >= (int)g_XmlNav.items.size()) return -1;
  int n = 0;
  for (int i = 0; i < item; ++i)
    if (g_XmlNav.items[(std::size_t)i].group == g_XmlNav.items[(std::size_t)item].group) ++n;
  return n;
}

std::vector<int> GetGroupItems(int group) {
  std::vector<int> out;
  for (std::size_t i = 0; i < g_XmlNav.items.size(); ++i)
    if (g_XmlNav.items[i].group == group) out.push_back((int)i);
  return out;
}

int BuildXmlCategoryMenu(CMenu* menu, int category) {
  if (!menu || category < 0 || category >= (int)g_XmlNav.categories.size()) return 0;
  int n = 0;
  for (std::size_t g = 0; g < g_XmlNav.groups.size(); ++g) {
    if (FindTendGroupIndex((int)g) != category) continue;
    // The command carries the group's index in the whole tree, not its place in this menu, so a
    // handler gets the group by subtracting kXmlGroupCommand.
    menu->AppendMenu(MF_STRING, (std::uintptr_t)(kXmlGroupCommand + g), g_XmlNav.groups[g].name);
    ++n;
  }
  return n;
}

namespace {

struct xml_field_name {
  const char* name;
  int field;
};
// Values allowed in a column's field attribute. They are compared exactly, so "Last" is refused
// where "last" is accepted.
const xml_field_name kXmlFields[] = {{"code", XF_CODE},     {"name", XF_NAME},   {"last", XF_LAST},
                              {"change", XF_CHANGE}, {"percent", XF_PERCENT}, {"volume", XF_VOLUME},
                              {"amount", XF_AMOUNT}, {"open", XF_OPEN},   {"high", XF_HIGH},
                              {"low", XF_LOW},       {"prev", XF_PREV},   {"text", XF_TEXT}};

}  // namespace

bool ParseXmlPage(const std::string& text, xml_page* page, std::string* error) {
  if (!page) return false;
  if (text.size() > kXmlFileMaxBytes) return XmlFail(error, "文件过大");
  xml_page out;
  xml_bounded_reader br(text);
  bool inPage = false, sawPage = false;
  int texts = 0;   // the text columns
  while (br.Next()) {
    QXmlStreamReader& r = br.r;
    const std::string tag = r.name().toString().toStdString();
    if (r.isEndElement()) {
      if (tag == "page") inPage = false;
      continue;
    }
    const QXmlStreamAttributes a = r.attributes();
    if (tag == "page") {
      if (sawPage) return XmlFail(error, "文件中有多个页面", &r);
      inPage = sawPage = true;
      out.title = XmlAttr(a, "title");
      continue;
    }
    // Since an element outside a page is refused, the page has to be the root element of the file.
    if (!inPage) return XmlFail(error, "缺少page元素", &r);
    if (tag == "column") {
      if ((int)out.columns.size() >= kXmlMaxColumns) return XmlFail(error, "栏目过多", &r);
      xml_page_column c;
      const std::string f = XmlAttr(a, "field");
      c.field = -1;
      for (const xml_field_name& fn : kXmlFields)
        if (f == fn.name) c.field = fn.field;
      if (c.field < 0) return XmlFail(error, "未知的栏目: " + f, &r);
      // Text columns are numbered separately from the others; the number selects the entry in a
      // row's texts.
      if (c.field == XF_TEXT) c.text = texts++;
      c.title = XmlAttr(a, "title");
      out.columns.push_back(std::move(c));
    } else if (tag == "row") {
      if ((int)out.rows.size() >= kXmlMaxRows) return XmlFail(error, "行数过多", &r);
      xml_page_row row;
      row.code = XmlAttr(a, "code");
      if (row.code.size() > 8) return XmlFail(error, "证券代码无效: " + row.code, &r);
      bool ok = false;
      const QString m = a.value(QStringLiteral("market")).toString();
      // An absent market means 0. Otherwise the whole value must be a number from 0 to 63; "7x"
      // fails the conversion and is refused.
      const int market = m.isEmpty() ? 0 : m.toInt(&ok);
      if (!m.isEmpty() && (!ok || market < 0 || market > 63)) return XmlFail(error, "市场无效", &r);
      row.market = market;
      // Takes t1, t2 and so on, one for each text column declared so far, so the columns must come
      // before the rows. A missing attribute adds an empty text, which keeps the positions
      // aligned.
      for (int k = 0; k < texts; ++k) row.texts.push_back(XmlAttr(a, ("t" + std::to_string(k + 1)).c_str()));
      out.rows.push_back(std::move(row));
    } else {
      return XmlFail(error, "未知的元素: " + XmlCutUtf8(tag, 32), &r);
    }
  }
  if (!br.fault.empty()) return XmlFail(error, br.fault, &br.r);
  if (!sawPage) return XmlFail(error, "缺少page元素");
  if (out.columns.empty()) return XmlFail(error, "页面没有栏目");
  *page = std::move(out);
  return true;
}

// The old page is cleared first, so after a failure the window shows the error and no rows of the
// previous file. Works without a window too; the repaint is then left out.
bool CXmlPageWnd::ShowFile(const std::string& path) {
  m_path = path;
  m_page = xml_page{};
  m_error.clear();
  m_cur = m_first = 0;
  std::string text, error;
  if (!ReadWholeFile(path, &text, kXmlFileMaxBytes + 1)) m_error = "页面文件不存在";
  else if (text.size() > kXmlFileMaxBytes) m_error = "页面文件过大";
  else if (!ParseXmlPage(text, &m_page, &error)) m_error = "页面文件格式错误: " + error;
  if (GetSafeHwnd()) Invalidate(FALSE);
  return m_error.empty();
}

void CXmlPageWnd::Close() {
  m_page = xml_page{};
  m_path.clear();
  m_error.clear();
  m_cur = m_first = 0;
}

// Returns 0 and leaves both outputs untouched when there is no current row or it has no code, as
// in a row of texts only. Either pointer may be null.
int CXmlPageWnd::GetCurrentSecurity(int* market, std::string* code) const {
  if (m_cur < 0 || m_cur >= (int)m_page.rows.size()) return 0;
  const xml_page_row& r = m_page.rows[(std::size_t)m_cur];
  if (r.code.empty()) return 0;
  if (market) *market = r.market;
  if (code) *code = r.code;
  return 1;
}

int CXmlPageWnd::RowsOnPage() const {
  RECT r;
  GetClientRect(&r);
  // Two lines are taken off, one of them for the header, and the result is at least 1 so that
  // paging still moves in a tiny window. At a line height of 20, a height of 420 gives 19 rows.
  return std::max(1, (int)(r.bottom - r.top - 2 * kLineHeight) / kLineHeight);
}

void CXmlPageWnd::MoveTo(int row) {
  const int n = (int)m_page.rows.size();
  if (n == 0) return;
  // Callers may pass a row outside the page, such as m_cur - 1 on the first row; it is clamped
  // here.
  m_cur = std::clamp(row, 0, n - 1);
  const int page = RowsOnPage();
  if (m_cur < m_first) m_first = m_cur;
  // Scrolls just far enough to show the row: with 10 rows on a page and m_first at 0, moving to
  // row 12 sets m_first to 3.
  if (m_cur >= m_first + page) m_first = m_cur - page + 1;
  Invalidate(FALSE);
}

namespace {

std::string XmlNum(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// The text and colour of a cell from the security's quote.
std::string XmlCellText(const xml_page_column& c, const xml_page_row& row, const security_record* s, const quote_record* q,
                     int* tone) {
  *tone = 0;
  if (c.field == XF_TEXT) return c.text >= 0 && c.text < (int)row.texts.size() ? row.texts[(std::size_t)c.text] : "";
  if (c.field == XF_CODE) return row.code;
  if (c.field == XF_NAME) return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : "";
  // Texts, code and name were served without a quote; the remaining fields stay blank if there is
  // none.
  if (!q) return "";
  const double prev = q->prev_close, last = q->last > 0.0001f ? q->last : 0;
  // Formats a price and sets the tone by comparing it with the previous close, 1 above and -1
  // below. A price of about zero gives dashes and keeps the neutral tone.
  auto price = [&](double v) {
    if (v <= 0.0001) return std::string("--");
    *tone = v > prev + 1e-6 ? 1 : v < prev - 1e-6 ? -1 : 0;
    return XmlNum(v, 2);
  };
  switch (c.field) {
    case XF_LAST: return price(last);
    case XF_OPEN: return price(q->open);
    case XF_HIGH: return price(q->high);
    case XF_LOW: return price(q->low);
    case XF_PREV: return prev > 0.0001 ? XmlNum(prev, 2) : "--";
    case XF_CHANGE:
      if (last <= 0 || prev <= 0.0001) return "--";
      *tone = last > prev ? 1 : last < prev ? -1 : 0;
      return XmlNum(last - prev, 2);
    case XF_PERCENT:
      // Without a last price or previous close there is no change to show, and the division below
      // would have no usable divisor. A last of 10.5 against 10 gives 5.00%.
      if (last <= 0 || prev <= 0.0001) return "--";
      *tone = last > prev ? 1 : last < prev ? -1 : 0;
      return XmlNum((last - prev) * 100 / prev, 2) + "%";
    case XF_VOLUME: return q->volume ? std::to_string(q->volume) : "--";
    // Shown in units of 10,000 without decimals: 123456789 becomes 12346万.
    case XF_AMOUNT: return q->amount > 0 ? XmlNum(q->amount / 10000.0, 0) + "万" : "--";
    default: return "";
  }
}

}  // namespace

void CXmlPageWnd::Paint() {
  CPaintDC dc(this);
  RECT r;
  GetClientRect(&r);
  const COLORREF bg = g_ColorsExt[0], line = g_ColorsExt[1], fg = g_ColorsExt[3];
  dc.FillSolidRect(&r, bg);
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(&dc, 0);
  const int w = r.right - r.left;
  if (!m_error.empty() || m_page.columns.empty()) {
    dc.SetTextColor(fg);
    RECT t{10, 10, std::max(11, w - 10), 10 + kLineHeight};
    dc.DrawText(m_error.empty() ? std::string("没有页面") : m_error, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    g_DrawKit.RestoreFont(&dc, oldFont);
    return;
  }
  const int cols = (int)m_page.columns.size();
  // Shares the width right of the 40 pixels for row numbers, within 60 to 120 per column: 840
  // pixels and 10 columns give 80. With many columns the last ones run past the right edge.
  const int colW = std::max(60, std::min(120, (w - 40) / std::max(1, cols)));
  // The header.
  dc.SetTextColor(fg);
  for (int c = 0; c < cols; ++c) {
    RECT t{40 + c * colW, 0, 40 + (c + 1) * colW - 4, kLineHeight};
    dc.DrawText(m_page.columns[(std::size_t)c].title, &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  CPen pen(PS_SOLID, 1, line);
  CPen* oldPen = dc.SelectObject(&pen);
  dc.MoveTo(0, kLineHeight);
  dc.LineTo(r.right, kLineHeight);
  const int page = RowsOnPage();
  quote_record q{};
  for (int k = 0; k < page && m_first + k < (int)m_page.rows.size(); ++k) {
    const int i = m_first + k;
    const xml_page_row& row = m_page.rows[(std::size_t)i];
    const int y = kLineHeight + 1 + k * kLineHeight;
    const security_record* s = g_StockTable && !row.code.empty() ? g_StockTable->FindStock(row.code.c_str(), row.market) : nullptr;
    // q is reused from row to row, so this flag decides whether it may be read; otherwise a row
    // without a quote would show figures of an earlier one.
    const bool haveQuote = s && g_StockTable->GetQuote(s, &q) != 0;
    // Filled before the texts are drawn, since it would cover them.
    if (i == m_cur) dc.FillSolidRect(0, y, w, kLineHeight - 1, RGB(40, 40, 96));   // the current row
    dc.SetTextColor(fg);
    RECT num{0, y, 36, y + kLineHeight};
    dc.DrawText(std::to_string(i + 1), &num, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    for (int c = 0; c < cols; ++c) {
      int tone = 0;
      const std::string text = XmlCellText(m_page.columns[(std::size_t)c], row, s, haveQuote ? &q : nullptr, &tone);
      dc.SetTextColor(tone > 0 ? RGB(255, 60, 60) : tone < 0 ? RGB(0, 200, 0) : fg);
      RECT t{40 + c * colW, y, 40 + (c + 1) * colW - 4, y + kLineHeight};
      dc.DrawText(text, &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  // pen is a local object, so the old pen must be back in the device context before pen is
  // destroyed.
  dc.SelectObject(oldPen);
  g_DrawKit.RestoreFont(&dc, oldFont);
}

LRESULT CXmlPageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN: {
      const int page = RowsOnPage();
      switch (wParam) {
        case VK_UP: MoveTo(m_cur - 1); return 0;
        case VK_DOWN: MoveTo(m_cur + 1); return 0;
        case VK_PRIOR: MoveTo(m_cur - page); return 0;
        case VK_NEXT: MoveTo(m_cur + page); return 0;
        case VK_HOME: MoveTo(0); return 0;
        case VK_END: MoveTo((int)m_page.rows.size() - 1); return 0;
        case VK_RETURN:
          // Posted, so the command is handled after this key message has returned. A double click
          // posts the same command.
          if (m_notify) m_notify->PostMessage(WM_COMMAND, 32792, 0);
          return 0;
        default:
          // Other keys (Esc, the keyboard spirit) are the view's.
          if (m_notify) return m_notify->SendMessage(message, wParam, lParam);
          return 0;
      }
    }
    case WM_CHAR:
      if (m_notify) return m_notify->SendMessage(message, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: {
      SetFocus();
      const int y = (short)HIWORD((std::uintptr_t)lParam);
      // The inverse of the row position in Paint: at a line height of 20, y = 45 gives (45 - 21) /
      // 20 = 1, the second visible row. A click on the header moves nothing, and one below the
      // last row selects the last.
      if (y > kLineHeight) MoveTo(m_first + (y - kLineHeight - 1) / kLineHeight);
      if (message == WM_LBUTTONDBLCLK && m_notify) m_notify->PostMessage(WM_COMMAND, 32792, 0);
      return 0;
    }
    case WM_RBUTTONUP:
      // The right press has already moved the current row here, so the receiver finds the clicked
      // row selected. lParam holds the point in this window's client coordinates.
      if (m_notify && m_notifyMessage) m_notify->PostMessage(m_notifyMessage, 1, lParam);
      return 0;
    case WM_MOUSEWHEEL: {
      const short delta = (short)HIWORD((std::uintptr_t)wParam);
      // Each wheel message moves the current row by a full page, whatever the size of the delta; a
      // negative delta goes down.
      MoveTo(m_cur + (delta < 0 ? RowsOnPage() : -RowsOnPage()));
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
