// CComView2, the page of the user's own layouts ("定制版面"): up to 50
// units arranged by a split tree that is read from and written to a layout
// file, a layout bar of tabs at the top that switches between the saved
// layouts, and the editing mode in which the right button opens the
// editing menu (insert, retype, group, lock and delete units). Every unit
// belongs to a stock group: a security chosen in one unit goes to every
// unit of its group. Units are made by the unit factory; a kind that is not
// built yet, or that the user has no right to, shows as a blank unit with a
// notice. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/layout_file.h"
#include "pages/layout_tree.h"
#include "pages/unit_host_view.h"

class CSwitchEx;

enum : UINT { UM_LAYOUT_LOAD = 6657, UM_LAYOUT_BAR_REBUILD = 6658 };
inline constexpr int kUnnamedLayout = 1208;

// Program-wide settings of the layout pages (the shell keeps them in the user settings).
extern int g_LayoutBarShown;              // the layout bar's 20 pixels at the top
extern std::string g_InitialLayoutName;   // display name of the start layout (UTF-8)
extern int g_LayoutLinkage;
extern int g_LayoutHasTopView;           // connect.cfg [Other] HasTopView (the shell copies it)               // 9490: 0 off, 2 on (a security reaches every group)
// Told after the layout files changed (saved, renamed, deleted): the main
// frame's layout trees. May be empty.
extern std::function<void()> g_LayoutListChanged;
// The save dialog as the page runs it: presets in, results out; IDOK / IDCANCEL.
// Tests and the shell may replace it; the default runs CLayoutSaveDlg.
extern std::function<int(CWnd* parent, std::string* name, std::string* fileName, int* cmdNum)> g_RunLayoutSaveDlg;
// The text dialog of the page: kind 1 the note of a text mark ("标记文字").
// text in and out (UTF-8); IDOK / IDCANCEL. The shell installs the marks'
// note dialog; without one nothing is asked (IDCANCEL).
extern std::function<int(CWnd* parent, int kind, std::string* text)> g_RunLayoutTextDlg;

// 1 when the user may place a unit of this type and style (premium quotes,
// the right E, the extended markets, the top-view option); the editing menu
// and the file reader ask the same question.
int LayoutUnitAllowed(int type, int style);
// The unit code (type x 1000 + style) of a retype command 33380..33513; -1 none.
int LayoutUnitCommandCode(UINT command);

class CComView2 : public CUnitHostView {
public:
  explicit CComView2(QWidget* parent = nullptr);
  ~CComView2() override;

