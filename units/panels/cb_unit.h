// CCbUnit, the cost distribution panel beside the analysis chart: the chips
// of the chart's security at the bar under its cursor, drawn as rows on the
// chart's price axis, with the far (bought before N bars) or near (within N
// bars) windows, the profit ratio, the average cost and the 90 % and 70 %
// cost ranges. It sends no request: the standard page relays the chart's
// notices (5114 bars ready, 5115 loading, 5116 cursor moved) and the chart
// publishes its bars and cursor in g_FxtCursorInfo. UI thread only.
#pragma once
#include <string>

#include "pages/unit.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"
#include "units/panels/cost_distribution.h"

// The display mode kept between units (user.ini [Other] CBSwitch, 0..2) and
// the shell's hook that keeps it when a unit goes.
extern int g_CbSwitch;
extern void (*g_CbSwitchChanged)(int mode);
// The settings file (cbset.dat in the per-user folder) unless a test sets another.
std::string CbSettingsPath();
extern std::string g_CbSettingsPathForTests;

// Dialog 567 "成本分布设置": the decay, the shape and the two period lists
// (as comma-separated numbers). OK checks them and writes cbset.dat.
class CCostDistribDlg : public CDialog {
public:
  enum : UINT { IDD = 567, IDC_DECAY = 5671, IDC_UNIFORM = 5672, IDC_TRIANGLE = 5673, IDC_FAR = 5674, IDC_NEAR = 5675 };
  explicit CCostDistribDlg(CWnd* parent = nullptr);
  cb_settings block;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The checks and the block OK stores (also the tests' handle): the message, empty when good.
  static std::string Apply(const std::string& decay, int shape, const std::string& farText, const std::string& nearText,
                           cb_settings* out);

private:
  CStatic m_labels[3];
  CEdit m_decay, m_far, m_near;
  CButton m_uniform, m_triangle, m_ok, m_cancel;
};

class CCbUnit : public CUnit {
public:
  explicit CCbUnit(const unit_create_info* info);
  ~CCbUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The notices' work (also the tests' handles).
  void TakeBars();
  void FollowCursor();
  void LoadCapitals();
  void Draw(CDC* dc);
  void DrawDistribution(CDC* dc);

  CCostDistribution chips;
  RECT icons[4] = {};
  int displayMode = 1;
  int cursorY = 0;
  float mousePrice = 0;
  const security_record* shown = nullptr;

private:
  void Paint();
  void Recompute();
  cb_settings m_fileSettings;   // as cbset.dat gave them: the close writes only a change
};

CUnit* CreateCbUnit(const unit_create_info* info);
