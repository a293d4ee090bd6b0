// The hot-sector report module: the library binding and the sectors' figures.
#include "shell/rmreport_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "grid/report_hot_sector.h"
#include "grid/select_period_dlg.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "res/menus.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"


namespace {

// Connects the hot-sector report to a panel drawn by an outside library. RmreportLibrary binds the
// entry points, CRmreportModule owns both the CHotSectorReport with the figures and the panel, and
// Show gives the panel a table of static callbacks with the module as context. The panel pulls its
// rows, title and column layout through these, while ProcMsg and the menu commands change the
// report first and then ask the panel to refresh. The chosen kind is shared through
// g_UserSettings.CurBlockFlag and g_HotSectorKind.
HMODULE g_rmreportHandle = nullptr;
rmreport_module_lib g_rmreport;
bool g_rmreportTried = false, g_rmreportBound = false;

template <class F>
void** RmreportSlot(F& f) {
  return reinterpret_cast<void**>(&f);
}

// Fills the rest of out with zeros and cuts UTF-8 text at a character boundary. Three characters
// of 3 bytes in a buffer of 8 start with n = 7, step back to 6 and leave two whole characters.
// size must be at least 1, or size - 1 wraps around.
void RmreportCopyText(char* out, std::size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && ((unsigned char)text[n] & 0xC0) == 0x80) --n;   // whole characters only
  std::memcpy(out, text.data(), n);
}

}  // namespace

int HotSectorKind() { return std::clamp(g_UserSettings.CurBlockFlag, 0, RR_KINDS - 1); }

const rmreport_module_lib* RmreportLibrary() {
  // Binding is tried once per run; a failure is remembered and later calls return null without
  // another attempt.
  if (!g_rmreportTried) {
    g_rmreportTried = true;
    rmreport_module_lib& m = g_rmreport;
    const module_entry_point points[] = {
        {"RR_Create", RmreportSlot(m.RR_Create), true},     {"RR_Destroy", RmreportSlot(m.RR_Destroy), true},
        {"RR_Move", RmreportSlot(m.RR_Move), true},         {"RR_SetLook", RmreportSlot(m.RR_SetLook), true},
        {"RR_Refresh", RmreportSlot(m.RR_Refresh), true},   {"RR_SetKind", RmreportSlot(m.RR_SetKind), true},
        {"RR_GetState", RmreportSlot(m.RR_GetState), true}, {"RR_GetRow", RmreportSlot(m.RR_GetRow), true},
        {"RR_Key", RmreportSlot(m.RR_Key), true},
    };
    g_rmreportBound = BindModuleByName(&g_rmreportHandle, "Rmreport", points, (int)(sizeof points / sizeof points[0])) == 1;
    // A failed binding may have filled some slots already, so they are all cleared.
    if (!g_rmreportBound) g_rmreport = rmreport_module_lib{};
  }
  return g_rmreportBound ? &g_rmreport : nullptr;
}

int HotSectorRowsOf(const CHotSectorReport& report, rmreport_row* out, int max) {
  if (!out || max <= 0) return 0;
  const int n = std::min({report.rowCount, max, (int)RR_MAX_ROWS});
  // Missing and non-finite figures both become 0, so the panel gets plain numbers only.
  auto value = [](float v) { return v == kReportNoValue || !std::isfinite(v) ? 0.f : v; };
  int written = 0;
  for (int i = 0; i < n; ++i) {
    const hot_sector_result* res = report.ResultOfRow(i);
    // The first row without a result ends the list, so the returned count can be below n.
    if (!res) break;
    rmreport_row& r = out[written++];
    r = rmreport_row{};
    r.sectorId = report.SectorIdOfRow(i);
    RmreportCopyText(r.name, sizeof r.name, report.CellText(i, 0));
    const hot_sector_result& v = *res;
    // The row has been counted already and keeps its id and name with zero figures. The negated
    // comparison also catches NaN, which would pass a plain "<= 0.5f" test.
    if (v.r[8] == kReportNoValue || !(v.r[8] > 0.5f)) continue;   // fewer than two members: no data
    r.members = (int)std::clamp(v.r[8], 0.f, 100000.f);
    r.rising = std::clamp((int)value(v.r[9]), 0, r.members);
    // Tells a missing average apart from a real change of 0, as averageChange is 0 in both cases.
    r.noAverage = v.r[0] == kReportNoValue ? 1 : 0;
    r.averageChange = value(v.r[0]);
    r.weightedChange = value(v.r[1]);
    r.amount = value(v.r[3]);
    r.marketShare = value(v.r[4]);
    r.turnover = value(v.r[5]);
    r.pe = value(v.r[6]);
    for (int k = 0; k < 4; ++k) r.premium[k] = value(v.r[10 + k]);
    std::string leader = report.CellText(i, 7);
    if (leader == "--- ") leader.clear();
    RmreportCopyText(r.leader, sizeof r.leader, leader);
    const int leaderNo = (int)value(v.r[7]);
    security_record* s = leader.empty() || !g_StockTable ? nullptr : g_StockTable->GetStockByIndex(leaderNo);
    quote_record q{};
    // The leader's change comes from the live quote, hence only in today mode. A previous close of
    // 10 and a last price of 10.5 give 5 percent; the lower bound on prev_close prevents a
    // division by zero.
    if (s && report.TodayMode() && g_StockTable->GetQuote(s, &q) && q.prev_close > 0.0001f && q.last > 0.0001f) {
      const float c = (q.last - q.prev_close) / q.prev_close * 100.f;
      r.leaderChange = std::isfinite(c) ? c : 0.f;
    }
  }
  return written;
}

