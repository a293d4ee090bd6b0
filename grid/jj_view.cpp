// The fund analysis view.
#include "grid/jj_view.h"

#include <algorithm>
#include <cstring>

#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "data/stock_table.h"
#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "pages/page_services.h"
#include "platform/core/msgbox.h"
#include "platform/gui/printing.h"
#include "platform/core/menu.h"

// Hands nearly everything the view receives to one grid unit, which holds the rows and the
// selection. The unit is built with the view but gets its rectangle only on WM_CREATE, and
// m_created keeps WM_SIZE from reaching it earlier. OnInitialUpdate enters the view in the
// registry and shows kind 0. WindowProc then passes input on, and painting goes to the grid under
// a CUnitPaintScope for screen and print alike. From WM_DESTROY on, m_closing stops the view from
// taking the focus or becoming the active view again.
CJJView::CJJView() {
  unit_create_info info;
  info.owner = this;
  m_grid = std::make_unique<CJjGridUnit>(&info);
}

CJJView::~CJJView() {
  // The registry was given a plain pointer to this view, so it is taken out before the view is
  // gone. A view whose OnInitialUpdate never found a registry has nothing to remove.
  if (m_registered)
    if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
  m_grid.reset();
}

void CJJView::OnInitialUpdate() {
  if (IViewRegistry* reg = GetViewRegistry()) {
    reg->AddView("基金分析", this);
    m_registered = true;
  }
  if (PageServices().refreshAllQuotesIfStale) PageServices().refreshAllQuotesIfStale(600);
  m_grid->ApplyColors();
  // The view has the focus before the data update's dialog opens, so that
  // the dialog gives it back to this view when it closes.
  ActivateFrame();
  m_grid->SetKind(0);
  m_grid->SetTabSel(0);
  // The keys go to the new view, also after the data-update dialog handed
  // the focus back to the window that had it.
  SetFocus();
  // Posted, not called: it is handled only once control is back in the message loop. The view may
  // be closing by then, so the handler checks m_closing.
  PostMessage(kTakeFocus, 0, 0);
}

bool CJJView::IsKindOf(const char* shortName) const { return shortName && std::strcmp(shortName, "Jj") == 0; }

void CJJView::ActivateFrame() { ActivateViewFrame(this); }

void CJJView::CloseFrame() { CloseViewFrame(this); }

int CJJView::GetCurrentStock() {
  const security_record* s = m_grid->CurrentSecurity();
  // A row without a security and a missing stock table both give -1.
  return s && g_StockTable ? g_StockTable->FindIndex(s->code, s->market) : -1;
}

void CJJView::ApplyColors(int) {
  m_grid->ApplyColors();
  Invalidate(FALSE);
}

void CJJView::PaintPicture(CDC* dc, int width, int height) {
  {
    // The inner block ends the scope before the frame is drawn, so the grid paints into dc only
    // for this one message, sent straight to it without a window paint.
    CUnitPaintScope scope(dc);
    m_grid->ProcessMsg(WM_PAINT, 1, 0);
  }
  CPen pen(PS_SOLID, 1, g_ColorsExt[1]);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(0, 0);
  dc->LineTo(width - 1, 0);
  // The last pixel column is width - 1 and the last row height - 1: an 800 x 600 picture is framed
  // at x = 799 and y = 599. LineTo leaves out its end point, which the next line then draws as its
  // start.
  dc->LineTo(width - 1, height - 1);
  dc->LineTo(0, height - 1);
  dc->LineTo(0, 0);
  dc->SelectObject(old);
}

// The view is painted once into a memory bitmap, and the same draw function puts that picture on
// the preview or on the printer page. Declining the dark-background question returns 0 before
// anything is created.
int CJJView::Print(bool preview) {
  if (IsDarkColor(g_ColorsExt[0]) &&
      AppMessageBox(GetSafeHwnd(), "背景太暗,建议将系统背景色调节白底再打印,要强制打印吗?", MB_ICONQUESTION | MB_OKCANCEL) !=
          IDOK)
    return 0;
  RECT r{};
  GetClientRect(&r);
  // At least one pixel each way, because draw divides by both.
  const int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  // Not made compatible with mem: a fresh memory DC holds a monochrome bitmap, and a bitmap
  // modelled on it would lose the colours.
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = mem.SelectObject(&bmp);
  PaintPicture(&mem, w, h);
  // The picture over the page, its proportions kept.
  auto draw = [&mem, w, h](CDC* dc, int, SIZE page) {
    // The smaller ratio makes both sides fit. A 1000 x 500 view on a 3000 x 2000 page gives min(3,
    // 4) = 3, so 3000 x 1500 are covered and the rest stays blank.
    const double scale = std::min((double)page.cx / w, (double)page.cy / h);
    dc->StretchBlt(0, 0, (int)(w * scale), (int)(h * scale), &mem, 0, 0, w, h, SRCCOPY);
  };
  int done = 0;
  if (preview) {
    done = PrintPreview(this, "基金分析", 1, draw) == IDOK ? 1 : 0;
  } else {
    CPrintJob job;
    if (job.StartWithDialog(this, "基金分析")) {
      if (CDC* dc = job.StartPage()) {
        draw(dc, 0, job.GetPageSize());
        job.EndPage();
      }
      done = job.EndDoc() ? 1 : 0;
    }
  }
  // A bitmap cannot be deleted while it is selected into a DC, and bmp is destroyed before mem, so
  // the old one goes back first.
  mem.SelectObject(old);
  return done;
}

