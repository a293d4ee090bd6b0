// The alert settings: the radar sheet "市场雷达设置" (COtherWarnPage "雷达选项"
// and CWarnInfoPage, the scope and the radar's own list), the condition
// sheet "条件预警设置" (CAbsWarnPage "预警股票" and "公式设置", COtherWarn2Page),
// the per-stock dialog CPriceVolWarnDlg "修改价量条件预警" and the formula
// dialog CFormulaWarnDlg "公式条件预警设置". What the pages change lives in
// the alert engine's records (formula/warn_engine.h); the rules are plain
// functions below, for the tests. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formula/warn_engine.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"

class CDescFormDlg;

// ---- rules ------------------------------------------------------------------------

// The radar options as the page shows them: ratios in percent, the amount in 万元.
struct radar_page_values {
  int newHigh = 0, newLow = 0, bigBuy = 0, bigSell = 0, lowOpen = 0, highOpen = 0;
  int upOn = 0, downOn = 0, singleOn = 0, amountOn = 0, volumeOn = 0, limitOn = 0, repeatOn = 0;
  float up = 0, down = 0, single = 0, amount = 0, share = 0;
  int repeatWindow = 0, repeatCount = 0;
  int sound = 0;
  std::string wave;   // GBK, at most 78 bytes
  int popup = 0;
};
radar_page_values RadarPageFromOptions(const radar_options& o);
// Back into the options (percentages x 0.01, amount x 10000, the wave file
// copied); g_BigVolumeRetention rises to the window when that is larger.
void RadarPageToOptions(const radar_page_values& v, radar_options* o);
// "系统缺省设置": every field but the sound and the wave file.
void RadarPageDefaults(radar_page_values* v);
// A value below the field's minimum rises to it: 1279/1280 1 %, 1281 0.1 %,
// 1283 10 万元, 1284 0.001 %; other fields stay.
float RaiseToFieldMinimum(UINT editId, float value);

// The values of dialog 356.
struct price_vol_values {
  float upper = 0, lower = 0;
  int upperPrompt = 0, lowerPrompt = 0;
  int crossing = 0;
  float turnover = 0, premium = 0;   // percent
};
// The OK checks of dialog 356 in order: "" when accepted, else the warning.
std::string CheckPriceVolValues(const price_vol_values& v, int newConditionCheck);
// The percentage field of a price: "" when the price or the previous close
// is not above 0.0001, else the change in percent rounded to 2 decimals ("%.2f").
std::string PriceChangeText(float price, float prevClose);
// A whole-number percentage back to a price rounded to the decimals (3: x 1000, else x 100).
float PriceFromPercent(int percent, float prevClose, int decimals);
// The condition thresholds of a stock entry as dialog 356 shows them (percent) and back (x 100 + 0.5).
price_vol_values PriceVolFromEntry(const warn_condition_stock& c);
void PriceVolToEntry(const price_vol_values& v, warn_condition_stock* c);

// One row of the condition-stock page.
struct condition_stock_row {
  int entry = 0;        // index in g_ConditionStocks
  int stock = -1;       // stock number
  int image = 0;        // 2 with a trade prompt on a break price, else 0
  std::string cols[8];  // code, name, previous close, upper, lower, 均线, 换手, 折溢率
};
// The rows of every entry that names a security, in table order; entries
// without one are skipped (they stay in the table).
std::vector<condition_stock_row> ConditionStockRows();
// Appends the chosen stock numbers not yet in the table (same market and
// code) with empty conditions; stops at 2000 (*cut set when choices were
// dropped). Returns the number appended.
int AppendConditionStocks(const std::vector<int>& stockNumbers, bool* cut);
// Removes the entries (indexes into g_ConditionStocks); later ones move up.
void RemoveConditionEntries(const std::vector<int>& entries);

// One row of the formula page.
struct formula_condition_row {
  int slot = 0;
  std::string text;     // "name description"
  std::string params;   // the slot's values as whole numbers, ", " between them
  int enabled = 0;
};
// The rows of the slots whose formula the engine knows (their numbers
// refreshed); a slot naming an unknown formula is not listed, and it is
// kept as it is, so the settings file keeps it.
std::vector<formula_condition_row> FormulaConditionRows();
// The free slot with the highest index; -1 when none.
int HighestFreeFormulaSlot();
// g_RadarCustomList from a working list: entries that name a security, as
// the security's own code and market with 16 zero bytes.
std::vector<radar_code_record> RebuildRadarList(const std::vector<radar_code_record>& working);

// The security chooser of the pages: the chosen stock numbers, empty when
// cancelled. The default asks for codes; tests replace it.
extern std::function<std::vector<int>(CWnd* parent)> g_ChooseWarnStocks;
// The sheets' and dialogs' modal runs go through here (tests replace it to
// answer them).
extern std::function<void(const char* wavePathUtf8)> g_TestWaveSound;

// ---- pages and dialogs -------------------------------------------------------------

