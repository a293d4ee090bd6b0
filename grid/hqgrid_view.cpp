// The quote table page: the grid unit in a view, its messages and services.
#include "grid/hqgrid_view.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/globals.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "data/block_list.h"
#include "net/hq_messages.h"
#include "platform/gui/common_dialogs.h"
#include "net/wire/hq_frame.h"
#include "pages/unit.h"
#include "shell/services/look_settings.h"

CHqgridView::CHqgridView() {
  unit_create_info info;
  info.owner = this;
  info.unitIndex = 0;
  info.unitType = HQGRID_UNIT;
  m_grid = std::make_unique<CHqgridUnit>(&info);
}

CHqgridView::~CHqgridView() {
  if (m_registered)
    if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
  m_grid.reset();
}

void CHqgridView::OnInitialUpdate() {
  if (IViewRegistry* reg = GetViewRegistry()) {
    reg->AddView("行情图", this);
    m_registered = true;
  }
  LoadGridPageKey(g_HomePath + "connect.cfg");
  int type = 6, sector = -1;
  ClampDomain(&type, &sector, g_GridLastListType, g_GridLastSector);
  m_grid->SwitchList(sector, type, 0, 0, 0);
}

bool CHqgridView::IsKindOf(const char* shortName) const {
  return shortName && std::string(shortName) == "Grid";
}

void CHqgridView::ActivateFrame() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
      break;
    }
  SetFocus();
}

void CHqgridView::CloseFrame() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* target = dynamic_cast<CMsgTarget*>(w)) {
      ::SendMessage(target->GetSafeHwnd(), WM_CLOSE, 0, 0);
      return;
    }
}

int CHqgridView::GetCurrentStock() { return m_grid->GetCurStock(); }
int CHqgridView::GetStockList(std::int16_t* out) { return out ? m_grid->CopyRows(out) : 0; }

const sort_state* CHqgridView::GetSortRequest() {
  const grid_sort_state* s = m_grid->GetSortRequest();
  return MakeGridSortState(s->listType, s->sortColumn, s->direction);
}

void CHqgridView::GetListType(int* type, int* sector) const { m_grid->GetDomain(type, sector); }

void CHqgridView::SetTitleText(const std::string& text) {
  m_title = text;
  Invalidate(FALSE);
}

void CHqgridView::Layout() {
  RECT r;
  GetClientRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  m_grid->ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM((unsigned)w, (unsigned)h));
}

LRESULT CHqgridView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT res = CWnd::WindowProc(message, wParam, lParam);
      RECT r;
      GetClientRect(&r);
      m_grid->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      m_created = true;
      SetTimer(1, 6000);
      SetTimer(2, 8000);
      SetTimer(3, 3000);
      return res;
    }
    case WM_SIZE:
      CWnd::WindowProc(message, wParam, lParam);
      if (m_created) Layout();
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      CUnitPaintScope scope(&dc);
      RECT r;
      GetClientRect(&r);
      if (r.bottom - r.top < 40 + kGridBottomStrip) dc.FillSolidRect(&r, g_ColorsExt[0]);
      m_grid->ProcessMsg(WM_PAINT, 1, 0);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && m_grid->listType >= 100) {
        m_grid->ProcessMsg(WM_COMMAND, 7090, 0);
        return 0;
      }
      m_grid->ProcessMsg(message, wParam, lParam);
      return 0;
    case WM_KEYUP: m_grid->OnKeyDownPaged((UINT)wParam, 0, 0); return 0;
    case WM_CHAR: m_grid->ProcessMsg(message, wParam, lParam); return 0;
    case WM_MOUSEWHEEL: {
      const short delta = (short)HIWORD((std::uintptr_t)wParam);
      m_grid->ProcessMsg(WM_KEYDOWN, delta < 0 ? VK_NEXT : VK_PRIOR, 0);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONUP: case WM_LBUTTONUP: case WM_MOUSEMOVE:
      SetFocus();
      m_grid->ProcessMsg(message, wParam, lParam);
      return 0;
    case WM_TIMER:
      m_grid->ProcessMsg(WM_TIMER, wParam, lParam);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == 33233) {
        CFileDialog dlg(FALSE, "txt", "行情报价.txt", OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", this);
        if (dlg.DoModal() == IDOK) m_grid->Export(dlg.GetPathName());
        return 0;
      }
      m_grid->ProcessMsg(WM_COMMAND, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      // The grid is where Esc comes back to from the pages opened from it.
      if (IViewRegistry* reg = GetViewRegistry()) {
        reg->SetActive(1, this);
        reg->SetReturnView(this);
      }
      break;
    case UM_SET_REQUEST_ID:
      m_requestId = MakeRequestId(&m_requestCounter, 1);
      g_ReqId = m_requestId;
      g_ReqTag = (unsigned short)(10 + (int)(std::intptr_t)wParam);
      return 0;
    case UM_HQ_ANSWER:
      m_grid->OnHqAnswer(m_requestId, wParam == 1 ? 1 : 0);
      return 0;
    case UM_HSCROLLBAR: case UM_VSCROLLBAR: case 2132: case 2139: case 2228: case UM_VIEW_COMMAND: case 9001:
    case UM_GRID_BATCH_DONE: case UM_GRID_BATCH_SORT: case 4078: case 4079:
      return m_grid->ProcessMsg(message, wParam, lParam);
    case 2260:
      m_grid->SetListType(-1, (int)lParam);
      if ((int)wParam >= 201 && (int)wParam <= 226) m_grid->ProcessMsg(UM_VIEW_COMMAND, wParam, 0);
      else m_grid->ResetView(0, 0, 0);
      return 0;
    case 4054:
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
