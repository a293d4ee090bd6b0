// CCleverXgDlg (modeless dialog 426 "智能选股"): the signal screening window.
// Six tabs of fixed questions (the four pattern families, the fundamental
// classes and the technical buy signals of the signal engine), each marked
// by whether it has answers; the securities that answer the selected
// question with their current price, change, turnover and dynamic P/E
// (refreshed by timer 17); the note of the question from cleinfo.dat of
// the program folder; "分析" opens a security in the analysis chart. The
// window owns the engine it is given. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"
#include "formula/signal_screen.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/tab_ctrl.h"

// One question of a tab: its name (UTF-8) and id.
struct clever_question {
  std::string name;
  int id = 0;
};
// The questions of tab 0..5.
std::vector<clever_question> CleverQuestions(int tab);
// The note id of a question: "XG%04d" (pattern type), "JB%04d" (id - 201), "JS%04d" (id - 301).
std::string CleverNoteId(int tab, int id);
// The note of an id in the text of cleinfo.dat: the lines after "?<id>" up
// to the next line starting with "?", each followed by "\r\n"; "" when none.
std::string FindCleverNote(const std::string& fileText, const std::string& id);
// The value columns of a result line (" 名称", " 现价", "涨幅%", "换手%", "市盈(动)").
struct clever_row {
  std::string name, price, change, turnover, pe;
};
clever_row MakeCleverRow(const security_record& s, const quote_record& q);

class CCleverXgDlg : public CDialog {
public:
  enum : UINT {
    IDD = 426, IDC_TABS = 1296, IDC_QUESTIONS = 1302, IDC_RESULTS = 1303, IDC_NOTE = 1329, IDC_COUNT = 1328,
    IDC_MODE = 1327, IDC_ANALYSE = 1326, IDC_TO_BLOCK = 1325, kRefreshTimer = 17
  };

  // Takes the engine (after its Run).
  CCleverXgDlg(CWnd* parent, std::unique_ptr<CCleverXgEngine> engine);
  ~CCleverXgDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The handlers (public for the tests).
  void SelectTab(int tab);
  void ShowQuestion(int line);
  void ToggleMode();
  void Analyse();
  // "存为板块": the results replace the list chosen in the block chooser
  // (after its overwrite question), which the quote grid then shows.
  void SaveToBlock();
  void FillResults(bool rebuild);

  int Tab() const { return m_tab; }
  int Question() const { return m_question; }
  bool NoteMode() const { return m_noteMode; }
  const std::vector<std::int16_t>& Results() const { return m_results; }
  CTabCtrl& Tabs() { return m_tabs; }
  CListCtrl& Questions() { return m_questions; }
  // The images of the question lines.
  static constexpr int kMarkAnswers = 1, kMarkNone = 2;
  const CImageList& QuestionMarkImages() const { return m_marks; }
  CListCtrl& ResultList() { return m_list; }
  CEdit& NoteText() { return m_note; }
  CStatic& CountText() { return m_count; }
  CButton& ModeButton() { return m_mode; }
  CButton& AnalyseButton() { return m_analyse; }
  CButton& ToBlockButton() { return m_toBlock; }
  CCleverXgEngine* Engine() { return m_engine.get(); }
  static std::string NotePath();   // g_HomePath + "cleinfo.dat"

private:
  std::unique_ptr<CCleverXgEngine> m_engine;
  int m_tab = 0, m_question = -1, m_result = -1;
  bool m_noteMode = false;
  std::vector<std::int16_t> m_results;
  CTabCtrl m_tabs;
  CListCtrl m_questions, m_list;
  CImageList m_marks;   // the questions' marks: 0 the dialog's, 1 answers today, 2 none
  CEdit m_note;
  CStatic m_count;
  CButton m_mode, m_analyse, m_toBlock, m_close;
};
