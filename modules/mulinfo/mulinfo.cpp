// Mulinfo: the panel of a page's multi-information unit. One panel per unit:
// a list of the security's information titles followed by the market's news
// lines; a double click on a line asks for that item's text, part by part,
// and shows it in place of the list; a double click on the text returns to
// the list. Links in a text are live only for http and https addresses, and
// each goes to the host, which asks the user first.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QListWidget>
#include <QPainter>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modules/mulinfo/mulinfo_api.h"

// Keeps one panel's state: SetStock empties it and sends the title and news requests, the two list
// answers fill m_titles and m_news, and FillList rebuilds the rows from both. One running index,
// titles first and then news, names an item in the rows, in m_shown and in ItemText. Opening an
// item asks for its length; OnTextHead and OnTextPart then take turns with RequestPart until the
// text is complete. The awaited and loading flags decide whether an answer is taken. The host
// holds the body as an opaque pointer, and the exported functions forward its calls.
#define MI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The lowest byte is red: 0x00FFFF gives red 255, green 255 and blue 0, which is yellow.
QColor Colour(std::uint32_t c) { return QColor((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF)); }

// Low byte first, whatever the machine's own order: the bytes 0x39 0x05 give 0x0539, which is
// 1337.
int U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// One line of the list: where its text comes from and what it shows.
struct mulinfo_item {
  int category = 0;
  int item = 0;
  int hhmm = -1;         // the time of the entry, -1 none
  std::string title;     // UTF-8
  std::string display;   // "HH:MM - title"
};

// The text as the text view shows it: escaped, with the http and https
// addresses as links (any other scheme stays plain text).
QString TextAsHtml(const QString& raw, const QColor& link) {
  QString text = raw;
  text.remove(QChar('\r'));   // line ends as the text view wants them
  QString html = "<pre style=\"white-space: pre-wrap\">\n";
  int i = 0;
  // Taken after the removal above, since all positions below are positions in text, not in raw.
  const int n = (int)text.size();
  while (i < n) {
    // The nearer of the two schemes wins: next starts at n and moves only to an earlier hit, so n
    // afterwards means that no address is left.
    int next = n, schemeLen = 0;
    for (const char* s : {"http://", "https://"}) {
      const int at = (int)text.indexOf(QLatin1String(s), i, Qt::CaseInsensitive);
      if (at >= 0 && at < next) {
        next = at;
        schemeLen = (int)std::strlen(s);
      }
    }
    html += text.mid(i, next - i).toHtmlEscaped();
    if (next >= n) break;
    int end = next + schemeLen;
    while (end < n) {
      const QChar c = text[end];
      // Any character outside printable ASCII ends the address, so Chinese text may follow it
      // without a space.
      if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\'') break;
      ++end;
    }
    const QString url = text.mid(next, end - next);
    if (end - next > schemeLen)
      html += "<a style=\"color:" + link.name() + "\" href=\"" + url.toHtmlEscaped() + "\">" + url.toHtmlEscaped() + "</a>";
    else html += url.toHtmlEscaped();
    i = end;
  }
  return html + "</pre>";
}

class CMulinfoHostWnd;

// Not a widget itself: it owns m_wnd, whose children are the list and the text view, and m_wnd
// hands its events back here.
class CMulinfoBody {
public:
  CMulinfoBody(QWidget* parent, const mulinfo_host& host);
  ~CMulinfoBody();

  void SetLook(const mulinfo_look& look);
  void Move(int x, int y, int w, int h);
  void SetStock(const char* code);
  void OnTitles(const unsigned char* entries, int count, int entrySize);
  void OnNewsList(int lines, const char* text, int length);
  void OnTextHead(int total);
  void OnTextPart(const char* text, int length);
  void GetState(mulinfo_state* out) const;
  int ItemText(int i, char* out, int outSize) const;

  void ShowSelectedText();
  void BackToList();
  void OpenLink(const QUrl& url);
  void Layout();
  void Paint(QPainter& p);
  bool TextMode() const { return m_textMode; }
  QListWidget* List() const { return m_list; }
  QTextBrowser* Text() const { return m_text; }

private:
  std::string Utf8(const char* gbk, int length) const;
  void FillList();
  void RequestPart();
  void EndLoading();
  void ShowText(const std::string& text);

