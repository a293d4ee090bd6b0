// The information module's page windows.
#include "libs/pomrane_ui/info_page_wnd.h"

#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/gbk.h"

namespace {

// Draws information pages in a child window that covers the window it is given. The installed
// painter finds or creates that child and hands it a page through SetPage, which keeps a copy and
// repaints at once. Painting takes the first visible entry from FirstShown and each row's place
// from RowTop, so the two must agree on the row arithmetic. Resizes of the parent reach the child
// through an event filter.
constexpr UINT kPageWindowId = 975;

// A field may fill all its bytes without a terminator, so strnlen bounds the read before the text
// is converted.
std::string Gbk(const char* field, std::size_t size) { return GbkToUtf8(std::string(field, strnlen(field, size))); }

}  // namespace

CInfoPageWnd::CInfoPageWnd(CWnd* parent) : CWnd(parent), m_parent(parent) {
  SetBackgroundColor(kBackground);
  if (m_parent) m_parent->installEventFilter(this);
}

bool CInfoPageWnd::eventFilter(QObject* watched, QEvent* event) {
  // The page fills its window whatever size that takes.
  if (watched == m_parent && event->type() == QEvent::Resize && m_parent) {
    RECT rc{};
    m_parent->GetClientRect(&rc);
    MoveWindow(0, 0, rc.right, rc.bottom);
  }
  return CWnd::eventFilter(watched, event);
}

void CInfoPageWnd::SetPage(const info_page& page) {
  m_page = page;
  Invalidate();
  UpdateWindow();
}

// Page 3 counts entries and the other pages count titles; WindowProc makes the same split when it
// indexes the lists.
int CInfoPageWnd::EntryCount() const { return m_page.page == 3 ? (int)m_page.entries.size() : (int)m_page.titles.size(); }

int CInfoPageWnd::FirstShown() const {
  RECT rc{};
  GetClientRect(&rc);
  // With a height of 200, (200 - 20) / 18 gives 10 rows; selecting entry 12 then makes entry 3 the
  // first one shown. At least one row is assumed, however low the window.
  const int rows = std::max(1, (rc.bottom - kHeaderHeight) / kRowHeight);
  // The selected title is always in view.
  return m_page.selected >= rows ? m_page.selected - rows + 1 : 0;
}

int CInfoPageWnd::RowTop(int i) const {
  RECT rc{};
  GetClientRect(&rc);
  if (i < 0 || i >= EntryCount()) return -1;
  const int top = kHeaderHeight + (i - FirstShown()) * kRowHeight;
  // In that window entry 12 has its top at 20 + 9 * 18 = 182 and just fits; entry 13 would end at
  // 218 and gives -1. The max keeps the first row visible in a window lower than header plus one
  // row.
  return top >= kHeaderHeight && top + kRowHeight <= std::max(rc.bottom, kHeaderHeight + kRowHeight) ? top : -1;
}

std::string CInfoPageWnd::Caption() const {
  const char* name = m_page.page == 1 ? "信息地雷" : m_page.page == 2 ? "相关资讯" : m_page.page == 3 ? "投资日记"
                     : m_page.page == 975                           ? "即时播报"
                                                                    : "资讯";
  return m_page.code.empty() || m_page.page == 975 ? std::string(name) : std::string(name) + " " + m_page.code;
}

LRESULT CInfoPageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
  CPaintDC dc(this);
  RECT rc{};
  GetClientRect(&rc);
  dc.FillSolidRect(0, 0, rc.right, rc.bottom, kBackground);
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kHeaderText);
  dc.TextOut(4, 3, Caption());
  const int n = EntryCount();
  if (n == 0) {
    dc.SetTextColor(kText);
    dc.TextOut(4, kHeaderHeight + 2, m_page.page == 1 ? "今日无信息地雷" : m_page.page == 975 ? "暂无播报" : "暂无内容");
  }
  for (int i = FirstShown(); i < n; ++i) {
    const int top = RowTop(i);
    if (top < 0) break;
    if (i == m_page.selected) dc.FillSolidRect(0, top, rc.right, kRowHeight, kSelectedFill);
    std::string when, text;
    if (m_page.page == 3) {
      const ext_ggbw_title& e = m_page.entries[(size_t)i];
      char b[16];
      // The date is a decimal yyyymmdd number: 20240315 gives "03-15".
      std::snprintf(b, sizeof b, "%02d-%02d", e.date / 100 % 100, e.date % 100);
      when = b;
      text = Gbk(e.text, sizeof e.text);
    } else {
      const ext_info_title& t = m_page.titles[(size_t)i];
      std::int32_t hhmmss = 0;
      // Offset 14 is no multiple of four, so the time is copied out bytewise instead of read
      // through an int pointer. 93015 is then shown as "09:30".
      std::memcpy(&hhmmss, reinterpret_cast<const unsigned char*>(&t) + 14, sizeof hhmmss);
      char b[16];
      std::snprintf(b, sizeof b, "%02d:%02d", hhmmss / 10000 % 100, hhmmss / 100 % 100);
      when = b;
      text = Gbk(t.text, sizeof t.text);
    }
    dc.SetTextColor(kTime);
    dc.TextOut(4, top + 2, when);
    dc.SetTextColor(i == m_page.selected ? kHeaderText : kText);
    dc.TextOut(48, top + 2, text);
  }
  // The font must leave the device context before it is destroyed at the end of this function.
  if (old) dc.SelectObject(old);
  return 0;
}

CInfoPageWnd* FindInfoPageWnd(HWND window) {
  CWnd* parent = CWnd::FromHandle(window);
  if (!parent) return nullptr;
  for (CInfoPageWnd* w : parent->findChildren<CInfoPageWnd*>(QString(), Qt::FindDirectChildrenOnly)) return w;
  return nullptr;
}

void InstallInfoPageWindows() {
  INFO_SetPagePainter([](HWND window, const info_page& page) {
    CWnd* parent = CWnd::FromHandle(window);
    if (!parent) return false;
    CInfoPageWnd* w = FindInfoPageWnd(window);
    if (!w) {
      w = new CInfoPageWnd(parent);   // the window owns its page
      RECT rc{};
      parent->GetClientRect(&rc);
      if (!w->Create("", WS_CHILD | WS_VISIBLE, rc, parent, kPageWindowId)) return false;
    }
    w->SetPage(page);
    return true;
  });
}
