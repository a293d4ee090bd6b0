// The custom layout page: the tree of units, the layout files, the layout
// bar, the editing menu and the routing of securities through the groups.
#include "pages/com_view2.h"

#include <QMdiSubWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/view_switch.h"
#include "common/draw_kit.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "controls/switch_ex.h"
#include "data/block_list.h"
#include "data/grid_tabs.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/list_unit_msgs.h"
#include "pages/module_unit.h"
#include "pages/page_services.h"
#include "pages/placeholder_unit.h"
#include "pages/unit_factory.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "platform/gui/cursor.h"
#include "platform/core/menu.h"
#include "platform/core/path.h"

// Nonzero gives the bar the top 20 pixels, and RecalcLayout starts the page area below it; zero
// gives the units the whole client area. A change takes effect at the next RecalcLayout, which
// UM_LAYOUT_BAR_REBUILD runs.
int g_LayoutBarShown = 1;
// A display name, not a file name: it is looked up with FindPadPage and compared with layoutName.
// Empty means that no layout opens by itself. DeleteLayout refuses the layout of this name, and
// RenameLayout carries a new name over to it.
std::string g_InitialLayoutName;
// Command 9490 switches it between 0 and 2. With 2, ShowStock drops the same-group test, so a
// security chosen in one unit also reaches the unlocked units of the other groups.
int g_LayoutLinkage = 0;
int g_LayoutHasTopView = 0;
std::function<void()> g_LayoutListChanged;
// Returns IDOK with the display name, the file name and the CmdNum value filled in. Without the
// hook RunSaveDialog answers IDCANCEL, so a new layout cannot be named and FinishEditing leaves
// the page in editing.
std::function<int(CWnd*, std::string*, std::string*, int*)> g_RunLayoutSaveDlg;
std::function<int(CWnd*, int, std::string*)> g_RunLayoutTextDlg;

namespace {

constexpr UINT kLayoutBarId = 9985;
// Shown by SplitUnit when the tree refuses to divide the leaf further or when the unit table has
// no slot left.
const char* const kSplitRefused = "不要再乱折腾啦,偶受不了的啦!";

// Null without a securities table, so callers test the result before they use a record.
security_record* Rec(int stock) { return g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr; }

// The steady clock does not jump when the system time is set, so the pause that ShowStock counts
// from loadStampMs keeps its length.
std::uint64_t NowMs() {
  using namespace std::chrono;
  return (std::uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One number carries both parts: 31301 is type 31 with style 301, and 8822 is type 8 with style
// 822. They are taken apart with / 1000 and % 1000, so a style has to stay below 1000. A row with
// empty text is left out of the menu, but its command still works.
struct unit_command {
  UINT command;
  const char* text;
  int code;   // type x 1000 + style
};
// The retype commands of "设置单元类型".
const unit_command kUnitCommands[] = {
    {33380, "所有市场报价", 8800}, {33381, "Ａ股", 8801}, {33382, "Ｂ股", 8802}, {33383, "权证", 8803},
    {33384, "债券", 8804}, {33385, "基金", 8805}, {33386, "三板", 8806}, {33387, "板块指数", 8807},
    {33388, "自选", 8808}, {33389, "地区▲", 8809}, {33390, "行业▲", 8810}, {33391, "概念▲", 8811},
    {33392, "组合▲", 8812}, {33393, "自定▲", 8813}, {33394, "证监会行业▲", 8814}, {33397, "沪Ａ", 8817},
    {33398, "深Ａ", 8818}, {33399, "中小", 8819}, {33400, "创业", 8820}, {33401, "A+H对照", 8821},
    {33402, "港股关联权证", 8822}, {33403, "综合排名", 13000}, {33404, "普通分时走势图", 0},
    {33405, "", 2}, {33406, "", 3}, {33407, "", 50}, {33408, "", 51}, {33409, "", 52},
    {33410, "沪市大盘分时走势图", 53}, {33411, "深市大盘分时走势图", 54}, {33412, "普通分析图", 1100},
    {33413, "", 1101}, {33414, "沪市大盘分析图", 1102}, {33415, "深市大盘分析图", 1103}, {33416, "行情信息", 2000},
    {33417, "多列分时成交明细", 3300}, {33418, "单列分时成交明细", 3301}, {33419, "多列分价表", 4400},
    {33420, "单列分价表", 4401}, {33421, "相关数值", 6000}, {33422, "多列分钟每成交表", 5500},
    {33423, "单列分钟每成交表", 5501}, {33424, "多列详细买卖盘", 7700}, {33425, "单列详细买卖盘", 7701},
    {33426, "十档买卖盘", 30000}, {33427, "买一卖一队列", 32000}, {33428, "逐笔成交明细", 31301},
    {33429, "龙虎看盘统计", 18000}, {33430, "委托分布图", 38000}, {33431, "简化行情信息", 16000},
    {33432, "即时撤单排名", 33000}, {33433, "累计撤单排名", 34000}, {33434, "累计委托排名", 35000},
    {33435, "行业成交排名", 36000}, {33436, "", 37000}, {33437, "", 9000}, {33438, "主力监控精灵", 11000},
    {33439, "市场雷达", 15000}, {33440, "通用浏览组件", 17000}, {33441, "港股经纪排位", 20000},
    {33442, "闪电走势图", 19000}, {33443, "基本资料", 24000}, {33444, "热门板块分析", 25000},
    {33445, "多信息浏览组件", 23000}, {33446, "星空图组件", 26000}, {33447, "主力轨迹图", 50000},
    {33448, "主力风向标", 51000}, {33449, "关联报价分析", 22000},
};

const unit_command* FindUnitCommand(UINT id) {
  for (const unit_command& c : kUnitCommands)
    if (c.command == id) return &c;
  return nullptr;
}

// The item state of a retype command apart from the active unit.
bool UnitCommandAllowed(UINT id) {
  // The right hangs on the command number, not on the unit type. Renumbering a row of
  // kUnitCommands would therefore move it in or out of these ranges and change who may use it.
  if (id >= 33426 && id <= 33435) return IsLevel2Enabled() != 0;
  if (id == 33436) return g_LayoutHasTopView != 0;
  if (id == 33441) return g_DsEnabled != 0;
  // The multi-information unit reads the quote server's information archive,
  // which every logged-in user may read; the related quotes need right E.
  if (id == 33445) return 1;
  if (id == 33449) return g_HasRightE != 0;
  if (id == 33447 || id == 33448) return IsLevel2Enabled() != 0 && g_HasRightE != 0;
  return true;
}

// The kinds that pick a security rather than follow one; style 822 counts whatever the type.
// BIGVOL_UNIT is not among them, although GetActiveStock does ask it for its security.
bool IsListUnit(int type, int style) { return type == HQGRID_UNIT || style == 822 || type == ZHSORT_UNIT || type == RADAR_UNIT; }

}  // namespace

// The table is searched first, then the extended-market groups: 33450 gives 8832 and 33455 gives
// 8837, that is type 8 with style 837. The range ends at 33513 and at the number of groups
// present. Gaps such as 33395 give -1, which RetypeUnit takes as "do nothing".
int LayoutUnitCommandCode(UINT command) {
  const unit_command* c = FindUnitCommand(command);
  if (c) return c->code;
  // One grid per extended-market group: 33450 + n.
  if (command >= 33450 && command < 33450u + (UINT)g_GuiMarketCount && command <= 33513) return 8832 + (int)(command - 33450);
  return -1;
}

// Finds the first row of the table with this type and asks for that row's right. The style has to
// match as well for ZST_UNIT alone; for other types one row speaks for all styles, so type 31 with
// any style needs what 33428 needs. A blank unit (negative type) and a type without a row are
// allowed.
int LayoutUnitAllowed(int type, int style) {
  if (type < 0) return 1;
  for (const unit_command& c : kUnitCommands)
    if (c.code / 1000 == type && (c.code % 1000 == style || type != ZST_UNIT)) return UnitCommandAllowed(c.command) ? 1 : 0;
  return 1;
}

// The value -1 stands for "no list type", "no sector" and "no source grid yet"; zero would be a
// real list type, sector or slot. The keyword map is set up here too, before a layout file can be
// read by this page.
CComView2::CComView2(QWidget* parent) : CUnitHostView(parent) {
  ownerNo = 8;
  for (int i = 0; i < kLayoutNodeSlots; ++i) {
    gridListType[i] = -1;
    gridSectorId[i] = -1;
    gridSettingsPending[i] = 0;
  }
  for (auto& g : groupSourceUnit) g = -1;
  LookUpIndexStocks();
  BuildUnitNameMaps();
}

void CComView2::BuildUnitNameMaps() {
  // The grid keywords of the extended-market groups ("HQGRID_" + the group's name).
  std::vector<std::string> groups;
  for (int i = 0; i < g_GuiMarketCount && i < kMaxGuiMarketGroups; ++i)
    groups.emplace_back(FieldText(g_GuiMarkets[i].name, sizeof g_GuiMarkets[i].name));
  SetLayoutExtendedGroups(std::move(groups));
}

// m_destroying is set before anything else, so a WM_DESTROY that arrives during the teardown does
// not write a half-dismantled layout to its file. The page leaves the view registry first, and the
// tree goes before the units because its nodes hold pointers to them.
CComView2::~CComView2() {
  m_destroying = true;
  if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
  tree.Free();
  DeleteUnits();
  m_bar.reset();
}

bool CComView2::IsKindOf(const char* shortName) const { return shortName && std::strcmp(shortName, "Com2") == 0; }

// The two index numbers are rows of the securities table, or -1 when it is absent or lacks the
// code. SwitchLayout looks them up again, so each layout starts with the rows of the present
// table.
void CComView2::LookUpIndexStocks() {
  szIndexStock = (std::int16_t)(g_StockTable ? g_StockTable->FindIndex("399001", 0) : -1);
  shIndexStock = (std::int16_t)(g_StockTable ? g_StockTable->FindIndex("999999", 1) : -1);
}

// Three numberings of a group meet here. The file's ShowGpNo is this index plus 1, and the group
// code in the table and the tree is this index plus 4. So the first user group is ShowGpNo 1,
// index 0, code 4; the Shanghai index is -1, -2, 2 and the Shenzhen index 0, -1, 3. Any index
// outside these gives row 0.
int CComView2::StockOfGroupIndex(int g) const {
  if (g == -1) return szIndexStock;
  if (g == -2) return shIndexStock;
  if (g >= 0 && g < kLayoutGroups) return groupStock[g];
  return 0;
}

// ---- units ----

void CComView2::CreateUnit(int stock, int type, int style, int slot, CUnit** out) {
  // The function owns what out points to: the old unit is deleted first and the pointer cleared,
  // so every early return leaves null and not a dead unit. Callers must pass a null pointer or a
  // unit that nothing else will delete.
  if (!out) return;
  delete *out;
  *out = nullptr;
  if (slot < 0 || slot >= kMaxUnits) return;
  unit_create_info info;
  info.owner = this;
  info.pageCode = layoutNo;
  info.unitTable = &table;
  info.unitIndex = slot;
  info.unitType = type;
  // Styles 53 and 54 are ordinary intraday charts with a fixed index, so the unit itself is made
  // with style 0. The table and the tree keep 53 or 54, which is what SaveLayout writes back.
  info.style = style == 53 || style == 54 ? 0 : style;
  info.inLayout = 1;
  CUnit* u = nullptr;
  // A blank unit is a plain CUnit. It takes a place and a security, while DrawBlankUnit paints it.
  if (type == -1 && style == -1) {
    u = new CUnit(&info);
    *out = u;
    SetUnitStock(u, stock);
    return;
  }
  // A kind the user has no right to, or one the page does not place, stays blank with a notice.
  if (type == HISK_UNIT || type == KLIST_UNIT || (type == SEAT_UNIT && !g_DsEnabled) || !LayoutUnitAllowed(type, style))
    return;
  u = CreateUnitOfType(type, &info, "");
  *out = u;
  if (!u) return;
  // The fixed-index styles disregard the security asked for: 53 (intraday) and 102 (analysis) take
  // the Shanghai index, 54 and 103 the Shenzhen index.
  if (style == 53 || style == 102) SetUnitStock(u, shIndexStock);
  else if (style == 54 || style == 103) SetUnitStock(u, szIndexStock);
  else SetUnitStock(u, stock);
  if (type == FXT_UNIT) {
    // -1 means that no period was chosen for new charts, and the chart then keeps its own.
    if (newChartPeriod != -1) u->ProcessMsg(UM_FXT_SET_PERIOD, (WPARAM)newChartPeriod, 0);
  }
}

// Returns 0 when there is no unit or its leaf is locked. A unit that is still being made is not
// yet in the tree, so no lock is found and its first security gets through even if the leaf will
// be locked a moment later.
int CComView2::SetUnitStock(CUnit* unit, int stock) {
  if (!unit) return 0;
  if (tree_entry* e = tree.LeafOfUnit(unit); e && e->node.IsLocked) return 0;
  // The number travels as 16 unsigned bits, so -1 arrives as 65535 without sign extension; cast
  // back to std::int16_t it is -1 again.
  unit->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)stock, 0);
  return 1;
}

// The first unit goes to slot 0 and fills the whole page area. This does not clear what was there,
// so the page must have been emptied with ClearPage before. The unit is made before the root node,
// so a locked root still receives its first security from CreateUnit.
int CComView2::CreateRootUnit(int type, int style, int groupIndex, int control, int locked) {
  const int slot = 0;
  CUnit* u = nullptr;
  CreateUnit(StockOfGroupIndex(groupIndex), type, style, slot, &u);
  tree.MakeRoot(slot, u, type, style, groupIndex + 4, control, locked, pageRect);
  table.units[slot] = u;
  table.unitTypes[slot] = (std::int16_t)type;
  table.unitStyles[slot] = (std::int16_t)style;
  table.unitRects[slot] = pageRect;
  table.unitGroups[slot] = (std::int16_t)(groupIndex + 4);
  table.unitHidden[slot] = 0;
  if (groupIndex >= 0 && groupIndex < kLayoutGroups) SetUnitStock(u, groupStock[groupIndex]);
  if (table.unitCount < kMaxUnits) table.unitCount = std::max<std::int16_t>(table.unitCount, 1);
  slotTypeWord[slot] = UnitTypeKeyword(type) ? UnitTypeKeyword(type) : "";
  slotStyleWord[slot] = LayoutStyleKeyword(style);
  return 1;
}