class COtherWarnPage : public CPropertyPage {
public:
  enum : UINT { IDD = 355 };
  COtherWarnPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(const radar_page_values& v);
  radar_page_values Read() const;
  void ApplyEnabling();
  radar_page_values m_values;

private:
  CButton m_checks[16];
  CEdit m_edits[8];
  CButton m_sound[3];
  CEdit m_wave;
  CButton m_browse, m_test, m_defaults;
  CStatic m_labels[12];
};

class CWarnInfoPage : public CPropertyPage {
public:
  enum : UINT { IDD = 586, IDC_LIST = 1303, IDC_ADD = 25, IDC_DELETE = 1756, IDC_CLEAR = 33060, IDC_TEXT = 1474 };
  CWarnInfoPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;   // OnReset: the working list emptied
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void FillList();
  void OnAdd();
  void OnDelete();
  void EnableListControls();
  int m_scope = 2;
  std::vector<radar_code_record> m_working;
  CListCtrl& List() { return m_list; }

private:
  CButton m_radios[3], m_add, m_delete, m_clear, m_group;
  CListCtrl m_list;
  CEdit m_text;
};

class CAbsWarnPage : public CPropertyPage {
public:
  enum : UINT {
    IDD = 354, IDC_LIST = 1271, IDC_LABEL = 1114, IDC_ADD = 1597, IDC_MODIFY = 1614, IDC_DELETE = 1621, IDC_CLEAR = 1626
  };
  explicit CAbsWarnPage(int mode);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void FillList();
  void OnAdd();
  void OnModify();
  void OnDelete();
  void OnClear();
  int Mode() const { return m_mode; }
  CListCtrl& List() { return m_list; }
  // The check box of a formula row (mode 1).
  int RowCheck(int row) const { return row >= 0 && row < (int)m_checks.size() ? m_checks[(size_t)row] : 0; }
  void SetRowCheck(int row, int on);
  std::string LabelText() const { return m_label.GetWindowText(); }

private:
  int m_mode = 0;
  int m_current = -1;
  CListCtrl m_list;
  CStatic m_label;
  CButton m_add, m_modify, m_delete, m_clear;
  std::vector<int> m_rowData;   // entry (mode 0) or slot (mode 1) per row
  std::vector<int> m_checks;
};

class COtherWarn2Page : public CPropertyPage {
public:
  enum : UINT { IDD = 663 };
  COtherWarn2Page();
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int m_popup = 0, m_sound = 0;
  std::string m_wave;   // GBK

private:
  CButton m_popupCheck, m_sounds[3], m_browse, m_test;
  CEdit m_waveEdit;
};

class CPriceVolWarnDlg : public CDialog {
public:
  enum : UINT {
    IDD = 356, IDC_UPPER = 1287, IDC_LOWER = 1288, IDC_UPPER_PCT = 1289, IDC_LOWER_PCT = 1290, IDC_TURNOVER = 1291,
    IDC_PREMIUM = 1292, IDC_UPPER_SPIN = 1270, IDC_LOWER_SPIN = 1271, IDC_UPPER_PCT_SPIN = 1272,
    IDC_LOWER_PCT_SPIN = 1273, IDC_UPPER_PROMPT = 1400, IDC_LOWER_PROMPT = 1401, IDC_CROSSING = 2010,
    IDC_TITLE = 1072, IDC_NOTE = 2011, IDC_DELETE = 35, IDC_ALL = 36
  };
  explicit CPriceVolWarnDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void RefreshPercent(int which);   // 0 upper, 1 lower
  void StepPrice(int which, int delta);
  void StepPercent(int which, int delta);
  price_vol_values m_values;
  int m_stock = -1;
  int m_newCheck = 0;
  int m_extraButtons = 0;
  int m_deleteRequest = 0;
  std::string m_refused;   // the last refusal shown (tests)

private:
  float PrevClose() const;
  int m_decimals = 2;
  CStatic m_title, m_note, m_labels[6], m_percent[2];
  CEdit m_upper, m_lower, m_upperPct, m_lowerPct, m_turnover, m_premium;
  CSpinButtonCtrl m_spins[4];
  CComboBox m_upperPrompt, m_lowerPrompt;
  CButton m_crossing, m_ok, m_cancel, m_delete, m_all;
};

class CFormulaWarnDlg : public CDialog {
public:
  enum : UINT { IDD = 901, IDC_FORMULA = 1783, IDC_PERIOD = 1782, IDC_NOTE_BUTTON = 1592, IDC_NOTE = 1114, IDC_FRAME = 1784 };
  explicit CFormulaWarnDlg(CWnd* parent = nullptr);
  ~CFormulaWarnDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnFormulaChanged();
  formula_condition_slot m_slot;
  int m_edit = 0;
  CComboBox& FormulaCombo() { return m_formula; }
  CDescFormDlg* Panel() const { return m_panel.get(); }

private:
  CComboBox m_formula, m_period;
  CButton m_noteButton, m_ok, m_cancel, m_group;
  CStatic m_note, m_formulaLabel, m_periodLabel;
  std::unique_ptr<CDescFormDlg> m_panel;
};

// The sheets of the frame's commands; IDOK or IDCANCEL.
int RunRadarSettingsSheet(CWnd* parent);
int RunConditionSettingsSheet(CWnd* parent);
