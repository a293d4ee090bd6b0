// The tab control over a Qt tab bar.
#include "platform/gui/tab_ctrl.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {
// Gives null when the control is not created yet or its widget is gone, so the null test in each
// method covers both.
QTabBar* Bar(QWidget* w) { return qobject_cast<QTabBar*>(w); }
}  // namespace

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* b = new QTabBar;
  b->setExpanding(false);
  b->setDrawBase(true);
  // Qt emits currentChanged for changes made by code as well as by the user; methods that must
  // stay silent block the bar's signals.
  QObject::connect(b, &QTabBar::currentChanged, this, [this](int) { NotifyParent(TCN_SELCHANGE); });
  return CreateHosted(b, "", style, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, const std::string& text) {
  QTabBar* b = Bar(GetWidget());
  if (!b) return -1;
  // The first tab put into an empty bar becomes current by itself, and the parent must not take
  // that for a user's choice.
  QSignalBlocker block(b);
  return b->insertTab(index < 0 ? b->count() : index, QString::fromStdString(text));
}

int CTabCtrl::GetItemCount() const { return Bar(GetWidget()) ? Bar(GetWidget())->count() : 0; }

std::string CTabCtrl::GetItemText(int index) const {
  QTabBar* b = Bar(GetWidget());
  return b && index >= 0 && index < b->count() ? b->tabText(index).toStdString() : std::string();
}

int CTabCtrl::GetCurSel() const { return Bar(GetWidget()) ? Bar(GetWidget())->currentIndex() : -1; }

int CTabCtrl::SetCurSel(int index) {
  QTabBar* b = Bar(GetWidget());
  if (!b || index < 0 || index >= b->count()) return -1;
  const int prev = b->currentIndex();
  // Blocked only after the old index is read; ClickTab makes the same call unblocked, which is the
  // whole difference between them.
  QSignalBlocker block(b);
  b->setCurrentIndex(index);
  return prev;
}

void CTabCtrl::ClickTab(int index) {
  QTabBar* b = Bar(GetWidget());
  if (!b || index < 0 || index >= b->count()) return;
  b->setCurrentIndex(index);   // currentChanged notifies when it moved
}

BOOL CTabCtrl::DeleteAllItems() {
  QTabBar* b = Bar(GetWidget());
  if (!b) return FALSE;
  QSignalBlocker block(b);
  while (b->count()) b->removeTab(0);
  return TRUE;
}
