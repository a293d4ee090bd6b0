// The hot-sector report module of page units of type 25: CRmreportModule
// binds the module library Rmreport (program folder only), gives it a panel
// in the unit's window and feeds it the figures of the sectors of a kind,
// computed from the securities table's quotes. Opening a sector passes 5434
// (sector id, -1) to every unit of the page, where a quote grid follows it.
// UI thread only.
#pragma once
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
};
// Binds libRmreport.so once (the program folder); null when it is missing or incomplete.
const rmreport_module_lib* RmreportLibrary();

// The sector kind the reports open on: user.ini [Other] CurBlockFlag
// (g_UserSettings), written back when the user picks another kind.
int HotSectorKind();

// The sectors of a kind (0 all of regions, industries and concepts, 1 user,
// 2 region, 3 industry, 4 concept, 5 combined index, 6 CSRC industry) with
// their members' figures from the quotes; at most max rows.
int CollectHotSectorRows(int kind, rmreport_row* out, int max);

class CRmreportModule : public CUnitModule {
public:
  explicit CRmreportModule(const unit_create_info* info);
  ~CRmreportModule() override;

  int Show(QWidget* parent, const char* text1, const char* text2) override;
  void Arrange(int width, int height) override;
  // The report's completion messages (4074..4124) rebuild its rows.
  LRESULT ProcMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void* Panel() const { return m_panel; }

private:
  static int Rows(void* context, int kind, rmreport_row* out, int max);
  static void OpenSector(void* context, int sectorId);
  static void KindChanged(void* context, int kind);
  static int MayRefresh(void* context);
  void* m_panel = nullptr;
};
