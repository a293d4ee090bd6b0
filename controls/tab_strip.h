// CTabStrip: a strip of overlapping bitmap tabs, each its own CSkinButton
// window whose region follows its bitmaps. Tabs that do not fit are split
// into pages turned by the "Backward" and "Forward" page buttons. A click on
// a tab selects it and tells the parent which tab was left and which chosen
// (UM_TABSTRIP_SELCHANGE with a tab_change_record). The layout page uses one
// as its bar of saved layouts. Texts are UTF-8. UI thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "controls/skin_button.h"

inline constexpr UINT UM_TABSTRIP_SELCHANGE = 2027;

// lParam of UM_TABSTRIP_SELCHANGE; lives only during the call.
struct tab_change_record {
  int ownerId;
  int previousIndex;
  int previousId;
  int newIndex;
  int newId;
};

struct tab_strip_entry {
  std::unique_ptr<CSkinButton> button;
  RECT rect{};       // in the strip, before paging moves it
  int id = 0;
  int data = 0;
  CRgn region;       // the outline of the tab's bitmaps, in the tab's coordinates
  int covered = 0;   // the right neighbour is the selected tab
  int reserved = 0;
};

class CTabStrip : public CWnd {
public:
  static constexpr int kBackwardId = 0xFFFE;
  static constexpr int kForwardId = 0xFFFF;

  CTabStrip();
  ~CTabStrip() override;

  // Resets everything to the defaults; mode 0/1 a row of tabs, 2/3 a column.
  void Init(int ownerId, int mode, int leftMargin, int topMargin);
  // A visible child of parent with the owner id as control id.
  BOOL Create(CWnd* parent, const RECT& rect);

  void SetOverlap(int overlap) { m_overlap = overlap; }
  // Entries 0-8 the tab looks (normal, pressed, hover; left, right, middle),
  // 9-11 the background (left, right, stretched middle); 0 or a missing
  // resource leaves an entry empty.
  void SetBitmaps(const UINT ids[12]);
  // The same from bitmaps in memory (null leaves an entry empty).
  void SetBitmaps(const CBitmap* const bitmaps[12]);
  // Normal, pressed and hover of each page button; a button takes the size of its normal bitmap.
  void SetScrollBitmaps(const UINT backward[3], const UINT forward[3]);
  // Plain page-button sizes (when no bitmaps are wanted).
  void SetScrollButtonSize(SIZE backward, SIZE forward);
  void SetColors(COLORREF third, COLORREF gradientStart, COLORREF gradientEnd);
  void SetBackgroundMode(int mode) { m_backgroundMode = mode; }
  // index < 0: the defaults and every tab; an index beyond the tabs is ignored.
  void SetTabTextColors(COLORREF normal, COLORREF pressed, COLORREF hover, int index);

  // Inserts at position (negative or beyond the end: appends). FALSE when the
  // id exists or the window cannot be made (nothing added).
  BOOL AddTab(int position, int id, const char* text, const char* tip, int data);
  // By index, or by id when index < 0. FALSE on an empty strip or an unknown tab.
  BOOL SelectTab(int index, int id);
  void GetCurTab(int* index, int* id) const;
  void RemoveAllTabs();
  // FALSE suspends drawing and layout (nesting); TRUE resumes when every
  // suspension has been matched, then lays out and redraws.
  void EnableLayout(BOOL enable);
  // Ids that report a click even when their tab is selected.
  void AddGroupValue(int id);

  // State for the owner and for tests.
  int GetTabCount() const { return (int)m_tabs.size(); }
  const tab_strip_entry* GetTab(int index) const;
  int GetPageCount() const { return (int)m_pages.size(); }
  int GetCurPage() const { return m_curPage; }
  int GetRedrawCounter() const { return m_redraw; }
  bool IsLayoutSuspended() const { return m_layoutSuspended != 0; }
  CSkinButton& Backward() { return m_backward; }
  CSkinButton& Forward() { return m_forward; }
  RECT GetPageButtonArea() const { return m_area; }
  // The tab's shown rectangle in the strip.
  RECT GetShownRect(int index) const;
  struct page_entry {
    int first, last, width;
  };
  const std::vector<page_entry>& Pages() const { return m_pages; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  // Called with the memory context while the background is painted.
  virtual void OnDrawBackground(CDC* dc, const RECT& client);

private:
  bool IsRow() const { return m_mode < 2; }
  int IndexOfId(int id) const;
  void SuspendDrawing();
  void ResumeDrawing();
  void OutlineOf(int width, int height, CRgn* out) const;
  void ComputePages();
  void ApplyPositions();
  void ShowPageButtons();
  void ComputeRegions();
  void Relayout();
  void OnSize(int cx, int cy);
  void Paint(CDC* dc, const RECT& client);
  void OnClicked(int id);

  std::vector<std::unique_ptr<tab_strip_entry>> m_tabs;
  CBitmap m_bitmaps[12];
  CSkinButton m_backward, m_forward;
  SIZE m_backwardSize{}, m_forwardSize{};
  RECT m_backwardRect{}, m_forwardRect{};
  RECT m_area{};
  std::vector<page_entry> m_pages;
  int m_curPage = -1;
  int m_backgroundMode = 1;
  COLORREF m_third = 0xC0C0C0, m_gradientStart = 0xC0C0C0, m_gradientEnd = 0xC0C0C0;
  int m_gradientDirection = 0;
  COLORREF m_textColors[3] = {0, 0, 0};
  int m_fontStyles[3] = {0, 0, 0};
  int m_fontHeights[3] = {12, 12, 12};
  int m_margins[6] = {0, 0, 0, 0, 0, 0};
  int m_overlap = 1;
  int m_sideWidth = 0;
  int m_leftMargin = 0, m_topMargin = 0;
  int m_mode = 0;
  int m_ownerId = 0;
  int m_redraw = 0;
  int m_layoutSuspended = 0;
  int m_curTab = -1;
  std::vector<int> m_repeatIds;
};