// The new unit takes the slot at unitCount, and the old one keeps its slot. Slots of deleted units
// are not used again here, because DeleteUnit merely hides them. Returns 0 without changing table
// or tree when the slot has no leaf, when the tree cannot divide it further or when the table is
// full; LoadLayout notes that step as refused.
int CComView2::SplitUnit(int slot, int type, int style, int direction, float ratio, int groupIndex, int control,
                         int locked) {
  tree_entry* leaf = tree.LeafOfSlot(slot);
  if (!leaf || !leaf->IsLeaf()) return 0;
  const int newSlot = table.unitCount;
  // Tested before the unit is made, so a refusal costs nothing and leaves nothing to undo.
  if (!tree.CanSplit(leaf) || newSlot >= kMaxUnits) {
    AppMessageBox(GetSafeHwnd(), kSplitRefused, MB_ICONINFORMATION);
    return 0;
  }
  CUnit* u = nullptr;
  CreateUnit(StockOfGroupIndex(groupIndex), type, style, newSlot, &u);
  tree_entry* c = tree.Split(leaf, newSlot, u, type, style, direction, ratio, groupIndex + 4, control, locked, g_Colors[1]);
  if (!c) {
    // Neither the table nor the tree has taken the unit yet, so this is the one place that can
    // free it.
    delete u;
    return 0;
  }
  table.units[newSlot] = u;
  table.unitTypes[newSlot] = (std::int16_t)type;
  table.unitStyles[newSlot] = (std::int16_t)style;
  table.unitRects[newSlot] = c->node.rect;
  table.unitGroups[newSlot] = (std::int16_t)(groupIndex + 4);
  // A share below 1 marks a part that gets no room. LayoutUnits uses the same threshold, so the
  // slot's hidden flag and the layout agree.
  table.unitHidden[newSlot] = c->node.share < 1.f ? 1 : 0;
  if (groupIndex >= 0 && groupIndex < kLayoutGroups) SetUnitStock(u, groupStock[groupIndex]);
  table.unitCount = (std::int16_t)(newSlot + 1);
  // Splitting turns the leaf into an inner node whose first child carries the old unit. The old
  // slot therefore has to take the smaller rectangle from that child.
  table.unitRects[slot] = leaf->first->node.rect;
  slotTypeWord[newSlot] = UnitTypeKeyword(type) ? UnitTypeKeyword(type) : "";
  slotStyleWord[newSlot] = LayoutStyleKeyword(style);
  // An empty step, so the new unit does not inherit file settings that an earlier unit left in
  // this slot. LoadLayout puts the real step here afterwards.
  slotExtras[newSlot] = layout_step{};
  return 1;
}

// Stores the rectangle, passes it to the unit and then draws or asks according to mode: 0 draws, 1
// draws and requests data, 2 requests only. Any other value (callers use 3 after a resize) makes
// the BIGVOL_UNIT and RADAR_UNIT units request again and the others just draw. The rectangle is
// stored even when the slot has no unit, since DrawBlankUnit needs it for the notice.
void CComView2::PlaceUnit(int slot, const RECT& r, int mode) {
  if (slot < 0 || slot >= kMaxUnits || slot >= table.unitCount || table.unitHidden[slot] == 1) return;
  table.unitRects[slot] = r;
  CUnit* u = table.units[slot];
  if (!u) return;
  // A grid takes the list its file gave once (2228: a list type, else with
  // type -1 a sector by its range); a grid with neither shows its own list.
  if (table.unitTypes[slot] == HQGRID_UNIT && slot < kLayoutNodeSlots && gridSettingsPending[slot]) {
    // Cleared before the message, so the file's list is given once and later placements do not
    // undo a list the user has chosen since. SaveLayout reads the same flag to know whether the
    // grid's own answer counts yet.
    gridSettingsPending[slot] = 0;
    const int type = gridListType[slot], sector = type == -1 ? gridSectorId[slot] : -1;
    // The high word names the family and the low word the number within it. List type 6 goes as
    // (0, 6), sector 230 as (1, 230), sector 450 as (2, 50), sector 550 as (3, 50) and sector 612
    // as (4, 12).
    const int hi = sector < 0 ? 0 : sector < 400 ? 1 : sector < 500 ? 2 : sector < 600 ? 3 : 4;
    const int lo = sector < 0 ? type : sector - (hi == 1 ? 0 : hi == 2 ? 400 : hi == 3 ? 500 : 600);
    if (type >= 0 || sector >= 0) u->ProcessMsg(2228, 0, MAKELPARAM((unsigned)lo, (unsigned)hi));
  }
  // The unit is told its origin in wParam and its size in lParam, one pixel inside the rectangle
  // so that the frame stays visible. For left 0 and right 100 it gets origin 1 and width 99,
  // covering pixels 1 to 99, while DrawFrames draws its lines on 0 and 100.
  const int w = std::max(0, RectWidth(r) - 1), h = std::max(0, RectHeight(r) - 1);
  u->ProcessMsg(WM_SIZE, MAKEWPARAM((unsigned)(r.left + 1), (unsigned)(r.top + 1)), MAKELPARAM((unsigned)w, (unsigned)h));
  if (table.unitTypes[slot] == -1 && table.unitStyles[slot] == -1) return;
  if (mode == 0 || mode == 1) u->ProcessMsg(WM_PAINT, (WPARAM)mode, 0);
  else if (mode == 2) u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  else if (table.unitTypes[slot] == BIGVOL_UNIT || table.unitTypes[slot] == RADAR_UNIT) u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  else u->ProcessMsg(WM_PAINT, 0, 0);
}

// Hands each leaf its rectangle and places its unit. A single unit takes the page directly;
// otherwise the tree divides the area. Leaves without a share or without width only store their
// rectangle, and their units are not told.
void CComView2::LayoutUnits(int mode) {
  if (table.unitCount <= 0) return;
  if (table.unitCount == 1) {
    if (tree.root) tree.root->node.rect = pageRect;
    PlaceUnit(0, pageRect, mode);
  } else {
    tree.Layout(tree.root, pageRect, [&](tree_entry* leaf) {
      const int s = leaf->node.slot;
      if (s < 0 || s >= table.unitCount) return;
      if (leaf->node.share < 1.f || RectWidth(leaf->node.rect) <= 0) {
        table.unitRects[s] = leaf->node.rect;
        return;
      }
      PlaceUnit(s, leaf->node.rect, mode);
    });
  }
  Invalidate();
}

void CComView2::RecalcLayout() { RecalcLayout(true); }

// Works out the page area, then the units, then the bar. SwitchLayout passes false and calls
// LayoutUnits(1) itself; with true the freshly loaded units would be placed twice, first without
// and then with a request.
void CComView2::RecalcLayout(bool placeUnits) {
  RECT rc;
  GetClientRect(&rc);
  const int top = g_LayoutBarShown ? 20 : 0;
  // In a window lower than 20 pixels the top is cut to the bottom edge, so the page area becomes
  // empty and not upside down.
  SetRect(&pageRect, 0, std::min(top, (int)rc.bottom), rc.right, rc.bottom);
  if (placeUnits && RectWidth(rc) > 0 && RectHeight(rc) > 0) LayoutUnits(3);
  if (m_bar) {
    m_bar->SetColorsAndFont(g_Colors[0], g_Colors[1], g_Colors[0], g_Colors[1], g_Colors[1], g_Colors[9], g_Colors[3],
                            g_Colors[7], g_Colors[9], 12, "宋体");
    m_bar->SetWindowPos(nullptr, 0, 0, rc.right, g_LayoutBarShown ? 20 : 0, 0);
    m_bar->ShowWindow(g_LayoutBarShown ? SW_SHOW : SW_HIDE);
  }
}

