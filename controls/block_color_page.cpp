// The sector colour page: eight colour slots bound to the user's lists.
#include "controls/block_color_page.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <cstring>

#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"

namespace {
constexpr const char* kNote =
    "说明\r\n\r\n1.此处配置的功能是,当需要显示证券名称时,若该证券属于此处指定的板块之一,其名称显示颜色为此处指定板块的绑定颜色;"
    "\r\n\r\n2.若某支证券同时属于此处指定的两个板块,优先使用前面(上面)的一个板块配置;\r\n\r\n3.鼠标左键单击颜色块可以修改板块颜色;"
    "\r\n\r\n4.鼠标左键单击板块名称可以选择板块,鼠标右键单击板块名称可以取消板块绑定.";
// Both messages carry the slot number in wParam. They are posted, so the modal dialogs open only
// after the mouse event that caused them has been handled.
constexpr UINT kSwatchClicked = WM_USER + 818;
constexpr UINT kNameClicked = WM_USER + 819;
}  // namespace

CBlockColorPage::CBlockColorPage() : CPropertyPage(IDD, "用户板块颜色") { SetInitialSize(550, 330); }

// Rows are 36 apart and 26 high: slot 0 spans 16 to 42, slot 7 spans 268 to 294. NameRect uses the
// same vertical values so that name and swatch line up.
RECT CBlockColorPage::SwatchRect(int i) { return RECT{20, 16 + i * 36, 70, 42 + i * 36}; }
RECT CBlockColorPage::NameRect(int i) { return RECT{80, 16 + i * 36, 230, 42 + i * 36}; }

BOOL CBlockColorPage::OnInitDialog() {
  for (int i = 0; i < kBlockColorSlots; ++i) {
    // Set before Create because painting looks the colour up by slot; with the default 0 a swatch
    // would show the first slot's colour.
    m_swatches[i].slot = i;
    m_swatches[i].Create("", WS_CHILD | WS_VISIBLE, SwatchRect(i), this, IDC_SWATCH1 + (UINT)i);
    // The IDs run on from IDC_NAME1: slot 7 gets 1964, directly below IDC_NOTE (1965). A ninth
    // slot would collide with the note and overrun the member arrays.
    m_names[i].Create("", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER | SS_NOTIFY, NameRect(i), this, IDC_NAME1 + (UINT)i);
    if (auto* l = qobject_cast<QLabel*>(m_names[i].GetWidget())) l->setFrameStyle(QFrame::Box | QFrame::Plain);
    UpdateName(i);
  }
  m_note.Create(kNote, WS_CHILD | WS_VISIBLE, RECT{250, 16, 540, 300}, this, IDC_NOTE);
  if (auto* l = qobject_cast<QLabel*>(m_note.GetWidget())) {
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return CPropertyPage::OnInitDialog();
}

std::string CBlockColorPage::NameText(int i) const {
  if (i < 0 || i >= kBlockColorSlots) return {};
  return GbkToUtf8(FieldText(g_BlockColors[i].name, sizeof g_BlockColors[i].name));
}

void CBlockColorPage::UpdateName(int i) {
  // The handle check lets a slot change before its control exists; OnInitDialog fills in the text
  // later.
  if (i >= 0 && i < kBlockColorSlots && m_names[i].GetSafeHwnd()) m_names[i].SetWindowText(NameText(i));
}

void CBlockColorPage::OnSwatch(int i) {
  if (i < 0 || i >= kBlockColorSlots) return;
  CColorDialog dlg(g_BlockColors[i].color, CC_FULLOPEN | CC_RGBINIT, this);
  if (dlg.DoModal() != IDOK) return;
  g_BlockColors[i].color = dlg.GetColor();
  // The swatch keeps no copy of its colour and reads g_BlockColors when it paints, so a repaint is
  // enough.
  m_swatches[i].Invalidate();
}

void CBlockColorPage::OnName(int i) {
  if (i < 0 || i >= kBlockColorSlots) return;
  CSelectBlockDlg dlg(this);
  dlg.chooserMode = 1;
  if (dlg.DoModal() != IDOK || dlg.result < -2) return;
  // The chooser's -2 is list 0, hence the + 2. The slot stores the list's name, not its number,
  // and its colour stays unchanged.
  const std::string name = GetBlockName(dlg.result + 2);
  CopyGbkField(g_BlockColors[i].name, sizeof g_BlockColors[i].name, name);
  UpdateName(i);
}

void CBlockColorPage::ClearSlot(int i) {
  if (i < 0 || i >= kBlockColorSlots) return;
  // Clearing the whole field leaves no remains of a longer name. The colour is kept for the next
  // binding.
  std::memset(g_BlockColors[i].name, 0, sizeof g_BlockColors[i].name);
  UpdateName(i);
}

LRESULT CBlockColorPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSwatchClicked) {
    OnSwatch((int)wParam);
    return 0;
  }
  if (message == kNameClicked) {
    OnName((int)wParam);
    return 0;
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

bool CBlockColorPage::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && isVisible()) {
    auto* w = qobject_cast<QWidget*>(watched);
    const auto* m = static_cast<QMouseEvent*>(e);
    for (int i = 0; w && i < kBlockColorSlots; ++i) {
      // The press may land on the control itself or on a widget inside it, such as its QLabel, so
      // both are matched.
      if (w != &m_names[i] && !m_names[i].isAncestorOf(w)) continue;
      if (m->button() == Qt::RightButton) ClearSlot(i);
      else if (m->button() == Qt::LeftButton) PostMessage(kNameClicked, (WPARAM)i, 0);
      // Every press on a name is consumed, including buttons that do nothing here.
      return true;
    }
  }
  return CPropertyPage::eventFilter(watched, e);
}

LRESULT CBlockColorPage::CSwatch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reporting the background as erased avoids flicker; WM_PAINT covers the whole client area
    // itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT r;
      GetClientRect(&r);
      CBrush face(RGB(240, 240, 240));
      dc.FillRect(&r, &face);
      const COLORREF c = slot >= 0 && slot < kBlockColorSlots ? g_BlockColors[slot].color : 0;
      CPen pen(PS_SOLID, 1, c);
      CBrush brush(c);
      CPen* oldPen = dc.SelectObject(&pen);
      CBrush* oldBrush = dc.SelectObject(&brush);
      // Rectangle leaves out its right and bottom edges, so in a 50 by 26 client area it fills x 1
      // to 48 and y 1 to 24, with a one-pixel grey rim on all sides.
      dc.Rectangle(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
      // The old objects go back before pen and brush are destroyed at the end of the block, since
      // a GDI object must not be deleted while selected.
      dc.SelectObject(oldPen);
      dc.SelectObject(oldBrush);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (CWnd* p = GetParent()) p->PostMessage(kSwatchClicked, (WPARAM)slot, 0);
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
