// CSelectIndexDlg (dialog 488): the indicator chooser, a tree of the formula
// engine's formulas (often-used indicators, one folder per formula type, the
// special drawing indicators) beside a parameter panel; and the table of the
// eight special drawing indicators that the analysis chart draws itself.
// UI thread only.
#pragma once
#include <string>

#include "formula/desc_form_dlg.h"
#include "platform/gui/dialog.h"
#include "platform/gui/tree_ctrl.h"

// The special drawing indicators in the engine's record layout (g_SpecialIndicators):
// EQUVOL, EQUK, CAN, OX, OXHL, TPO, TBL, TOW; no parameters, each with a usage note.
constexpr int kSpecialIndicatorCount = 8;
const tag_INDEXINFO* SpecialIndicators();

// Kinds of a tree item (item data = kind x 65536 + number).
enum : int {
  SELECT_KIND_FOLDER = 0, SELECT_KIND_SYSTEM = 1, SELECT_KIND_COLORK = 2, SELECT_KIND_INDEX = 3,
  SELECT_KIND_SPECIAL = 4, SELECT_KIND_GROUP5 = 5
};

class CSelectIndexDlg : public CDialog {
public:
  enum : UINT { IDD = 488, IDC_TREE = 1632, IDC_PLACE = 1399, IDC_NOTE = 1607, kPanelId = 0x5800 };

  explicit CSelectIndexDlg(CWnd* parent = nullptr);
  // currentName (GBK) is preselected when the tree holds it.
  void SetFilter(int group, int periodSlot, const char* currentName, int mainChartOnly);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Results after IDOK.
  int m_chosenNumber = -1;
  int m_special = 0;
  float m_values[kParamFields] = {};

  CTreeCtrl& Tree() { return m_tree; }
  CDescFormDlg& Panel() { return m_panel; }
  CButton& NoteButton() { return m_note; }
  // The tree item whose text starts with the formula name (GBK), or null.
  HTREEITEM FindItem(const char* nameGbk) const;

private:
  void Fill();
  HTREEITEM AddFormula(HTREEITEM parent, const tag_INDEXINFO& info, int kind);
  void OnSelect(HTREEITEM item);
  bool Choose();
  static int GroupOfKind(int kind, int fallback);

  int m_group = 0, m_slot = 5, m_mainOnly = 0;
  std::string m_current;
  CImageList m_images;
  CTreeCtrl m_tree;
  CDescFormDlg m_panel;
  CStatic m_place;
  CButton m_ok, m_cancel, m_note;
};
