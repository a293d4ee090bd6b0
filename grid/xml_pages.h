// The XML grid pages of the quote grid view: the navigation tables read from
// the trend files (tend_std.xml, tend_qs.xml, diy\tend_diy.xml: categories,
// their groups and the groups' pages), the page files a page names
// (hq_cache\tend_std_<name>.xml and its kin: a title, columns and the rows
// of securities), and the window that draws a page as a grid below the
// view's tab bars. Both kinds of file come from the server or the user and
// are read bounded: a bad file is refused with a message, never half used.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/window.h"

// Bounds of the files and tables.
inline constexpr std::size_t kXmlFileMaxBytes = 1u << 20;
inline constexpr int kXmlMaxCategories = 64;
inline constexpr int kXmlMaxGroups = 100;      // commands 20001 .. 20100
inline constexpr int kXmlMaxItems = 1800;      // commands 20101 .. 21900
inline constexpr int kXmlMaxColumns = 32;
inline constexpr int kXmlMaxRows = 2000;
inline constexpr int kXmlMaxText = 128;        // bytes of one text (UTF-8, cut on a character)
inline constexpr int kXmlMaxDepth = 16;
inline constexpr unsigned kXmlGroupCommand = 20001;
inline constexpr unsigned kXmlItemCommand = 20101;
inline constexpr int kXmlCategoryMenuKind = -100;   // menu code -100 - category

struct xml_category {
  std::string key, name;
  int tabPos = -1;   // its tab on the grid view's top bar, -1 none
};
struct xml_group {
  std::string category;   // the key of its category
  std::string name;
  int curItem = -1;       // the item shown last, -1 none yet
};
struct xml_item {
  int group = 0;
  std::string name;       // the page file's stem: letters, digits, '_' and '-'
  std::string text, tip;
  int kind = 0;           // 0 tend_std.xml, 1 tend_qs.xml, 2 diy\tend_diy.xml
};
struct xml_navigation {
  std::vector<xml_category> categories;
  std::vector<xml_group> groups;
  std::vector<xml_item> items;
};
extern xml_navigation g_XmlNav;

// Adds the categories, groups and items of one navigation file's text to
// nav (a category met again by key is shared); false with a message when the
// text is not well formed or breaks a bound, nav then unchanged.
bool ParseXmlNavigation(const std::string& text, int kind, xml_navigation* nav, std::string* error);
// Reads the three navigation files of the folder into g_XmlNav; a missing
// or refused file adds nothing (its message is kept in g_XmlNavErrors).
int LoadXmlNavigation(const std::string& folder);
extern std::vector<std::string> g_XmlNavErrors;

// "tend_qs_<name>.xml", "tend_diy_<name>.xml" or "tend_std_<name>.xml".
std::string GetTendItemFileName(const xml_item& item);
// The index of the group's category in g_XmlNav (keys without regard to
// case), -1 when none.
int FindTendGroupIndex(int group);
// The item's position among the items of its group, -1 when no such item.
int GetTendItemOrdinal(int item);
// The items of a group, in file order.
std::vector<int> GetGroupItems(int group);
// The menu of a category with several groups: one entry per group (20001 +
// group); the entries added.
class CMenu;
int BuildXmlCategoryMenu(CMenu* menu, int category);

// Asks the server for a page file that is missing or older than an hour
// (server name "xml/" + file, local name "hq_cache\\" + file): the shell's
// data-update dialog; null (the default) fetches nothing.
using XmlPageFetcher = void (*)(const std::string& remote, const std::string& local);
void SetXmlPageFetcher(XmlPageFetcher fetcher);
XmlPageFetcher GetXmlPageFetcher();

// One page file.
enum xml_field : int { XF_CODE, XF_NAME, XF_LAST, XF_CHANGE, XF_PERCENT, XF_VOLUME, XF_AMOUNT, XF_OPEN,
                       XF_HIGH, XF_LOW, XF_PREV, XF_TEXT };
struct xml_page_column {
  std::string title;
  int field = XF_TEXT;
  int text = -1;   // XF_TEXT: the index of the row's text shown
};
struct xml_page_row {
  std::string code;
  int market = 0;
  std::vector<std::string> texts;
};
struct xml_page {
  std::string title;
  std::vector<xml_page_column> columns;
  std::vector<xml_page_row> rows;
};
// The page of a page file's text; false with a message when it is not well
// formed, breaks a bound, has no columns or names an unknown field.
bool ParseXmlPage(const std::string& text, xml_page* page, std::string* error);

// The page window (the grid view's stand-in for the outside page drawer):
// the page's title line, a header and one line per row with the row's quote
// from the securities table; arrows, PageUp/PageDown and clicks move the
// current row, Enter and double clicks open its security (32792 to the
// notify window), the right button asks the notify window for the context
// menu (notify message, wParam 1).
class CXmlPageWnd : public CWnd {
public:
  CXmlPageWnd() = default;
  void SetNotify(CWnd* wnd, UINT message) { m_notify = wnd; m_notifyMessage = message; }
  // Loads the page file; false (the page emptied, the message kept in
  // Error()) when it is missing, too large or refused.
  bool ShowFile(const std::string& path);
  void Close();
  void Refresh() { Invalidate(FALSE); }
  // The current row's security: 1 with its market and code.
  int GetCurrentSecurity(int* market, std::string* code) const;
  const xml_page& Page() const { return m_page; }
  const std::string& Error() const { return m_error; }
  const std::string& Path() const { return m_path; }
  int CurrentRow() const { return m_cur; }
  int FirstRow() const { return m_first; }
  static constexpr int kLineHeight = 20;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Paint();
  int RowsOnPage() const;
  void MoveTo(int row);
  xml_page m_page;
  std::string m_error, m_path;
  int m_cur = 0, m_first = 0;
  CWnd* m_notify = nullptr;
  UINT m_notifyMessage = 0;
};
