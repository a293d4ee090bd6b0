// CGridBase: the base of every list unit (quote grid, fund grid, the report
// tables). A unit without a window of its own, drawn by its host into its
// rectangle. It keeps the rows (up to 6,000 stock numbers of one list: a list
// type and a sector id, the grid's domain), the geometry, the visible window
// over rows and scrollable columns with keyboard moves and paging with
// wrap-around, the current-row highlight drawn by XOR, the cell texts, the
// two own scroll bars and the tab bar in the host window, and the export of
// the whole table to a text file. The subclasses supply the columns, their
// drawing, the data requests and the tab contents. UI thread only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pages/unit.h"
#include "platform/core/file_util.h"

class CMyScrollBar;
class CSwitchEx;

constexpr int kGridRows = 6000;
constexpr int kGridBottomStrip = 17;   // tab bar and horizontal scroll bar
constexpr int kGridVScrollWidth = 16;
constexpr UINT kGridHScrollId = 191, kGridVScrollId = 192, kGridTabBarId = 193;

// The user setting LongHighLine: the current row is marked by a line under
// it instead of a band (the shell sets it from user.ini; 0 by default).
extern int g_GridLongHighLine;

// Makes a (list type, sector id) pair valid: list type 19 becomes 6, a list
// type other than -1 drops its sector, a sector id is clamped to its table
// (an id past a table's end to its last entry, an empty table or an id of
// 1000 and up to the A shares 6/-1); in the Hong-Kong-only mode always 15/-1.
void ClampDomain(int* listTypeOut, int* sectorIdOut, int listType, int sectorId);

class CGridBase : public CUnit {
public:
  CGridBase(int frozenColumns, int hasTabBar, const unit_create_info* info);
  ~CGridBase() override;

  // Makes the scroll bars (191, 192) and the tab bar (193) in the owner
  // window, then BuildTabBar(tabArgument). 0 when a child cannot be made.
  int Create(CWnd* owner, int left, int top, int right, int bottom, int tabArgument, int notifyValue);

  virtual void BuildTabBar(int argument) {}
  // Navigation keys (PageUp, PageDown, End, Home, arrows; ctrl as held).
  virtual void OnKeyDown(UINT key, int ctrl, int);
  // PageUp and PageDown of a paged grid that turn the server page.
  virtual void OnKeyDownPaged(UINT key, int, int);
  // Ctrl+Left: one screen of columns back (the base does nothing).
  virtual void PageLeft() {}
  // x of an absolute column inside the data rectangle and its width; the
  // base returns 0 and leaves the width (nothing is drawn).
  virtual int GetColumnX(int column, int* width) { return 0; }
  virtual void SetDomain(int sectorId, int listType);

  void SetRect(RECT r, int keep);
  void OnSize(UINT type, int cx, int cy) { SetRect(RECT{0, 0, cx, cy}, 0); }
  void SetTabSel(int index);
  RECT GetRect() const { return m_gridRect; }
  RECT GetDataRect() const;
  RECT GetHeaderRect() const;
  void LayoutChildren(CWnd* insertAfter, const RECT* grid);
  void ApplyColors();
  void GetDomain(int* listType, int* sectorId) const;
  // The sector's name (UTF-8); empty for an id outside its table.
  std::string GetDomainName(int sectorId) const;

  std::int16_t GetCurStock() const;
  int CopyRows(std::int16_t* out) const;
  int SelectStock(const char* code, int market);
  void SetCurRow(int row);
  void SetFirstColumn(int column);
  // The stock number of the fully visible row at y (host coordinates), -1.
  std::int16_t RowAtY(int x, int y) const;
  void NextPage();
  void OnHScroll(int position, int);
  void OnVScroll(int position, int);
  int CalcVisibleRange();

