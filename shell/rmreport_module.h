// The hot-sector report module of page units of type 25: CRmreportModule
// binds the module library Rmreport (program folder only), gives it a panel
// in the unit's window and feeds it the figures of the sectors of a kind,
// today or over an interval, as the report analysis computes them
// (CHotSectorReport, embedded). The right button shows the report's menu
// <RM_REPORT>: open, the seven kinds, today and an interval (选择区间).
// Opening a sector passes 5434 (sector, -1) to every unit of the page, where
// a quote grid follows it. UI thread only.
#pragma once
#include <memory>
#include <vector>

#include "modules/rmreport/rmreport_api.h"
#include "pages/module_unit.h"

struct rmreport_module_lib {
  PFN_RR_Create RR_Create = nullptr;
  PFN_RR_Destroy RR_Destroy = nullptr;
  PFN_RR_Move RR_Move = nullptr;
  PFN_RR_SetLook RR_SetLook = nullptr;
  PFN_RR_Refresh RR_Refresh = nullptr;
  PFN_RR_SetKind RR_SetKind = nullptr;
  PFN_RR_GetState RR_GetState = nullptr;
  PFN_RR_GetRow RR_GetRow = nullptr;
  PFN_RR_Key RR_Key = nullptr;
};
// Binds libRmreport.so once (the program folder); null when it is missing or incomplete.
const rmreport_module_lib* RmreportLibrary();

// The sector kind the reports open on: user.ini [Other] CurBlockFlag
// (g_UserSettings), written back when the user picks another kind.
int HotSectorKind();

class CHotSectorReport;

// The sectors of a kind (0 all, 1 user, 2 region, 3 industry, 4 concept,
// 5 combined index, 6 CSRC industry) with today's figures; at most max rows.
int CollectHotSectorRows(int kind, rmreport_row* out, int max);
// The report's rows in its order as the module takes them; at most max.
int HotSectorRowsOf(const CHotSectorReport& report, rmreport_row* out, int max);
// The 30-second rebuild runs only online, with no after-hours download, while
// a custom layout is the active view, near a trading session (15 minutes on
// either side) and while the report shows the current trading day.
bool HotSectorRefreshAllowed(bool online, bool downloading, bool layoutActive, bool nearSession, bool today);

class CRmreportModule : public CUnitModule {
public:
  explicit CRmreportModule(const unit_create_info* info);
  ~CRmreportModule() override;

  int Show(QWidget* parent, const char* text1, const char* text2) override;
  void Arrange(int width, int height) override;
  // The report's completion messages (4074..4124) recalculate its rows; a
  // key down the page passes on goes to the report.
  LRESULT ProcMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void* Panel() const { return m_panel; }
  CHotSectorReport* Report() const { return m_report.get(); }
  // A command of the menu <RM_REPORT> (33079, 33167..33173, 33074, 33073);
  // selectedSectorId is the row's sector (-10000 none). 1 when it was one.
  int OnMenuCommand(unsigned id, int selectedSectorId);
  // Sends the opened sector to the page's units (5434).
  void OpenSectorOfId(int sectorId);

private:
  static int Rows(void* context, int kind, rmreport_row* out, int max);
  static void OpenSector(void* context, int sectorId);
  static void KindChanged(void* context, int kind);
  static int MayRefresh(void* context);
  static void ContextMenu(void* context, int x, int y, int selectedSectorId);
  static int Title(void* context, char* out, int size);
  static int Columns(void* context);
  void* m_panel = nullptr;
  std::unique_ptr<CHotSectorReport> m_report;
};
