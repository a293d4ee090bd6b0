// CHqgridUnit, the quote grid (行情报价): one list of securities (a market
// category, a sector, a user block, a server page) in rows with a column
// set, sorted by the server page by page or locally, the visible rows' quotes
// kept fresh by requests, drawn with its header, row numbers and statistics
// rows, driven by keys, mouse, menus and its tab bar. Hosted by the grid view
// (CHqgridView) or a layout page. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/grid_base.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_page_menu.h"
#include "platform/gui/dc.h"

#pragma pack(push, 1)
// The sorted list as other pages page through it.
struct grid_sort_state {
  std::int32_t valid = 0;
  std::int32_t listType = 0;
  std::int16_t sortColumn = 0;   // column id, 0 unsorted
  std::int32_t firstRow = 0;
  std::int32_t rowCount = 0;
  std::int32_t pageRows = 0;     // at most 80
  std::int32_t visibleRows = 0;
  std::int32_t direction = 0;    // 0 unsorted, 1 descending, 2 ascending
};
#pragma pack(pop)
static_assert(sizeof(grid_sort_state) == 30);

// The live column widths (characters) of the built-in columns; every grid
// copies them at creation, a resized column writes back.
extern float g_ColumnWidths[kGridBuiltinColumns];
// The last list shown (FirstGPType, FirstBlockFlag).
extern int g_GridLastListType;
extern int g_GridLastSector;
// Statistics rows 平均值, 合计, 最大值, 最小值, 方差 and the weighting (GridHZType).
extern int g_GridStatRows[5];
extern int g_GridStatWeighting;
// connect.cfg [Other] DebugMode as the shell read it: server pages may be exported.
extern int g_GridDebugMode;
// user.ini [Other] LockHQSort (a new list keeps the sort column) and
// CodeCanSort (the 代码 header sorts special lists by stock number), as the
// shell read them.
extern int g_GridLockSort;
extern int g_GridCodeCanSort;

// In place of the batch operations dialog 569 (tests): the stock numbers,
// their count, the list type, the sector id and whether they are all rows of
// the report; 1 when it changed a list (the grid then reloads). Null, the
// default, runs CBatchOperateDlg.
using GridBatchDialogFn = int (*)(const std::int16_t* stocks, int count, int listType, int sectorId, int allOfReport);
void SetGridBatchDialog(GridBatchDialogFn fn);

// The shared column set of a kind (1 main, 2 extended, 3 futures, ...): every
// grid of that kind takes it when its list changes; the column chooser edits it.
// kGridWarrantColumnSet names the extended warrants' set of kind 2.
constexpr int kGridWarrantColumnSet = 102;
std::vector<int>& GridColumnSet(int kind);

enum : int { kGridPageRowsMax = 80 };
enum : UINT {
  UM_GRID_MODE_CHANGED = 4064, UM_GRID_RIGHT_PANEL = 4065, UM_GRID_TITLE_CHANGED = 2261,
  UM_GRID_BATCH_DONE = 4075, UM_GRID_BATCH_SORT = 4076,
};

// How a screen of the grid splits into printed pages: column pages that each
// repeat the number and fixed columns, row pages of a fixed number of rows.
// Every column page holds at least one column and every row page at least
// one row, so the split always advances (a column wider than the page gets
// a page of its own and is cut at the page edge).
struct grid_print_layout {
  std::vector<int> pageFirst;   // per column page: first scrollable column (index among those printed)
  std::vector<int> pageCount;   // and how many
  int rowsPerPage = 1;
  int screenRows = 0;
  int pages = 0;                // column pages x row pages
};
// fixedWidth: number column and fixed columns; widths: the scrollable
// columns on the screen (a partly visible one included); screenRows: the
// rows on the screen page (a partly visible one included).
// Draws one cell text of the grid: the formatted text, trimmed, in the cell
// of page row `row` and column position `column` (the unit's column
// geometry), transparent, on one line; vertical 0 centred, 1 top, 2 bottom;
// horizontal 0 left, 1 centred, 2 right. Nothing for a column narrower than
// a pixel or one that ends 3 or more pixels beyond the grid's inner width.
class CHqgridUnit;

// One row band of the grid's kept picture: its drawing steps in order, cut
// into the cells that made them (each cell's steps draw only within its box).
struct grid_picture_band {
  std::string steps;
  std::vector<std::uint32_t> ends;   // where each cell's steps end
  std::vector<RECT> boxes;           // each cell's box (empty: it drew nothing)
  void clear() {
    steps.clear();
    ends.clear();
    boxes.clear();
  }
};
void DrawGridCellText(CHqgridUnit* unit, CDC* dc, int row, int column, int vertical, int horizontal, COLORREF colour,
                      const char* format, ...) __attribute__((format(printf, 8, 9)));

grid_print_layout MakeGridPrintLayout(int fixedWidth, const std::vector<int>& widths, int printableWidth,
                                      int screenRows, int printableHeight, int topMargin, int firstDataRowY,
                                      int rowHeight);

// The grid unit of a custom layout page (the layout's unit factory), its
// child controls made in the owner's window when it has one; never null.
CUnit* CreateHqgridUnit(const unit_create_info* info);

