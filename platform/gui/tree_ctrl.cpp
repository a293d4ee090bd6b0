// CTreeCtrl over QTreeWidget; handles are the items, checked against the live set.
#include "platform/gui/tree_ctrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <unordered_set>

namespace {
// Roles on column 0 of each item: the caller's value, the image index the icon is built from, and
// the selected-image index, which is kept for GetItemImage.
enum { kData = Qt::UserRole, kImage = Qt::UserRole + 1, kSelImage = Qt::UserRole + 2 };

// The hosted tree: passes mouse and key input to the control as notifications, marks what caused a
// selection change, and holds the set of valid items.
class TvWidget : public QTreeWidget {
public:
  explicit TvWidget(CTreeCtrl* c) : m_ctrl(c) {}
  // An item is in here from the end of InsertItem until it is deleted. Handles are looked up by
  // address, so one that was deleted is turned down without being dereferenced.
  std::unordered_set<QTreeWidgetItem*> live;
  // Points at the control's m_nextAction, which the currentItemChanged handler reads as the cause
  // of the change.
  UINT* nextAction = nullptr;

protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The base handler moves the current item before it returns, so the cause has to be set first
    // and reset afterwards; otherwise a later change made by code would be reported as a mouse
    // action.
    if (nextAction) *nextAction = TVC_BYMOUSE;
    QTreeWidget::mousePressEvent(e);
    if (nextAction) *nextAction = TVC_UNKNOWN;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QTreeWidget::mouseReleaseEvent(e);
    // Sent after the base handler, so the parent sees the tree as the click left it.
    m_ctrl->NotifyParent(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QTreeWidget::mouseDoubleClickEvent(e);
    m_ctrl->NotifyParent(e->button() == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK);
  }
  void keyPressEvent(QKeyEvent* e) override {
    NMTVKEYDOWN k;
    k.hdr.code = TVN_KEYDOWN;
    k.wVKey = (WORD)QtKeyToVirtualKey(e->key(), e->modifiers());
    // The parent hears of the key before the tree acts on it. Keys without a virtual key code give
    // 0 and send no TVN_KEYDOWN.
    if (k.wVKey) m_ctrl->NotifyParent(&k.hdr);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      m_ctrl->NotifyParent(NM_RETURN);
      // Return skips the tree's own handling and is left unaccepted, so Qt offers it to the parent
      // widget.
      e->ignore();
      return;
    }
    if (nextAction) *nextAction = TVC_BYKEYBOARD;
    QTreeWidget::keyPressEvent(e);
    if (nextAction) *nextAction = TVC_UNKNOWN;
  }

private:
  CTreeCtrl* m_ctrl;
};

HTREEITEM H(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }
// Takes an item and its whole subtree out of the live set. It walks the children, so it must run
// before the item is deleted, which deletes them too.
void Forget(TvWidget* t, QTreeWidgetItem* i) {
  for (int k = 0; k < i->childCount(); ++k) Forget(t, i->child(k));
  t->live.erase(i);
}
}  // namespace

QTreeWidget* CTreeCtrl::GetTree() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

// Turns a handle into its item, or null for a null, deleted or foreign handle. TVI_ROOT is no item
// either, so methods that accept it test for it before calling this.
QTreeWidgetItem* CTreeCtrl::Item(HTREEITEM h) const {
  auto* t = static_cast<TvWidget*>(GetTree());
  if (!t || !h) return nullptr;
  auto* i = reinterpret_cast<QTreeWidgetItem*>(h);
  return t->live.count(i) ? i : nullptr;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* t = new TvWidget(this);
  t->nextAction = &m_nextAction;
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  t->setRootIsDecorated(style & (TVS_LINESATROOT | TVS_HASBUTTONS));
  t->setItemsExpandable(true);
  t->setExpandsOnDoubleClick(true);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setUniformRowHeights(true);
  // Runs for user input and for code alike; m_quiet silences it while items are inserted or the
  // tree is cleared.
  QObject::connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    if (!m_quiet) SendSelChanged(now, before, m_nextAction);
  });
  // Reports an expansion or collapse that has already happened, whether the user or Expand caused
  // it. This is why Expand itself sends only TVN_ITEMEXPANDING.
  auto expanding = [this](QTreeWidgetItem* i, bool expand) {
    NMTREEVIEW n;
    n.hdr.code = TVN_ITEMEXPANDED;
    n.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    n.itemNew.hItem = H(i);
    n.itemNew.lParam = (LPARAM)i->data(0, kData).value<qulonglong>();
    n.itemNew.state = expand ? (UINT)TVIS_EXPANDED : 0u;
    NotifyParent(&n.hdr);
  };
  QObject::connect(t, &QTreeWidget::itemExpanded, this, [expanding](QTreeWidgetItem* i) { expanding(i, true); });
  QObject::connect(t, &QTreeWidget::itemCollapsed, this, [expanding](QTreeWidgetItem* i) { expanding(i, false); });
  return CreateHosted(t, "", style, rect, parent, id);
}