// Right and bottom edges do not belong to a rectangle, so a point on a common edge belongs to one
// unit. Hidden slots are passed over. The answer is a slot number, or -1 between the units and on
// the bar.
int CComView2::UnitAtPoint(int x, int y) const {
  for (int i = 0; i < table.unitCount && i < kMaxUnits; ++i) {
    if (table.unitHidden[i] == 1) continue;
    const RECT& r = table.unitRects[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

// Takes a group code, not an index: 2 and 3 for the two index groups, 4 to 23 for the user groups.
// Callers that loop from 0 add 4.
int CComView2::IsGroupShown(int code) const {
  for (int i = 0; i < table.unitCount; ++i)
    if (table.unitHidden[i] != 1 && table.unitGroups[i] == code) return 1;
  return 0;
}

int CComView2::IsGroupStock(int stock) const {
  if (stock == shIndexStock || stock == szIndexStock) return 1;
  for (std::int16_t g : groupStock)
    if (g == stock) return 1;
  return 0;
}

tree_entry* CComView2::ActiveNode() const { return tree.LeafOfSlot(activeUnit); }

// Every bit of mask is a demand and the first one not met gives 0. Masks used in this page: 5 is
// present and not hidden; 21 adds not blank; 85 adds not a list; 2069 is 21 plus not locked; 405
// is a shown list unit that controls its group; 8341 is a shown list unit of another group than
// the active one. Opposite bits stand in pairs, so setting both of a pair can never succeed.
int CComView2::TestUnitSlot(int slot, int mask) {
  if (slot < 0 || slot >= kMaxUnits) return 0;
  const bool present = slot < table.unitCount && table.units[slot] != nullptr;
  const int type = table.unitTypes[slot], style = table.unitStyles[slot];
  const bool blank = type == -1 && style == -1;
  const bool list = IsListUnit(type, style);
  tree_entry* e = (mask & 0xF00) ? tree.LeafOfSlot(slot) : nullptr;
  const RECT& r = table.unitRects[slot];
  const bool visible = RectWidth(r) >= 1 && RectHeight(r) >= 1;
  // Without an active unit no slot has this value as its group code, so the same-group demand
  // fails for every slot and the other-group demand passes.
  const int activeGroup = activeUnit >= 0 && activeUnit < kMaxUnits ? table.unitGroups[activeUnit] : -9999;
  if ((mask & 0x1) && !present) return 0;
  if ((mask & 0x2) && present) return 0;
  if ((mask & 0x4) && table.unitHidden[slot] == 1) return 0;
  if ((mask & 0x8) && table.unitHidden[slot] != 1) return 0;
  if ((mask & 0x10) && blank) return 0;
  if ((mask & 0x20) && type != -1) return 0;
  if ((mask & 0x40) && list) return 0;
  if ((mask & 0x80) && !list) return 0;
  // All four bits need the tree node, so a slot without a leaf fails them, the "not a control
  // unit" and "not locked" demands included.
  if ((mask & 0xF00) && !e) return 0;
  if ((mask & 0x100) && !e->node.IsContrallUnit) return 0;
  if ((mask & 0x200) && e->node.IsContrallUnit) return 0;
  if ((mask & 0x400) && !e->node.IsLocked) return 0;
  if ((mask & 0x800) && e->node.IsLocked) return 0;
  if ((mask & 0x1000) && table.unitGroups[slot] != activeGroup) return 0;
  if ((mask & 0x2000) && table.unitGroups[slot] == activeGroup) return 0;
  // These two bits ask about the active security, not about the slot: numbers from 10000 up belong
  // to the extended markets.
  if ((mask & 0x30000)) {
    const int s = GetActiveStock();
    if ((mask & 0x10000) && s >= 10000) return 0;
    if ((mask & 0x20000) && s < 10000) return 0;
  }
  if ((mask & 0x100000) && !visible) return 0;
  if ((mask & 0x200000) && visible) return 0;
  return 1;
}

// A list unit is asked for its selected row first. When it has none, or the unit is of another
// kind, the group answers: the index for codes 2 and 3, the group's security for 4 to 23. Without
// a usable active unit the first group's security is returned.
int CComView2::GetActiveStock() {
  if (activeUnit >= 0 && activeUnit < table.unitCount && table.units[activeUnit]) {
    const int type = table.unitTypes[activeUnit];
    if (type == HQGRID_UNIT || type == ZHSORT_UNIT || type == BIGVOL_UNIT || type == RADAR_UNIT) {
      const LRESULT s = table.units[activeUnit]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
      if (s >= 0) return (int)(std::int16_t)s;
    }
    const int g = table.unitGroups[activeUnit];
    if (g == 2) return shIndexStock;
    if (g == 3) return szIndexStock;
    if (g >= 4 && g <= 23) return groupStock[g - 4];
  }
  return groupStock[0];
}

// The central step when a security is chosen: the active unit's group takes it, then the matching
// units are set and ask for data. Returns 0 when the number has no record or the page was loaded
// too recently, otherwise 1, also when the security was opened outside the page.
int CComView2::ShowStock(int stock) {
  if (!Rec(stock)) return 0;
  // Choices are ignored for one second after a load. SwitchLayout puts the stamp another 1000 ms
  // ahead for the page's first layout, which makes it two seconds there.
  if (NowMs() < loadStampMs + 1000) return 0;
  NewRequestRound();
  // Both masks ask for a present, shown, visible unit that is neither blank nor a list nor locked.
  // They differ in 0x1000, the demand for the active unit's group, which linkage 2 leaves out.
  const int mask = g_LayoutLinkage == 2 ? 0x100855 : 0x101855;
  const int g = activeUnit >= 0 && activeUnit < kMaxUnits ? table.unitGroups[activeUnit] : -1;
  // Stored before the units are set, since RefreshQuotes, page stepping and SaveLayout read the
  // group's security from here. The index groups 2 and 3 have no such entry and keep their index.
  if (g >= 4 && g <= 23) groupStock[g - 4] = (std::int16_t)stock;
  int done = 0;
  if (TestUnitSlot(activeUnit, mask)) {
    if (table.unitTypes[activeUnit] != HQGRID_UNIT) SetUnitStock(table.units[activeUnit], stock);
    table.units[activeUnit]->ProcessMsg(WM_PAINT, 1, 0);
    done = 1;
  }
  for (int i = 0; i < table.unitCount; ++i) {
    if (!table.units[i] || i == activeUnit || !TestUnitSlot(i, mask)) continue;
    SetUnitStock(table.units[i], stock);
    table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
    done = 1;
  }
  if (done) {
    Invalidate();
    return 1;
  }
  // No unit of the page could take the security, for example on a layout made of grids alone, so
  // it is opened outside this page.
  if (security_record* s = Rec(stock)) OpenSecurityIfAllowed(s->code, s->market, nullptr, 0, 0, nullptr);
  return 1;
}

// ---- files ----

void CComView2::ReadGroupStocks(const layout_doc& doc) {
  // An entry is the market, an underscore and the code: "0_399001" is market 0, code 399001. A
  // missing or malformed entry, or a security the table does not have, falls back to row 100 + n,
  // so the third group gets 102.
  for (int n = 0; n < kLayoutGroups; ++n) {
    const std::string& mc = doc.groupMarketCode[n];
    const std::size_t us = mc.find('_');
    int found = -1;
    if (us != std::string::npos && g_StockTable) {
      std::string code = mc.substr(us + 1, 6);
      found = g_StockTable->FindIndex(code.c_str(), std::atoi(mc.substr(0, us).c_str()));
    }
    groupStock[n] = (std::int16_t)(found >= 0 ? found : 100 + n);
  }
}

// A group whose security has no record writes no entry and gets the default of ReadGroupStocks at
// the next load.
void CComView2::WriteGroupStocks(layout_doc* doc) const {
  if (!doc) return;
  for (int n = 0; n < kLayoutGroups; ++n)
    if (security_record* s = Rec(groupStock[n]))
      doc->groupMarketCode[n] = std::to_string((int)s->market) + "_" + std::string(FieldText(s->code, sizeof s->code));
}

// Rebuilds the page by replaying the file's steps: the first makes the root, each later one splits
// the unit of an earlier step. It adds to what is there, so the caller clears the page first, as
// SwitchLayout does. It returns 0 before touching any unit when the name is refused or the file
// cannot be read. A refused step does not fail the load.
int CComView2::LoadLayout(const char* name) {
  const std::string base = name ? name : "";
  if (!base.empty() && base != "tmp" && !IsSafeLayoutBaseName(base)) return 0;
  layout_doc doc;
  if (!ReadLayoutFile(LayoutFilePath(base), &doc, {g_HomePath, g_PrivatePath})) return 0;
  fileName = base.empty() ? "tmp" : base;
  isFixed = doc.IsFixed;
  ReadGroupStocks(doc);
  std::vector<int> stepSlot;   // the slot each step's unit went to (-1 refused)
  for (std::size_t n = 0; n < doc.steps.size(); ++n) {
    const layout_step& st = doc.steps[n];
    int made = 0;
    // Read before the split, because SplitUnit gives the new unit this slot and then raises the
    // count.
    int slot = table.unitCount;
    // An analysis chart opens at the bar count the layout kept.
    g_LayoutInitShowNum = st.type == FXT_UNIT ? st.InitShowNum : -1;
    if (n == 0) {
      made = CreateRootUnit(st.type, st.style, st.ShowGpNo - 1, st.IsContrallUnit, st.IsLocked);
      slot = 0;
    } else {
      // SplitWhich counts steps of the file, not slots, and the two drift apart after a refusal.
      // If step 1 is refused, step 2 takes slot 1 and stepSlot is {0, -1, 1}. A step that splits a
      // refused one is refused as well.
      int which = st.SplitWhich >= 0 && st.SplitWhich < (int)stepSlot.size() ? stepSlot[(std::size_t)st.SplitWhich] : -1;
      made = which >= 0 ? SplitUnit(which, st.type, st.style, st.HowToSplit, st.SplitRatio, st.ShowGpNo - 1,
                                    st.IsContrallUnit, st.IsLocked)
                        : 0;
    }
    // Put back at once, so the bar count applies to this step's chart and not to a chart the user
    // adds later.
    g_LayoutInitShowNum = -1;
    stepSlot.push_back(made ? slot : -1);
    if (!made) continue;
    // The keywords as the file had them: a kind that cannot be made here is written back unchanged.
    slotTypeWord[slot] = st.UnitType;
    slotStyleWord[slot] = st.UnitStyle;
    // The whole step is kept so that SaveLayout can start from it; settings that a unit does not
    // report go back to the file as they were read.
    slotExtras[slot] = st;
    if (st.type == HQGRID_UNIT && slot < kLayoutNodeSlots) {
      int listType = st.GPType, sector = st.BlockFlag;
      // List types 50 to 99 are those of the extended markets. Without access to them the grid
      // shows list 6 and its sector is dropped.
      if (listType >= 50 && listType <= 99 && !g_DsEnabled) {
        listType = 6;
        sector = -1;
      }
      gridListType[slot] = listType;
      gridSectorId[slot] = sector;
      // The list is not sent here. PlaceUnit sends it the first time the grid gets its place.
      gridSettingsPending[slot] = 1;
    }
    CUnit* u = table.units[slot];
    if (u && st.type == WEB_UNIT && !st.Url.empty() && PageServices().setWebUnitUrl)
      PageServices().setWebUnitUrl(u, st.Url.c_str(), 0);
    // The file counts periods from 1 and the chart from 0: 5 in the file is sent as 4, and
    // SaveLayout adds the 1 again. 0 means that the file names no period.
    if (u && st.type == FXT_UNIT && st.FXPeriod >= 1) u->ProcessMsg(UM_FXT_SET_PERIOD, (WPARAM)(st.FXPeriod - 1), 0);
    // The chart's windows with the file's indicators.
    if (u && st.type == FXT_UNIT && st.WndNum >= 1 && PageServices().applyChartTemplate)
      PageServices().applyChartTemplate(u, std::min(st.WndNum, 10), st.FXPeriod - 1, st.formulas);
    // A ranking unit takes its rows, item order and list (an extended one
    // only while that server is connected) and reads it.
    if (u && st.type == ZHSORT_UNIT) {
      // Lists without a type, and extended ones (50 and up) while that server is not connected,
      // become list 6. The cap of 200 keeps the command used without the hook inside 3000 to 3200,
      // the range RankingListType accepts.
      int listType = st.GPType < 0 ? 6 : st.GPType;
      if (listType >= 50 && !g_DsConnected) listType = 6;
      if (PageServices().applyRankLayout)
        PageServices().applyRankLayout(u, st.SortNum, st.SortOpt, std::min(listType, 200));
      else
        u->ProcessMsg(WM_COMMAND, (WPARAM)(3000 + std::min(listType, 200)), 0);
    }
  }
  // A second pass, because a fixed size belongs to a finished leaf: while the steps run, a later
  // split can still turn that leaf into an inner node. Zero is stored as "not fixed"; only a size
  // above zero is applied to the tree.
  for (std::size_t n = 0; n < doc.steps.size(); ++n) {
    const layout_step& st = doc.steps[n];
    if (stepSlot[n] < 0) continue;
    tree_entry* e = tree.LeafOfSlot(stepSlot[n]);
    if (!e) continue;
    if (st.Fixed_Width >= 0) e->node.Fixed_Width = st.Fixed_Width;
    if (st.Fixed_Height >= 0) e->node.Fixed_Height = st.Fixed_Height;
    if (st.Fixed_Width > 0 || st.Fixed_Height > 0) CLayoutTree::ApplyFixedSizes(e);
  }
  return 1;
}

// Writes the tree as a list of splits that LoadLayout can replay. Each step starts as the copy
// read from the file and is then overwritten with what the node and its unit report now. It
// returns 0 for an empty page, a refused file name or a failed write; only the failed write tells
// the user. With fresh set, what a file of that name held is not carried over.
int CComView2::SaveLayout(int cmdNum, bool fresh) {
  if (table.unitCount <= 0 || !tree.root) return 0;
  if (!IsSafeLayoutBaseName(fileName)) return 0;
  // Kept as a member: RenameLayout compares its length with the number of steps it reads back from
  // the new file.
  saveOrder = tree.BuildSaveOrder();
  layout_doc doc;
  doc.name = layoutName;
  doc.CmdNum = cmdNum;
  WriteGroupStocks(&doc);
  for (const save_step& r : saveOrder) {
    const layout_node& n = r.entry->node;
    const int slot = n.slot;
    layout_step st = slot >= 0 && slot < kMaxUnits ? slotExtras[slot] : layout_step{};
    st.SplitWhich = r.SplitWhich;
    st.HowToSplit = r.HowToSplit;
    st.SplitRatio = r.share;
    st.type = n.type;
    st.style = n.style;
    // A unit that was made writes the keywords of its kind; one that could
    // not be made keeps the keywords its file gave.
    const char* tw = UnitTypeKeyword(n.type);
    const std::string sw = LayoutStyleKeyword(n.style);
    st.UnitType = tw ? tw : (slot >= 0 && slot < kMaxUnits ? slotTypeWord[slot] : "");
    st.UnitStyle = !sw.empty() ? sw : (slot >= 0 && slot < kMaxUnits ? slotStyleWord[slot] : "");
    if (n.type == -1 && n.style == -1) st.UnitType = st.UnitStyle = "";
    // The reverse of the reading: group code 4 is written as 1, the Shanghai index (2) as -1 and
    // the Shenzhen index (3) as 0.
    st.ShowGpNo = n.group - 3;
    st.IsContrallUnit = n.IsContrallUnit;
    st.IsLocked = n.IsLocked;
    st.Fixed_Width = n.Fixed_Width;
    st.Fixed_Height = n.Fixed_Height;
    // The list the file gave is set first; it stays in force when the grid below does not answer
    // or has not received it yet.
    if (n.type == HQGRID_UNIT && slot >= 0 && slot < kLayoutNodeSlots && gridListType[slot] >= 0) {
      st.GPType = gridListType[slot];
      st.BlockFlag = gridSectorId[slot];
    }
    // A grid keeps the list it shows now (the user may have changed it); a
    // unit that does not answer (0: a real grid always has a type or a sector
    // of -1) keeps the file's.
    if (n.type == HQGRID_UNIT && slot >= 0 && slot < kMaxUnits && table.units[slot] &&
        !(slot < kLayoutNodeSlots && gridSettingsPending[slot])) {
      // Reached only once the grid has been given its file's list. Before that its answer would
      // describe some other list, and a layout saved before it was ever placed would lose its own.
      const LRESULT list = table.units[slot]->ProcessMsg(UM_UNIT_GET_LIST, 0, 0);
      if (list != 0) {
        // Both halves are signed 16-bit values, and the casts bring -1 back. An answer of
        // 0x01C2FFFF is list type -1 with sector 450.
        st.GPType = (std::int16_t)LOWORD((std::uintptr_t)list);
        st.BlockFlag = (std::int16_t)HIWORD((std::uintptr_t)list);
      }
    }
    // An analysis chart keeps the period the user switched it to, its zoom
    // and the indicators of its windows.
    if (n.type == FXT_UNIT && slot >= 0 && slot < kMaxUnits && table.units[slot]) {
      const int period = table.units[slot]->ChartPeriod();
      // Periods 0 to 11 are written as 1 to 12. Any other answer leaves the period the file had.
      if (period >= 0 && period <= 11) st.FXPeriod = period + 1;
      const int shown = table.units[slot]->ChartShownBars();
      if (shown > 0) st.InitShowNum = shown;
      int windows = 0;
      std::vector<std::string> names;
      // The chart's windows replace the file's only if the hook succeeds and reports at least one;
      // otherwise the names read from the file are written back.
      if (PageServices().getChartTemplate && PageServices().getChartTemplate(table.units[slot], &windows, &names) &&
          windows >= 1) {
        st.WndNum = windows;
        st.formulas = names;
      }
    }
    // A ranking unit keeps its rows, item order and list.
    if (n.type == ZHSORT_UNIT && slot >= 0 && slot < kMaxUnits && table.units[slot] && PageServices().getRankLayout) {
      int sortNum = 2, listType = st.GPType;
      std::string order;
      if (PageServices().getRankLayout(table.units[slot], &sortNum, &order, &listType)) {
        st.SortNum = sortNum;
        st.SortOpt = order;
        st.GPType = listType;
      }
    }
    // A web unit keeps the address the user gave it.
    if (n.type == WEB_UNIT && slot >= 0 && slot < kMaxUnits && table.units[slot] && PageServices().getWebUnitUrl)
      st.Url = PageServices().getWebUnitUrl(table.units[slot]);
    doc.steps.push_back(st);
  }
  const bool ok = WriteLayoutFile(LayoutFilePath(fileName), doc, !fresh);
  if (!ok) AppMessageBox(GetSafeHwnd(), "版面文件无法保存!", MB_ICONWARNING);
  return ok ? 1 : 0;
}

// Deletes every unit of the table: slots whose unit could not be made do not end the walk.
void CComView2::DeleteUnits() {
  for (int i = 0; i < kMaxUnits; ++i) {
    delete table.units[i];
    table.units[i] = nullptr;
  }
  // The entries are null by now, so the host's own clean-up has no unit left to delete a second
  // time.
  DeleteAllUnits();
}

// Empties the page without saving and without touching the names, layoutNo or the groups'
// securities. Whoever wants to keep the layout calls SaveLayout first, since that reads the tree
// and the table emptied here.
void CComView2::ClearPage() {
  tree.Free();
  DeleteUnits();
  saveOrder.clear();
  for (int i = 0; i < kMaxUnits; ++i) {
    slotTypeWord[i].clear();
    slotStyleWord[i].clear();
    slotExtras[i] = layout_step{};
  }
  for (int i = 0; i < kLayoutNodeSlots; ++i) {
    gridListType[i] = gridSectorId[i] = -1;
    gridSettingsPending[i] = 0;
  }
}

// Leaves the shown layout and opens number n of g_PadPages, or the unnamed one. The order matters:
// naming an unnamed layout and refusing an unreadable file come first, as both may return with the
// page unchanged; then the old layout is saved, the page cleared and the new one loaded and
// placed. Without force, asking for the layout already shown does nothing.
void CComView2::SwitchLayout(int n, int force) {
  loadStampMs = NowMs() + (layoutNo == -1 ? 1000 : 0);
  // An unnamed layout under editing has to be given a name before it is left. If the user cancels,
  // the switch is dropped and the page keeps what it shows.
  if (editing && (fileName == "tmp" || layoutName == "tmp") && n != layoutNo && layoutNo != -1) {
    if (!FinishEditing(-1)) return;
  }
  if (n == layoutNo && !force) return;
  // A listed layout whose file is there but cannot be read is not opened: the
  // user is told which file it is, the page keeps what it shows, and the file
  // stays as it is (a blank layout in its place could later be saved over it).
  if (n >= 0 && n < (int)g_PadPages.size() && n != kUnnamedLayout) {
    const pad_page& p = g_PadPages[(std::size_t)n];
    if (IsSafeLayoutBaseName(p.title) && LayoutFileUnreadable(LayoutFilePath(p.title))) {
      const std::string text = "版面文件pad\\" + std::string(p.title) + ".sp无法读取,版面[" + p.name +
                               "]没有打开,该文件保持原样.";
      AppMessageBox(GetSafeHwnd(), text.c_str(), MB_ICONWARNING);
      RebuildLayoutBar();   // the tab of the layout that is still shown
      return;
    }
  }
  LookUpIndexStocks();
  // The layout the page leaves is kept, edited or not (the unnamed one was named above).
  if (layoutNo != -1 && fileName != "tmp") SaveLayout(-1);
  // Must follow the save above, which reads the tree and the units.
  ClearPage();
  NewRequestRound();
  editing = 1;
  hoverUnit = activeUnit = -1;
  layoutNo = n;
  if (n == kUnnamedLayout) {
    layoutName = fileName = "tmp";
  } else if (n >= 0 && n < (int)g_PadPages.size()) {
    editing = 0;
    fileName = g_PadPages[(std::size_t)n].title;
    layoutName = g_PadPages[(std::size_t)n].name;
  } else {
    editing = 0;
    layoutName = fileName = "tmp";
  }
  // Without a readable file the page turns to an empty new layout. NewLayout writes one and comes
  // back to this function for it, so the rest of this call must not run.
  if (!LoadLayout(fileName.c_str())) {
    NewLayout();
    return;
  }
  // The page area, then every unit placed once with its first request.
  RecalcLayout(false);
  // Mode 1 gives the units their rectangles and makes them ask for their data in one go.
  LayoutUnits(1);
  UpdateTitle();
  RebuildLayoutBar();
  hoverUnit = 0;
  // activeUnit was set to -1 above, so this counts as a change and unit 0 is told that it is
  // selected.
  SetActive(0);
  lastMouseUnit = -1;
  Invalidate();
}

// A tab's position and its command are counted differently: k counts the layouts with a shortcut,
// the command carries the index in g_PadPages. With three layouts of which the second has no
// shortcut, the third is tab 2 with command 19403.
void CComView2::RebuildLayoutBar() {
  if (!m_bar) return;
  m_bar->DeleteAllItems();
  m_bar->InsertItemWithTip(0, "定制版面", "定制版面操作和总体切换菜单", WM_COMMAND, 19400, 0, 0, 0);
  int k = 0;
  for (std::size_t i = 0; i < g_PadPages.size(); ++i) {
    const pad_page& p = g_PadPages[i];
    if (!p.show_shortcut) continue;
    ++k;
    m_bar->InsertItemWithTip(k, p.name.c_str(), p.name.c_str(), WM_COMMAND, 19401 + (int)i, 0, 0, 0);
    if (fileName == p.title) layoutTab = k;
  }
  // UpdateTitle sets layoutTab one past the last tab for a layout without a tab; such a value
  // becomes -1 here, so that no tab is marked.
  m_bar->SetCurSel(layoutTab >= 0 && layoutTab <= k ? layoutTab : -1);
  // The tabs are measured where the bar is laid out.
  RECT rc;
  GetClientRect(&rc);
  m_bar->SetWindowPos(nullptr, 0, 0, rc.right, g_LayoutBarShown ? 20 : 0, 0);
  m_bar->Invalidate();
}

// Finds the tab of the shown layout by file name, counting only layouts with a shortcut as
// RebuildLayoutBar does, then sets the name in the view registry, the window caption and the
// current function name. While editing, all three carry the "being set up" text.
void CComView2::UpdateTitle() {
  int k = 0, found = -1;
  for (const pad_page& p : g_PadPages) {
    if (!p.show_shortcut) continue;
    ++k;
    if (found < 0 && fileName == p.title) found = k;
  }
  layoutTab = found >= 0 ? found : k + 1;
  if (m_bar) m_bar->SetCurSel(layoutTab);
  const std::string shown = editing ? "正在设置..." : layoutName;
  if (IViewRegistry* reg = GetViewRegistry()) reg->SetViewName(shown.c_str(), this);
  m_caption = "定制版面-" + shown;
  // The page may lie several widgets deep, so the walk goes up to the first MDI window and stops
  // there.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      sub->setWindowTitle(QString::fromStdString(m_caption));
      break;
    }
  PageSetCurrentFunctionName(shown.c_str());
}

// ---- editing ----

void CComView2::SetActive(int slot) {
  // The slot may be -1 for "none". Units are told only when the slot changes, the old one with 0
  // before the new one with 1; slots without a unit are passed over.
  const int old = activeUnit;
  activeUnit = slot;
  if (old != slot) {
    if (old >= 0 && old < table.unitCount && table.units[old]) table.units[old]->ProcessMsg(UM_UNIT_SET_SELECTED, 0, 0);
    if (slot >= 0 && slot < table.unitCount && table.units[slot]) table.units[slot]->ProcessMsg(UM_UNIT_SET_SELECTED, 1, 0);
  }
  Invalidate();
}

// Adds a blank unit beside the active one, half and half. Direction 1 sets the two side by side
// (left 33336, right 33337), -1 one above the other (33338, 33339). The blank unit joins the first
// group and becomes the active one.
void CComView2::InsertUnit(UINT command) {
  const int before = activeUnit;
  if (!tree.LeafOfSlot(before)) return;
  const int dir = command == 33336 || command == 33337 ? 1 : -1;
  if (!SplitUnit(before, -1, -1, dir, 50.f, 0, 0, 0)) return;
  const int added = table.unitCount - 1;
  // A split puts the new unit second, to the right or below. For "left" and "above" the two nodes
  // change places afterwards.
  if (command == 33336 || command == 33338) {
    tree_entry* a = tree.LeafOfSlot(before);
    tree_entry* c = tree.LeafOfSlot(added);
    tree.SwapNodes(a, c);
  }
  SetActive(added);
  LayoutUnits(1);
}

// Replaces the unit of the active leaf by one of another kind in the same slot and place. The
// group goes back to the first one and the lock is lifted; then the kinds that control a group or
// show a fixed index set these again.
void CComView2::RetypeUnit(UINT command) {
  const int code = LayoutUnitCommandCode(command);
  tree_entry* e = ActiveNode();
  if (code < 0 || !e || !UnitCommandAllowed(command)) return;
  const int slot = activeUnit;
  const int type = code / 1000, style = code % 1000;
  const int g = table.unitGroups[slot];
  // Read before the group is reset below, so the new unit opens with the security of the group it
  // was in. Units of the two index groups start with row 140.
  const int stock = g >= 4 && g <= 23 ? groupStock[g - 4] : 140;
  layout_node& n = e->node;
  n.type = type;
  n.style = (std::int16_t)style;
  table.unitTypes[slot] = (std::int16_t)type;
  table.unitStyles[slot] = (std::int16_t)style;
  table.unitGroups[slot] = 4;
  n.group = 4;
  n.IsLocked = 0;
  slotTypeWord[slot] = UnitTypeKeyword(type) ? UnitTypeKeyword(type) : "";
  slotStyleWord[slot] = LayoutStyleKeyword(style);
  slotExtras[slot] = layout_step{};
  CUnit* u = table.units[slot];
  // Table and node let go of the old unit before CreateUnit deletes it, so nothing that runs while
  // the new one is made can reach the dead pointer.
  table.units[slot] = nullptr;
  n.unit = nullptr;
  CreateUnit(stock, type, style, slot, &u);
  table.units[slot] = u;
  n.unit = u;
  // Kinds that show lists become group controllers by themselves; Enter on a list unit chooses a
  // security only when this flag is set.
  if (type == HQGRID_UNIT || type == BIGVOL_UNIT || type == ZHSORT_UNIT || type == RADAR_UNIT) n.IsContrallUnit = 1;
  // Charts of a fixed index join that index's group and are locked, so neither a choice in a list
  // nor auto paging moves them to another security.
  if ((type == ZST_UNIT && style == 53) || (type == FXT_UNIT && style == 102)) {
    table.unitGroups[slot] = n.group = 2;
    n.IsLocked = 1;
  } else if ((type == ZST_UNIT && style == 54) || (type == FXT_UNIT && style == 103)) {
    table.unitGroups[slot] = n.group = 3;
    n.IsLocked = 1;
  }
  if (type == HQGRID_UNIT) {
    // No list from a file is waiting any more, so the grid opens with its own.
    gridListType[slot] = -1;
    gridSettingsPending[slot] = 0;
  }
  PlaceUnit(slot, table.unitRects[slot], 1);
  Invalidate();
}

// Takes the active unit off the page after a question. The last shown unit cannot be deleted,
// since the page would have no place left to split or retype.
void CComView2::DeleteUnit() {
  tree_entry* e = ActiveNode();
  if (!e || table.unitHidden[activeUnit] == 1) return;
  int shown = 0;
  for (int i = 0; i < table.unitCount; ++i)
    if (table.unitHidden[i] != 1) ++shown;
  if (shown < 2) return;
  if (AppMessageBox(GetSafeHwnd(), "您确定删除本单元吗？", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const int slot = activeUnit;
  tree_entry* up = tree.Collapse(e);
  // The slot is hidden and not removed, so the numbers of the other slots, which the tree and the
  // requests refer to, stay valid. The unit object lives on without a size until the page is
  // cleared.
  table.unitHidden[slot] = 1;
  table.unitRects[slot] = RECT{};
  if (CUnit* u = table.units[slot]) u->ProcessMsg(WM_SIZE, 0, 0);
  int first = -1;
  for (int i = 0; i < table.unitCount && first < 0; ++i)
    if (table.unitHidden[i] != 1) first = i;
  SetActive(first);
  if (up) tree.Layout(up == tree.root ? tree.root : up, pageRect, [&](tree_entry* leaf) {
    const int s = leaf->node.slot;
    if (s >= 0 && s < table.unitCount && leaf->node.share >= 1.f) PlaceUnit(s, leaf->node.rect, 3);
  });
  LayoutUnits(3);
  Invalidate();
}

// Writes an empty "tmp" layout and opens it for editing. Until that file is written the page is
// untouched, so both early refusals leave the shown layout as it was.
void CComView2::NewLayout() {
  if (g_PadPages.size() >= 100) {
    AppMessageBox(GetSafeHwnd(), "系统只能支持100个定制版面!", MB_ICONINFORMATION);
    return;
  }
  layout_doc doc;
  doc.name = "";
  const std::string path = LayoutFilePath("tmp");
  MakeDirs(g_PrivatePath + "pad\\");
  // The section name is spelt this way in the reading of RenameLayout too; the spelling is part of
  // the file format, and correcting it in one place would cut off the other.
  if (!WriteFileAtomic(path, "[DEAFULTGP]\r\nGPINDEX_VAR1=140\r\nUnitNum=1\r\n")) {
    AppMessageBox(GetSafeHwnd(), "版面文件无法保存!", MB_ICONWARNING);
    return;
  }
  // The shown layout is kept before the page starts the new one.
  if (layoutNo != -1 && fileName != "tmp") SaveLayout(-1);
  layoutNo = -2;
  editing = 1;
  ClearPage();
  // Forced, so that the empty file is loaded even when an unnamed layout is already shown.
  SwitchLayout(kUnnamedLayout, 1);
  AppMessageBox(GetSafeHwnd(), "提示:新建版面时,请点右键进行操作,\r\n新建完毕后,选择'退出设置版面'", MB_ICONINFORMATION);
}

// The save dialog through its hook; the names checked for the file system.
static int RunSaveDialog(CWnd* parent, std::string* name, std::string* file, int* cmd) {
  if (!g_RunLayoutSaveDlg) return IDCANCEL;
  return g_RunLayoutSaveDlg(parent, name, file, cmd);
}

// Ends editing and saves. An unnamed layout first needs names from the dialog; a cancel, a refused
// file name or "tmp", which is reserved for unnamed layouts, returns 0 with nothing changed. For
// an unnamed layout the CmdNum value comes from the dialog, not from the argument.
int CComView2::FinishEditing(int cmdNum) {
  if (fileName == "tmp") {
    std::string name, file;
    int cmd = -1;
    if (RunSaveDialog(this, &name, &file, &cmd) != IDOK || !IsSafeLayoutBaseName(file) || file == "tmp") return 0;
    layoutName = name.empty() ? file : name;
    fileName = file;
    cmdNum = cmd;
    editing = 0;
    // A new layout's file starts empty (the dialog confirmed replacing a file of that name).
    SaveLayout(cmdNum, true);
  } else {
    editing = 0;
    SaveLayout(cmdNum);
  }
  // The saved layout may be new in the list, so the list is read again first and the page's number
  // then looked up by display name. An index from before could point to another layout.
  LoadPadPages();
  layoutNo = FindPadPage(layoutName.c_str());
  UpdateTitle();
  RebuildLayoutBar();
  if (g_LayoutListChanged) g_LayoutListChanged();
  Invalidate();
  return 1;
}

void CComView2::ToggleEditing() {
  if (isFixed) return;
  // FinishEditing can be refused; editing then stays 1 and the title below still says so.
  if (editing) FinishEditing(-1);
  else editing = 1;
  for (int i = 0; i < table.unitCount; ++i)
    if (auto* m = dynamic_cast<CModuleUnit*>(table.units[i])) m->Arrange();
  UpdateTitle();
  RebuildLayoutBar();
  LayoutUnits(0);
  Invalidate();
}

// Saves the layout under its new names and then removes the old file. SaveLayout takes the names
// from the members, so they are changed before the save and put back, with the editing state, if
// it fails.
void CComView2::RenameLayout() {
  if (isFixed) return;
  std::string name = fileName == "tmp" ? "" : layoutName, file = fileName == "tmp" ? "" : fileName;
  const std::string oldFile = fileName, oldName = layoutName;
  int cmd = -1;
  const int wasEditing = editing;
  if (RunSaveDialog(this, &name, &file, &cmd) != IDOK || !IsSafeLayoutBaseName(file) || file == "tmp") return;
  // The tab switch set in the manager goes with the layout.
  const std::string oldPath = LayoutFilePath(oldFile);
  // Read from the old file before it can be removed. An unnamed layout has no setting to carry
  // over and counts as shown.
  const int showShortCut = oldFile != "tmp" ? ProfileGetInt("DEAFULTGP", "ShowShortCut", 1, oldPath) : 1;
  layoutName = name.empty() ? file : name;
  fileName = file;
  editing = 0;
  const bool sameFile = file == oldFile;
  if (!SaveLayout(cmd, !sameFile)) {
    layoutName = oldName;
    fileName = oldFile;
    editing = wasEditing;
    return;
  }
  if (!showShortCut) SetLayoutFileKey(LayoutFilePath(fileName), "ShowShortCut", "0");
  // The old file goes only once the new one is there and reads back.
  layout_doc check;
  // If four units were saved, four steps must be read back before the old file is removed.
  // Otherwise both files stay.
  if (!sameFile && oldFile != "tmp" && ReadLayoutFile(LayoutFilePath(fileName), &check, {}) &&
      check.steps.size() == saveOrder.size())
    RemoveFile(oldPath);
  // The initial layout is known by its display name, so the setting follows the new name; it would
  // otherwise point to nothing.
  if (oldName == g_InitialLayoutName && !g_InitialLayoutName.empty()) g_InitialLayoutName = layoutName;
  LoadPadPages();
  layoutNo = FindPadPage(layoutName.c_str());
  editing = wasEditing;
  UpdateTitle();
  RebuildLayoutBar();
  if (g_LayoutListChanged) g_LayoutListChanged();
}

// Removes the shown layout and its file after a question, then opens the initial layout, else the
// first of the list, else leaves an empty page. A fixed, an unnamed or the initial layout is not
// deleted.
void CComView2::DeleteLayout() {
  if (isFixed || fileName == "tmp") return;
  if (!g_InitialLayoutName.empty() && layoutName == g_InitialLayoutName) return;
  char text[200];
  std::snprintf(text, sizeof text, "您确定删除当前版面[%s]吗?", layoutName.c_str());
  if (AppMessageBox(GetSafeHwnd(), text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // Both names first: the switch below changes them.
  const std::string goneFile = fileName, goneName = layoutName;
  editing = 1;   // the page leaves this layout without saving it
  // Emptying the page here also keeps the file gone: SwitchLayout still tries to save the layout
  // it leaves, and SaveLayout writes nothing for an empty page.
  ClearPage();
  layoutNo = -2;
  RemoveFile(LayoutFilePath(goneFile));
  LoadPadPages();
  if (g_LayoutListChanged) g_LayoutListChanged();
  const int initial = g_InitialLayoutName.empty() ? -1 : FindPadPage(g_InitialLayoutName.c_str());
  if (initial >= 0) {
    SwitchLayout(initial, 1);
  } else if (!g_PadPages.empty()) {
    // Numbers refer to the list as read again after the removal. The switch is forced because it
    // must load whatever the number is.
    SwitchLayout(0, 1);
  } else {
    layoutNo = -1;
    layoutName.clear();
    fileName.clear();
    UpdateTitle();
    Invalidate();
  }
  RebuildLayoutBar();
}

// The context menu of editing. Its choice comes back as WM_COMMAND to this window and runs through
// OnPageCommand, with OnUpdatePageCommand giving the item states.
void CComView2::ShowEditMenu(POINT p) {
  CNewMenu menu;
  menu.CreatePopupMenu();
  CNewMenu types, quotes, groups;
  types.CreatePopupMenu();
  quotes.CreatePopupMenu();
  groups.CreatePopupMenu();
  for (const unit_command& c : kUnitCommands) {
    if (!*c.text) continue;
    if (c.command <= 33402) quotes.AppendMenu(MF_STRING, c.command, c.text);
  }
  if (g_GuiMarketCount > 0) {
    CNewMenu ds;
    ds.CreatePopupMenu();
    for (int n = 0; n < g_GuiMarketCount && n < kMaxGuiMarketGroups; ++n)
      ds.AppendMenu((UINT)MF_STRING | (n > 0 && n % 18 == 0 ? (UINT)MF_MENUBARBREAK : 0u), 33450 + (UINT)n,
                    GbkToUtf8(FieldText(g_GuiMarkets[n].name, sizeof g_GuiMarkets[n].name)));
    // Detach hands the submenu over to its parent menu. The local object ends with this block and
    // would otherwise take the menu with it.
    quotes.AppendMenu(MF_POPUP, (std::uintptr_t)ds.Detach(), "扩展行情");
  }
  types.AppendMenu(MF_POPUP, (std::uintptr_t)quotes.Detach(), "行情报价");
  for (const unit_command& c : kUnitCommands)
    if (*c.text && c.command > 33402) types.AppendMenu(MF_STRING, c.command, c.text);
  menu.AppendMenu(MF_POPUP, (std::uintptr_t)types.Detach(), "设置单元类型");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 33336, "左插入");
  menu.AppendMenu(MF_STRING, 33337, "右插入");
  menu.AppendMenu(MF_STRING, 33338, "上插入");
  menu.AppendMenu(MF_STRING, 33339, "下插入");
  menu.AppendMenu(MF_STRING, 33340, "删除单元");
  menu.AppendMenu(MF_SEPARATOR);
  // Group n has command 33626 + n, so group 1 is 33627; 33626 itself is the group-control switch
  // added below.
  for (int n = 1; n <= kLayoutGroups; ++n) groups.AppendMenu(MF_STRING, 33626 + (UINT)n, "分组" + std::to_string(n));
  menu.AppendMenu(MF_POPUP, (std::uintptr_t)groups.Detach(), "加入分组");
  menu.AppendMenu(MF_STRING, 33648, "无分组单元");
  menu.AppendMenu(MF_STRING, 33626, "设为组控单元");
  menu.AppendMenu(MF_STRING, 33652, "锁定单元宽度");
  menu.AppendMenu(MF_STRING, 33653, "锁定单元高度");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 33650, "退出设置版面");
  menu.AppendMenu(MF_STRING, 33649, "新建空白版面");
  menu.AppendMenu(MF_STRING, 33651, "删除当前版面");
  menu.AppendMenu(MF_STRING, 33625, "修改版面名称");
  POINT screen = p;
  ClientToScreen(&screen);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// The menu under the bar's first item. The choice is returned here and not sent, because it goes
// three ways: the page's own commands are run at once, 2100 to 2199 open a layout of the list, and
// the rest is posted to the main window.
void CComView2::ShowLayoutMenu() {
  CNewMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 33650, editing ? "退出设置版面" : "开始设置版面");
  menu.AppendMenu(MF_STRING, 33649, "新建空白版面");
  menu.AppendMenu(MF_STRING, 33651, "删除当前版面");
  menu.AppendMenu(MF_STRING, 33625, "修改版面名称");
  menu.AppendMenu(MF_STRING, 34393, "版面管理器");
  menu.AppendMenu(MF_STRING, 32799, "设置初始版面");
  menu.AppendMenu(MF_STRING, 32800, "显隐版面切换区");
  menu.AppendMenu(MF_SEPARATOR);
  for (std::size_t i = 0; i < g_PadPages.size() && i < 100; ++i)
    menu.AppendMenu((UINT)MF_STRING | (i > 0 && i % 28 == 0 ? (UINT)MF_MENUBARBREAK : 0u), 2100 + i, g_PadPages[i].name.c_str());
  POINT screen{0, 20};
  ClientToScreen(&screen);
  // The frame's commands (34393, 32799, 32800, 2100..) go to the main window.
  HWND owner = GetSafeHwnd();
  // Climbs to the widget without a parent, which is the main window.
  for (QWidget* w = this; w; w = w->parentWidget())
    if (!w->parentWidget()) owner = reinterpret_cast<HWND>(w);
  const UINT id = (UINT)menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this);
  if (!id) return;
  if (id == 33650 || id == 33649 || id == 33651 || id == 33625) OnPageCommand(id);
  else if (id >= 2100 && id < 2200) SwitchLayout((int)id - 2100, 0);
  else if (CWnd* top = CWnd::FromHandle(owner)) top->PostMessage(WM_COMMAND, id, 0);
}

// The page's own ranges and ids come first, then the commands meant for a unit, then the host's.
// OnUpdatePageCommand asks in the same order, so an item's state comes from the same place that
// will run it.
BOOL CComView2::OnPageCommand(UINT id) {
  if (id >= 33380 && id <= 33513) {
    RetypeUnit(id);
    return TRUE;
  }
  if (id >= 33627 && id <= 33646) {
    tree_entry* e = ActiveNode();
    if (!e) return TRUE;
    // Turns the command into a group code: 33627 gives 4 (group 1) and 33646 gives 23 (group 20).
    // Table and node both hold the code and must be changed together.
    const int code = (int)id - 33626 + 3;
    table.unitGroups[activeUnit] = (std::int16_t)code;
    e->node.group = (std::int16_t)code;
    SetUnitStock(table.units[activeUnit], groupStock[code - 4]);
    if (CUnit* u = table.units[activeUnit]) u->ProcessMsg(WM_PAINT, 1, 0);
    return TRUE;
  }
  if (id >= 19401 && id < 19401 + 100) {
    // Posted, not called: the switch rebuilds the bar, and the click that brought this command is
    // still being handled by it.
    PostMessage(UM_LAYOUT_LOAD, id - 19401, 0);
    return TRUE;
  }
  switch (id) {
    case 19400: ShowLayoutMenu(); return TRUE;
    case 33336: case 33337: case 33338: case 33339: InsertUnit(id); return TRUE;
    case 33340: DeleteUnit(); return TRUE;
    case 33648:
      if (tree_entry* e = ActiveNode()) e->node.IsLocked = !e->node.IsLocked;
      return TRUE;
    case 33626:
      if (tree_entry* e = ActiveNode()) e->node.IsContrallUnit = !e->node.IsContrallUnit;
      return TRUE;
    case 33652: case 33653:
      if (tree_entry* e = ActiveNode()) {
        layout_node& n = e->node;
        // Works as a switch: a unit 300 pixels wide is fixed at 300, and the next use sets 0,
        // which frees it again. The height below goes the same way.
        if (id == 33652) n.Fixed_Width = n.Fixed_Width > 0 ? 0 : RectWidth(n.rect);
        else n.Fixed_Height = n.Fixed_Height > 0 ? 0 : RectHeight(n.rect);
        CLayoutTree::ApplyFixedSizes(e);
      }
      return TRUE;
    case 33650: ToggleEditing(); return TRUE;
    case 33649: NewLayout(); return TRUE;
    case 33651: DeleteLayout(); return TRUE;
    case 33625: RenameLayout(); return TRUE;
    case 9490: g_LayoutLinkage = g_LayoutLinkage ? 0 : 2; return TRUE;
    case 33186:
      if (activeUnit >= 0 && table.unitTypes[activeUnit] == ZST_UNIT) SendToUnit(activeUnit, UM_ZST_SWITCH_MODE);
      return TRUE;
    default: break;
  }
  if (RelayCommand(id)) return TRUE;
  const BOOL done = OnHostCommand(id);
  // A security added to or taken from a sector or the favourites: the grids
  // of the page that show such a list take it again.
  if (id >= 32795 && id <= 32797) PostMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
  return done;
}

BOOL CComView2::OnUpdatePageCommand(UINT id, int* enabled, int* checked) {
  *enabled = 1;
  *checked = 0;
  tree_entry* e = ActiveNode();
  if (id >= 33380 && id <= 33513) {
    // A slot whose unit could not be made still has its leaf, and may be retyped; otherwise the
    // user could not get rid of it that way. Command 33446 does not ask for an active unit at all.
    const bool known = LayoutUnitCommandCode(id) >= 0;
    *enabled = known && UnitCommandAllowed(id) && (id == 33446 || TestUnitSlot(activeUnit, 5) || (e && !table.units[activeUnit]));
    return TRUE;
  }
  // Group code plus 33623 is the command of that group: code 4 belongs to 33627.
  if (id >= 33627 && id <= 33646) {
    *enabled = TestUnitSlot(activeUnit, 2069) || (e && !e->node.IsLocked) ? 1 : 0;
    *checked = e && e->node.group + 33623 == (int)id ? 1 : 0;
    return TRUE;
  }
  switch (id) {
    case 33336: case 33337: case 33338: case 33339: *enabled = e ? 1 : 0; return TRUE;
    // The same count as in DeleteUnit, so the item is grey when the deletion would be refused.
    case 33340: {
      int shown = 0;
      for (int i = 0; i < table.unitCount; ++i)
        if (table.unitHidden[i] != 1) ++shown;
      *enabled = e && shown > 1 ? 1 : 0;
      return TRUE;
    }
    case 33648: *enabled = e ? 1 : 0; *checked = e && e->node.IsLocked ? 1 : 0; return TRUE;
    case 33626: *enabled = e ? 1 : 0; *checked = e && e->node.IsContrallUnit ? 1 : 0; return TRUE;
    case 33652: *enabled = e ? 1 : 0; *checked = e && e->node.Fixed_Width > 0 ? 1 : 0; return TRUE;
    case 33653: *enabled = e ? 1 : 0; *checked = e && e->node.Fixed_Height > 0 ? 1 : 0; return TRUE;
    case 33650: *enabled = !isFixed; *checked = editing; return TRUE;
    case 33649: *enabled = layoutName != "tmp"; return TRUE;
    case 33651:
      *enabled = !isFixed && fileName != "tmp" && layoutNo >= 0 &&
                 (g_InitialLayoutName.empty() || layoutName != g_InitialLayoutName);
      return TRUE;
    case 33625: *enabled = !isFixed && layoutNo != -1; return TRUE;
    case 9490: *checked = g_LayoutLinkage == 2; return TRUE;
    // 切换走势模式 of the intraday chart picked on the page (its menu asks the page first).
    case 33186: *enabled = activeUnit >= 0 && activeUnit < table.unitCount && table.unitTypes[activeUnit] == ZST_UNIT; return TRUE;
    // 双品种组合 is the chart page's: a layout shows no second security.
    case 34050: *enabled = 0; return TRUE;
    default: break;
  }
  if (OnUpdateRelay(id, enabled, checked)) return TRUE;
  return OnUpdateHostCommand(id, enabled, checked);
}

// ---- drawing ----

std::string CComView2::SlotNotice(int slot) const {
  // An empty result means that the unit draws itself. Otherwise a slot without a unit, or with a
  // placeholder, gets a text: no right to the kind when the unit is missing and the right is too,
  // "not available at present" in the other cases.
  if (slot < 0 || slot >= table.unitCount) return "";
  const int type = table.unitTypes[slot], style = table.unitStyles[slot];
  if (type == -1 && style == -1) return "";
  const bool placeholder = dynamic_cast<CPlaceholderUnit*>(table.units[slot]) != nullptr;
  if (table.units[slot] && !placeholder) return "";
  // The keyword read from the file comes first, since a kind unknown here has no keyword of its
  // own.
  const std::string word = !slotTypeWord[slot].empty() ? slotTypeWord[slot] : (UnitTypeKeyword(type) ? UnitTypeKeyword(type) : "");
  if (!table.units[slot] && type >= 0 && !LayoutUnitAllowed(type, style)) return "无权使用此单元 " + word;
  return "此单元暂不可用 " + word;
}

void CComView2::DrawBlankUnit(CDC* dc, int slot) {
  if (!dc) return;
  const RECT r = table.unitRects[slot];
  // The fill reaches 3 pixels past the rectangle and so over the frame lines; OnDraw draws the
  // frames after the units and restores them.
  RECT wide{r.left, r.top, r.right + 3, r.bottom + 3};
  dc->FillSolidRect(&wide, g_Colors[0]);
  const bool blank = table.unitTypes[slot] == -1 && table.unitStyles[slot] == -1;
  const std::string text = blank ? (editing ? "空白单元 请点右键进行操作" : "空白单元") : SlotNotice(slot);
  if (text.empty()) return;
  CFont* old = g_DrawKit.SelectFont(dc, 1);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(g_Colors[9]);
  RECT t = r;
  dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  g_DrawKit.RestoreFont(dc, old);
}

void CComView2::DrawFrames(CDC* dc) {
  if (!dc) return;
  CBrush frame(g_Colors[1]);
  CBrush active(g_Colors[7]);
  for (int i = 0; i < table.unitCount; ++i) {
    if (table.unitHidden[i] == 1) continue;
    const RECT& r = table.unitRects[i];
    if (RectWidth(r) < 1 || RectHeight(r) < 1) continue;
    RECT f{r.left, r.top, r.right + 1, r.bottom + 1};
    dc->FrameRect(&f, i == activeUnit ? &active : &frame);
  }
}

// Paints in layers: units and notices, then the frames, then the guide of a drag on top. Each
// later layer covers what the earlier one drew over its lines.
void CComView2::OnDraw() {
  CPaintDC dc(this);
  // The units get WM_PAINT without a device context; the scope makes this one available to them
  // while the function runs.
  CUnitPaintScope scope(&dc);
  RECT rc;
  GetClientRect(&rc);
  if (table.unitCount <= 0) {
    dc.FillSolidRect(&rc, g_Colors[0]);
    return;
  }
  for (int i = 0; i < table.unitCount; ++i) {
    if (table.unitHidden[i] == 1 || RectWidth(table.unitRects[i]) < 1 || RectHeight(table.unitRects[i]) < 1) continue;
    const bool blank = table.unitTypes[i] == -1 && table.unitStyles[i] == -1;
    CUnit* u = table.units[i];
    const bool notice = !SlotNotice(i).empty();
    if (blank || !u) {
      DrawBlankUnit(&dc, i);
      continue;
    }
    u->ProcessMsg(WM_PAINT, 0, 0);
    // A placeholder unit exists and has painted, so its notice goes over it.
    if (notice) DrawBlankUnit(&dc, i);
  }
  DrawFrames(&dc);
  DrawDragGuide(&dc);
}

// ---- input ----

void CComView2::OnKeyDown(UINT vk, LPARAM lParam) {
  // Shift+Enter opens the security of the active list outside the page.
  if (vk == VK_RETURN && GetKeyState(VK_SHIFT) < 0) {
    PostMessage(WM_COMMAND, 32793, 0);
    return;
  }
  if (activeUnit < 0 || !TestUnitSlot(activeUnit, 21)) return;
  if (vk == VK_RETURN) {
    // 405 asks for a shown list unit that controls its group. Enter in any other unit goes on to
    // the unit as an ordinary key.
    if (TestUnitSlot(activeUnit, 405)) {
      const LRESULT s = table.units[activeUnit]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
      ShowStock((int)(std::int16_t)s);
      const int g = table.unitGroups[activeUnit];
      // Remembers the grid or list the group's security came from, so that Page Up and Page Down
      // over a chart of this group step through the same list.
      if (g >= 4 && g <= 23) groupSourceUnit[g - 4] = (std::int16_t)activeUnit;
      return;
    }
  }
  if (vk == VK_NEXT || vk == VK_PRIOR) {
    // The page moves on key up (OnKeyUp); on key down a grid turns its page,
    // the charts and the quote panel wait, the tick lists too.
    const int type = table.unitTypes[activeUnit];
    if (type == 3 || type == 4 || type == 5 || type == 7) return;
    // Types 0 to 2 get nothing on key down, since the page steps their security on key up; sending
    // the key as well would make one press act twice.
    if (type < 0 || type > 2) table.units[activeUnit]->ProcessMsg(WM_KEYDOWN, vk, lParam);
    UpdateTitle();
    return;
  }
  table.units[activeUnit]->ProcessMsg(WM_KEYDOWN, vk, lParam);
}

void CComView2::OnKeyUp(UINT vk, LPARAM lParam) {
  if (activeUnit < 0 || !TestUnitSlot(activeUnit, 21)) return;
  // Only the two paging keys are split between key down and key up; every other key goes straight
  // to the unit.
  if (vk != VK_NEXT && vk != VK_PRIOR) {
    table.units[activeUnit]->ProcessMsg(WM_KEYUP, vk, lParam);
    return;
  }
  const int type = table.unitTypes[activeUnit];
  if (type >= 0 && type <= 2) {
    // A chart or quote panel of a user group: the group steps through its list.
    const int g = table.unitGroups[activeUnit];
    if (g >= 4 && g <= 23) ShowStock(NextGroupStock(groupStock[g - 4], vk == VK_NEXT));
    return;
  }
  // The lists that were skipped on key down get it now, so they turn one page per press however
  // long the key is held. A grid has turned already and receives the plain key up.
  if (type == 3 || type == 4 || type == 5 || type == 7) table.units[activeUnit]->ProcessMsg(WM_KEYDOWN, vk, lParam);
  else if (type == HQGRID_UNIT) table.units[activeUnit]->ProcessMsg(WM_KEYUP, vk, lParam);
}

int CComView2::NextGroupStock(int stock, int down) {
  // The list the group steps through: the grid its security was last chosen
  // from (a slot of the first 20), else the first group-control list unit of
  // another group, else the first list unit of another group, when a grid.
  const int g = activeUnit >= 0 && activeUnit < kMaxUnits ? table.unitGroups[activeUnit] : -1;
  auto isGrid = [&](int slot) {
    return slot >= 0 && slot < table.unitCount && table.units[slot] && table.unitTypes[slot] == HQGRID_UNIT &&
           table.unitHidden[slot] != 1;
  };
  int grid = -1;
  // The remembered slot counts only while it still holds a shown grid; after a retype or deletion
  // the search below takes over.
  if (g >= 4 && g <= 23 && groupSourceUnit[g - 4] < 20 && isGrid(groupSourceUnit[g - 4])) grid = groupSourceUnit[g - 4];
  if (grid < 0) {
    int first = -1, control = -1;
    for (int i = 0; i < table.unitCount; ++i) {
      // 8341 asks for a shown list unit outside the active unit's group.
      if (!TestUnitSlot(i, 8341)) continue;
      if (first < 0) first = i;
      if (control < 0 && TestUnitSlot(i, 0x100)) control = i;
    }
    const int pick = control >= 0 ? control : first;
    // The pick may be another kind of list, a ranking for instance. Then no grid is used and the
    // step goes through the securities table.
    if (isGrid(pick)) grid = pick;
  }
  if (grid >= 0) {
    const LRESULT s = table.units[grid]->ProcessMsg(UM_UNIT_ROW_NEIGHBOUR, down ? 1 : 0, (LPARAM)stock);
    if (s >= 0 && Rec((int)(std::int16_t)s)) return (int)(std::int16_t)s;
  }
  // Otherwise the next or previous security of the table.
  const int count = g_StockTable ? g_StockTable->GetCount(10) : 0;
  if (count <= 0) return stock;
  // Steps in a ring: with 5000 securities, 4999 goes on to 0 and 0 goes back to 4999.
  int n = stock + (down ? 1 : -1);
  if (n >= count) n = 0;
  if (n < 0) n = count - 1;
  return n;
}

// Routes the mouse between units and splitter bars. While a bar is dragged the units get no moves;
// a unit the mouse has left is told once, through lastMouseUnit.
void CComView2::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int slot = UnitAtPoint(p.x, p.y);
  switch (message) {
    case WM_MOUSEMOVE: {
      hoverUnit = slot;
      if (dragging) OnDragMove(p);
      if (!dragging) {
        if (slot != lastMouseUnit) {
          if (TestUnitSlot(lastMouseUnit, 5)) SendToUnit(lastMouseUnit, UM_UNIT_MOUSE_LEAVE, wParam, lParam);
          lastMouseUnit = slot;
        }
        // splitterHover still holds the result of the previous move, as the bar under this point
        // is looked up just below.
        if (splitterHover == 0 && slot >= 0 && table.units[slot]) SendToUnit(slot, WM_MOUSEMOVE, wParam, lParam);
      }
      const int bar = tree.BarAt(p);
      // Direction 1 is a bar between units side by side, moved left and right; -1 is one between
      // units above each other.
      splitterHover = bar >= 0 ? tree.bars[(std::size_t)bar].direction : 0;
      if (!dragging) SetCursor(LoadCursor(splitterHover == 1 ? IDC_SIZEWE : splitterHover == -1 ? IDC_SIZENS : IDC_ARROW));
      return;
    }
    case WM_LBUTTONDOWN: {
      if (slot >= 0 && slot != activeUnit) SetActive(slot);
      const int bar = tree.BarAt(p, true);
      if (bar >= 0) {
        dragBar = bar;
        dragging = 1;
        // With the capture the moves and the release arrive even when the mouse leaves the window;
        // without it the drag could miss its end.
        SetCapture();
        return;
      }
      if (TestUnitSlot(activeUnit, 5)) SendToUnit(activeUnit, message, wParam, lParam);
      return;
    }
    case WM_LBUTTONUP:
      if (dragging) {
        // Cleared first, so the repaints caused below no longer draw the guide.
        dragging = 0;
        ReleaseCapture();
        if (dragBar >= 0 && dragBar < (int)tree.bars.size()) {
          tree_entry* split = tree.bars[(std::size_t)dragBar].entry;
          // The bar is moved once, to the point of release. Only the part of the tree under this
          // split is laid out again, in mode 0, as a new size needs no new data here.
          if (CLayoutTree::DragBar(split, p.x, p.y)) {
            tree.Layout(split, pageRect, [&](tree_entry* leaf) {
              const int s = leaf->node.slot;
              if (s >= 0 && s < table.unitCount && leaf->node.share >= 1.f) PlaceUnit(s, leaf->node.rect, 0);
            });
          }
        }
        dragBar = -1;
        dragGuide = -1;
        splitterHover = 0;
        Invalidate();
        return;
      }
      if (TestUnitSlot(slot, 21)) SendToUnit(slot, message, wParam, lParam);
      return;
    case WM_LBUTTONDBLCLK:
      if (slot >= 0) SetActive(slot);
      if (!TestUnitSlot(slot, 21)) return;
      if (TestUnitSlot(slot, 128)) {
        // -2 stands for "not on that column", and the selected row is taken instead; -1 means that
        // the column was hit but the row has no such share.
        LRESULT s = -2;
        // On a grid's Hong Kong share column: that share (nothing when the row has none).
        if (table.unitTypes[slot] == HQGRID_UNIT) s = table.units[slot]->ProcessMsg(UM_UNIT_EXT_COLUMN_STOCK, 0, lParam);
        if (s == -1) return;
        if (s == -2) s = table.units[slot]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
        ShowStock((int)(std::int16_t)s);
        const int g = table.unitGroups[slot];
        if (g >= 4 && g <= 23) groupSourceUnit[g - 4] = (std::int16_t)slot;
      } else {
        SendToUnit(slot, message, wParam, lParam);
      }
      return;
    case WM_RBUTTONDOWN:
      if (slot >= 0) SetActive(slot);
      // While editing, the right button belongs to the page's menu, which opens on release; the
      // press merely selects the unit.
      if (!editing && TestUnitSlot(activeUnit, 5)) SendToUnit(activeUnit, message, wParam, lParam);
      return;
    case WM_RBUTTONUP:
      if (editing) {
        ShowEditMenu(p);
        return;
      }
      if (TestUnitSlot(slot, 21)) SendToUnit(slot, message, wParam, lParam);
      return;
    default: return;
  }
}

BOOL CComView2::PreTranslateMessage(host_msg* m) { return CUnitHostView::PreTranslateMessage(m); }

// ---- timers, quotes and answers ----

int CComView2::RefreshQuotes() {
  if (!g_Online || PageIsDownloading() || !g_StockTable) return 0;
  // Fifty records of 7 bytes: the market, then the six characters of the code without a
  // terminator.
  char home[50 * 7];
  int nHome = 0;
  ++refreshRound;
  // Skips what the request cannot carry or need not repeat: numbers without a record, extended
  // securities (from 10000 up), special Shenzhen indices, anything past the fiftieth and a
  // security already in the list.
  auto add = [&](int stock) {
    security_record* s = Rec(stock);
    if (!s || nHome >= 50 || stock >= 10000 || IsSzSpecialIndex(s)) return;
    for (int i = 0; i < nHome; ++i)
      if (home[i * 7] == (char)s->market && std::memcmp(home + i * 7 + 1, s->code, 6) == 0) return;
    char* p = home + nHome * 7;
    std::memset(p, 0, 7);
    p[0] = (char)s->market;
    std::memcpy(p + 1, s->code, strnlen(s->code, 6));
    ++nHome;
  };
  for (int g = 0; g < kLayoutGroups; ++g)
    if (IsGroupShown(g + 4)) add(groupStock[g]);
  if (IsGroupShown(2)) add(shIndexStock);
  if (IsGroupShown(3)) add(szIndexStock);
  // Units that show something other than their group's security, such as locked ones, are asked
  // for theirs. Lists are left out by mask 85, since grids fetch their own quotes.
  for (int i = 0; i < table.unitCount && nHome < 50; ++i) {
    if (!table.units[i] || !TestUnitSlot(i, 85)) continue;
    const int s = (int)(std::int16_t)table.units[i]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
    if (!IsGroupStock(s)) add(s);
  }
  if (nHome == 0) return 0;
  SendMessage(UM_SET_REQUEST_ID, 0, 0);
  // The tag marks the answer as the page's own, so OnHqAnswerToUnits does not read a unit slot out
  // of it.
  g_ReqTag = UM_PAGE_QUOTE_TAG;
  // The mode holds for this one request and is set back to 1 right after it, as the next sender
  // relies on that value.
  g_ProtocolMode = IsLevel2Enabled() ? 1 : 2;
  if (g_HqProtocol) g_HqProtocol->ReqStockQuotes(reinterpret_cast<const stock_key7*>(home), nHome);
  g_ProtocolMode = 1;
  return 1;
}

void CComView2::OnPageTimer(UINT id) {
  OnPageTimerToUnits(id);
  // Units refreshed by the timer drew over the guide of a drag.
  if (dragging && dragGuide >= 0) {
    CClientDC dc(this);
    DrawDragGuide(&dc);
  }
}

void CComView2::OnPageTimerToUnits(UINT id) {
  // True during trading hours. The grid timers do not depend on it but on the page being in front;
  // the others stop outside trading hours, except for auto paging.
  const bool gate = IsOutsideTradingHours() == 0;
  IViewRegistry* reg = GetViewRegistry();
  const bool active = reg && reg->GetActiveView() == this;
  switch (id) {
    case PAGE_TIMER_1: case PAGE_TIMER_2: case PAGE_TIMER_3:
      if (!active) break;
      for (int i = 0; i < table.unitCount; ++i)
        if (table.units[i] && table.unitTypes[i] == HQGRID_UNIT && table.unitHidden[i] != 1) table.units[i]->ProcessMsg(WM_TIMER, id, 0);
      break;
    case PAGE_TIMER_5S: case PAGE_TIMER_1S: case PAGE_TIMER_25S: case PAGE_TIMER_1500MS:
      if (gate) SendToUnits(WM_TIMER, id, 0);
      break;
    case PAGE_TIMER_REFRESH:
      if (gate) RefreshQuotes();
      break;
    case PAGE_TIMER_AUTOPAGE:
      if (!autoPage) break;
      // Auto paging belongs to the page the user looks at.
      if (!active) {
        // Auto paging is switched off, not paused: it does not start again when the page returns
        // to the front.
        autoPage = 0;
        break;
      }
      AutoPageStep();
      break;
    case PAGE_TIMER_INFO: case PAGE_TIMER_RANK: case PAGE_TIMER_GLHQ: {
      if (!gate) break;
      // Each of these three timers belongs to one kind of unit, and only shown units of that kind
      // receive it.
      const int want = id == PAGE_TIMER_INFO ? ZST_UNIT : id == PAGE_TIMER_RANK ? ZHSORT_UNIT : GLHQ_UNIT;
      for (int i = 0; i < table.unitCount; ++i)
        if (table.units[i] && table.unitTypes[i] == want && table.unitHidden[i] != 1) table.units[i]->ProcessMsg(WM_TIMER, id, 0);
      break;
    }
    default: break;
  }
}

void CComView2::OnHqAnswer2(WPARAM index) {
  OnHqAnswerToUnits(index);
  // A unit that drew its answer drew over the guide of a drag.
  if (dragging && dragGuide >= 0) {
    CClientDC dc(this);
    DrawDragGuide(&dc);
  }
}

void CComView2::OnHqAnswerToUnits(WPARAM index) {
  // Index 1 is the extended-market connection, any other the ordinary one; each has its own
  // header. The request number is compared in 16 bits, as that is all the header carries.
  const hq_answer_header& h = index == 1 ? g_DsAnswerHeader : g_HqAnswerHeader;
  if (h.tag != UM_PAGE_QUOTE_TAG && h.req_id == (unsigned short)requestId) {
    short slot = -1, sub = 0;
    SplitUnitTag((short)h.tag, &slot, &sub);
    // The grid's own quote answers: only to a grid unit that is there, in a slot of the page.
    if ((sub == 100 && index == 1) || (sub == 99 && index == 0)) {
      // Sub 99 on the ordinary connection and 100 on the extended one are a grid's quotes. The
      // answer ends here even if the slot no longer holds a shown grid, so it cannot reach the
      // unit that took its place.
      if (slot >= 0 && slot < table.unitCount && slot < kMaxUnits && table.units[slot] &&
          table.unitTypes[slot] == HQGRID_UNIT && table.unitHidden[slot] != 1)
        table.units[slot]->ProcessMsg(UM_HQ_ANSWER, (WPARAM)(std::uint8_t)sub, 0);
      return;
    }
  }
  OnHqAnswer(index, 0);
}

// Gathers the securities on the page, as RefreshQuotes does, whose statistics (which 1) or brief
// data (otherwise) are old. Only markets 0 and 1 count, each security once and at most max of
// them; without an output array the result is 0.
int CComView2::CollectStaleStocks(int which, std::int16_t* out, int max) {
  std::vector<int> stocks;
  for (int g = 0; g < kLayoutGroups; ++g)
    if (IsGroupShown(g + 4)) stocks.push_back(groupStock[g]);
  if (IsGroupShown(2)) stocks.push_back(shIndexStock);
  if (IsGroupShown(3)) stocks.push_back(szIndexStock);
  for (int i = 0; i < table.unitCount; ++i) {
    if (!table.units[i] || !TestUnitSlot(i, 85)) continue;
    const int s = (int)(std::int16_t)table.units[i]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
    if (!IsGroupStock(s)) stocks.push_back(s);
  }
  const int now = NowSeconds();
  int n = 0;
  for (int s : stocks) {
    security_record* r = s >= 0 && s < 10000 ? Rec(s) : nullptr;
    if (!r || IsSzSpecialIndex(r) || n >= max || (r->market != 0 && r->market != 1)) continue;
    bool listed = false;
    for (int k = 0; k < n && out; ++k) listed = listed || out[k] == s;
    const int stamp = which == 1 ? r->stat_arrival : r->brief_arrival;
    // 21641 seconds, a little over six hours, since the data last arrived.
    if (!listed && now - stamp >= 21641 && out) out[n++] = (std::int16_t)s;
  }
  return n;
}

int CComView2::HasStockUnit() {
  for (int i = 0; i < table.unitCount; ++i) {
    const int t = table.unitTypes[i];
    if (table.units[i] && (t == ZST_UNIT || t == FXT_UNIT || t == HQ_UNIT || t == TICK_UNIT || t == TICKZST_UNIT ||
                           t == F10_UNIT || t == ZLGJT_UNIT || t == ZLFXB_UNIT))
      return 1;
  }
  return 0;
}

void CComView2::ShowSecurity(const char* code, int market) {
  const int n = g_StockTable && code ? g_StockTable->FindIndex(code, market) : -1;
  if (n >= 0) ShowStock(n);
}

// With shownOnly false, hidden units get the message too; the broadcast of a module unit uses
// that.
void CComView2::SendToUnits(UINT message, WPARAM wParam, LPARAM lParam, bool shownOnly) {
  for (int i = 0; i < table.unitCount && i < kMaxUnits; ++i)
    if (table.units[i] && (!shownOnly || table.unitHidden[i] != 1)) table.units[i]->ProcessMsg(message, wParam, lParam);
}

// ---- window ----

int CComView2::OnCreate() {
  m_bar = std::make_unique<CSwitchEx>(GetSafeHwnd(), this);
  m_bar->SetStyle(0);
  if (!m_bar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, this, kLayoutBarId)) return -1;
  return 0;
}

// Registers the page, makes the bar if WM_CREATE has not done so, lays out and then opens the
// initial layout. Without one the page stays empty, and OnDraw fills it with the background
// colour.
void CComView2::OnInitialUpdate() {
  CUnitHostView::OnInitialUpdate();
  if (IViewRegistry* reg = GetViewRegistry()) reg->AddView("定制版面", this);
  RECT rc;
  GetClientRect(&rc);
  pageRect = rc;
  if (!m_bar) OnCreate();
  RecalcLayout();
  const int initial = g_InitialLayoutName.empty() ? -1 : FindPadPage(g_InitialLayoutName.c_str());
  if (initial >= 0) SwitchLayout(initial, 1);
  RebuildLayoutBar();
}

LRESULT CComView2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPreTranslated(message)) {
    host_msg m{message, wParam, lParam};
    if (PreTranslateMessage(&m)) return 0;
  }
  // These notices concern charts, so only shown intraday and analysis units receive them.
  if (message == UM_SEND_MINE || message == UM_REREAD_GGBW || message == UM_REQ_FLZL) {
    for (int i = 0; i < table.unitCount; ++i)
      if ((table.unitTypes[i] == ZST_UNIT || table.unitTypes[i] == FXT_UNIT) && TestUnitSlot(i, 21))
        table.units[i]->ProcessMsg(message, wParam, lParam);
    return 0;
  }
  switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_SIZE: RecalcLayout(); return 0;
    case WM_PAINT: OnDraw(); return 0;
    case WM_KEYDOWN: OnKeyDown((UINT)wParam, lParam); return 0;
    case WM_KEYUP: OnKeyUp((UINT)wParam, lParam); return 0;
    case WM_CHAR:
      if (TestUnitSlot(activeUnit, 21)) SendToUnit(activeUnit, message, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel pages as Page Down (towards the user) and Page Up do: key down, then key up.
      const UINT vk = (short)HIWORD(wParam) < 0 ? VK_NEXT : VK_PRIOR;
      // Both calls are needed: a grid turns its page on key down, while charts and trade lists
      // move on key up.
      OnKeyDown(vk, 0);
      OnKeyUp(vk, 0);
      return 0;
    }
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      if (IViewRegistry* reg = GetViewRegistry()) reg->SetActive(1, this);
      // Lists changed while another page was in front: the grids reload theirs.
      PostMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
      break;
    case UM_REFRESH_BLOCK_LISTS:
      if (g_BlockListsChanged) {
        // The flag is shared by the whole program: whoever handles it first clears it, and
        // messages posted afterwards find nothing to do.
        g_BlockListsChanged = 0;
        for (int i = 0; i < table.unitCount; ++i)
          if (table.units[i] && table.unitTypes[i] == HQGRID_UNIT) table.units[i]->ProcessMsg(UM_REFRESH_BLOCK_LISTS, 0, 0);
      }
      return 0;
    case WM_KILLFOCUS:
      if (dragging) {
        // A drag cannot go on without the focus, so it is dropped and the units keep their sizes.
        dragging = 0;
        ReleaseCapture();
      }
      break;
    case WM_COMMAND:
      if (OnPageCommand(LOWORD(wParam))) return 0;
      break;
    case WM_UPDATE_COMMAND_UI: {
      auto* ui = reinterpret_cast<CCmdUI*>(lParam);
      int en = 1, ck = 0;
      // 0 tells the caller that the id is not known here and that its state was not set.
      if (!ui || !OnUpdatePageCommand((UINT)wParam, &en, &ck)) return 0;
      ui->Enable(en);
      ui->SetCheck(ck);
      return 1;
    }
    case UM_HQ_ANSWER: OnHqAnswer2(wParam); return 0;
    case UM_LAYOUT_LOAD: SwitchLayout((int)wParam, (int)lParam); return 0;
    case 2228: case 2260: case 9001:
      if (const int g = RelayGrid(true); g >= 0) SendToUnit(g, message, wParam, lParam);
      return 0;
    case 2132: case 2139: {
      // The initial layout is loaded again; the 1 forces it even if it is the one shown.
      const int initial = g_InitialLayoutName.empty() ? -1 : FindPadPage(g_InitialLayoutName.c_str());
      if (initial >= 0) PostMessage(UM_LAYOUT_LOAD, (WPARAM)initial, 1);
      return 0;
    }
    case UM_UNIT_NOTIFY: OnUnitNotify(wParam, lParam); return 0;
    case UM_VIEW_COMMAND: {
      if (const int g = RelayGrid(true); g >= 0) SendToUnit(g, message, wParam, lParam);
      // The chart commands of the main frame: to the active analysis chart.
      const int w = (int)wParam;
      // A locked chart does not take the main frame's chart commands. The ranges carry a number:
      // 20005 arrives at the chart as message 1133 with value 5, 32003 as 1134 with 3. Values 801
      // to 812 become the host commands 4200 to 4211.
      const bool chart = activeUnit >= 0 && table.unitTypes[activeUnit] == FXT_UNIT && TestUnitSlot(activeUnit, 2069);
      if (chart && w == 8) SendToUnit(activeUnit, WM_KEYDOWN, VK_F8, 0);
      else if (chart && w >= 20000 && w < 32000) SendToUnit(activeUnit, 1133, (WPARAM)(w - 20000), 0);
      else if (chart && w >= 32000) SendToUnit(activeUnit, 1134, (WPARAM)(w - 32000), 0);
      else if (w >= 801 && w <= 812) OnHostCommand(4200 + (UINT)(w - 801));
      return 0;
    }
    case UM_LAYOUT_BAR_REBUILD: RecalcLayout(); RebuildLayoutBar(); return 0;
    case UM_UNIT_BROADCAST: {
      // A module unit's notice (its record: the message and its two values) to every unit.
      const auto* rec = reinterpret_cast<const unit_broadcast_record*>(wParam);
      // wParam is a pointer to the sender's record, so the message has to be sent, not posted: the
      // record must still exist while it is read.
      if (rec) SendToUnits(rec->message, (WPARAM)rec->wParam, (LPARAM)rec->lParam, false);
      return 1;
    }
    case UM_UNIT_RESET_LIST:
      for (int i = 0; i < table.unitCount; ++i)
        if (table.units[i] && (table.unitTypes[i] == BIGVOL_UNIT || table.unitTypes[i] == RADAR_UNIT)) table.units[i]->ProcessMsg(message, 0, 0);
      return 0;
    case UM_PAGE_REDRAW: SendToUnits(WM_PAINT, 0, 0); return 0;
    case 6041:
      // The extended markets changed: the free grids rebuild their full tab bar.
      for (int i = 0; i < table.unitCount; ++i)
        if (table.units[i] && table.unitTypes[i] == HQGRID_UNIT && table.unitStyles[i] == 800)
          table.units[i]->ProcessMsg(6041, 0, 0);
      return 0;
    case UM_RECONNECTED:
      NewRequestRound();
      // The units ask for everything again below, and ShowStock ignores choices for the next
      // second as after a load.
      loadStampMs = NowMs();
      for (int i = 0; i < table.unitCount; ++i)
        if (table.units[i] && TestUnitSlot(i, 0x100015)) table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
      Invalidate();
      return 0;
    case WM_DESTROY:
      // Saves on closing only a listed layout that is not being edited. Changes still under
      // editing are dropped, because editing ends through FinishEditing.
      if (!editing && !m_destroying && layoutNo >= 0) SaveLayout(-1);
      break;
    default: break;
  }
  return HostProc(message, wParam, lParam);
}