class CHqgridUnit : public CGridBase, public CHqgridModel {
public:
  explicit CHqgridUnit(const unit_create_info* info);
  ~CHqgridUnit() override;

  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  int GetColumnX(int column, int* width) override;
  void PageLeft() override;
  void BuildTabBar(int code) override;
  void ShowPageError(const std::string& text) override;

  // Lists.
  void SetListType(int sector, int type);
  void SwitchList(int sector, int type, int setSort, int sortColumn, int direction);
  void ResetView(int setSort, int sortColumn, int direction);
  void ResetPosition();
  void StepListType(int forward);
  // The title of a list (UTF-8): the server page's sub-page name, the
  // extended market's category, the list type's name (上证Ａ股 ... 定制品种)
  // or the sector's name; "" for what has none.
  std::string GridListTitle(int type, int sector) const;
  void SetPaintState(int state);

  // Sorting and requests.
  void SortNow();
  void SortLocalRows();                // SortLocal, then the grid's rows follow
  void RequestPage(int fromTimer);
  // UM_HQ_ANSWER of the host (its request id; ds 1 for the extended connection).
  int OnHqAnswer(int requestId, int ds);
  void OnPageAnswer(int ds);
  void Refresh();
  // A+H mode (timer 4): the rows' H shares appended behind the rows, one batch
  // job for the quotes of both. DDE/SUP/多空阵线 modes (timer 5, first from
  // ResetView): the whole-market quotes and, with premium quotes, statistics.
  int RequestHShares(int periodic);
  int RequestStatData(int periodic);
  // Timers 4 and 5 on the host as the column-set kind wants them.
  void ArmTimers();
  int m_HShareCount = 0;               // H shares behind the rows
  int m_AskAutoPage = 0;               // the host asks before auto paging starts
  grid_sort_state* GetSortRequest();

  // Drawing.
  void Draw(CDC* dc, int full);
  void DrawHeader(CDC* dc);
  void DrawStatRows(CDC* dc);
  // Printing what the screen shows onto pages of pageSize logical pixels
  // (the view maps them onto the printer): the layout and its page count.
  grid_print_layout PreparePrint(SIZE pageSize);
  // Page n from 1 into dc at (0, 0) in logical pixels; 0 beyond the count.
  int PrintPage(CDC* dc, SIZE pageSize, int page);
  int FirstDataRowY() const { return headerHeight; }
  // Column id at an absolute column position; -1 outside.
  int ColumnIdAt(int column) const;
  int ColumnCount() const { return (int)m_Columns.size(); }

  // Input.
  void OnKey(UINT key, int ctrl, int shift);
  void OnChar(UINT ch);
  void OnLButtonDown(POINT p);
  void OnLButtonDblClk(POINT p);
  // 1 when a click at (x, y) below the header lies on an extension column:
  // in A+H mode right of the left edge of a shown scrollable column of the
  // paired Hong Kong share (id above 129).
  int HitTestExtColumn(int x, int y);
  void OnRButtonUp(POINT p);
  void OnLButtonUp(POINT p);
  void OnMouseMove(POINT p);
  // Header right click: the column chooser of kinds 1 and 3.
  void ShowColumnChooser(POINT p);
  // Chooser item of a column id in this kind (0 none); the item of the column
  // already at the clicked position is greyed.
  UINT ChooserCommandOf(int id) const;
  bool OnUpdateColumnChoice(UINT command) const;
  // Sector editing of the current row: 32795..32798.
  void OnSectorCommand(UINT command);
  // The .blk list of a block list (0 自选股, 1 条件股, user sector n + 2); -1 none.
  int BlockListNumber() const;
  // Moves the security of row `from` in the rows, the unsorted copy and the
  // sector file: with before, in front of the security of row `to` (a drop);
  // otherwise to row `to` (a step up or down, wrapping at the ends). 1 when done.
  int MoveBlockRow(int from, int to, int before);
  // Removes the current row's security from the current sector; 1 when done.
  int DeleteFromBlock();
  void BatchOperations();
  void OnHeaderClick(int columnPosition);
  void OpenCurrent(int hShare);
  void ChooseColumn(UINT command);
  void OnCommand(UINT command);
  // The ranking command (31977..32002) the current sort checks in the 股票排名 menu.
  UINT RankingCheckedCommand() const;
  // Writes the grid (all rows) to path; server pages only in debug mode
  // ("当前画面不支持导出!"). 1 when written; then asks whether to open it.
  // With spreadsheet set (the .XLS kind) each code is written as ="600000",
  // so that a spreadsheet keeps its leading zeros.
  int Export(const std::string& path, int spreadsheet = 0);
  // The grid as a picture (BMP) at path; "文件创建错误!" and 0 when it
  // cannot be written. Server pages as for Export.
  int ExportPicture(const std::string& path);
  // The statistics menu under the number column's header.
  void ShowStatMenu();
  // Absolute column position under x (host coordinates); -1 none.
  int ColumnAtX(int x) const;