// Works on a temporary report of its own, so no module or panel needs to exist.
int CollectHotSectorRows(int kind, rmreport_row* out, int max) {
  if (!out || max <= 0 || !g_StockTable) return 0;
  unit_create_info info{};
  CHotSectorReport report(&info);
  report.SetEmbedded(1);
  report.SetKind(kind);
  return HotSectorRowsOf(report, out, max);
}

bool HotSectorRefreshAllowed(bool online, bool downloading, bool layoutActive, bool nearSession, bool today) {
  return online && !downloading && layoutActive && nearSession && today;
}

CRmreportModule::CRmreportModule(const unit_create_info* info) : CUnitModule(info, "") {
  g_HotSectorKind = HotSectorKind();
  m_report = std::make_unique<CHotSectorReport>(&m_info);
  m_report->SetEmbedded(1);
}

CRmreportModule::~CRmreportModule() {
  // The panel goes before the report, because its callbacks reach m_report through this module.
  if (m_panel && RmreportLibrary()) RmreportLibrary()->RR_Destroy(m_panel);
  m_panel = nullptr;
  m_report.reset();   // keeps its kind in g_HotSectorKind
  g_UserSettings.CurBlockFlag = std::clamp(g_HotSectorKind, 0, RR_KINDS - 1);
}

// Returns 1 with a panel in place, 0 when the library, the parent or the new panel is missing. A
// repeated call keeps the panel and just sets its kind.
int CRmreportModule::Show(QWidget* parent, const char* text1, const char* text2) {
  CUnitModule::Show(parent, text1, text2);
  const rmreport_module_lib* lib = RmreportLibrary();
  if (!lib || !parent) return 0;
  if (m_panel) {   // shown already: the saved kind again
    lib->RR_SetKind(m_panel, HotSectorKind());
    return 1;
  }
  m_report->SetKind(HotSectorKind());
  // The initialisers are matched by position, so the callbacks must stay in the order of the
  // struct's fields.
  const rmreport_host host{this, &Rows, &OpenSector, &KindChanged, &MayRefresh, &ContextMenu, &Title, &Columns};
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
  // look starts out zeroed and the last byte is never written, so the face name stays terminated.
  std::memcpy(look.face, f.face, std::min(sizeof look.face - 1, strnlen(f.face, sizeof f.face)));
  // Font heights may be negative; -16 becomes 16, and 8 is raised to 10.
  look.height = std::clamp(std::abs(f.height), 10, 24);
  lib->RR_SetLook(m_panel, &look);
  return 1;
}

void CRmreportModule::Arrange(int width, int height) {
  // The library needs no null check here: a panel exists only after a successful binding, which is
  // not undone.
  if (m_panel) RmreportLibrary()->RR_Move(m_panel, 0, 0, width, height);
}

LRESULT CRmreportModule::ProcMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 4074 && message <= 4124) {
    // The report has to calculate first, as the refreshed panel reads its rows from it.
    m_report->Calculate((int)message);
    if (m_panel) RmreportLibrary()->RR_Refresh(m_panel);
    return 1;
  }
  if (message == 256 && m_panel) RmreportLibrary()->RR_Key(m_panel, (int)wParam);   // key down; key up takes nothing
  return CUnitModule::ProcMsg(message, wParam, lParam);
}

int CRmreportModule::Rows(void* context, int kind, rmreport_row* out, int max) {
  auto* self = static_cast<CRmreportModule*>(context);
  if (!self || !self->m_report) return 0;
  kind = kind >= 0 && kind < RR_KINDS ? kind : 0;
  // SetKind is called only on a change, so repeated reads of the same kind do not set it again.
  if (self->m_report->Kind() != kind) self->m_report->SetKind(kind);
  return HotSectorRowsOf(*self->m_report, out, std::clamp(max, 0, (int)RR_MAX_ROWS));
}

void CRmreportModule::OpenSectorOfId(int sectorId) {
  // User sectors are 2.. in the report, 0.. for the quote grid; the
  // favourites (0) and the condition stocks (1) go as their list types.
  if (sectorId < 0 || sectorId >= 1000) return;
  // Sector 5 becomes 3, 0 becomes -2 and 1 becomes -1, while numbers from 400 up stay as they are.
  const int value = sectorId < 400 ? sectorId - 2 : sectorId;
  if (value == -2) NotifyHost(5434, (WPARAM)-1, 15);
  else if (value == -1) NotifyHost(5434, (WPARAM)-1, 16);
  else NotifyHost(5434, (WPARAM)value, (LPARAM)-1);
}