// Returns 1 when the state of the command was set here, and 0 to let the base window procedure
// have it.
int CJJView::OnUpdateCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  if (id == 57607 || id == 57608 || id == 57609) {
    ui->Enable(TRUE);
    return 1;
  }
  if (id >= CJjGridUnit::kTabFirst && id < CJjGridUnit::kTabFirst + 4) {
    ui->Enable(TRUE);
    // Tab command kTabFirst + k stands for kind k, so with kind 2 only kTabFirst + 2 is checked.
    ui->SetCheck(m_grid->Kind() == (int)(id - CJjGridUnit::kTabFirst) ? 1 : 0);
    return 1;
  }
  if (id == CJjGridUnit::kCmdOpen) {
    // Kinds 0 and 2 keep this command disabled even when the row has a security.
    ui->Enable(m_grid->Kind() != 0 && m_grid->Kind() != 2 && m_grid->CurrentSecurity() ? TRUE : FALSE);
    return 1;
  }
  if (id == CJjGridUnit::kCmdChief || id == CJjGridUnit::kCmdTopTen) {
    ui->Enable(m_grid->CurrentFund() ? TRUE : FALSE);
    return 1;
  }
  if (id == CJjGridUnit::kCmdHolders) {
    ui->Enable(m_grid->CurrentTotal() ? TRUE : FALSE);
    return 1;
  }
  return 0;
}

// Cases that return have dealt with the message; those that break also let CWnd see it.
LRESULT CJJView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT res = CWnd::WindowProc(message, wParam, lParam);
      RECT r{};
      GetClientRect(&r);
      m_grid->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      m_created = true;
      return res;
    }
    case WM_SIZE:
      CWnd::WindowProc(message, wParam, lParam);
      if (m_created) {
        RECT r{};
        GetClientRect(&r);
        m_grid->SetRect(RECT{0, 0, r.right - r.left, r.bottom - r.top}, 0);
        m_grid->SetTabSel(m_grid->Kind());
      }
      return 0;
    // Nonzero tells Windows that the background is done, which avoids a flash before the grid
    // paints.
    case WM_ERASEBKGND: return 1;
    case kTakeFocus:
      if (!m_closing) ActivateFrame();
      return 0;
    case WM_PAINT: {
      // CPaintDC also validates the update region; without that Windows would keep sending
      // WM_PAINT.
      CPaintDC dc(this);
      CUnitPaintScope scope(&dc);
      m_grid->ProcessMsg(WM_PAINT, 1, 0);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        // The holdings dialog of the current row, as a double click would.
        PostMessage(WM_LBUTTONDBLCLK, 0, 0);
        return 0;
      }
      if (wParam == VK_TAB) {
        // A negative key state means the key is down. Tab reaches the grid only without Ctrl and
        // while MainFrameFlag() is 0; otherwise it is swallowed.
        if (!MainFrameFlag() && GetKeyState(VK_CONTROL) >= 0) m_grid->ProcessMsg(WM_KEYDOWN, VK_TAB, 0);
        return 0;
      }
      m_grid->OnKeyDown((UINT)wParam, GetKeyState(VK_CONTROL) < 0 ? 1 : 0, 0);
      return 0;
    case WM_CHAR:
      // A typed character opens the keyboard wizard (unless it is open already for this view).
      if (wParam > ' ' && wParam != 127 && !m_wizardOpen && PageServices().handleWizardKey)
        PageServices().handleWizardKey(message, wParam, lParam, GetSafeHwnd(), &m_wizardOpen);
      return 0;
    case WM_MOUSEWHEEL: {
      // The high word is signed, and only its sign counts: -120 and -360 both become a single
      // VK_DOWN.
      const short delta = (short)HIWORD((std::uintptr_t)wParam);
      m_grid->OnKeyDown(delta < 0 ? VK_DOWN : VK_UP, 0, 0);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus();
      // Mouse coordinates are signed 16-bit values; without the cast to short a negative one would
      // turn into a large positive one.
      m_grid->OnLButtonDown((short)LOWORD((std::uintptr_t)lParam), (short)HIWORD((std::uintptr_t)lParam));
      return 0;
    }
    case WM_RBUTTONUP: {
      SetFocus();
      m_grid->OnContextMenu((short)LOWORD((std::uintptr_t)lParam), (short)HIWORD((std::uintptr_t)lParam));
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int x = (short)LOWORD((std::uintptr_t)lParam), y = (short)HIWORD((std::uintptr_t)lParam);
      // Enter posts (0, 0): the current row; a real click selects its row first.
      if (lParam != 0) {
        // A double click outside the rows must not open the holdings of whichever row happens to
        // be current.
        if (m_grid->RowAtPoint(x, y) < 0) return 0;
        m_grid->OnLButtonDown(x, y);
      }
      m_grid->ShowHoldings();
      return 0;
    }
    case UM_HSCROLLBAR: m_grid->OnHScroll((int)wParam, 0); return 0;
    case UM_VSCROLLBAR: m_grid->OnVScroll((int)wParam, 0); return 0;
    case UM_VIEW_COMMAND:
      if (wParam == 0) m_grid->SetKind(-1);
      return (LRESULT)wParam;
    case WM_SETFOCUS:
      if (!m_closing) {
        if (IViewRegistry* reg = GetViewRegistry()) reg->SetActive(1, this);
        PageToolbarSet(13);
        PageSetCurrentFunctionName("基金分析");
      }
      break;
    case WM_UPDATE_COMMAND_UI:
      if (lParam && OnUpdateCommand(reinterpret_cast<CCmdUI*>(lParam))) return 1;
      break;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (id == 57607 || id == 57608 || id == 57609) {
        Print(id == 57609);
        return 0;
      }
      // Commands the grid does not claim go on to the base class.
      if (m_grid->OnCommand(id)) return 0;
      break;
    }
    case WM_DESTROY: m_closing = true; break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
