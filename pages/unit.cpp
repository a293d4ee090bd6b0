// The unit base: rectangle, security and date rules, type keywords.
#include "pages/unit.h"

#include <cstring>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "common/globals.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"

// Maps unit type codes to layout keywords and back, and gives units their common message handling
// and off-screen painting. ProcessMsg unpacks a message and hands it to OnSize, OnSetStock or
// OnSetDate, which store the rectangle, the security with its flags, and the date for derived
// units to read. The security has to be set before the date, because OnSetDate depends on
// isExtended, which OnSetStock decides. PaintInMemory draws to the context held in g_paintDC while
// a CUnitPaintScope exists, and otherwise to one taken from the owner window.
int g_LayoutInitShowNum = -1;

namespace {

struct TypeKeyword {
  int type;
  const char* keyword;
};
constexpr TypeKeyword kKeywords[] = {
    {0, "ZST_UNIT"},       {1, "FXT_UNIT"},      {2, "HQ_UNIT"},       {3, "TICK_UNIT"},    {4, "FJB_UNIT"},
    {5, "FSB_UNIT"},       {6, "CDP_UNIT"},      {7, "MMP_UNIT"},      {8, "HQGRID_UNIT"},  {9, "CB_UNIT"},
    {10, "HISK_UNIT"},     {11, "BIGVOL_UNIT"},  {12, "KLIST_UNIT"},   {13, "ZHSORT_UNIT"}, {15, "RADAR_UNIT"},
    {16, "LOWHQ_UNIT"},    {17, "WEB_UNIT"},     {18, "TICKSTAT_UNIT"}, {19, "TICKZST_UNIT"}, {20, "SEAT_UNIT"},
    {22, "GLHQ_UNIT"},     {23, "MULINFO_UNIT"}, {24, "F10_UNIT"},     {25, "RMREPORT_UNIT"}, {26, "STAR_UNIT"},
    {30, "HQ10_UNIT"},     {31, "TICK2_UNIT"},   {32, "QUEUE_UNIT"},   {33, "SCANCEL_UNIT"}, {34, "TCANCEL_UNIT"},
    {35, "WTRANK_UNIT"},   {36, "HYCJ_UNIT"},    {37, "TV_UNIT"},      {38, "WTFB_UNIT"},   {50, "ZLGJT_UNIT"},
    {51, "ZLFXB_UNIT"},
};

CDC* g_paintDC = nullptr;

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

const char* UnitTypeKeyword(int type) {
  for (const TypeKeyword& k : kKeywords)
    if (k.type == type) return k.keyword;
  return nullptr;
}

// Failure is -2 because -1 is itself a type code, BLANK_UNIT.
int UnitTypeFromKeyword(const char* keyword) {
  if (!keyword) return -2;
  for (const TypeKeyword& k : kKeywords)
    if (std::strcmp(k.keyword, keyword) == 0) return k.type;
  return -2;
}

// Codes -1 and 21 are accepted here although they have no keyword, so a caller must still expect
// null from UnitTypeKeyword.
int IsUnitTypeCode(int type) {
  return type == -1 || (type >= 0 && type <= 13) || (type >= 15 && type <= 26) || (type >= 30 && type <= 38) ||
                 type == 50 || type == 51
             ? 1
             : 0;
}

// The former context is put back by the destructor, so nested scopes must end in reverse order, as
// local objects do.
CUnitPaintScope::CUnitPaintScope(CDC* dc) : m_previous(g_paintDC) { g_paintDC = dc; }
CUnitPaintScope::~CUnitPaintScope() { g_paintDC = m_previous; }

CUnit::CUnit(const unit_create_info* info) {
  if (!info) return;
  owner = info->owner;
  pageCode = info->pageCode;
  unitTable = info->unitTable;
  unitIndex = info->unitIndex;
  style = info->style;
  inLayout = info->inLayout;
  inDayWindow = info->inDayWindow;
  inMultiPeriod = info->inMultiPeriod;
}

CUnit::~CUnit() = default;

CDC* CUnit::BeginPaintDC() {
  if (g_paintDC) return g_paintDC;
  return owner ? owner->GetDC() : nullptr;
}

void CUnit::EndPaintDC(CDC* dc) {
  // Only a context taken from the owner is released; one set by a scope belongs to whoever made
  // it. The same scope must therefore be in force here as in BeginPaintDC.
  if (dc && dc != g_paintDC && owner) owner->ReleaseDC(dc);
}

void CUnit::ShowMemory(CDC* target, CDC* memory) {
  if (!target || !memory) return;
  target->BitBlt(rect.left, rect.top, RectWidth(rect), RectHeight(rect), memory, 0, 0, SRCCOPY);
}

void CUnit::PaintInMemory(const std::function<void(CDC*)>& draw) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0) return;
  CDC* target = BeginPaintDC();
  if (!target) return;
  CDC mem;
  mem.CreateCompatibleDC(target);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(target, w, h);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  // draw works in coordinates that start at 0,0; ShowMemory adds the unit's position when it
  // copies the result.
  draw(&mem);
  ShowMemory(target, &mem);
  // bmp is declared after mem and so destroyed before it; putting the old bitmap back first keeps
  // mem from holding a destroyed one.
  if (oldBmp) mem.SelectObject(oldBmp);
  EndPaintDC(target);
}

