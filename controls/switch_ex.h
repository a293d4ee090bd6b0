// CSwitchEx: the program's own switch bar ("SwitchEx"), a row of labelled
// tabs drawn in one of five styles. A click on a tab posts its message to the
// notify window (as a rule WM_COMMAND with a command id) or calls the click
// callback with the tab's rectangle, so that the client can pop up a menu
// under it. The bar shows a tip per tab, highlights the tab under the mouse
// and scrolls its tabs with two arrow buttons when they do not fit. Every
// paint builds the whole bar in a memory bitmap and copies it in one go.
// Texts are UTF-8. UI thread only.
#pragma once
#include <string>
#include <vector>
#include "platform/gui/window.h"

class CSwitchEx : public CWnd {
public:
  // The click callback of tabs that carry the callback flag: the bar, the
  // owner window (null: the application's main window), the tab rectangle in
  // the bar's client coordinates and the tab's message and parameters.
  using Callback = void (*)(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom, UINT message,
                            int wParam, int lParam);
  static constexpr int kNoSelection = -999;
  static constexpr int kArrowWidth = 13;   // each of the two arrow buttons
  static constexpr UINT kHoverTimer = 1;

  CSwitchEx(HWND hNotify, CWnd* callbackOwner);
  ~CSwitchEx() override;

  // The window itself: a visible child of parent at rect with the control id.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Style 0 trapezoids, 1 and 3 equal buttons, 2 buttons sized to their text,
  // 4 top tabs with a slanted right side; takes effect at the next
  // SetColorsAndFont and the next layout.
  CSwitchEx& SetStyle(int style);
  int GetStyle() const { return m_style; }
  // The colour set and the font (height and face); on a dark background
  // styles 1 and 2 use selected text 0xE0E000 (0x0000FA on a light one).
  CSwitchEx& SetColorsAndFont(COLORREF background, COLORREF selectedFill, COLORREF normalFill,
                              COLORREF selectedHoverFill, COLORREF frame, COLORREF text, COLORREF selectedText,
                              COLORREF hoverText, COLORREF arrow, int fontHeight, const char* fontFace);

  // Inserts a tab before index (at the end for an index beyond the tabs).
  void InsertItem(int index, const char* text, UINT message, int wParam, int lParam, int callback, int repeat);
  void InsertItemWithTip(int index, const char* text, const char* tip, UINT message, int wParam, int lParam,
                         int callback, int repeat);
  // Bad indexes are ignored (an empty text for GetItemText).
  CSwitchEx& SetItemText(int index, const char* text, const char* tip);
  std::string GetItemText(int index) const;
  CSwitchEx& SetItemColor(int index, COLORREF colour);
  // Removes every tab and clears the leading-item flags; the selection stays.
  void DeleteAllItems();
  int GetItemCount() const { return (int)m_items.size(); }

  // -999: no selection; another negative value keeps (and re-clamps) the
  // stored one; the stored value is clamped to the tabs. Redraws.
  CSwitchEx& SetCurSel(int index);
  int GetCurSel() const { return m_sel; }
  CSwitchEx& SetCallback(Callback callback);

  // The menu tabs in front of the regular tabs: regular index + number of set
  // flags = bar index.
  void SetLeadingItems(int first, int second) { m_lead[0] = first; m_lead[1] = second; }
  int GetLeadingItemCount() const { return (m_lead[0] ? 1 : 0) + (m_lead[1] ? 1 : 0); }

  // Lays the tabs out for (0, 0, cx, cy), then moves the window.
  void SetWindowPos(CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  // The width all tabs need with the bar font; 0 with no tabs.
  int GetTotalWidth();

  void Layout(int left, int top, int right, int bottom);
  void Draw();

  // State for the owner and for tests.
  bool IsScrolling() const { return m_scrolling != 0; }
  int GetFirstVisible() const { return m_firstVisible; }
  int GetScrollOffset() const { return m_offset; }
  int GetHoverIndex() const { return m_hover; }
  // The shown tab and label rectangles of a tab; false for a bad index.
  bool GetItemRects(int index, RECT* tab, RECT* label) const;
  RECT GetLeftArrowRect() const { return m_leftArrow; }
  RECT GetRightArrowRect() const { return m_rightArrow; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  struct Item {
    RECT label{};
    RECT tab{};
    std::string text;
    std::string tip;
    int callback = 0;
    UINT message = 0;
    int wParam = 0;
    int lParam = 0;
    int repeat = 0;
    COLORREF colour = 0;
    int colourOverride = 0;
  };

  // Returns true when the message was handled completely.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  int CalcItemRects(CDC* dc);
  void ApplyOffset();
  void NotifyItem(int selectionBefore);
  int HitTest(POINT p, bool narrowed) const;
  void OnMouseMove(POINT p);
  void OnLButtonDown(POINT p);
  void Paint(CDC* target);
  void RecreateFont();

  int m_style = 0;
  int m_sel = 0;
  int m_mouseOut = 1;
  std::vector<Item> m_items;
  COLORREF m_background = RGB(0, 0, 0);
  COLORREF m_selectedFill = 0x000080;
  COLORREF m_normalFill = 0x808080;
  COLORREF m_text = RGB(0, 0, 0);
  COLORREF m_selectedText = 0xC0C0C0;
  COLORREF m_selectedHoverFill = 0x808080;
  COLORREF m_hoverText = RGB(0, 0, 0);
  COLORREF m_frame = RGB(0, 0, 0);
  COLORREF m_arrow = 0x000080;
  COLORREF m_flatFill = 0x303030;
  HWND m_notify = nullptr;
  CWnd* m_callbackOwner = nullptr;
  Callback m_callback = nullptr;
  int m_lead[2] = {0, 0};
  RECT m_bar{};
  RECT m_leftArrow{}, m_rightArrow{};
  CFont m_font;
  int m_fontHeight = 15;
  std::string m_fontFace = "Arial";
  int m_firstVisible = 0;
  int m_spacing = 0;
  int m_offset = 0;
  int m_scrolling = 0;
  int m_hover = -1;
  std::vector<RECT> m_savedLabels, m_savedTabs;
};
