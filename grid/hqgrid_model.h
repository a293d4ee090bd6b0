// The quote grid's model without a window: the column catalogue (ids 0 to
// 141) with the cell formatter, the server-defined pages of hq_cache (grid
// pages .dat and text pages .tat), and the local sort of the rows with its
// sort values. CHqgridUnit builds on it; tests and benchmarks use it alone.
// UI thread only (it reads g_StockTable).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "data/records.h"
#include "platform/core/win_types.h"

// The no-value marker of numeric cells and sort values; such rows sort last,
// are skipped by the statistics rows and show "--- ".
inline constexpr float REPORT_NO_VALUE = 7654321.0f;

enum : int {
  kGridBuiltinColumns = 142,   // ids 0..141; configured page columns are 142 + position
  kGridMaxRows = 6000,         // rows of a list or of one page section
  kGridMaxPageColumns = 100,   // definitions of one page header
  kGridPageCaptionMax = 40,    // bytes of a page caption (a NUL follows)
  kGridColumnDefMax = 127,     // bytes of one column definition that are read
  kGridPageLineMax = 1022,     // longest line of a page file
};

// The four integers handed to the cell formatter, which may change the
// colour and the horizontal alignment.
struct grid_cell_style {
  int valign = 0;       // 0 centred, 1 top, 2 bottom
  int halign = 2;       // 0 left, 1 centred, 2 right
  COLORREF colour = 0;
  int decimals = 2;     // price decimals of the security (0..5)
};

// The catalogue of the built-in columns, indexed by column id 0..141: the
// header captions (UTF-8, printf formats: "%%" shows "%"), the default widths
// in characters, and the codes by which page files name them ("$ZQDM"; null
// for a column no page names).
extern const char* const g_ColumnCaptions[kGridBuiltinColumns];
extern const float g_DefaultColumnWidths[kGridBuiltinColumns];
extern const char* const g_ColumnCodes[kGridBuiltinColumns];
// The day counts of the DDX/DDY and inflow captions: user.ini [DDESUP]
// ShortPeriod and LongPeriod as the shell read them (10 and 60 by default).
extern int g_GridShortPeriod;
extern int g_GridLongPeriod;
// Caption of a built-in id with "%%" folded to "%" and the day counts put in
// front of the DDX/DDY/inflow captions (the short count before 113, 114, 121
// and 124, the long one before 115, 116, 122 and 125); "" outside 0..141.
std::string GridColumnCaption(int id, int shortDays, int longDays);
// The same with the counts of user.ini.
std::string GridColumnCaption(int id);

// The index change ratios of 399001 (Shenzhen) and 999999 (Shanghai) that the
// 强弱度 column measures against; the grid stores them before drawing.
extern float g_GridIndexChangeSz;
extern float g_GridIndexChangeSh;
// One column definition of a server page.
struct page_column_def {
  std::int32_t position = 0;
  char caption[kGridPageCaptionMax + 1] = "NULL";
  std::int16_t width = 9;
  std::int32_t dataType = 0;   // 0 text, 1 "F", 2 "D"
  std::int32_t builtin = 0;    // 1 for a "$" column
  std::int32_t columnId = -1;
  std::string fieldText = "NULL";
};

// One server page group as the grid reads it from the group configuration.
struct grid_page_group {
  int type = 0;          // 1: a text page
  int encrypted = 0;     // the page files are enciphered
  int number = 0;        // the page files' number (1-based place in the configuration)
};

// The shared open request of a server page that a sender fills before it
// sends 9001 with wParam -3 to the grid view: the page, its sub-page and the
// 1-based row to make current.
struct grid_open_request {
  int page = -1;
  int subPage = 0;
  int row = 1;
};
extern grid_open_request g_GridOpenRequest;

// A server page section that lists a security: the page (its group's index),
// the sub-page, the 1-based row the grid shows it in, and the section's rows.
struct server_page_hit {
  int page = -1;
  int subPage = 0;
  int row = 1;
  int rows = 0;
};
// Every server page section that lists the security, read from the page
// files as the grid reads them (g_PrivatePath hq_cache, the page prefix),
// in the order of the pages and their sub-pages. Text pages, missing and
// unreadable files hold nothing; nothing is shown for a broken page.
std::vector<server_page_hit> FindServerPagesOf(int stockNumber, const std::string& prefix);

