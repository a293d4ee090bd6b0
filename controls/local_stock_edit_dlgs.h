// The settings dialogs of the local instruments: a combined index (822
// "组合品种设置"), an external instrument (826 "外部品种设置") and a delisted
// instrument (834 "退市品种设置"). Each holds one record; OK checks the form
// (the Check functions, which the tests call) and shows a refusal in the
// status line, leaving the dialog open. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "data/local_stock_store.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// The combined index form as the user filled it (UTF-8 texts).
struct local_index_form {
  std::string code3, name, author, description;
  int baseDate = 20080808;   // YYYYMMDD
  double baseValue = 1000.0;
  int weighting = 0;
  int skipNew = 0;
  std::vector<local_sample_record> samples;
};

class CLocalIndexEditDlg : public CDialog {
public:
  enum : UINT {
    IDD = 822, IDC_CODE = 1967, IDC_NAME = 1966, IDC_BASE_DATE = 1968, IDC_BASE_VALUE = 1965, IDC_WEIGHTING = 1969,
    IDC_SKIP = 1972, IDC_AUTHOR = 1964, IDC_DESCRIPTION = 1971, IDC_SAMPLES = 1963, IDC_STATUS = 1970,
    IDC_ADD = 1955, IDC_REMOVE = 1956, IDC_CLEAR = 1954
  };
  explicit CLocalIndexEditDlg(CWnd* parent = nullptr);

  local_index_record record{};   // in: the record edited; out after IDOK
  int editIndex = -1;            // the record's index in the list, -1 for a new one
  std::vector<local_sample_record> samples;

  // "" when the form may be saved, else the refusal. today is YYYYMMDD.
  static std::string Check(const local_index_form& f, int editIndex, int today);
  // Appends a sample unless it is an index, a combined index or already listed; 1 when appended.
  int AddSample(int stockNumber);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  local_index_form Form() const;
  std::string Status() const { return m_status.GetWindowText(); }
  CEdit& CodeEdit() { return m_code; }
  CEdit& NameEdit() { return m_name; }

private:
  void FillSamples();
  CEdit m_code, m_name, m_baseValue, m_skip, m_author, m_description;
  CDateTimeCtrl m_baseDate;
  CComboBox m_weighting;
  CListCtrl m_samples;
  CStatic m_status;
};

// The external instrument form.
struct local_extern_form {
  std::string path, code3, name;
  int dateFormat = 0, separator = 2, skipLines = 0, volumeScale = 0;
  int columns[10] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0};
};

class CLocalExternEditDlg : public CDialog {
public:
  enum : UINT {
    IDD = 826, IDC_PATH = 1980, IDC_CODE = 1967, IDC_NAME = 1966, IDC_DATE_FORMAT = 1981, IDC_SEPARATOR = 1984,
    IDC_SKIP = 1985, IDC_SCALE = 1986, IDC_STATUS = 1970, IDC_BROWSE = 1979
  };
  explicit CLocalExternEditDlg(CWnd* parent = nullptr);

  local_extern_record record{};
  int editIndex = -1;

  static std::string Check(const local_extern_form& f, int editIndex);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  local_extern_form Form() const;
  std::string Status() const { return m_status.GetWindowText(); }

private:
  CEdit m_path, m_code, m_name, m_skip;
  CComboBox m_dateFormat, m_separator, m_scale, m_columns[10];
  CStatic m_status;
};

// The delisted instrument form.
struct local_delisted_form {
  std::string code3, name, formerCode;
  int formerMarket = 0;
};

class CLocalPtStkEditDlg : public CDialog {
public:
  enum : UINT {
    IDD = 834, IDC_CODE = 2001, IDC_NAME = 2002, IDC_SZ = 2000, IDC_SH = 2003, IDC_FORMER = 2004, IDC_REFERENCE = 2005,
    IDC_STATUS = 2008
  };
  explicit CLocalPtStkEditDlg(CWnd* parent = nullptr);

  local_delisted_record record{};
  int editIndex = -1;

  static std::string Check(const local_delisted_form& f, int editIndex);
  // The entries of hq_cache\pttab.dat: "深圳,<code>,<name>" or "上海,<code>,<name>" (UTF-8).
  static std::vector<std::string> ReadReferenceList();
  // Fills the form from an entry of the reference list.
  void TakeReference(int row);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  local_delisted_form Form() const;
  std::string Status() const { return m_status.GetWindowText(); }
  CListBox& Reference() { return m_reference; }

private:
  CEdit m_code, m_name, m_former;
  CButton m_sz, m_sh;
  CListBox m_reference;
  CStatic m_status;
};
