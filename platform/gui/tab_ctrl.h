// The tab control (a row of text tabs over a page area the parent fills):
// tabs by index, the current one, and TCN_SELCHANGE (WM_NOTIFY) to the
// parent when the user picks another tab. Texts are UTF-8. UI thread only.
#pragma once
#include <string>

#include "platform/gui/std_controls.h"

enum : UINT { TCN_FIRST = (UINT)-550, TCN_SELCHANGING = (UINT)-552, TCN_SELCHANGE = (UINT)-551 };

class CTabCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Inserts a tab before index (at the end when index is past it); its index, -1 on failure.
  int InsertItem(int index, const std::string& textUtf8);
  int GetItemCount() const;
  std::string GetItemText(int index) const;
  int GetCurSel() const;   // -1 without tabs
  // Selects a tab without notifying; the previous selection, -1 when index is out of range.
  int SetCurSel(int index);
  // Selects a tab as a click does: the parent gets TCN_SELCHANGE when it changed.
  void ClickTab(int index);
  BOOL DeleteAllItems();
};