// Brings the server page files up to date before a page is loaded: the
// shell's trend-navigation update (the data-update dialog of the trend
// navigation, run modally through the main window's command 33618 unless it
// ran already in this run). Null, the default, loads the files as they are;
// in debug mode (connect.cfg [Other] DebugMode) it is not called.
using GridPageFilesUpdater = void (*)();
void SetGridPageFilesUpdater(GridPageFilesUpdater updater);

// The key of the enciphered page files; a setting, with this default.
extern std::string g_GridPageKey;
// Reads the key from connect.cfg [Other] GridPageKey (default "mox_pe_dl";
// an empty value keeps the default).
void LoadGridPageKey(const std::string& connectCfg);

class CHqgridModel {
public:
  CHqgridModel();
  virtual ~CHqgridModel() = default;

  // ---- columns ----
  // Fills text, rawText and value of one cell (id 0..141); may change the
  // style's colour and horizontal alignment. Draws nothing. A null security
  // or an id of 142 and more gives "--- ", "" and 0. Texts are UTF-8.
  // rawText may be null (none is made; the other results are the same).
  static void FormatCell(int id, const security_record* s, const quote_record* q, const ds_quote_record* ds,
                         const stock_stat_record* st, grid_cell_style* style, float* value, std::string* text,
                         std::string* rawText);
  void BuildColumnCodeMap();
  // A known code sets id and a caption of at most 30 bytes; an unknown one
  // copies the code (cut to 30 bytes) and sets id -1.
  void LookupColumnCode(const char* code, char* caption, int* id) const;

  // ---- server pages ----
  // Host hooks: the message box (text UTF-8) and the group record of a page:
  // g_Groups[page] of the group configuration (false when the table has no
  // such group).
  virtual void ShowPageError(const std::string& text);
  virtual bool GetPageGroup(int page, grid_page_group* out);
  // Loads section m_SectorId of page m_ListType - 100 from
  // hq_cache\<prefix><nn>.dat, nn the group's number. Sets m_PageLoaded
  // when read through.
  void LoadServerPage();
  // Loads a page from memory (a file's bytes); the same rules.
  void LoadServerPageText(const char* data, std::size_t length);
  int ParseColumnDef(page_column_def* def, const char* text) const;
  int GetPageRowStock(int dataRow) const;
  void GetPageCellText(char* out, int length, int dataRow, int field) const;
  float GetPageCellValue(int dataRow, int field) const;
  // The text between the (page+1)-th and (page+2)-th "#$#"; 1/0.
  int LoadTextPage(const std::string& path, int page, std::string* text);
  // g_PrivatePath + "hq_cache\\" + prefix + the two-digit file number + ext.
  std::string PageFileName(int number, const char* ext) const;

  // ---- local sort ----
  void SortLocal();
  float GetSortValue(int stock) const;
  // The current sort column id (0 unsorted) and direction (1 descending).
  int SortColumnId() const;

  // ---- state ----
  int m_ListType = 6;
  int m_SectorId = 0;
  std::vector<std::int16_t> m_Rows;          // shown rows (stock numbers, -(k+1) page rows)
  std::vector<std::int16_t> m_Unsorted;      // the rows as loaded
  std::vector<std::int16_t> m_UnsortedPos;   // per shown row, its index in m_Unsorted
  std::vector<int> m_Columns;                // active column ids
  int m_SortIndex = 0;                       // index into m_Columns; 0 unsorted
  int m_SortDesc = 1;
  int m_StatMode = 0;                        // DDE/SUP/多空阵线 on
  int m_AhMode = 0;
  // Takes a new list: rows and their unsorted copy.
  void SetRows(const std::int16_t* rows, int count);

  std::vector<page_column_def> m_PageDefs;
  std::vector<std::string> m_PageRows;
  std::vector<int> m_PageAlign;
  int m_PageCodeColumn = -1;
  int m_PageLoaded = 0;
  std::string m_PagePrefix = "tend_std";

protected:
  std::map<std::string, int> m_CodeMap;
  const page_column_def* PageDefOf(int id) const;
};