  bool IsKindOf(const char* shortName) const override;
  int CollectStaleStocks(int which, std::int16_t* out, int max) override;
  // 1 when the page holds a unit that shows one security (types 0, 1, 2, 3, 19, 24, 50, 51).
  int HasStockUnit() override;
  // 1 when a grid unit of the page takes the market and sector lists (one
  // not bound to a fixed list), else 0.
  int HasFreeGridUnit() const { return RelayGrid(true) >= 0 ? 1 : 0; }
  // A security typed or chosen elsewhere: to the active unit's group (ShowStock).
  void ShowSecurity(const char* code, int market) override;
  int GetActiveStock() override;
  int TestUnitSlot(int slot, int mask) override;
  int IsEditing() const override { return editing; }
  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(host_msg* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The tree (see CLayoutTree); group index: -2 Shanghai index, -1 Shenzhen
  // index, 0..19 user groups. 1 when made.
  int CreateRootUnit(int type, int style, int groupIndex, int control, int locked);
  int SplitUnit(int slot, int type, int style, int direction, float ratio, int groupIndex, int control, int locked);
  void LayoutUnits(int mode);
  void RecalcLayout();
  // The page area and the layout bar; the units too with placeUnits.
  void RecalcLayout(bool placeUnits);
  void PlaceUnit(int slot, const RECT& r, int mode);
  // Makes the unit of a slot (the factory; null when the kind cannot be made).
  void CreateUnit(int stock, int type, int style, int slot, CUnit** out);
  int SetUnitStock(CUnit* unit, int stock);
  int ShowStock(int stock);
  int UnitAtPoint(int x, int y) const;
  int IsGroupShown(int code) const;
  int IsGroupStock(int stock) const;

  // Files. LoadLayout: 1 read, 0 missing (the page must be empty).
  int LoadLayout(const char* name);
  // Writes the shown layout (cmdNum -1: no CmdNum). fresh: start from an
  // empty file. 1 written, 0 nothing to write or failed.
  int SaveLayout(int cmdNum, bool fresh = false);
  // The 20 group stocks from a layout's GPSetCode_Code%d values ("1_600800":
  // market, "_", code; an unknown security gives stock 100 + the group index),
  // and back into a layout's values (a group whose stock is not in the table
  // writes none).
  void ReadGroupStocks(const layout_doc& doc);
  void WriteGroupStocks(layout_doc* doc) const;
  // The style keyword map's extended-market keywords ("HQGRID_" + the name
  // of each group of the GUI markets); every page's constructor rebuilds them.
  static void BuildUnitNameMaps();
  // UM_LAYOUT_LOAD.
  void SwitchLayout(int n, int force);
  void RebuildLayoutBar();
  void UpdateTitle();
  // The page's caption text ("定制版面-" + name).
  std::string Caption() const { return m_caption; }

  // Editing commands.
  void InsertUnit(UINT command);
  void RetypeUnit(UINT command);
  void DeleteUnit();
  void NewLayout();
  int FinishEditing(int cmdNum);
  void RenameLayout();
  void DeleteLayout();
  void ToggleEditing();
  BOOL OnPageCommand(UINT id);
  BOOL OnUpdatePageCommand(UINT id, int* enabled, int* checked);
  // The editing menu at a client point (right button while editing).
  void ShowEditMenu(POINT p);
  void ShowLayoutMenu();
  // The quote refresh round (timer 13107): the lists it sends; 1 when sent.
  int RefreshQuotes();
  // The notice a slot shows when its kind could not be made ("" none).
  std::string SlotNotice(int slot) const;
  // The grid a list command goes to: the active unit when it is a shown
  // grid, else the first other one; -1 none. freeOnly: only grids not bound
  // to one list (the full market tab bar).
  int RelayGrid(bool freeOnly = false) const;
  // The list a grid slot shows (UM_UNIT_GET_LIST); 1 when the slot is a
  // grid that answered, else 0 with both -1.
  int GridListOf(int slot, int* type, int* sector) const;
  // The relays of the list, ranking, mark and web commands to the unit they
  // act on; TRUE when the id is one of them.
  BOOL RelayCommand(UINT id);
  BOOL OnUpdateRelay(UINT id, int* enabled, int* checked);
  // Timer 8738 while auto paging: every group steps to its next security.
  void AutoPageStep();
  // Where the guide of a dragged splitter bar was drawn last (-1 none).
  int dragGuide = -1;

  // Fields of the page.
  CLayoutTree tree;
  std::vector<save_step> saveOrder;
  int layoutTab = -1;
  int gridListType[kLayoutNodeSlots];
  int gridSectorId[kLayoutNodeSlots];
  int gridSettingsPending[kLayoutNodeSlots];
  int hoverUnit = -1;
  int editing = 1;
  int isFixed = 0;
  std::int16_t groupStock[kLayoutGroups] = {};
  std::int16_t groupSourceUnit[kLayoutGroups];
  std::int16_t szIndexStock = -1, shIndexStock = -1;
  int layoutNo = -1;
  std::string layoutName;   // UTF-8
  std::string fileName;
  int lastMouseUnit = -1;
  int splitterHover = 0;
  int dragging = 0;
  int dragBar = -1;         // index into tree.bars
  // Per slot: the keywords the file gave (kept when no unit could be made) and the extras.
  std::string slotTypeWord[kMaxUnits], slotStyleWord[kMaxUnits];
  layout_step slotExtras[kMaxUnits];
  int refreshRound = 0;
  std::uint64_t loadStampMs = 0;

protected:
  void OnPageTimer(UINT id) override;

private:
  int OnCreate();
  void OnDraw();
  void DrawBlankUnit(CDC* dc, int slot);
  void DrawFrames(CDC* dc);
  void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void OnKeyDown(UINT vk, LPARAM lParam);
  void OnKeyUp(UINT vk, LPARAM lParam);
  int NextGroupStock(int stock, int down);
  tree_entry* ActiveNode() const;
  void LookUpIndexStocks();
  int StockOfGroupIndex(int groupIndex) const;
  void ClearPage();
  void DeleteUnits();
  // To every unit of the table (a slot without a unit is passed over, not the end).
  void SendToUnits(UINT message, WPARAM wParam, LPARAM lParam, bool shownOnly = true);
  void SetActive(int slot);
  void OnHqAnswer2(WPARAM index);
  void OnHqAnswerToUnits(WPARAM index);
  void OnPageTimerToUnits(UINT id);
  void OnDragMove(POINT p);
  // The dotted guide of a dragged splitter bar at dragGuide (nothing when no drag).
  void DrawDragGuide(CDC* dc);
  void OnUnitNotify(WPARAM code, LPARAM value);
  std::unique_ptr<CSwitchEx> m_bar;
  std::string m_caption;
  bool m_destroying = false;
};
