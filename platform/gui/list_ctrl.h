// The list control in report view (columns, image lists, full-row selection,
// header clicks sent to the owner for sorting, owner data) and the image
// list that list and tree controls draw their icons from.
//
//   CListCtrl list;
//   list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, r, dlg, 1001);
//   list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
//   list.InsertColumn(0, "代码", LVCFMT_LEFT, 60);
//   int i = list.InsertItem(0, "600000"); list.SetItemText(i, 1, "浦发银行");
//   // owner data: LVS_OWNERDATA, SetItemCount(n); the parent answers
//   // LVN_GETDISPINFO (NMLVDISPINFO) with each cell's text and image.
//
// Notifications (WM_NOTIFY to the parent): NM_CLICK, NM_DBLCLK, NM_RCLICK
// (NMITEMACTIVATE), LVN_COLUMNCLICK (NMLISTVIEW, iSubItem the column),
// LVN_ITEMCHANGED (NMLISTVIEW with the selection state), LVN_KEYDOWN
// (NMLVKEYDOWN), LVN_GETDISPINFO (owner data). UI thread only.
#pragma once
#include <QImage>
#include <vector>

#include "platform/gui/std_controls.h"

class QTableView;

class CImageList {
public:
  // Images cx by cy; flags and growth are accepted as Win32 has them.
  BOOL Create(int cx, int cy, UINT flags = 0, int initial = 0, int grow = 0);
  // Adds the images of a strip (cut into cx-wide images), maskColor transparent; the index of the first.
  int Add(const QImage& strip, COLORREF maskColor);
  int Add(const CBitmap& strip, COLORREF maskColor) { return Add(strip.GetImage(), maskColor); }
  int GetImageCount() const { return (int)m_images.size(); }
  const QImage* GetImage(int i) const { return i >= 0 && i < (int)m_images.size() ? &m_images[(size_t)i] : nullptr; }
  SIZE GetImageSize() const { return SIZE{m_cx, m_cy}; }
  BOOL Remove(int i);   // -1 removes all
  // Draws image i at (x, y) into dc.
  BOOL Draw(CDC* dc, int i, POINT pt, UINT style = 0) const;

private:
  int m_cx = 16, m_cy = 16;
  std::vector<QImage> m_images;   // mask colour made transparent, for the Qt views
  std::vector<QImage> m_raw;      // as added, drawn with the mask colour as key
  std::vector<COLORREF> m_masks;
};

enum : DWORD {
  LVS_ICON = 0x0, LVS_REPORT = 0x1, LVS_SMALLICON = 0x2, LVS_LIST = 0x3, LVS_SINGLESEL = 0x4,
  LVS_SHOWSELALWAYS = 0x8, LVS_OWNERDRAWFIXED = 0x400, LVS_OWNERDATA = 0x1000, LVS_NOCOLUMNHEADER = 0x4000,
  LVS_NOSORTHEADER = 0x8000,
  LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_FULLROWSELECT = 0x20
};
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2 };
enum : UINT {
  LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_STATEIMAGEMASK = 0xF000, LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8,
  LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2
};
enum : UINT {
  LVN_FIRST = (UINT)-100, LVN_ITEMCHANGED = (UINT)-101, LVN_DELETEITEM = (UINT)-103, LVN_COLUMNCLICK = (UINT)-108,
  LVN_GETDISPINFO = (UINT)-150, LVN_KEYDOWN = (UINT)-155, LVN_ODCACHEHINT = (UINT)-113
};

struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0, stateMask = 0;
  char* pszText = nullptr;   // the parent writes UTF-8 here (owner data)
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0, uOldState = 0, uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
};
using NMITEMACTIVATE = NMLISTVIEW;
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

class CListCtrl : public CQtCtrl {
public:
  CListCtrl();
  ~CListCtrl() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  DWORD SetExtendedStyle(DWORD exStyle);   // the previous one
  DWORD GetExtendedStyle() const { return m_exStyle; }
  // With LVS_EX_CHECKBOXES (own rows only): the box in front of a row.
  // Ticking it, by the user or SetCheck, sends LVN_ITEMCHANGED with the state
  // image in bits 12-15 (1 unticked, 2 ticked). FALSE outside the rows or
  // without boxes.
  BOOL SetCheck(int item, BOOL check = TRUE);
  BOOL GetCheck(int item) const;
  CImageList* SetImageList(CImageList* list, int which);
  void SetTextColor(COLORREF c);
  void SetBkColor(COLORREF c);

  int InsertColumn(int col, const std::string& textUtf8, int format = LVCFMT_LEFT, int width = -1);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int col, int cx);
  int GetColumnWidth(int col) const;

  int InsertItem(int index, const std::string& textUtf8, int image = -1);   // -1 on failure
  BOOL SetItemText(int item, int sub, const std::string& textUtf8);
  std::string GetItemText(int item, int sub) const;
  // The image of a row (-1 for none, or for an owner-data list).
  int GetItemImage(int item) const;
  BOOL SetItem(int item, int sub, UINT mask, const char* textUtf8, int image, UINT state, UINT stateMask, LPARAM data);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // Owner data: the number of rows (cells come from LVN_GETDISPINFO).
  void SetItemCount(int count);
  BOOL SetItemData(int item, std::uintptr_t data);
  std::uintptr_t GetItemData(int item) const;
  BOOL SetItemState(int item, UINT state, UINT mask);   // item -1: every item
  UINT GetItemState(int item, UINT mask) const;
  int GetNextItem(int start, UINT flags) const;         // -1 when none
  int GetSelectionMark() const { return GetNextItem(-1, LVNI_SELECTED); }
  UINT GetSelectedCount() const;
  BOOL EnsureVisible(int item, BOOL partialOk = FALSE);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  // Sorts the own rows with compare(data1, data2, param) (< 0: first before second).
  BOOL SortItems(int (*compare)(LPARAM, LPARAM, LPARAM), LPARAM param);
  BOOL RedrawItems(int first, int last);
  // The row and column at a client point; -1 when none.
  int HitTest(POINT pt, int* subItem = nullptr) const;
  QTableView* GetView() const;
  // A column's header text ("" outside the columns).
  std::string GetColumnText(int col) const;

  struct Impl;

private:
  Impl* m_impl;
  DWORD m_exStyle = 0;
};

// Writes the list as a text report: the header line and every row, columns
// separated by tabs, lines ended by CR LF, in GBK; the file is replaced whole
// (a failure keeps the old one). False when it could not be written.
bool WriteListText(const CListCtrl& list, const std::string& path);