  // The security opener (tests replace it): code, market, rows, count, current, state.
  using Opener = std::function<void(const char*, int, const std::int16_t*, int, int, const grid_sort_state*)>;
  static void SetOpener(Opener opener);
  // Forgets the kept picture: the next paint draws every band.
  void ForgetPicture();
  // After the user sectors changed: a grid showing one follows it to its new
  // number, or leaves it when it was deleted.
  void RebindUserSector();

  // State.
  int m_ColumnKind = 1;
  int m_ColumnSetKey = 1;
  std::string m_SectorFile;   // the short name of the user sector shown, else empty   // the shared set the columns came from (the kind, or the warrants' set)
  float m_Widths[kGridBuiltinColumns];
  int m_PaintState = 0;
  int m_DrawMode = 1;
  int m_DdeMode = 0, m_SupMode = 0, m_DkMode = 0;
  int m_SingleCategory = 0;
  int m_TabCode = 0;   // the tab set BuildTabBar made last (a server page empties the bar)
  // What each tab of the main tab set does, by bar index (empty for the
  // other sets): which tab stands for a sector the grid shows.
  std::vector<grid_tab_target> m_TabTargets;
  int m_ListsTaken = 0;    // SetListType calls so far
  // A sector shown on the main tab set lights the tab that stands for it
  // (the first tab when none does).
  void SelectSectorTab();
  int m_AutoPage = 0;
  int m_InRefresh = 0;
  int m_Flash = 0;
  int m_HostActive = 1;
  int m_RequestsSent = 0;              // requests made (tests read it)
  int m_AnswersTaken = 0;              // page answers taken in (tests read it)
  int m_LastRequestCount = 0;          // rows asked for by the last request
  int m_LastDsRequestCount = 0;        // extended rows asked for by the last request
  int m_DsSortedPage = 0;              // the last extended request was a sorted page (9216)
  int m_PictureBandsDrawn = 0;         // row bands the last paint drew whole (tests read it)
  int m_PictureCellsDrawn = 0;         // and cells it drew again in the others
  int m_LastRequestOrder = 0;
  int m_LastRequestKind = 0;           // 1 sorted page, 2 grid quotes, 3 batch job
  int m_NewList = 0;                   // a list switched to whose first request is still to go
  int m_ListChosen = 0;                // SwitchList ran once (a layout's grid takes its list on first placing)
  // An answer a layout page routed to this grid by its unit tag: sub 99 the
  // quote connection's, 100 the extended one's (the page checked the request id).
  void OnLayoutAnswer(int ds);
  grid_sort_state m_SortState;
  // Drag of a row within a block list, and column resizing in the header.
  int m_DragArmed = 0, m_Dragging = 0, m_DragStock = -1, m_DragRow = -1;
  POINT m_DragPoint{};
  int m_ResizeHover = 0, m_Resizing = 0, m_ResizeColumn = -1;
  int m_CodeSorted = 0;    // rows in stock-number order by the 代码 header (CodeCanSort)
  int m_LockedSortId = 0;  // the sort column kept across a list change (LockHQSort)
  std::vector<float> m_LastPrice, m_LastBid, m_LastAsk;
  // Statistics of the painted columns (by absolute position): average,
  // total, maximum, minimum, deviation.
  struct stat_column {
    double weighted = 0, sum = 0, sq = 0, weightAll = 0, weightTraded = 0;
    float max = 0, min = 0;
    int count = 0;
    int values = 0;   // values accumulated
  };
  std::vector<stat_column> m_Stats;
  int StatRowsShown() const;
  void ComputeStats();

private:
  // The picture of the data rectangle, kept from one paint to the next while
  // the size stays: a paint draws again only the row bands whose drawing
  // steps changed, then copies the picture to the target.
  std::unique_ptr<CBitmap> m_pictureBitmap;
  // What the kept picture was drawn with: the frame (sizes, column places,
  // colours, font) and each row band's cells' drawing steps. Empty frame:
  // nothing kept.
  std::string m_pictureFrame;
  // The header's band first, then each row's.
  std::vector<grid_picture_band> m_pictureBands;
  bool m_pictureKept = false;   // the picture holds what that paint drew
  std::vector<grid_picture_band> m_takenBands;   // this paint's (kept for their buffers)
  bool Special() const;
  bool ListOnline() const;
  // The answer tag of a request on the quote (ds 0) or extended (ds 1)
  // connection: the grid view's 10/11, in a layout page the unit's own tag.
  unsigned short RequestTag(int ds) const;
  void TakeRowsFromModel();
  void TakeRowsIntoModel();
  void SetColumnSet(int kind, bool warrants = false);
  // The kind of the extended-market list type (50 to 99) by its market's record.
  int DsMarketColumnKind(int type, bool* warrants) const;
  int ColumnPixelWidth(int id) const;
  int RowsOnPage() const;
  void DrawCell(CDC* dc, int row, int column, int id, const security_record* s, int stockIndex);
  // Columns 130..138 of the A+H list from the row's H share.
  void AhCell(int id, const security_record* a, const quote_record& aq, grid_cell_style* style, float* value,
              std::string* text) const;
};
