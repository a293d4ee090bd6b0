// The hot-sector report module: the library binding and the sectors' figures.
#include "shell/rmreport_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/industry_table.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"


namespace {

HMODULE g_rmreportHandle = nullptr;
rmreport_module_lib g_rmreport;
bool g_rmreportTried = false, g_rmreportBound = false;

template <class F>
void** RmreportSlot(F& f) {
  return reinterpret_cast<void**>(&f);
}

std::string RmreportField(const char* p, std::size_t n) { return GbkToUtf8(std::string(p, strnlen(p, n))); }

std::string RmreportSectorName(int id) {
  if (id >= 0 && id < 400) return id < g_UserBlockCount ? RmreportField(g_UserBlocks[id].name, sizeof g_UserBlocks[id].name) : "";
  if (id >= 400 && id < 432) return g_RegionNames[id - 400].name;
  if (id >= 500 && id < 552) return g_IndustryNames[id - 500].name;
  if (id >= 600 && id < 700) return id - 600 < g_SystemBlockCount ? RmreportField(g_SystemBlocks[id - 600].name, sizeof g_SystemBlocks[0].name) : "";
  if (id >= 700 && id < 800)
    return (std::size_t)(id - 700) < g_LocalIndexBlocks.size()
               ? RmreportField(g_LocalIndexBlocks[(std::size_t)(id - 700)].name, sizeof g_LocalIndexBlocks[0].name)
               : "";
  if (id >= 800 && id < 1000 && g_IndustryTable && (std::size_t)(id - 800) < g_IndustryTable->industries.size()) {
    const char* n = g_IndustryTable->GetIndustryName(id - 800);
    return n ? GbkToUtf8(n) : "";
  }
  return "";
}

void RmreportSectorIds(int kind, std::vector<int>* ids) {
  auto range = [&](int from, int count) {
    for (int i = 0; i < count; ++i) ids->push_back(from + i);
  };
  switch (kind) {
    case 1: range(0, std::clamp(g_UserBlockCount, 0, 400)); break;
    case 2: range(400, 32); break;
    case 3: range(500, 52); break;
    case 4: range(600, std::clamp(g_SystemBlockCount, 0, 100)); break;
    case 5: range(700, std::clamp((int)g_LocalIndexBlocks.size(), 0, 100)); break;
    case 6: range(800, g_IndustryTable ? std::clamp((int)g_IndustryTable->industries.size(), 0, 200) : 0); break;
    default:
      RmreportSectorIds(2, ids);
      RmreportSectorIds(3, ids);
      RmreportSectorIds(4, ids);
      break;
  }
}

void RmreportCopyText(char* out, std::size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && ((unsigned char)text[n] & 0xC0) == 0x80) --n;   // whole characters only
  std::memcpy(out, text.data(), n);
}

}  // namespace

int HotSectorKind() { return std::clamp(g_UserSettings.CurBlockFlag, 0, RR_KINDS - 1); }

const rmreport_module_lib* RmreportLibrary() {
  if (!g_rmreportTried) {
    g_rmreportTried = true;
    rmreport_module_lib& m = g_rmreport;
    const module_entry_point points[] = {
        {"RR_Create", RmreportSlot(m.RR_Create), true},     {"RR_Destroy", RmreportSlot(m.RR_Destroy), true},
        {"RR_Move", RmreportSlot(m.RR_Move), true},         {"RR_SetLook", RmreportSlot(m.RR_SetLook), true},
        {"RR_Refresh", RmreportSlot(m.RR_Refresh), true},   {"RR_SetKind", RmreportSlot(m.RR_SetKind), true},
        {"RR_GetState", RmreportSlot(m.RR_GetState), true}, {"RR_GetRow", RmreportSlot(m.RR_GetRow), true},
    };
    g_rmreportBound = BindModuleByName(&g_rmreportHandle, "Rmreport", points, (int)(sizeof points / sizeof points[0])) == 1;
    if (!g_rmreportBound) g_rmreport = rmreport_module_lib{};
  }
  return g_rmreportBound ? &g_rmreport : nullptr;
}