void CRmreportModule::OpenSector(void* context, int sectorId) {
  if (auto* self = static_cast<CRmreportModule*>(context)) self->OpenSectorOfId(sectorId);
}

void CRmreportModule::KindChanged(void*, int kind) {
  g_UserSettings.CurBlockFlag = std::clamp(kind, 0, RR_KINDS - 1);
  g_HotSectorKind = g_UserSettings.CurBlockFlag;
}

// More than a question: when a refresh is allowed, the rows are rebuilt before 1 is returned, so
// the panel reads new ones.
int CRmreportModule::MayRefresh(void* context) {
  auto* self = static_cast<CRmreportModule*>(context);
  if (!self || !self->m_report) return 0;
  IViewRegistry* reg = GetViewRegistry();
  IOpenView* active = reg ? reg->GetActiveView() : nullptr;
  if (!HotSectorRefreshAllowed(g_Online != 0, g_Downloading != 0, active && active->IsKindOf("Com2"),
                               IsWithinSessionHours(15) != 0, self->m_report->TodayMode()))
    return 0;
  self->m_report->BuildRows();
  return 1;
}

// Returns 1 for a known command, even if its dialog was cancelled, and 0 for an unknown one. Only
// the two date commands reach the refresh at the end.
int CRmreportModule::OnMenuCommand(unsigned id, int selectedSectorId) {
  const rmreport_module_lib* lib = RmreportLibrary();
  if (id == 33079) {
    OpenSectorOfId(selectedSectorId);
    return 1;
  }
  // The id offset is the kind, so 33170 selects kind 3. With a panel the change goes through the
  // library, otherwise straight to the report.
  if (id >= 33167 && id <= 33173) {
    if (m_panel && lib) lib->RR_SetKind(m_panel, (int)id - 33167);
    else m_report->SetKind((int)id - 33167);
    return 1;
  }
  if (id == 33074) {
    m_report->SetDate(g_ListDate, g_ListDate);
  } else if (id == 33073) {
    CSelectPeriodDlg dlg(nullptr);
    dlg.m_singleDay = 0;
    dlg.m_first = m_report->StartDate();
    dlg.m_last = m_report->EndDate();
    if (dlg.DoModal() != IDOK || dlg.m_first <= 0) return 1;
    // An end before the start is replaced by the start, which makes the period a single day.
    const int last = dlg.m_last >= dlg.m_first ? dlg.m_last : dlg.m_first;
    if (!m_report->SetDate(dlg.m_first, last)) AppMessageBox(nullptr, "没有可用的数据,请下载数据!", MB_ICONINFORMATION);
  } else {
    return 0;
  }
  if (m_panel && lib) lib->RR_Refresh(m_panel);
  return 1;
}

void CRmreportModule::ContextMenu(void* context, int x, int y, int selectedSectorId) {
  auto* self = static_cast<CRmreportModule*>(context);
  if (!self || !self->m_report) return;
  CNewMenu menu;
  if (!menu.LoadMenu(IDR_MENU_REPORT)) return;
  CMenu* sub = menu.FindPopupByText("<RM_REPORT>");
  if (!sub) return;
  for (int k = 0; k < RR_KINDS; ++k)
    sub->CheckMenuItem(33167 + k, MF_BYCOMMAND | (k == self->m_report->Kind() ? MF_CHECKED : MF_UNCHECKED));
  const bool hasRow = selectedSectorId >= 0 && selectedSectorId < 1000;
  if (!hasRow) sub->EnableMenuItem(33079, MF_BYCOMMAND | MF_GRAYED);
  // With TPM_RETURNCMD the chosen id is returned instead of being sent as a message; 0 means the
  // menu was dismissed.
  const UINT cmd = (UINT)sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, (HWND) nullptr);
  if (cmd) self->OnMenuCommand(cmd, selectedSectorId);
}

// Returns the length in bytes of the title written, 0 when there is no report or no room for text.
int CRmreportModule::Title(void* context, char* out, int size) {
  auto* self = static_cast<CRmreportModule*>(context);
  if (!self || !self->m_report || !out || size <= 1) return 0;
  RmreportCopyText(out, (std::size_t)size, self->m_report->TitleText());
  return (int)strnlen(out, (std::size_t)size);
}

// The layout follows the report: 13 columns select the premium set, while any other count or a
// missing report gives the normal one.
int CRmreportModule::Columns(void* context) {
  auto* self = static_cast<CRmreportModule*>(context);
  return self && self->m_report && self->m_report->ColumnCount() == 13 ? RR_PREMIUM_COLUMNS : RR_COLUMNS;
}