  // The record is a copy, but context inside it is still the host's pointer and has to stay valid
  // as long as the panel.
  mulinfo_host m_host{};
  CMulinfoHostWnd* m_wnd = nullptr;
  QListWidget* m_list = nullptr;
  QTextBrowser* m_text = nullptr;
  mulinfo_look m_look{};
  std::vector<mulinfo_item> m_titles, m_news;   // the list shows the titles, then the news
  std::string m_code;
  // Set when the host reports the request as sent and cleared by the first answer, so a second
  // answer to one request is ignored.
  bool m_titlesAwaited = false, m_newsAwaited = false;
  // The text loading: the item, its announced length, the bytes so far.
  int m_shown = -1;
  bool m_headAwaited = false, m_loading = false, m_cut = false;
  int m_total = 0, m_parts = 0;
  // The raw bytes before conversion; their count is also the offset of the next part to ask for.
  std::string m_loaded;
  bool m_textMode = false;
};

// Passes resizing, painting and double clicks on to the body. It filters the events of the two
// viewports, because the mouse events of a Qt scroll area arrive there and not at the control
// itself.
class CMulinfoHostWnd : public QWidget {
public:
  CMulinfoHostWnd(QWidget* parent, CMulinfoBody* body) : QWidget(parent), m_body(body) {
    setObjectName("hideshowmulinfownd");
  }

protected:
  void resizeEvent(QResizeEvent*) override {
    m_body->Layout();
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_body->Paint(p);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) {
      // The press before the double click has already made the row current, which is what
      // ShowSelectedText reads.
      if (m_body->List() && watched == m_body->List()->viewport() && !m_body->TextMode()) m_body->ShowSelectedText();
      else if (m_body->Text() && watched == m_body->Text()->viewport() && m_body->TextMode()) {
        m_body->BackToList();
        // Taken here, so that the text view doesn't also select the word under the mouse.
        return true;
      }
    }
    return QWidget::eventFilter(watched, e);
  }

private:
  CMulinfoBody* m_body;
};

// The window and both controls have to exist before SetLook and Layout, which use them without a
// test. show() comes last, so the first resize and paint events find everything in place.
CMulinfoBody::CMulinfoBody(QWidget* parent, const mulinfo_host& host) : m_host(host) {
  m_look = {0xC0C0C0, 0x000000, 0x800000, 0x00FFFF, 0x404040, "SimSun", -14, 400};
  m_wnd = new CMulinfoHostWnd(parent, this);
  m_text = new QTextBrowser(m_wnd);
  m_text->setObjectName("mulinfo_text");
  m_text->setReadOnly(true);
  // A click then only raises anchorClicked; the view doesn't load the address itself, and OpenLink
  // decides what happens.
  m_text->setOpenLinks(false);
  m_text->setOpenExternalLinks(false);
  m_text->setContextMenuPolicy(Qt::NoContextMenu);
  m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_text->setTabStopDistance(4 * m_text->fontMetrics().horizontalAdvance(' ') * 2);
  QObject::connect(m_text, &QTextBrowser::anchorClicked, m_wnd, [this](const QUrl& url) { OpenLink(url); });
  m_list = new QListWidget(m_wnd);
  m_list->setObjectName("mulinfo_list");
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->addItem(QString());
  m_list->viewport()->installEventFilter(m_wnd);
  m_text->viewport()->installEventFilter(m_wnd);
  SetLook(m_look);
  Layout();
  m_wnd->show();
}

// MI_Destroy has to come while the parent widget still exists: Qt deletes children with their
// parent, and m_wnd would already be gone here.
CMulinfoBody::~CMulinfoBody() { delete m_wnd; }   // the controls are its children

