// 机构评测和诊断: the institutions' ratings with their forecasts and target
// prices, and their diagnoses, in five tabs (the latest and all ratings, the
// latest and all diagnoses, everything about one security). Security names
// and numbers come from the host's data callback; 分析 opens the security in
// the host through its command callback.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "popup/nuvik_api.h"
#include "popup/rating_store.h"

class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QTextEdit;
class QLabel;
class QPushButton;

// What the library knows of a security through the host.
struct nuvik_security {
  std::string code;     // as the host gave it
  std::string name;     // GBK
  int market = 0;
};

struct nuvik_host {
  NUVIK_DATA_CALLBACK data = nullptr;
  NUVIK_COMMAND_CALLBACK command = nullptr;
  // Type 126: false when the host does not know the number.
  bool SecurityInfo(int stockNo, nuvik_security* out) const;
  // Type 125: negative when the host does not know the code.
  int StockNumber(const char* code) const;
};

// Days from 1970-01-01 of a YYYYMMDD date (proleptic Gregorian).
long DayNumber(int yyyymmdd);

class CRatingDialog : public QDialog {
public:
  enum { kTabLatestRatings, kTabAllRatings, kTabLatestDiagnoses, kTabAllDiagnoses, kTabSecurity, kTabCount };
  // The tables are the store's as they are now; today from the store.
  CRatingDialog(CRatingStore* store, const nuvik_host* host);
  ~CRatingDialog() override;

  // UM_JG_SHOW: the security by number; switchTab 1 selects its tab.
  void OnJgShow(int stockNo, int switchTab);
  void SelectTab(int tab);
  int CurrentTab() const { return m_tab; }
  // 分析: opens the selected row's security in the host.
  void Analyse();
  // A click on a column title of the active list.
  void SortByColumn(int column);
  // The diagnosis text of one security into the text pane.
  void ShowDiagnosis(int stockNo);

  // For the tests and snapshots.
  QTreeWidget* List(int tab) const { return m_lists[tab]; }
  QTreeWidget* ActiveList() const { return m_lists[m_tab]; }
  QTextEdit* TextPane() const { return m_text; }
  QTabBar* Tabs() const { return m_tabs; }
  std::string TabText(int tab) const;
  std::string CellText(int tab, int row, int column) const;
  int RowCount(int tab) const;
  int RowStockNo(int tab, int row) const;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  struct row {
    std::vector<std::string> cells;   // GBK
    int image = 2;
    int stockNo = -1;
  };
  struct list_state {
    std::vector<row> rows;
    int sortColumn = 1;
    int sortFlag = 0;
    bool filled = false;
  };

  void SetUpList(int tab);
  void FillRatings(int tab);
  void FillDiagnoses(int tab);
  void Populate(int tab);
  void OnTabChanged(int tab);
  void OnCurrentRowChanged(int tab);
  const char* InstitutionName(int id) const;

  CRatingStore* m_store;
  const nuvik_host* m_host;
  const rating_record* m_ratings = nullptr;
  int m_ratingCount = 0;
  const institution_record* m_institutions = nullptr;
  int m_institutionCount = 0;
  const diagnosis_record* m_diagnoses = nullptr;
  int m_diagnosisCount = 0;
  int m_today = 0;

  QTabBar* m_tabs = nullptr;
  QTreeWidget* m_lists[kTabCount] = {};
  list_state m_state[kTabCount];
  QTextEdit* m_text = nullptr;
  QLabel* m_hint = nullptr;
  QPushButton* m_analyse = nullptr;
  QPushButton* m_close = nullptr;
  int m_tab = kTabSecurity;
  int m_currentStock = -1;
  bool m_populating = false;
};
