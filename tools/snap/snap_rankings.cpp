// The ranking windows and panels in snap: the comprehensive ranking window
// over the fixture market's quotes (ranked locally, as offline), in its
// nine-list and one-row layouts; the industry turnover ranking and the
// market radar panels.
#include <QImage>
#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "formula/radar_unit.h"
#include "formula/warn_engine.h"
#include "platform/gui/dc.h"
#include "pages/page_services.h"
#include "units/panels/hycj_unit.h"
#include "units/panels/trajectory_unit.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_unit.h"

namespace {
// The list colours of the dark scheme (names in entry 8).
void SetListColours() {
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96), RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),  RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
}
}  // namespace

QImage CompRankPage(int width, int height, int mode) {
  g_Online = 0;
  g_ZhSortStyle = mode;
  SetListColours();
  CCompRankDlg dlg;
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.resize(width, height);
  dlg.SendMessage(WM_COMMAND, 3000 + 6, 0);
  const QImage img = dlg.grab().toImage();
  dlg.DestroyWindow();
  g_ZhSortStyle = 1;
  return img;
}

namespace {

// A unit drawn into a picture of its own size.
QImage UnitPicture(CUnit& u, int width, int height) {
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(width, height);
  CBitmap* old = mem.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&mem);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  mem.SelectObject(old);
  return bmp.GetImage().copy();
}

// The Shanghai shares of the fixture market, in table order.
std::vector<const security_record*> ShanghaiShares(int n) {
  std::vector<const security_record*> out;
  for (int i = 0; g_StockTable && (int)out.size() < n && i < 2000; ++i) {
    const security_record* s = g_StockTable->GetStock(1, i);
    if (!s) break;
    if (s->code[0] == '6') out.push_back(s);
  }
  return out;
}

}  // namespace

// The industry turnover ranking beside the chart: ten industries and the
// shares of the first, from an answer of the simulator's kind.
QImage IndustryRankingPage(int width, int height) {
  SetListColours();
  const std::vector<const security_record*> shares = ShanghaiShares(5);
  if (shares.empty()) return QImage();
  static const char* const kCodes[10] = {"C5", "I", "G", "C8", "J", "C7", "D", "F", "C4", "H"};
  g_IndustryRanking = industry_ranking_record{};
  for (int i = 0; i < 10; ++i) {
    std::strncpy(g_IndustryRanking.industries[i].code, kCodes[i], 8);
    g_IndustryRanking.industries[i].turnover = 9.8e9f - (float)i * 7.3e8f;
  }
  for (size_t k = 0; k < shares.size(); ++k) {
    std::memcpy(g_IndustryRanking.members[0][k].code, shares[k]->code, 6);
    g_IndustryRanking.members[0][k].turnover = 1.2e9f - (float)k * 1.5e8f;
  }
  unit_create_info info;
  info.unitType = HYCJ_UNIT;
  CHycjUnit unit(&info);
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)g_StockTable->StockNumberOf(shares[0]), 0);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM((unsigned)width, (unsigned)height));
  return UnitPicture(unit, width, height);
}

// The market radar with a morning's events of the alert engine.
QImage RadarPage(int width, int height) {
  SetListColours();
  const std::vector<const security_record*> shares = ShanghaiShares(8);
  if (shares.empty()) return QImage();
  ClearWarnLogs();
  static const int kKinds[6] = {3, 5, 11, 4, 0, 1};
  for (int i = 0; i < 14; ++i) {
    const security_record* s = shares[(size_t)i % shares.size()];
    warn_event e{};
    e.time.wHour = (std::uint16_t)(9 + (30 + i * 7) / 60);
    e.time.wMinute = (std::uint16_t)((30 + i * 7) % 60);
    e.stock = (std::int16_t)g_StockTable->StockNumberOf(s);
    e.price = g_StockTable->GetPrevClose(s) * (1.f + 0.01f * (float)(i % 7 - 3));
    e.direction = (std::int16_t)(i % 2);
    e.kind = (std::int16_t)kKinds[i % 6];
    g_RadarEventLog[g_RadarEventCount++] = e;
  }
  unit_create_info info;
  info.unitType = RADAR_UNIT;
  CRadarUnit unit(&info);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM((unsigned)width, (unsigned)height));
  unit.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  unit.selection = 2;
  QImage img = UnitPicture(unit, width, height);
  ClearWarnLogs();
  return img;
}

// The main-force trajectory (type 50) or wind vane (51) of a Shanghai share
// over sixty days of statistics: buying ahead of selling in the last weeks.
QImage TrajectoryPage(int width, int height, int type) {
  SetListColours();
  const std::vector<const security_record*> shares = ShanghaiShares(1);
  if (shares.empty()) return QImage();
  const int keptE = g_HasRightE;
  g_HasRightE = 1;
  unit_create_info info;
  info.unitType = type;
  std::unique_ptr<CUnit> made(CreateZlgjtUnit(&info));
  auto& unit = static_cast<CZlgjtUnit&>(*made);
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)g_StockTable->StockNumberOf(shares[0]), 0);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM((unsigned)width, (unsigned)height));
  unit.hasLevel2 = 1;
  constexpr int kDays = 60;
  unit.items.assign((size_t)kDays * kPkDayItemSize, 0);
  for (int i = 0; i < kDays; ++i) {
    unsigned char* p = unit.items.data() + (size_t)i * kPkDayItemSize;
    const std::int32_t date = 20260000 + (1 + i / 20) * 100 + 1 + i % 20;
    const float wave = (float)(i % 7) - 3.f, trend = (float)i / kDays;
    const float activeBuy = 52000.f + 900.f * wave + 9000.f * trend, activeSell = 50000.f - 700.f * wave;
    const float mainBuy = activeBuy * (0.42f + 0.1f * trend), mainSell = activeSell * 0.45f;
    std::memcpy(p, &date, 4);
    std::memcpy(p + 12 * 4, &activeBuy, 4);
    std::memcpy(p + 13 * 4, &activeSell, 4);
    std::memcpy(p + 17 * 4, &mainBuy, 4);
    std::memcpy(p + 18 * 4, &mainSell, 4);
  }
  unit.itemCount = kDays;
  unit.rows = ComputeZlgjtRows(unit.items.data(), kDays, unit.mode, unit.shortPeriod, unit.longPeriod);
  unit.computed = 1;
  QImage img = UnitPicture(unit, width, height);
  g_HasRightE = keptE;
  return img;
}