std::string CMulinfoBody::Utf8(const char* gbk, int length) const {
  if (!gbk || length <= 0) return {};
  // Three bytes per input byte plus the terminator: a two-byte GBK character gets six bytes of
  // room, and its UTF-8 form needs three.
  std::string out((std::size_t)length * 3 + 1, '\0');
  int n = m_host.to_utf8 ? m_host.to_utf8(m_host.context, gbk, length, out.data(), (int)out.size()) : 0;
  if (!m_host.to_utf8) {   // without a converter only the ASCII bytes are kept
    for (int i = 0; i < length; ++i)
      if ((unsigned char)gbk[i] < 0x80) out[(std::size_t)n++] = gbk[i];
  }
  // A negative count from the host gives an empty string, and one beyond the buffer is held at its
  // size less the terminator.
  out.resize((std::size_t)std::clamp(n, 0, (int)out.size() - 1));
  return out;
}

void CMulinfoBody::SetLook(const mulinfo_look& look) {
  m_look = look;
  // Ends the name even when all 40 bytes are in use, as fromUtf8 reads up to the zero.
  m_look.face[sizeof m_look.face - 1] = 0;
  QFont f(QString::fromUtf8(m_look.face));
  // A GDI height may be negative, a Qt pixel size may not: -14 becomes 14, and -60 becomes 40.
  f.setPixelSize(std::clamp(std::abs(m_look.height), 8, 40));
  f.setWeight(m_look.weight >= 600 ? QFont::Bold : QFont::Normal);
  m_list->setFont(f);
  QPalette p = m_list->palette();
  p.setColor(QPalette::Base, Colour(m_look.background));
  p.setColor(QPalette::Window, Colour(m_look.background));
  p.setColor(QPalette::Text, Colour(m_look.text));
  p.setColor(QPalette::Highlight, Colour(m_look.selectedBackground));
  p.setColor(QPalette::HighlightedText, Colour(m_look.marked));
  p.setColor(QPalette::Link, Colour(m_look.marked));
  m_list->setPalette(p);
  m_text->setPalette(p);
  m_wnd->update();
}

// The control not in use is shrunk to nothing instead of hidden. The other starts one pixel in,
// and Paint's line shows in that gap: left of the list, above the text.
void CMulinfoBody::Layout() {
  const int w = m_wnd->width(), h = m_wnd->height();
  if (m_textMode) {
    m_text->setGeometry(1, 1, std::max(0, w - 1), std::max(0, h - 1));
    m_list->setGeometry(0, 0, 0, 0);
  } else {
    m_list->setGeometry(1, 0, std::max(0, w - 1), h);
    m_text->setGeometry(0, 0, 0, 0);
  }
}

// The resize event that follows calls Layout, so the controls aren't placed here.
void CMulinfoBody::Move(int x, int y, int w, int h) { m_wnd->setGeometry(x, y, std::max(0, w), std::max(0, h)); }

void CMulinfoBody::Paint(QPainter& p) {
  p.fillRect(m_wnd->rect(), Colour(m_look.background));
  p.setPen(Colour(m_look.line));
  const int listHeight = m_textMode ? 0 : m_list->height();
  p.drawLine(0, 0, 0, std::max(0, m_list->height() - 1));
  p.drawLine(0, listHeight, m_wnd->width(), listHeight);
}

void CMulinfoBody::SetStock(const char* code) {
  // A new security: nothing of the last one stays, neither its items nor
  // a text still loading or shown.
  m_code = code ? std::string(code, strnlen(code, 12)) : std::string();
  m_titles.clear();
  m_news.clear();
  EndLoading();
  m_shown = -1;
  m_loaded.clear();
  if (m_textMode) BackToList();
  FillList();
  // Without a code no titles are asked for, but the news request below goes out even then.
  m_titlesAwaited = !m_code.empty() && m_host.request &&
                    m_host.request(m_host.context, MI_REQ_TITLES, m_code.c_str(), 0, 0, 0) == 1;
  m_newsAwaited = m_host.request && m_host.request(m_host.context, MI_REQ_NEWS_LIST, m_code.c_str(), 0, 0, 0) == 1;
}

