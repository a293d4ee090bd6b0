// CPropertySheet: a tab bar over child pages, with OK, Cancel and Apply.
#include "platform/gui/property_sheet.h"

#include <QTabBar>

void CPropertyPage::SetModified(BOOL changed) {
  m_modified = changed;
  // The handle check lets a page be marked before OnInitDialog has made the sheet's buttons.
  if (m_sheet && m_sheet->m_apply.GetSafeHwnd()) m_sheet->m_apply.EnableWindow(TRUE);
}

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, UINT selectPage) : CDialog(0, parent) {
  CDialog::SetTitle(caption);
  m_active = (int)selectPage;
  SetInitialSize(480, 400);
}

CPropertySheet::~CPropertySheet() {
  // The pages belong to the caller: take them out before the window's children are deleted.
  for (CPropertyPage* p : m_pages) {
    // Clearing the back pointer and m_created lets the page outlive the sheet and be created
    // afresh by another one.
    p->m_sheet = nullptr;
    if (p->m_created && p->parentWidget() == this) {
      p->hide();
      p->setParent(nullptr);
    }
    p->m_created = false;
  }
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  page->m_sheet = this;
  m_pages.push_back(page);
  if (m_tabs) m_tabs->addTab(QString::fromStdString(page->GetCaption()));
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= (int)m_pages.size()) return;
  CPropertyPage* p = m_pages[(size_t)index];
  p->ShowWindow(SW_HIDE);
  p->m_sheet = nullptr;
  if (p->m_created && p->parentWidget() == this) p->setParent(nullptr);
  p->m_created = false;
  m_pages.erase(m_pages.begin() + index);
  if (m_tabs) m_tabs->removeTab(index);
  if (m_active >= (int)m_pages.size()) m_active = (int)m_pages.size() - 1;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < (int)m_pages.size() ? m_pages[(size_t)index] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i] == page) return (int)i;
  return -1;
}

// Left, top, right and bottom of the area left for pages. The tab bar sits at y = 4, so its height
// plus 6 starts the page 2 pixels below it; the buttons begin 32 pixels above the bottom edge, so
// stopping at 40 leaves an 8 pixel gap.
RECT CPropertySheet::PageRect() const {
  RECT c;
  GetClientRect(&c);
  int top = m_tabs ? m_tabs->sizeHint().height() + 6 : 30;
  return RECT{6, top, c.right - 6, c.bottom - 40};
}

// Once the tab bar exists, the order matters: the current page must let go, the new one is created
// if needed and must accept, and only then is the old page hidden and m_active moved. A refusal
// thus leaves the old page on screen.
BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= (int)m_pages.size()) return FALSE;
  if (!m_tabs) {   // not shown yet: the page to start with
    m_active = index;
    return TRUE;
  }
  CPropertyPage* cur = GetActivePage();
  if (index != m_active && cur && cur->m_created && !cur->OnKillActive()) {
    // Setting the index makes the tab bar emit currentChanged; m_switching keeps that handler from
    // calling SetActivePage again.
    m_switching = true;
    m_tabs->setCurrentIndex(m_active);   // the page keeps the focus
    m_switching = false;
    return FALSE;
  }
  CPropertyPage* next = m_pages[(size_t)index];
  RECT pr = PageRect();
  if (!next->m_created) {
    if (!next->CreateChild(this, pr)) return FALSE;
    next->m_created = true;
  }
  if (!next->OnSetActive()) return FALSE;
  if (cur && cur != next) cur->ShowWindow(SW_HIDE);
  next->MoveWindow(&pr);
  next->ShowWindow(SW_SHOW);
  m_active = index;
  m_switching = true;
  m_tabs->setCurrentIndex(index);
  m_switching = false;
  return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
  m_tabs = new QTabBar(this);
  m_tabs->setFocusPolicy(Qt::TabFocus);
  for (CPropertyPage* p : m_pages) m_tabs->addTab(QString::fromStdString(p->GetCaption()));
  RECT c;
  GetClientRect(&c);
  m_tabs->setGeometry(6, 4, c.right - 12, m_tabs->sizeHint().height());
  m_tabs->show();
  // Connected after the tabs are added, since adding the first tab already emits currentChanged
  // and would activate a page too early.
  QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
    if (!m_switching) SetActivePage(i);
  });
  // Buttons are placed from the right edge, 6 pixels apart. With c.right = 480, OK spans 246 to
  // 318, Cancel 324 to 396 and Apply 402 to 474.
  int bw = 72, bh = 24, y = c.bottom - 32;
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{c.right - 3 * (bw + 6), y, c.right - 2 * (bw + 6) - 6, y + bh}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{c.right - 2 * (bw + 6), y, c.right - (bw + 6) - 6, y + bh}, this, IDCANCEL);
  m_apply.Create("应用", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, RECT{c.right - (bw + 6), y, c.right - 6, y + bh}, this, ID_APPLY_NOW);
  int first = m_active;
  // With no active page, the first SetActivePage asks nobody to let go; the clamp brings an
  // out-of-range start page to the nearest valid one.
  m_active = -1;
  if (!m_pages.empty()) SetActivePage(std::clamp(first, 0, (int)m_pages.size() - 1));
  return TRUE;
}

// The flag is cleared page by page, so when one page refuses, those applied before it are not
// applied again on the next try. Apply stays enabled after a refusal.
BOOL CPropertySheet::Apply() {
  CPropertyPage* cur = GetActivePage();
  if (cur && cur->m_created && !cur->OnKillActive()) return FALSE;
  for (CPropertyPage* p : m_pages)
    if (p->m_created && p->IsModified()) {
      if (!p->OnApply()) return FALSE;
      p->m_modified = false;
    }
  m_apply.EnableWindow(FALSE);
  return TRUE;
}

void CPropertySheet::OnOK() {
  CPropertyPage* cur = GetActivePage();
  if (cur && cur->m_created && !cur->OnKillActive()) return;
  for (CPropertyPage* p : m_pages)
    if (p->m_created) p->OnOK();
  EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* p : m_pages)
    if (p->m_created) p->OnCancel();
  EndDialog(IDCANCEL);
}

void CPropertySheet::PressButton(UINT id) {
  // Other ids travel as a WM_COMMAND with BN_CLICKED, the same message a button sends its parent.
  if (id == ID_APPLY_NOW) Apply();
  else SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_APPLY_NOW) {
    Apply();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
