// CGannSquareDlg, the Gann square "江恩正方": a 9 x 9 square of numbered cells,
// cell n standing for the price start + (n - 1) x unit (resistance, values
// rising) or start - (n - 1) x unit (support, falling). The right button
// switches the column layout and the spiral layout; a click on a cell shows
// its price in 当前值. Unit and kind are kept for the rest of the run. UI
// thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

extern std::int16_t g_GannKind;   // 0 resistance, 1 support
extern float g_GannUnit;

class CGannSquareDlg : public CDialog {
public:
  enum : UINT { IDD = 584, IDC_START = 1771, IDC_UNIT = 1772, IDC_CURRENT = 1773, IDC_KIND = 1774 };
  static constexpr int kTop = 22;

  explicit CGannSquareDlg(CWnd* parent = nullptr);

  std::int16_t kind = 0;
  std::int16_t layout = 0;   // 0 columns, 1 spiral
  float unit = 0.1f;
  float start = 1.0f;
  float values[81] = {};
  RECT cellRects[9][9] = {};
  char cellTexts[9][9][8] = {};
  int selRow = -1, selCol = -1;
  float current = 0;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void BuildCellTexts();
  void ComputeValues();
  // The number in the cell (1..81), 0 outside the square.
  int CellNumber(int row, int col) const;
  void OnLeftButton(int x, int y);
  void OnRightButton();
  void OnKindChanged();

private:
  void Paint();
  CStatic m_startLabel, m_unitLabel, m_currentLabel;
  CEdit m_start, m_unit, m_current;
  CComboBox m_kind;
};

// Opens the square for a security (start at its last price, else its
// previous close; 0 without one). The main frame's command 1775.
void RunGannSquare(int stockNo);