// ---- relays ----

namespace {

// The text dialog of the page (the shell installs the marks' note dialog); IDCANCEL without one.
int RunTextDialog(CWnd* parent, int kind, std::string* text) {
  return g_RunLayoutTextDlg ? g_RunLayoutTextDlg(parent, kind, text) : IDCANCEL;
}

bool In(UINT id, UINT a, UINT b) { return id >= a && id <= b; }

// The list commands that go to a grid of the page.
bool IsGridRange(UINT id) {
  return In(id, 32100, 32147) || In(id, 34070, 34092) || In(id, 9123, 9154) || In(id, 9201, 9252) ||
         In(id, 33779, 33878) || In(id, 34401, 34500) || In(id, 34600, 34799) || In(id, 34879, 35278);
}
// Those that, without a grid on the page, go to the quote view.
bool IsGridOrViewRange(UINT id) { return In(id, 31977, 32002) || In(id, 32845, 32865) || id == 33092; }

// The quote view's handling of a command (nothing when it is not open).
// quiet: the command gives it a list of its own, so brought to the front it
// asks for nothing before the command.
void ToGridView(UINT id, bool quiet) {
  // The command is sent and handled before this function goes on, so the flag stays 0 for as long
  // as the quote view works on it.
  if (quiet) g_GridRequeryOnActivate = 0;
  if (IOpenView* v = GetViewByName("Grid"))
    if (HWND h = v->GetViewHwnd()) ::SendMessage(h, WM_COMMAND, id, 0);
  g_GridRequeryOnActivate = 1;
}

// The list commands a grid marks when it shows their list: the commands of
// a list type (sector base -1), else those of a sector from its base.
struct list_command_range {
  // The offset from first is added to the base: 32850 stands for list type 5, and 9130 for sector
  // 407.
  UINT first, last;
  int sectorBase;
};
const list_command_range kListCommands[] = {{32845, 32865, -1}, {9123, 9154, 400},   {9201, 9252, 500},
                                            {33779, 33878, 600}, {34401, 34500, 700}, {34600, 34799, 800},
                                            {34879, 35278, 0},   {30001, 30300, 1000}};

// The list type of a ranking command of the market menus; -1 none.
int RankingListType(UINT id) {
  if (In(id, 3000, 3200)) return (int)id - 3000;
  if (id == 33144) return 14;
  if (id == 33143) return 13;
  if (id == 33142) return 12;
  if (In(id, 33133, 33141)) return (int)id - 33133;
  return -1;
}

}  // namespace