int CollectHotSectorRows(int kind, rmreport_row* out, int max) {
  if (!out || max <= 0 || !g_StockTable) return 0;
  std::vector<int> ids;
  RmreportSectorIds(kind, &ids);
  std::vector<std::int16_t> members(6000 + 16);
  int n = 0;
  for (int id : ids) {
    if (n >= max) break;
    const std::string name = RmreportSectorName(id);
    if (name.empty()) continue;
    rmreport_row& r = out[n];
    r = rmreport_row{};
    r.sectorId = id;
    RmreportCopyText(r.name, sizeof r.name, name);
    const int count = std::clamp(GetStockList(id, -1, members.data()), 0, 6000);
    double sum = 0;
    bool haveLeader = false;
    for (int i = 0; i < count; ++i) {
      security_record* s = g_StockTable->GetStockByIndex(members[(std::size_t)i]);
      quote_record q{};
      if (!s || IsIndexSecurity(s) || !g_StockTable->GetQuote(s, &q) || !(q.prev_close > 0.0001f) || !(q.last > 0.0001f)) continue;
      const float change = (q.last - q.prev_close) / q.prev_close * 100.f;
      if (!std::isfinite(change)) continue;
      ++r.members;
      if (change > 0.00001f) ++r.rising;
      sum += change;
      if (std::isfinite(q.amount) && q.amount > 0) r.amount += q.amount;
      if (!haveLeader || change > r.leaderChange) {
        haveLeader = true;
        r.leaderChange = change;
        RmreportCopyText(r.leader, sizeof r.leader, GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))));
      }
    }
    r.averageChange = r.members > 0 ? (float)(sum / r.members) : 0.f;
    ++n;
  }
  return n;
}

CRmreportModule::CRmreportModule(const unit_create_info* info) : CUnitModule(info, "") {}

CRmreportModule::~CRmreportModule() {
  if (m_panel && RmreportLibrary()) RmreportLibrary()->RR_Destroy(m_panel);
  m_panel = nullptr;
}

int CRmreportModule::Show(QWidget* parent, const char* text1, const char* text2) {
  CUnitModule::Show(parent, text1, text2);
  const rmreport_module_lib* lib = RmreportLibrary();
  if (!lib || !parent) return 0;
  if (m_panel) {   // shown already: the saved kind again
    lib->RR_SetKind(m_panel, HotSectorKind());
    return 1;
  }
  const rmreport_host host{this, &Rows, &OpenSector, &KindChanged, &MayRefresh};
  m_panel = lib->RR_Create(parent, &host, HotSectorKind());
  if (!m_panel) return 0;
  rmreport_look look{};
  look.background = g_Colors[0];
  look.text = g_Colors[9];
  look.up = g_Colors[3];
  look.down = g_Colors[6];
  look.flat = g_Colors[5];
  look.header = g_Colors[18] ? g_Colors[18] : g_Colors[9];
  look.selected = g_Colors[10];
  look.line = g_Colors[1];
  const font_setting& f = g_FontSettings[2];
  std::memcpy(look.face, f.face, std::min(sizeof look.face - 1, strnlen(f.face, sizeof f.face)));
  look.height = std::clamp(std::abs(f.height), 10, 24);
  lib->RR_SetLook(m_panel, &look);
  return 1;
}

void CRmreportModule::Arrange(int width, int height) {
  if (m_panel) RmreportLibrary()->RR_Move(m_panel, 0, 0, width, height);
}

LRESULT CRmreportModule::ProcMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 4074 && message <= 4124) {
    if (m_panel) RmreportLibrary()->RR_Refresh(m_panel);
    return 1;
  }
  return CUnitModule::ProcMsg(message, wParam, lParam);
}

int CRmreportModule::Rows(void*, int kind, rmreport_row* out, int max) {
  return CollectHotSectorRows(kind, out, std::clamp(max, 0, (int)RR_MAX_ROWS));
}

void CRmreportModule::OpenSector(void* context, int sectorId) {
  if (auto* self = static_cast<CRmreportModule*>(context)) self->NotifyHost(5434, (WPARAM)sectorId, -1);
}

void CRmreportModule::KindChanged(void*, int kind) { g_UserSettings.CurBlockFlag = std::clamp(kind, 0, RR_KINDS - 1); }

int CRmreportModule::MayRefresh(void*) { return g_Online ? 1 : 0; }