LRESULT CUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: OnSize(wParam, lParam); return 1;
    case UM_UNIT_SET_STOCK: OnSetStock((std::int16_t)(wParam & 0xFFFF)); return 1;
    case UM_UNIT_GET_STOCK: return stockNo;
    case UM_UNIT_SET_DATE: OnSetDate((int)(std::int32_t)wParam); return 1;
    case UM_UNIT_GET_DATE: return date;
    default: return 0;
  }
}

void CUnit::OnSize(WPARAM wParam, LPARAM lParam) {
  const int left = LOWORD(wParam), top = HIWORD(wParam);
  int width = LOWORD((std::uintptr_t)lParam), height = HIWORD((std::uintptr_t)lParam);
  // 0xFFFF is what -1 becomes in 16 bits. If either side has it, both become 19: at left 10, top
  // 20 the rectangle is 10, 20, 29, 39.
  if (width == 0xFFFF || height == 0xFFFF) width = height = 19;
  SetRect(&rect, left, top, left + width, top + height);
  SetRect(&localRect, 0, 0, width, height);
}

// -1 means no security, 10000 and above count from 0 in the extended table (10003 is its record
// 3), and other numbers index the main table. The flags are reset first, so no early return leaves
// those of the former security behind. sessions and dsMarketSlot are not reset and keep their
// values until a branch below sets them.
void CUnit::OnSetStock(int n) {
  stockNo = (std::int16_t)n;
  isSz393 = isSz397 = isSz394 = isIndex = isFhMarket = 0;
  classGroup2_13 = classGroup3_14 = classGroup1_12 = 0;
  isHs300 = isSzComponent = isShComposite = isEtf = isFundCode = isSh5Not50 = classGroup6_17 = 0;
  nameStartsN = isEtfOrLof = isFundForEtf = isExtended = hasLevel2 = 0;
  isShare = 1;
  indexClass = -1;
  if (n == -1) {
    security = nullptr;
    market = 0;
    decimals = 2;
    return;
  }
  CStockTable* table = g_StockTable;
  if (n >= 10000) {
    // The extended connection stops itself when idle: offer to bring it back.
    if (g_DsAutoStopTicks > 0 && PageServices().connectDsMarket) PageServices().connectDsMarket(1);
    security_record* s = table ? table->GetDsStock(n - 10000) : nullptr;
    if (!s) {
      // stockNo moves along with the fallback record, so UM_UNIT_GET_STOCK answers with the
      // security really held.
      stockNo = 10000;
      s = table ? table->GetDsStock(0) : nullptr;
    }
    if (!s) {
      // An empty extended table has no first record to fall back to: no security.
      stockNo = -1;
      security = nullptr;
      market = 0;
      decimals = 2;
      return;
    }
    security = s;
    market = s->market;
    decimals = GetPriceDecimals(s);
    isExtended = 1;
    isFhMarket = IsDsFhMarket(s);
    sessions = trading_sessions{};
    // table needs no test here, since s can be non-null only if it came from table.
    dsMarketSlot = table->GetDsMarketSlot(s->ds_time_slot);
    CopyMarketSessions(dsMarketSlot, &sessions);
    return;
  }
  security_record* s = table ? table->GetStockByIndex(n) : nullptr;
  if (!s) {
    // Record 14 replaces a number the main table does not know. If that is missing too, stockNo
    // keeps the requested number while security is null, so code must test security and not
    // stockNo.
    s = table ? table->GetStockByIndex(14) : nullptr;
    if (!s) {
      security = nullptr;   // market and decimals keep their values
      return;
    }
    stockNo = 14;
  }
  security = s;
  market = (std::int16_t)table->GetMarket(s);
  decimals = GetPriceDecimals(s);
  isSz393 = IsSzPrefix393(s);
  isSz397 = IsSzPrefix397(s);
  isSz394 = IsSzPrefix394(s);
  isIndex = IsIndexSecurity(s);
  const char* code = s->code;
  // Outside this block these flags stay 0 and indexClass stays -1, as it also does for index codes
  // not listed. 000300 and 399300 share class 2.
  if (isIndex) {
    isHs300 = (std::strcmp(code, "399300") == 0 || std::strcmp(code, "000300") == 0) ? 1 : 0;
    isSzComponent = std::strcmp(code, "399001") == 0 ? 1 : 0;
    isShComposite = std::strcmp(code, "999999") == 0 ? 1 : 0;
    if (std::strcmp(code, "999999") == 0) indexClass = 0;
    else if (std::strcmp(code, "399001") == 0) indexClass = 1;
    else if (isHs300) indexClass = 2;
    else if (std::strcmp(code, "399005") == 0) indexClass = 3;
  }
  const int cls = GetSecurityClass((std::uint8_t)s->market, code);
  classGroup2_13 = (cls == 2 || cls == 13) ? 1 : 0;
  classGroup3_14 = (cls == 3 || cls == 14) ? 1 : 0;
  classGroup1_12 = (cls == 1 || cls == 12) ? 1 : 0;
  isShare = (cls == 0 || cls == 7 || cls == 8 || cls == 9 || cls == 11 || cls == 18) ? 1 : 0;
  isEtf = IsEtfCode(s);
  isFundCode = (StartsWith(code, "1599") || StartsWith(code, "16")) ? 1 : 0;
  // Only the first two characters count: 510300 gives 1, 500038 gives 0.
  isSh5Not50 = (code[0] == '5' && code[1] != '0') ? 1 : 0;
  classGroup6_17 = (cls == 6 || cls == 17) ? 1 : 0;
  nameStartsN = s->name[0] == 'N' ? 1 : 0;
  sessions = trading_sessions{570, 690, 780, 900, 900, 900, 900, 900};
  isEtfOrLof = IsEtfOrLofCode(s);
  isFundForEtf = IsFundCodeForEtf(s);
  hasLevel2 = HasLevel2Data(s);
}

// A date equal to the reference day is stored as 0, and UM_UNIT_GET_DATE then answers 0 rather
// than the date sent. The reference is g_ServerDate for extended securities and g_ListDate for
// others. A later change of security does not convert the stored date again.
void CUnit::OnSetDate(int d) {
  date = d;
  if (!isExtended && d == g_ListDate) date = 0;
  if (isExtended && d == g_ServerDate) date = 0;
}