// Both results are -1 when there is no grid or no answer, so callers can compare them without
// testing the return value.
int CComView2::GridListOf(int slot, int* type, int* sector) const {
  *type = *sector = -1;
  if (slot < 0 || slot >= table.unitCount || !table.units[slot] || table.unitTypes[slot] != HQGRID_UNIT) return 0;
  const LRESULT list = table.units[slot]->ProcessMsg(UM_UNIT_GET_LIST, 0, 0);
  if (list == 0) return 0;   // no answer (a quote grid always has a list type or a sector of -1)
  *type = (std::int16_t)LOWORD((std::uintptr_t)list);
  *sector = (std::int16_t)HIWORD((std::uintptr_t)list);
  return 1;
}

// The active unit is preferred, then the lowest slot that fits. With freeOnly the grid must have
// style 800, the one not bound to a single list. Gives -1 when the page has no shown grid of that
// sort.
int CComView2::RelayGrid(bool freeOnly) const {
  auto fits = [&](int i) {
    if (i < 0 || i >= table.unitCount || !table.units[i] || table.unitTypes[i] != HQGRID_UNIT) return false;
    if (table.unitHidden[i] == 1 || RectWidth(table.unitRects[i]) < 1) return false;
    return !freeOnly || table.unitStyles[i] == 800;
  };
  if (fits(activeUnit)) return activeUnit;
  for (int i = 0; i < table.unitCount; ++i)
    if (i != activeUnit && fits(i)) return i;
  return -1;
}

