// CDescFormDlg: the parameter panel that every indicator dialog embeds. It
// shows a formula's parameter description from the formula engine with an
// edit field and a spin button at each parameter's place in the text, and
// writes the values straight into the engine's record for one period slot.
// The layout and value rules are plain functions for the tests.
// UI thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "libs/zeltar/calc_interface.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/window.h"

// Sent (panel) or posted (parameter dialog) to the owner after a parameter changed; both parameters 0.
inline constexpr UINT UM_INDEX_PARAM_CHANGED = 1139;
// To the panel: the current values become the initial values again.
inline constexpr UINT UM_INDEX_PARAM_RESTORE = 1140;

inline constexpr int kParamFields = 16;

// The laid-out parameter text: GBK rows and, per parameter, the row and
// column (in bytes) of its field; -1 where the text has no marker for it.
struct param_text_layout {
  std::vector<std::string> rows;
  int fieldRow[kParamFields];
  int fieldCol[kParamFields];
};
// Lays text (GBK lines separated by CR and/or LF, "Param#n" markers) out in
// rows of columns bytes, leaving blanks bytes for each field. A marker
// names its parameter by its own number (1 .. 16, one or two digits) and is
// removed with its digits; a marker without a number stands for the next
// parameter in order. Double-byte characters are never cut at a row's end.
param_text_layout LayoutParamText(const char* textGbk, int columns, int blanks);

// A parameter value as text with the precision the engine holds: the
// shortest form that reads back as the same float ("12", "0.5", "2.25").
std::string FormatParamValue(float v);
// The value typed into a field: atof of the text (no number reads as 0),
// clamped to [lo, hi].
float ParseParamValue(const std::string& text, float lo, float hi);
// One spin step (+1 up, -1 down) by the parameter's step (1 when it has
// none): past the maximum the value wraps to the minimum, below the
// minimum to the maximum.
float SpinParamValue(float value, int delta, float step, float lo, float hi);

class CDescFormDlg : public CWnd {
public:
  enum : UINT { IDD = 500 };
  static const UINT kEditIds[kParamFields];
  static const UINT kSpinIds[kParamFields];

  CDescFormDlg();
  ~CDescFormDlg() override;

  // A child of parent at r with id; creates the 16 fields (hidden).
  BOOL CreatePanel(CWnd* parent, const RECT& r, UINT id);
  void SetContext(int left, int top, int right, int bottom, CWnd* owner);
  // Shows formula (group, number) for the period slot; clear shows nothing.
  // With useGiven the values come from given (out of range: the default).
  void SetIndex(int group, int number, int periodSlot, int clear, int useGiven, const float* given);
  void HideParamControls();
  // Reads the fields back into the engine's record and the current values,
  // tells the owner and copies the 16 values to out (when given).
  void ApplyValues(float* out);
  // "恢复缺省": every value of the slot becomes its default (engine record and fields).
  void RestoreDefaults();

  const tag_INDEXINFO* Info() const { return m_info; }
  int PeriodSlot() const { return m_slot; }
  const float* CurrentValues() const { return m_values; }
  const float* InitialValues() const { return m_initial; }
  CEdit& Edit(int k) { return m_edits[k]; }
  CSpinButtonCtrl& Spin(int k) { return m_spins[k]; }
  const param_text_layout& Layout() const { return m_layout; }
  int CharWidth() const { return m_cw; }
  int CharHeight() const { return m_ch; }
  int FieldWidth() const { return m_fieldWidth; }
  int ScrollPos() const { return m_scroll; }
  void ScrollTo(int pos);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Measure();
  void Relayout();
  void PaintPanel(CDC* dc);
  void PlaceFields();
  void OnSpin(int k, int delta);
  void TellOwner();
  int ParamCount() const;

  tag_INDEXINFO* m_info = nullptr;
  int m_slot = 5;
  CWnd* m_owner = nullptr;
  RECT m_rect{}, m_initialRect{};
  float m_values[kParamFields] = {};
  float m_initial[kParamFields] = {};
  int m_fieldWidth = -1;
  int m_cw = 6, m_ch = 12;
  int m_scroll = 0;
  int m_scrollLimit = 0;
  param_text_layout m_layout{};
  CFont m_font;
  CEdit m_edits[kParamFields];
  CSpinButtonCtrl m_spins[kParamFields];
  bool m_created = false;
};