// An entry is category, item and time, two bytes each, then up to 18 bytes of title. entries has
// to hold count times 24 bytes. Any other entry size leaves the panel without titles.
void CMulinfoBody::OnTitles(const unsigned char* entries, int count, int entrySize) {
  if (!m_titlesAwaited) return;
  m_titlesAwaited = false;
  m_titles.clear();
  if (entries && entrySize == MI_TITLE_ENTRY_SIZE) {
    count = std::clamp(count, 0, (int)MI_MAX_TITLES);
    for (int i = 0; i < count; ++i) {
      const unsigned char* e = entries + (std::size_t)i * MI_TITLE_ENTRY_SIZE;
      mulinfo_item it;
      it.category = U16(e);
      it.item = U16(e + 2);
      const int hhmm = U16(e + 4);
      // 1430 passes as 14 and 30; 1275 has 75 minutes and becomes -1, which the list shows as
      // --:-- while the entry stays.
      it.hhmm = (hhmm / 100 < 24 && hhmm % 100 < 60) ? hhmm : -1;
      const char* title = reinterpret_cast<const char*>(e + 6);
      // A title may fill its field without a terminator, so the search for one stops at the
      // field's end.
      it.title = Utf8(title, (int)strnlen(title, MI_TITLE_ENTRY_SIZE - 6));
      if (it.title.empty()) continue;
      m_titles.push_back(std::move(it));
    }
  }
  FillList();
}

// Takes one line per round and skips malformed ones. For "123|09:35|Title" bar1 is 3 and bar2 is
// 9, which gives item 123 and time 935. lines limits the entries kept, so skipped lines don't
// count against it.
void CMulinfoBody::OnNewsList(int lines, const char* text, int length) {
  if (!m_newsAwaited) return;
  m_newsAwaited = false;
  m_news.clear();
  if (text && length > 0) {
    const std::string all(text, strnlen(text, (std::size_t)length));
    lines = std::clamp(lines, 0, (int)MI_MAX_NEWS);
    std::size_t at = 0;
    while (at < all.size() && (int)m_news.size() < lines) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(at, std::min<std::size_t>(end - at, MI_MAX_LINE));
      // Moved on before the checks, so that a continue below goes to the next line instead of
      // repeating this one.
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // item|hh:mm|title
      const std::size_t bar1 = line.find('|'), bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
      // Five characters of time put the bars six apart, so a time of "9:35" drops the line. At
      // most five digits keep stoi in range; values from 65536 to 99999 are refused after it.
      // Further bars belong to the title.
      if (bar2 == std::string::npos || bar1 == 0 || bar1 > 5 || bar2 - bar1 != 6) continue;
      const std::string number = line.substr(0, bar1), time = line.substr(bar1 + 1, 5);
      if (number.find_first_not_of("0123456789") != std::string::npos) continue;
      const int item = std::stoi(number);
      if (item > 65535 || time[2] != ':' || !isdigit((unsigned char)time[0]) || !isdigit((unsigned char)time[1]) ||
          !isdigit((unsigned char)time[3]) || !isdigit((unsigned char)time[4]))
        continue;
      const int hh = (time[0] - '0') * 10 + time[1] - '0', mm = (time[3] - '0') * 10 + time[4] - '0';
      mulinfo_item it;
      it.category = 0;
      it.item = item;
      // A well-formed but impossible time such as 25:10 keeps the line and loses only the time.
      it.hhmm = hh < 24 && mm < 60 ? hh * 100 + mm : -1;
      it.title = Utf8(line.data() + bar2 + 1, (int)(line.size() - bar2 - 1));
      if (it.title.empty()) continue;
      m_news.push_back(std::move(it));
    }
  }
  FillList();
}

// Rebuilds all rows from both lists, so the title and news answers may come in either order.
void CMulinfoBody::FillList() {
  m_list->setUpdatesEnabled(false);
  m_list->clear();
  int index = 0;
  for (auto* v : {&m_titles, &m_news})
    for (mulinfo_item& it : *v) {
      char time[32] = "--:--";
      if (it.hhmm >= 0) std::snprintf(time, sizeof time, "%02d:%02d", it.hhmm / 100, it.hhmm % 100);
      it.display = std::string(time) + " - " + it.title;
      auto* line = new QListWidgetItem(QString::fromUtf8(it.display.c_str()));
      // The index runs on through both lists: with 3 titles, index 4 is m_news[1].
      // ShowSelectedText maps it back the same way.
      line->setData(Qt::UserRole, index++);
      m_list->addItem(line);
    }
  // The blank row carries no index, so a double click on it opens nothing.
  if (index == 0) m_list->addItem(QString());
  m_list->setCurrentRow(-1);
  m_list->clearSelection();
  m_list->setUpdatesEnabled(true);
}