void CTreeCtrl::SendSelChanged(QTreeWidgetItem* now, QTreeWidgetItem* before, UINT action) {
  NMTREEVIEW n;
  n.hdr.code = TVN_SELCHANGED;
  n.action = action;
  auto* t = static_cast<TvWidget*>(GetTree());
  // The old item may be one that DeleteItem is just removing. It has left the live set by then, so
  // itemOld keeps its defaults and the dying item is not read.
  if (before && t->live.count(before)) {
    n.itemOld.hItem = H(before);
    n.itemOld.lParam = (LPARAM)before->data(0, kData).value<qulonglong>();
  }
  // Null when no item is current any more; itemNew then keeps its defaults.
  if (now) {
    n.itemNew.hItem = H(now);
    n.itemNew.lParam = (LPARAM)now->data(0, kData).value<qulonglong>();
    n.itemNew.state = TVIS_SELECTED;
  }
  NotifyParent(&n.hdr);
}

// Keeps the pointer, not a copy: InsertItem and SetItemImage read the list later, so it must
// outlive its use here. The second argument is ignored.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int) {
  CImageList* prev = m_images;
  m_images = list;
  if (QTreeWidget* t = GetTree(); t && list) t->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
  // Refresh every icon.
  if (auto* t = static_cast<TvWidget*>(GetTree()))
    for (QTreeWidgetItem* i : t->live) {
      // The stored indexes stay and are looked up in the new list; a null list or a missing image
      // clears the icon.
      int img = i->data(0, kImage).toInt();
      const QImage* q = m_images ? m_images->GetImage(img) : nullptr;
      i->setIcon(0, q ? QIcon(QPixmap::fromImage(*q)) : QIcon());
    }
  return prev;
}

