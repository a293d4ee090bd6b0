// The tree control over QTreeWidget with Win32-like items (HTREEITEM),
// images from an image list and the tree notifications.
//
//   CTreeCtrl tree;
//   tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, r, pane, 2001);
//   HTREEITEM sh = tree.InsertItem("上海市场", 0, 1);
//   HTREEITEM a = tree.InsertItem("上证Ａ股", 2, 2, sh);
//   tree.SetItemData(a, 33103); tree.Expand(sh, TVE_EXPAND); tree.SelectItem(a);
//
// Notifications (WM_NOTIFY to the parent): TVN_SELCHANGED, TVN_ITEMEXPANDING
// (non-zero answer keeps the item as it is), TVN_ITEMEXPANDED (NMTREEVIEW),
// NM_CLICK, NM_DBLCLK, NM_RCLICK, NM_RETURN (NMHDR), TVN_KEYDOWN (NMTVKEYDOWN).
// UI thread only.
#pragma once
#include <string>

#include "platform/gui/list_ctrl.h"

// Forward declarations are enough because the class uses these types only through pointers, so
// code that includes this header does not pull in the Qt tree headers.
class QTreeWidget;
class QTreeWidgetItem;
// Never defined here, so a handle cannot be dereferenced by callers, yet the compiler still tells
// it apart from other pointer types.
struct HTREEITEM__;
using HTREEITEM = HTREEITEM__*;

// These four are marker values, not items: compare them, never follow them. The cast through
// intptr_t widens the negative number to pointer size first, so on a 64-bit build TVI_ROOT becomes
// 0xFFFFFFFFFFFF0000.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

enum : DWORD {
  TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_SHOWSELALWAYS = 0x20,
  TVS_TRACKSELECT = 0x200, TVS_SINGLEEXPAND = 0x400, TVS_FULLROWSELECT = 0x1000
};
// Two separate sets share this enum and their numbers overlap: TVE_COLLAPSE and TVC_BYMOUSE are
// both 1. TVE_ values go to Expand, TVC_ values into a notification's action.
enum : UINT { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3, TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2 };
// TVIS_ bits describe an item's state and TVIF_ bits name the valid fields of a TVITEM. Mixing
// them compiles silently, since TVIS_EXPANDED and TVIF_SELECTEDIMAGE are both 0x20.
enum : UINT { TVIS_SELECTED = 0x2, TVIS_EXPANDED = 0x20, TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4,
              TVIF_STATE = 0x8, TVIF_HANDLE = 0x10, TVIF_SELECTEDIMAGE = 0x20 };
// TVHT_ONITEM is a mask of several bits (0x40 + 0x4 + 0x2), so test it with & and not ==. A hit on
// the label alone gives 0x4, which matches the mask but does not equal it.
enum : UINT { TVHT_NOWHERE = 0x1, TVHT_ONITEMICON = 0x2, TVHT_ONITEMLABEL = 0x4, TVHT_ONITEM = 0x46,
              TVHT_ONITEMINDENT = 0x8, TVHT_ONITEMBUTTON = 0x10, TVHT_ONITEMRIGHT = 0x20 };
// The codes are negative numbers stored unsigned: with a 32-bit UINT, -402 becomes 4294966894.
// Compare them as UINT, because a wider signed variable holding -402 would not match.
enum : UINT {
  TVN_FIRST = (UINT)-400, TVN_SELCHANGING = (UINT)-401, TVN_SELCHANGED = (UINT)-402, TVN_ITEMEXPANDING = (UINT)-405,
  TVN_ITEMEXPANDED = (UINT)-406, TVN_DELETEITEM = (UINT)-409, TVN_KEYDOWN = (UINT)-412
};
struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0, stateMask = 0;
  // The default is -1 because 0 is a usable image index.
  int iImage = -1, iSelectedImage = -1;
  LPARAM lParam = 0;
};
// Keep hdr as the first member: a handler receives an NMHDR pointer and casts it to this type once
// the code tells which one it is.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld, itemNew;
  POINT ptDrag{};
};
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

class CTreeCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  CImageList* SetImageList(CImageList* list, int which = 0);
  void SetBkColor(COLORREF c);
  void SetTextColor(COLORREF c);
  void SetItemHeight(int cy);

  // Null on failure (a dead parent or insert-after item).
  HTREEITEM InsertItem(const std::string& textUtf8, int image = -1, int selectedImage = -1, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  // A literal 0 as second argument does not reach this overload: InsertItem(text, 0) picks the int
  // version and means image 0. Pass TVI_ROOT or a real handle to name a parent.
  HTREEITEM InsertItem(const std::string& textUtf8, HTREEITEM parent, HTREEITEM after = TVI_LAST) {
    return InsertItem(textUtf8, -1, -1, parent, after);
  }
  BOOL DeleteItem(HTREEITEM h);
  BOOL DeleteAllItems();
  UINT GetCount() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM h) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM h) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM h) const;
  HTREEITEM GetParentItem(HTREEITEM h) const;
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM h) const;
  BOOL SelectItem(HTREEITEM h);   // sends TVN_SELCHANGED (action TVC_UNKNOWN)
  BOOL Expand(HTREEITEM h, UINT code);
  BOOL ItemHasChildren(HTREEITEM h) const;
  UINT GetItemState(HTREEITEM h, UINT mask) const;
  std::string GetItemText(HTREEITEM h) const;
  BOOL SetItemText(HTREEITEM h, const std::string& textUtf8);
  BOOL SetItemData(HTREEITEM h, std::uintptr_t data);
  std::uintptr_t GetItemData(HTREEITEM h) const;
  BOOL SetItemImage(HTREEITEM h, int image, int selectedImage);
  BOOL GetItemImage(HTREEITEM h, int& image, int& selectedImage) const;
  BOOL EnsureVisible(HTREEITEM h);
  BOOL GetItemRect(HTREEITEM h, RECT* r, BOOL textOnly) const;
  HTREEITEM HitTest(POINT pt, UINT* flags = nullptr) const;
  BOOL SortChildren(HTREEITEM h);
  QTreeWidget* GetTree() const;

private:
  QTreeWidgetItem* Item(HTREEITEM h) const;
  void SendSelChanged(QTreeWidgetItem* now, QTreeWidgetItem* before, UINT action);
  CImageList* m_images = nullptr;
  bool m_quiet = false;
  UINT m_nextAction = TVC_UNKNOWN;
};