// TRUE means that the id belongs to this function, not that something happened: a ranking command
// without an active ranking unit is swallowed here, so the host does not try it. FALSE passes the
// id on to the host.
BOOL CComView2::RelayCommand(UINT id) {
  const bool activeGrid = activeUnit >= 0 && table.unitTypes[activeUnit] == HQGRID_UNIT && TestUnitSlot(activeUnit, 21);
  const bool activeRank = activeUnit >= 0 && table.unitTypes[activeUnit] == ZHSORT_UNIT && TestUnitSlot(activeUnit, 21);
  if (id == 7010 || id == 33066) {
    if (activeGrid) SendToUnit(activeUnit, WM_COMMAND, id, 0);
    return TRUE;
  }
  // 32795 to 32797 are left to the host; OnPageCommand makes the grids read their lists again
  // after them.
  if (In(id, 32792, 32798) && id != 32795 && id != 32796 && id != 32797) {
    if (!activeGrid) return TRUE;
    if (id == 32792) ShowStock((int)(std::int16_t)SendToUnit(activeUnit, UM_UNIT_GET_STOCK));
    else SendToUnit(activeUnit, WM_COMMAND, id, 0);   // 32793: the grid opens its row outside the page
    return TRUE;
  }
  if (IsGridRange(id) || IsGridOrViewRange(id)) {
    const int g = RelayGrid();
    if (g >= 0) SendToUnit(g, WM_COMMAND, id, 0);
    else if (IsGridOrViewRange(id)) ToGridView(id, id != 33092);
    return TRUE;
  }
  if (In(id, 9300, 9364) || In(id, 30001, 30300)) {
    // The extended markets' lists and the Hong Kong sectors come from the
    // extended-market server: nothing without its connection.
    int reset = 0;
    if (!CheckQuoteConnection(&reset, GetSafeHwnd())) return TRUE;
    const int g = activeGrid ? activeUnit : RelayGrid();
    // A grid bound to one list leaves the market lists to the quote view,
    // unless it shows an extended list already.
    int type = -1, sector = -1;
    if (g >= 0) GridListOf(g, &type, &sector);
    if (g >= 0 && (table.unitStyles[g] == 800 || table.unitStyles[g] >= 832 || type > 49)) {
      // A connection opened just now: the grid starts its lists afresh first.
      if (reset) SendToUnit(g, 2132, 0, 0);
      SendToUnit(g, WM_COMMAND, id, 0);
    } else {
      ToGridView(id, true);
    }
    return TRUE;
  }
  if (RankingListType(id) >= 0 || id == 33647) {
    if (activeRank) SendToUnit(activeUnit, WM_COMMAND, id, 0);
    return TRUE;
  }
  if (id == 33155) {
    // The web unit asks for its address itself (its address dialog).
    if (activeUnit >= 0 && table.unitTypes[activeUnit] == WEB_UNIT && TestUnitSlot(activeUnit, 21))
      SendToUnit(activeUnit, WM_COMMAND, id, 0);
    return TRUE;
  }
  if (In(id, 33751, 33761)) {
    const int stock = GetActiveStock();
    security_record* s = Rec(stock);
    if (!s) return TRUE;
    if (id == 33758) {
      std::string text;
      GetStockMarkText(&text, s, 0);
      if (RunTextDialog(this, 1, &text) != IDOK) return TRUE;
      SetStockMarkText(s, text);
    } else {
      // The offset is the mark: 33753 sets mark 2 and 33751 sets 0. 33758 is taken above for the
      // note text and does not arrive here.
      SetStockMark(s, (std::uint8_t)(id - 33751));
    }
    for (int i = 0; i < table.unitCount; ++i)
      if (table.units[i] && table.unitTypes[i] == HQ_UNIT) table.units[i]->ProcessMsg(WM_PAINT, 0, 0);
    Invalidate();
    return TRUE;
  }
  return FALSE;
}

