// The scrolling credits of the about dialog.
#include "shell/credits_dlg.h"

#include <algorithm>
#include <cstring>

namespace {

// The credit lines. The last character is the style: \t names, \n headings,
// \r group titles; a blank line is a space with the plain style.
const char* const kCredits[CCreditsDlg::kLineCount] = {
    " ",          " ",          "苇航证券分析交易系统\n", " ",           "协作团队\r",    " ",
    "行情系统\r", "行情主站\t", "行情协议\t",         "数据服务\t",    " ",            "分析系统\r",
    "分时走势\t", "技术分析\t", "公式系统\t",         "选股系统\t",    "预警系统\t",   " ",
    "资讯系统\r", "信息地雷\t", "滚动资讯\t",         "公告通告\t",    " ",            "交易系统\r",
    "委托交易\t", "条件单\t",   "风险控制\t",         " ",             "界面设计\r",   "配色方案\t",
    "工具栏\t",   "版面设计\t", " ",                  "测试团队\r",    "行情模拟\t",   "道路测试\t",
    "界面快照\t", " ",          "运行平台\r",         "Qt 6\t",        "zlib\t",       "libzip\t",
    " ",          "字库\r",     "文泉驿微米黑\t",     "DejaVu\t",      " ",            "特别感谢\r",
    "全体用户\t", "合作券商\t", " ",                  "版权所有\n",    " ",            "苇航软件\r",
    " ",          " ",          "谢谢使用\n",         " ",             " ",            " ",
    " ",          " ",          " ",                  " ",             " ",            " ",
    " ",          " "};

// The height does double duty: it is the font size and also the number of one-pixel ticks the line
// takes to scroll in, because DrawStep copies it to m_lineHeight.
struct line_style {
  int height;
  int weight;
  COLORREF colour;
};
line_style StyleOf(const std::string& line) {
  // back() on an empty string is undefined, so an empty line takes 0 as its mark and falls to the
  // plain style.
  const char last = line.empty() ? 0 : line.back();
  switch (last) {
    case '\t': return {12, FW_MEDIUM, RGB(0, 255, 255)};
    case '\n': return {16, FW_BOLD, RGB(255, 0, 0)};
    case '\r': return {14, FW_MEDIUM, RGB(255, 255, 0)};
    default: return {12, FW_MEDIUM, RGB(255, 255, 255)};
  }
}

}  // namespace

CCreditsDlg::CCreditsDlg() { SetBackgroundColor(RGB(0, 0, 0)); }

CCreditsDlg::~CCreditsDlg() { KillTimer(kTimerScroll); }

// An index outside the table gives an empty string instead of null, so the result can be assigned
// to a std::string without a test.
const char* CCreditsDlg::Entry(int index) {
  return index >= 0 && index < kLineCount ? kCredits[index] : "";
}

BOOL CCreditsDlg::CreateIn(CWnd* parent, const RECT& r) {
  if (!Create("", WS_CHILD | WS_VISIBLE, r, parent, IDD)) return FALSE;
  GetClientRect(&m_area);
  // A client area without width or height still gets canvases of one pixel, so both bitmaps are
  // created with a real size.
  const int w = std::max(1, (int)(m_area.right - m_area.left)), h = std::max(1, (int)(m_area.bottom - m_area.top));
  m_canvas[0].CreateBitmap(w, h);
  m_canvas[1].CreateBitmap(w, h);
  m_lineHeight = 12;
  m_tick = 1;
  m_scrolled = 0;
  m_firstPaint = true;
  SetTimer(kTimerScroll, kTickMs);
  return TRUE;
}

const QImage& CCreditsDlg::Canvas() const { return m_canvas[m_cur].GetImage(); }

void CCreditsDlg::Tick() {
  // The counter starts at 1 and runs to the height of the current line. For a heading of 16 the
  // tick that takes it draws pixel row 1, the next 15 ticks draw rows 2 to 16, and the tick that
  // finds 16 here takes the next entry. After CreateIn the first entry therefore comes on tick 12.
  const int before = m_tick++;
  if (m_lineHeight > 0 && before % m_lineHeight == 0) {
    m_tick = 1;
    m_line = Entry(m_next);
    m_next = (m_next + 1) % kLineCount;
    m_scrolled = 0;
  }
  ++m_scrolled;
  DrawStep();
  Invalidate(FALSE);
}

// Moves the picture up by one pixel, blacks out the new bottom row and draws
// the current line in the band it has scrolled into so far.
void CCreditsDlg::DrawStep() {
  if (m_canvas[0].IsNull()) return;
  const SIZE sz = m_canvas[0].GetBitmapSize();
  CDC src, dst;
  src.CreateCompatibleDC(nullptr);
  dst.CreateCompatibleDC(nullptr);
  // The canvases swap roles at each step: the picture is read from m_cur and the shifted copy is
  // built on the other one, so the source and target of the blit never overlap.
  CBitmap* oldSrc = src.SelectObject(&m_canvas[m_cur]);
  CBitmap* oldDst = dst.SelectObject(&m_canvas[1 - m_cur]);
  if (m_firstPaint) {
    dst.FillSolidRect(0, 0, sz.cx, sz.cy, RGB(0, 0, 0));
    m_firstPaint = false;
  } else {
    dst.BitBlt(0, 0, sz.cx, sz.cy - 1, &src, 0, 1, SRCCOPY);
  }
  dst.FillSolidRect(0, sz.cy - 1, sz.cx, 1, RGB(0, 0, 0));
  // A line of one character is only a style mark, so nothing is drawn for it, but the branch below
  // still takes its height and the gap scrolls past at the right pace.
  if (m_line.size() > 1) {
    const line_style st = StyleOf(m_line);
    m_lineHeight = st.height;
    CFont font;
    font.CreateSimple("宋体", st.height, st.weight);
    CFont* oldFont = dst.SelectObject(&font);
    dst.SetBkMode(TRANSPARENT);
    dst.SetTextColor(st.colour);
    // The top of the band rises with m_scrolled, so the text lands exactly on the part drawn a
    // step earlier and now moved up, with one more row visible below it.
    RECT band{0, sz.cy - m_scrolled, sz.cx, sz.cy};
    dst.DrawText(m_line.substr(0, m_line.size() - 1), &band, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font is local to this block and must leave the DC before it is destroyed.
    dst.SelectObject(oldFont);
  } else if (!m_line.empty()) {
    m_lineHeight = StyleOf(m_line).height;
  }
  src.SelectObject(oldSrc);
  dst.SelectObject(oldDst);
  m_cur = 1 - m_cur;
}

LRESULT CCreditsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimerScroll) {
        Tick();
        return 0;
      }
      break;
    // Claiming the background as erased avoids flicker, since WM_PAINT copies the whole canvas
    // anyway.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      if (!m_canvas[m_cur].IsNull()) {
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        CBitmap* old = mem.SelectObject(&m_canvas[m_cur]);
        const SIZE sz = m_canvas[m_cur].GetBitmapSize();
        dc.BitBlt(0, 0, sz.cx, sz.cy, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
      }
      return 0;
    }
    case WM_DESTROY: KillTimer(kTimerScroll); break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