void CMulinfoBody::ShowSelectedText() {
  if (m_textMode) return;
  QListWidgetItem* line = m_list->currentItem();
  const QVariant v = line ? line->data(Qt::UserRole) : QVariant();
  const int index = v.isValid() ? v.toInt() : -1;
  if (index < 0 || index >= (int)(m_titles.size() + m_news.size())) return;
  // Drops the loading of an earlier item before its flags serve this one. m_loaded is emptied as
  // well, because its size is the first offset to ask for.
  EndLoading();
  m_loaded.clear();
  ShowText(std::string());
  m_shown = index;
  const mulinfo_item& it = index < (int)m_titles.size() ? m_titles[(std::size_t)index] : m_news[(std::size_t)index - m_titles.size()];
  // The flag takes the request's result, so the host has to deliver the length after request has
  // returned; during the call the flag is still false and the answer would be dropped.
  m_headAwaited = m_host.request && m_host.request(m_host.context, MI_REQ_TEXT_HEAD, m_code.c_str(), it.category, it.item, 0) == 1;
  m_textMode = true;
  Layout();
  m_wnd->update();
}

// Changes the mode only: a text still loading goes on and fills the view unseen.
void CMulinfoBody::BackToList() {
  if (!m_textMode) return;
  m_textMode = false;
  Layout();
  m_wnd->update();
}

// Leaves m_loaded and m_shown alone, so GetState still reports the bytes and the item after
// loading has ended.
void CMulinfoBody::EndLoading() {
  m_headAwaited = m_loading = m_cut = false;
  m_total = m_parts = 0;
}

void CMulinfoBody::OnTextHead(int total) {
  if (!m_headAwaited) return;
  m_headAwaited = false;
  if (total <= 0) {
    ShowText("(无内容)");
    return;
  }
  // A text longer than the panel keeps is read up to that size.
  m_cut = total > MI_MAX_TEXT;
  // An announced length of 200000 gives m_total 131072 with m_cut set.
  m_total = std::min(total, (int)MI_MAX_TEXT);
  m_loading = true;
  RequestPart();
}

// Only one part is under way at a time: OnTextPart asks for the next after taking the last.
// m_parts counts the attempt before it is sent, which bounds the number of requests even when the
// parts are tiny.
void CMulinfoBody::RequestPart() {
  if (m_shown < 0 || m_shown >= (int)(m_titles.size() + m_news.size())) {   // the item is gone: give up
    EndLoading();
    return;
  }
  const mulinfo_item& it = m_shown < (int)m_titles.size() ? m_titles[(std::size_t)m_shown] : m_news[(std::size_t)m_shown - m_titles.size()];
  ++m_parts;
  if (!m_host.request || m_host.request(m_host.context, MI_REQ_TEXT_PART, m_code.c_str(), it.category, it.item, (int)m_loaded.size()) != 1)
    EndLoading();
}

void CMulinfoBody::OnTextPart(const char* text, int length) {
  if (!m_loading) return;
  length = text ? std::clamp(length, 0, (int)MI_MAX_PART) : 0;
  // With 25000 bytes announced, three parts of 10240 are taken as 10240, 10240 and 4520, so
  // m_loaded doesn't grow past m_total.
  length = std::min(length, m_total - (int)m_loaded.size());
  if (length > 0) m_loaded.append(text, (std::size_t)length);
  // Done at the announced length, on an empty part, or when the parts run out.
  if (length <= 0 || (int)m_loaded.size() >= m_total || m_parts >= MI_MAX_PARTS) {
    if ((int)m_loaded.size() < m_total) m_cut = true;
    // EndLoading clears m_cut, so the value is carried across it for GetState.
    const bool cut = m_cut;
    EndLoading();
    m_cut = cut;
    // Converted only when all parts are together, as a part may end in the middle of a two-byte
    // character.
    std::string shown = Utf8(m_loaded.data(), (int)m_loaded.size());
    if (cut) shown += "\r\n……(内容过长,未全部显示)";
    ShowText(shown);
    return;
  }
  RequestPart();
}