// Gives the states for the ids RelayCommand takes, with the same tests for the active unit, so a
// grey item is one that would do nothing.
BOOL CComView2::OnUpdateRelay(UINT id, int* enabled, int* checked) {
  const bool activeGrid = activeUnit >= 0 && table.unitTypes[activeUnit] == HQGRID_UNIT && TestUnitSlot(activeUnit, 21);
  const bool activeRank = activeUnit >= 0 && table.unitTypes[activeUnit] == ZHSORT_UNIT && TestUnitSlot(activeUnit, 21);
  *enabled = 1;
  *checked = 0;
  if (id == 7010 || id == 33066) {
    *enabled = activeGrid && (id == 7010 || table.unitStyles[activeUnit] == 800);
    return TRUE;
  }
  if (In(id, 32792, 32798) && id != 32795 && id != 32796 && id != 32797) {
    const bool rows = activeGrid && (std::int16_t)const_cast<CComView2*>(this)->SendToUnit(activeUnit, UM_UNIT_GET_STOCK) >= 0;
    int pages = 0;
    if (IViewRegistry* reg = GetViewRegistry())
      for (int i = 0; i < reg->GetViewCount(); ++i)
        if (IOpenView* v = reg->GetViewAt(i); v && v->IsKindOf("Com")) ++pages;
    int type = -1, sector = -1;
    if (activeGrid) GridListOf(activeUnit, &type, &sector);
    // Opening a row outside the page (32793) is held back once three pages of the "Com" kind are
    // open.
    if (id == 32792) *enabled = rows;
    else if (id == 32798) *enabled = rows && IsBlockListType(type, sector);   // only a sector's rows can go
    else if (id == 32793) *enabled = activeGrid && pages < 3;
    else *enabled = activeGrid;
    return TRUE;
  }
  // The item of the list the active grid shows carries the mark.
  int type = -1, sector = -1;
  if (activeGrid) GridListOf(activeUnit, &type, &sector);
  if (activeGrid && In(id, 9300, 9364)) {
    // The command carries a market number, while the list type counts by position in the market
    // list: the market at position 2 has type 52.
    const int at = FindDsMarket((int)id - 9300);
    *checked = at >= 0 && type == 50 + at;
  }
  // Sets the check mark only and goes on, since the ranges below still decide whether the item is
  // enabled.
  for (const list_command_range& r : kListCommands)
    if (activeGrid && In(id, r.first, r.last)) {
      const int n = (int)(id - r.first);
      *checked = r.sectorBase < 0 ? sector == -1 && type == n : type == -1 && sector == r.sectorBase + n;
    }
  // The column chooser's items: as the active grid has them (the column
  // already shown where the chooser opened is greyed).
  if (activeGrid && (In(id, 32100, 32147) || In(id, 34070, 34092))) {
    *enabled = SendToUnit(activeUnit, UM_UNIT_COMMAND_ENABLED, id) != 0;
    return TRUE;
  }
  if (IsGridRange(id)) {
    *enabled = RelayGrid() >= 0;
    return TRUE;
  }
  // Without a grid on the page the quote view takes these.
  if (IsGridOrViewRange(id) || In(id, 9300, 9364) || In(id, 30001, 30300)) return TRUE;
  if (RankingListType(id) >= 0 || id == 33647) {
    *enabled = activeRank;
    return TRUE;
  }
  if (id == 33155) {
    *enabled = activeUnit >= 0 && table.unitTypes[activeUnit] == WEB_UNIT && TestUnitSlot(activeUnit, 21);
    return TRUE;
  }
  if (In(id, 33751, 33761)) {
    const security_record* s = Rec(const_cast<CComView2*>(this)->GetActiveStock());
    *enabled = s != nullptr;
    *checked = s && id > 33751 && s->mark == id - 33751;
    return TRUE;
  }
  return FALSE;
}

