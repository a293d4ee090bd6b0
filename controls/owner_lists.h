// The owner-drawn lists: CIconListBox (items with an optional 16 x 16 icon,
// own colours and a marked-item colour, the wheel as arrow keys, a
// horizontal extent that follows the widest text), CColorListBox (items in
// one of six colours by their data, 19 pixels high), CLineStyleCombo (items
// that show a line of the pen style and width their data chooses) and
// CListCtrlEx. The lists draw their items themselves when their parent
// hands WM_DRAWITEM and WM_MEASUREITEM on with ReflectOwnerDraw. UI thread only.
#pragma once
#include <QImage>
#include <string>
#include <vector>

#include "controls/list_helpers.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// A control that draws its own items.
class COwnerDrawItems {
public:
  virtual ~COwnerDrawItems() = default;
  virtual void DrawItem(DRAWITEMSTRUCT* dis) = 0;
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
};
// For a parent's WindowProc: WM_DRAWITEM and WM_MEASUREITEM of a child that
// draws its own items go to that child. TRUE when handled.
BOOL ReflectOwnerDraw(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam);

class CIconListBox : public CListBox, public COwnerDrawItems {
public:
  // Adds at the end; the text's width + 48 widens the horizontal extent.
  int AddString(const std::string& textUtf8);
  // Empties the list; the extent shrinks back to the client width.
  void ResetContent();
  void SetItemHeight(int cy);
  int GetHorizontalExtent() const { return m_extent; }
  void SetTextColor(COLORREF c) { m_text = c; }
  void SetBkColor(COLORREF c) { m_back = c; }
  void SetSelBkColor(COLORREF c) { m_selBack = c; }
  void SetMarkTextColor(COLORREF c) { m_mark = c; }
  // The image list; icons show when on.
  void SetImageList(const std::vector<QImage>* images) { m_images = images; }
  void ShowIcons(bool on) { m_showIcons = on; }

  void DrawItem(DRAWITEMSTRUCT* dis) override;
  void MeasureItem(MEASUREITEMSTRUCT* mis) override { mis->itemHeight = (UINT)m_itemHeight; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  int m_extent = 0;
  int m_itemHeight = 16;
  bool m_showIcons = false;
  const std::vector<QImage>* m_images = nullptr;
  COLORREF m_back = RGB(255, 255, 255), m_text = RGB(0, 0, 0), m_selBack = RGB(0, 0, 180), m_mark = RGB(0, 255, 255);
};

class CColorListBox : public CListBox, public COwnerDrawItems {
public:
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  void MeasureItem(MEASUREITEMSTRUCT* mis) override { mis->itemHeight = kColorListItemHeight; }
};

class CLineStyleCombo : public CComboBox, public COwnerDrawItems {
public:
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  // The line of the item (nothing without a current selection or items, for
  // an item narrower than left + 5 or data above 14).
  virtual void DrawLineSample(DRAWITEMSTRUCT* dis, BOOL selected);
};

class CListCtrlEx : public CListCtrl {};