void CTreeCtrl::SetBkColor(COLORREF c) {
  if (QTreeWidget* t = GetTree()) {
    QPalette p = t->palette();
    p.setColor(QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    t->setPalette(p);
  }
}

void CTreeCtrl::SetTextColor(COLORREF c) {
  if (QTreeWidget* t = GetTree()) {
    QPalette p = t->palette();
    p.setColor(QPalette::Text, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    t->setPalette(p);
  }
}

void CTreeCtrl::SetItemHeight(int cy) {
  // A height of zero or less is ignored and leaves the rows as they were.
  if (QTreeWidget* t = GetTree(); t && cy > 0)
    t->setStyleSheet(QString("QTreeView::item { height: %1px; }").arg(cy));
}

// Inserts under parent, where null and TVI_ROOT both mean the top level. An unknown parent, or an
// after that is not a child of that parent, gives null and leaves the tree unchanged.
HTREEITEM CTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  auto* t = static_cast<TvWidget*>(GetTree());
  if (!t) return nullptr;
  QTreeWidgetItem* p = nullptr;
  if (parent && parent != TVI_ROOT) {
    p = Item(parent);
    if (!p) return nullptr;
  }
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  item->setData(0, kImage, image);
  // A negative selected image falls back to the normal one: image 2 with -1 stores 2 for both.
  item->setData(0, kSelImage, selectedImage < 0 ? image : selectedImage);
  if (const QImage* q = m_images ? m_images->GetImage(image) : nullptr) item->setIcon(0, QIcon(QPixmap::fromImage(*q)));
  int count = p ? p->childCount() : t->topLevelItemCount();
  auto childAt = [&](int k) { return p ? p->child(k) : t->topLevelItem(k); };
  // The end is the default and serves both TVI_LAST and a null after.
  int at = count;
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    // Stops at the first sibling whose text is not less, so the siblings must already be in order
    // and a new item goes before its equals: "C" into "A", "C", "D" lands at 1.
    at = 0;
    while (at < count && childAt(at)->text(0) < item->text(0)) ++at;
  } else if (after && after != TVI_LAST) {
    QTreeWidgetItem* a = Item(after);
    // A top-level item has a null parent, which matches a null p, so one test serves both levels.
    // The new item is not in the tree yet and has to be freed here.
    if (!a || a->parent() != p) {
      delete item;
      return nullptr;
    }
    at = (p ? p->indexOfChild(a) : t->indexOfTopLevelItem(a)) + 1;
  }
  // Keeps a change of the current item during the insertion from reaching the parent as
  // TVN_SELCHANGED.
  m_quiet = true;
  if (p) p->insertChild(at, item);
  else t->insertTopLevelItem(at, item);
  m_quiet = false;
  t->live.insert(item);
  return H(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
  if (h == TVI_ROOT) return DeleteAllItems();
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  auto* t = static_cast<TvWidget*>(GetTree());
  // Must come before the delete, which can set off SendSelChanged, and that relies on the live set
  // to tell whether the old item may be read.
  Forget(t, i);
  delete i;   // Qt moves the current item and tells us (TVN_SELCHANGED)
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  auto* t = static_cast<TvWidget*>(GetTree());
  if (!t) return FALSE;
  // Unlike DeleteItem, clearing the whole tree sends no TVN_SELCHANGED.
  m_quiet = true;
  t->live.clear();
  t->clear();
  m_quiet = false;
  return TRUE;
}

// Counts the items of every level, also those under collapsed parents.
UINT CTreeCtrl::GetCount() const {
  auto* t = static_cast<TvWidget*>(GetTree());
  return t ? (UINT)t->live.size() : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  QTreeWidget* t = GetTree();
  return t && t->topLevelItemCount() ? H(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
  // Null and TVI_ROOT both give the first top-level item, so a walk over the tree can start from
  // either.
  if (h == TVI_ROOT || !h) return GetRootItem();
  QTreeWidgetItem* i = Item(h);
  return i && i->childCount() ? H(i->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
  QTreeWidgetItem* i = Item(h);
  if (!i) return nullptr;
  QTreeWidget* t = GetTree();
  QTreeWidgetItem* p = i->parent();
  // Top-level items have no parent item, so their position comes from the tree. Item has already
  // ensured that the tree exists.
  int k = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  int n = p ? p->childCount() : t->topLevelItemCount();
  // With three siblings, k = 2 gives 3 >= 3, so the last one has no next.
  if (k + 1 >= n) return nullptr;
  return H(p ? p->child(k + 1) : t->topLevelItem(k + 1));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM h) const {
  QTreeWidgetItem* i = Item(h);
  if (!i) return nullptr;
  QTreeWidget* t = GetTree();
  QTreeWidgetItem* p = i->parent();
  int k = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  // Covers the first sibling, at 0, and an index of -1 for not found.
  if (k <= 0) return nullptr;
  return H(p ? p->child(k - 1) : t->topLevelItem(k - 1));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const {
  QTreeWidgetItem* i = Item(h);
  // Null means a top-level item as well as an unknown handle.
  return i && i->parent() ? H(i->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
  QTreeWidget* t = GetTree();
  // The current item counts as the selected one, here and in GetItemState.
  return t && t->currentItem() ? H(t->currentItem()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM h) const {
  QTreeWidget* t = GetTree();
  QTreeWidgetItem* i = Item(h);
  // Steps to the next row as displayed, going into expanded items and passing over the children of
  // collapsed ones.
  return t && i && t->itemBelow(i) ? H(t->itemBelow(i)) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
  QTreeWidget* t = GetTree();
  if (!t) return FALSE;
  if (!h) {
    // m_quiet is not set here, so clearing a selection is reported to the parent, as is a move to
    // another item below.
    t->setCurrentItem(nullptr);
    return TRUE;
  }
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  t->setCurrentItem(i);
  // Covers an item that was already current but not highlighted.
  i->setSelected(true);
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  // Any code other than TVE_EXPAND and TVE_TOGGLE collapses; TVE_TOGGLE on an open item collapses
  // it too.
  bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !i->isExpanded());
  // An item without children cannot open, so the parent is not even asked.
  if (expand && i->childCount() == 0) return FALSE;
  NMTREEVIEW n;
  n.hdr.code = TVN_ITEMEXPANDING;
  n.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  n.itemNew.hItem = h;
  n.itemNew.lParam = (LPARAM)i->data(0, kData).value<qulonglong>();
  if (NotifyParent(&n.hdr)) return FALSE;   // the parent refused
  // A real change makes the tree emit its signal, and the handler from Create then sends
  // TVN_ITEMEXPANDED.
  i->setExpanded(expand);
  return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM h) const {
  QTreeWidgetItem* i = Item(h);
  return i && i->childCount() > 0;
}

UINT CTreeCtrl::GetItemState(HTREEITEM h, UINT mask) const {
  QTreeWidgetItem* i = Item(h);
  if (!i) return 0;
  // Only these two states are worked out; other bits in mask come back as 0.
  UINT s = (i->isExpanded() ? (UINT)TVIS_EXPANDED : 0u) | (GetTree()->currentItem() == i ? (UINT)TVIS_SELECTED : 0u);
  return s & mask;
}

std::string CTreeCtrl::GetItemText(HTREEITEM h) const {
  QTreeWidgetItem* i = Item(h);
  return i ? i->text(0).toStdString() : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, const std::string& text) {
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  i->setText(0, QString::fromStdString(text));
  return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, std::uintptr_t data) {
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  // Stored as qulonglong because GetItemData and the notifications read it back as that type. An
  // item never given data reads as 0.
  i->setData(0, kData, QVariant::fromValue<qulonglong>(data));
  return TRUE;
}

std::uintptr_t CTreeCtrl::GetItemData(HTREEITEM h) const {
  QTreeWidgetItem* i = Item(h);
  return i ? (std::uintptr_t)i->data(0, kData).value<qulonglong>() : 0;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int image, int selectedImage) {
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  i->setData(0, kImage, image);
  // Stored as given: the fallback for negative values in InsertItem does not apply here.
  i->setData(0, kSelImage, selectedImage);
  const QImage* q = m_images ? m_images->GetImage(image) : nullptr;
  i->setIcon(0, q ? QIcon(QPixmap::fromImage(*q)) : QIcon());
  return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM h, int& image, int& selectedImage) const {
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  image = i->data(0, kImage).toInt();
  selectedImage = i->data(0, kSelImage).toInt();
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) {
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  // Opens the ancestors directly, so the parent gets no TVN_ITEMEXPANDING and cannot refuse,
  // though it still gets TVN_ITEMEXPANDED for each one that opens. They must be open before the
  // scroll, or the item has no row to scroll to.
  for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) p->setExpanded(true);
  GetTree()->scrollToItem(i);
  return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM h, RECT* r, BOOL) const {
  QTreeWidgetItem* i = Item(h);
  if (!i || !r) return FALSE;
  QTreeWidget* t = GetTree();
  QRect q = t->visualItemRect(i);
  // An item under a collapsed parent has no row and so no rectangle.
  if (q.isEmpty()) return FALSE;
  // Qt measures from the tree's viewport, while callers expect the control's coordinates. Right
  // and bottom are exclusive: top 40 and height 20 give bottom 60.
  QPoint o = t->viewport()->mapTo(this, q.topLeft());
  SetRect(r, o.x(), o.y(), o.x() + q.width(), o.y() + q.height());
  return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* flags) const {
  QTreeWidget* t = GetTree();
  if (!t) return nullptr;
  // The reverse of the mapping in GetItemRect: pt is in the control's coordinates.
  QPoint p = t->viewport()->mapFrom(this, QPoint(pt.x, pt.y));
  QTreeWidgetItem* i = t->itemAt(p);
  // A hit anywhere on an item is reported as its label; icon and indent are not told apart.
  if (flags) *flags = i ? (UINT)TVHT_ONITEMLABEL : (UINT)TVHT_NOWHERE;
  return i ? H(i) : nullptr;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM h) {
  QTreeWidget* t = GetTree();
  if (!t) return FALSE;
  // Null and TVI_ROOT sort through the tree itself, as there is no item object for the root; both
  // ways order by text, ascending.
  if (!h || h == TVI_ROOT) {
    t->sortItems(0, Qt::AscendingOrder);
    return TRUE;
  }
  QTreeWidgetItem* i = Item(h);
  if (!i) return FALSE;
  i->sortChildren(0, Qt::AscendingOrder);
  return TRUE;
}