// Expects UTF-8. The line end put in front leaves a blank line above the text, and a zero byte
// would end what is shown, as the string passes through c_str().
void CMulinfoBody::ShowText(const std::string& text) {
  m_text->setUpdatesEnabled(false);
  m_text->clear();
  m_text->setHtml(TextAsHtml(QString::fromUtf8(("\r\n" + text).c_str()), Colour(m_look.marked)));
  m_text->setUpdatesEnabled(true);
  m_text->update();
}

void CMulinfoBody::OpenLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if ((scheme != "http" && scheme != "https") || url.host().isEmpty() || !m_host.open_link) return;
  // The address lives only until the call returns, so the host has to copy it if it needs it
  // longer.
  m_host.open_link(m_host.context, url.toString(QUrl::FullyEncoded).toUtf8().constData());
}

void CMulinfoBody::GetState(mulinfo_state* out) const {
  if (!out) return;
  out->textMode = m_textMode ? 1 : 0;
  out->items = (int)(m_titles.size() + m_news.size());
  out->shownItem = m_shown;
  // Waiting for the length counts as loading too, before any part is asked for.
  out->loading = (m_loading || m_headAwaited) ? 1 : 0;
  out->textBytes = (int)m_loaded.size();
  out->parts = m_parts;
  out->cut = m_cut ? 1 : 0;
}

// Without a buffer the full length comes back, so a caller can ask for the size first. With one,
// the result is the bytes copied: "09:35 - Note" has 12, and an outSize of 8 gives 7 and "09:35
// -".
int CMulinfoBody::ItemText(int i, char* out, int outSize) const {
  if (i < 0 || i >= (int)(m_titles.size() + m_news.size())) return -1;
  const mulinfo_item& it = i < (int)m_titles.size() ? m_titles[(std::size_t)i] : m_news[(std::size_t)i - m_titles.size()];
  if (!out || outSize <= 0) return (int)it.display.size();
  const int n = std::min((int)it.display.size(), outSize - 1);
  std::memcpy(out, it.display.data(), (std::size_t)n);
  out[n] = 0;
  return n;
}

CMulinfoBody* Body(void* panel) { return static_cast<CMulinfoBody*>(panel); }

}  // namespace

MI_EXPORT void* MI_Create(QWidget* parent, const mulinfo_host* host) {
  if (!parent || !host) return nullptr;
  return new CMulinfoBody(parent, *host);
}
MI_EXPORT void MI_Destroy(void* panel) { delete Body(panel); }
MI_EXPORT void MI_Move(void* panel, int x, int y, int width, int height) {
  if (panel) Body(panel)->Move(x, y, width, height);
}
MI_EXPORT void MI_SetLook(void* panel, const mulinfo_look* look) {
  if (panel && look) Body(panel)->SetLook(*look);
}
MI_EXPORT void MI_SetStock(void* panel, const char* code) {
  if (panel) Body(panel)->SetStock(code);
}
MI_EXPORT void MI_OnTitles(void* panel, const unsigned char* entries, int count, int entrySize) {
  if (panel) Body(panel)->OnTitles(entries, count, entrySize);
}
MI_EXPORT void MI_OnNewsList(void* panel, int lines, const char* text, int length) {
  if (panel) Body(panel)->OnNewsList(lines, text, length);
}
MI_EXPORT void MI_OnTextHead(void* panel, int total) {
  if (panel) Body(panel)->OnTextHead(total);
}
MI_EXPORT void MI_OnTextPart(void* panel, const char* text, int length) {
  if (panel) Body(panel)->OnTextPart(text, length);
}
MI_EXPORT void MI_GetState(void* panel, mulinfo_state* out) {
  if (panel) Body(panel)->GetState(out);
}
MI_EXPORT int MI_GetItemText(void* panel, int i, char* out, int outSize) {
  return panel ? Body(panel)->ItemText(i, out, outSize) : -1;
}