  void DrawRowHighlight(CDC* dc);
  // Cell text in row (-1 the column titles) and absolute column; "%%" shows
  // as one percent sign. vertical 0 centred, 1 the upper, 2 the lower line.
  void DrawCellText(CDC* dc, int row, int column, int vertical, const char* text, COLORREF colour, int indent,
                    int fit, const security_record* marked);
  // Formats into 80 bytes at most (longer results are cut), trims blanks.
  void DrawCellTextF(CDC* dc, int row, int column, int vertical, COLORREF colour, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  void DrawCellNumber(CDC* dc, int row, int column, int vertical, float value, int decimals, COLORREF colour,
                      int suffixKind);
  void DrawCellPrice(CDC* dc, int row, int column, int vertical, float value, float reference, int decimals,
                     int suffixKind);

  void SetNoVScroll(int on) { m_noVScroll = on; }
  int IsTabBarFullWidth() const { return m_fixedList; }
  void HideTabs();
  void GetTitle(std::string* out) const { *out = m_title; }
  int CalcTabWidth();

  // Writes the whole table as text: the owner's paint runs with the export
  // on and the subclass adds each cell (ExportCell) and line (ExportEndLine).
  // 1 when the file was written completely; otherwise the user is told
  // "文件创建错误!" with the system's reason, and 0 (an older file stays).
  int ExportToFile(const char* path, int spreadsheetQuoting);
  bool IsExporting() const { return m_exportFile != nullptr; }
  // A cell of the export line: with spreadsheet quoting a text cell goes as
  // a formula text (="..."), so that a spreadsheet keeps it as it stands.
  void ExportCell(const std::string& textUtf8);
  // A cell written as it stands whatever the quoting (figures a spreadsheet
  // is to read as numbers).
  void ExportPlainCell(const std::string& textUtf8);
  void ExportEndLine();

  // The list units paint row band by row band, each band filled and drawn
  // while its pixels are in the cache, and make no cells right of the data
  // rectangle; off paints the whole picture in one go and makes every cell
  // (for comparing the two).
  static void SetShortPaint(bool on);
  static bool ShortPaint();

  // The scroll throttle's clock in milliseconds (tests set their own).
  using Clock = std::uint64_t (*)();
  static void SetClock(Clock clock);

  // State (the field names the subclasses use).
  int compareFlag = 0;
  int redrawReason = 0;
  // The reason of the last Redraw, until a subclass that keeps a paint state
  // of its own (the quote grid: 1 asks for the rows' data) takes it; -1 none.
  int pendingRedraw = -1;
  int rowCount = 0;
  int columnCount = 0;
  int curRow = 0;
  int topRow = 0;
  int firstColumn = 0;
  int lastColumn = 0;
  int lastRow = -1;
  int visibleColumns = 0;
  int visibleRows = 0;
  int rowsToDraw = 0;
  int columnsToDraw = 0;
  int noPartialRow = 0;
  int noPartialColumn = 0;
  int subclassWord1 = 0, subclassWord2 = 0;
  std::int16_t rows[kGridRows];
  int listType = 6;
  int sectorId = -1;
  int frozenColumns = 0;
  int hasTabBar = 0;
  int subclassWord3 = 0;
  int spreadsheetQuoting = 0;
  int titleLineHeight = 0;
  int headerHeight = 22;
  int rowHeight = 20;
  int headerTextHeight = 22;
  int fontRowHeight = 20;
  int numberColumnWidth = 36;
  int charWidth = 8;
  int fontHeight = 16;
  std::vector<std::uint8_t> sortNumeric, sortText, sortOther;   // 6,000 entries of 8, 25 and 10 bytes

  CMyScrollBar* HScroll() const { return m_hScroll.get(); }
  CMyScrollBar* VScroll() const { return m_vScroll.get(); }
  CSwitchEx* TabBar() const { return m_tabBar.get(); }

protected:
  int m_fixedList = 0;
  int m_tabBarWidth = 0;
  int m_noVScroll = 1;
  std::string m_title;
  RECT m_gridRect{};
  RECT m_dataRect{};
  std::string m_exportLine;
  std::unique_ptr<CAtomicFile> m_exportFile;
  bool m_exportFailed = false;
  std::unique_ptr<CMyScrollBar> m_hScroll, m_vScroll;
  std::unique_ptr<CSwitchEx> m_tabBar;
  // While a subclass paints: each column's x and width as GetColumnX gives
  // them, taken once when the geometry is set (empty otherwise).
  std::vector<std::pair<int, int>> m_paintColumns;

  // Row moves with the highlight moved on the owner's client context.
  void MoveHighlight(int row);
  void Redraw(int reason);
  void RowUp();
  void RowDown();
  void PageDown();
  void PageUp();
  void SelectDomainTab(int listType, int sectorId);
  bool Paged() const { return m_noVScroll != 0; }
};