// Moves every group on by one security and then sets the units that follow a group. Ordinary and
// extended securities turn in rings of their own: with 50 extended ones 10049 goes back to 10000,
// and the last ordinary number goes back to 0.
void CComView2::AutoPageStep() {
  if (!g_StockTable) return;
  const int count = g_StockTable->GetCount(10);
  const int dsCount = g_StockTable->DsCount();
  for (std::int16_t& g : groupStock) {
    if (g >= 10000) {
      if (!g_DsEnabled || dsCount <= 0) continue;
      g = (std::int16_t)(g + 1 >= 10000 + dsCount ? 10000 : g + 1);
    } else if (count > 0) {
      g = (std::int16_t)(g + 1 >= count ? 0 : g + 1);
    }
  }
  for (int i = 0; i < table.unitCount; ++i) {
    const int code = table.unitGroups[i];
    if (!table.units[i] || code < 4 || code > 23 || !TestUnitSlot(i, 0x100855)) continue;
    int stock = groupStock[code - 4];
    // Style 52 shows the index that belongs to a security, so it gets that index and not the
    // security itself.
    if (table.unitStyles[i] == 52) stock = GetMainIndexNo(stock);
    SetUnitStock(table.units[i], stock);
    if (g_Online) table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
  }
  Invalidate();
}

void CComView2::OnDragMove(POINT p) {
  if (dragBar < 0 || dragBar >= (int)tree.bars.size()) return;
  const splitter_bar& bar = tree.bars[(std::size_t)dragBar];
  const RECT node = bar.entry ? bar.entry->node.rect : RECT{};
  // Outside the two parts that the bar divides the guide stays at its last position.
  if (p.x < node.left || p.x >= node.right || p.y < node.top || p.y >= node.bottom) return;
  dragGuide = bar.direction == 1 ? p.x : p.y;
  // Over a unit the units are drawn afresh, the guide on top of them (the
  // page's paint draws it while the drag lasts, so a unit that repaints
  // meanwhile does not wipe it out); elsewhere the guide is added as it is.
  if (UnitAtPoint(p.x, p.y) >= 0) {
    Invalidate();
    // Paints at once, so the guide keeps up with the mouse and does not wait for the next paint
    // message.
    UpdateWindow();
    return;
  }
  CClientDC dc(this);
  DrawDragGuide(&dc);
}

void CComView2::DrawDragGuide(CDC* dc) {
  // The guard lets any painter call this without knowing whether a drag is on or whether the bar
  // still exists.
  if (!dc || !dragging || dragGuide < 0 || dragBar < 0 || dragBar >= (int)tree.bars.size()) return;
  const splitter_bar& bar = tree.bars[(std::size_t)dragBar];
  // Inverts the red and green parts of the background colour so that the line stands out: on black
  // (0x000000) it becomes 0x00FFFF, which is yellow in a COLORREF.
  const COLORREF c = g_Colors[0] ^ 0xFFFF;
  if (bar.direction == 1) g_DrawKit.DrawDottedLine(dc, dragGuide, bar.rect.top + 1, dragGuide, bar.rect.bottom - 1, c, 4);
  else g_DrawKit.DrawDottedLine(dc, bar.rect.left + 1, dragGuide, bar.rect.right - 1, dragGuide, c, 4);
}

void CComView2::OnUnitNotify(WPARAM code, LPARAM value) {
  switch (code) {
    case 1:
      // The minute under a chart's cursor: the trade lists scroll to it.
      for (int i = 0; i < table.unitCount; ++i)
        if (table.units[i] && table.unitTypes[i] == TICK_UNIT && TestUnitSlot(i, 21))
          table.units[i]->ProcessMsg(UM_UNIT_SYNC_TIME, (WPARAM)value, 0);
      break;
    case 2: SendToUnits(UM_UNIT_REPLAY_TIME, (WPARAM)value, 0); break;
    // Chart cursor and period are passed on to all shown units, the sender included, unless
    // g_LockInfo holds them apart.
    case 6: if (!g_LockInfo) SendToUnits(UM_UNIT_CHART_CURSOR, (WPARAM)value, 0); break;
    case 7: if (!g_LockInfo) SendToUnits(UM_UNIT_CHART_PERIOD, (WPARAM)value, 0); break;
    default: break;   // the cost-distribution notices have no unit here
  }
}
