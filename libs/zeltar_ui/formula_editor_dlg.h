// The formula engine's own dialogs (Qt Widgets): the formula editor for one
// formula and the formula manager over all groups. InstallFormulaEditor()
// connects them to CalcInterface::PopupDlg; the engine itself stays free of
// widgets.
#pragma once
#include "libs/zeltar/calc_interface.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

// Makes CalcInterface::PopupDlg open these dialogs (needs a QApplication).
void InstallFormulaEditor();

// Edits formula (group, number) of the engine, or a new formula of the group
// when number is -1. period is the period slot (0..11) whose parameter values
// the table shows. Saving stores the formula in the engine (which writes the
// user's library); Changed() tells whether that happened.
class CFormulaEditorDlg : public QDialog {
public:
  CFormulaEditorDlg(CalcInterface* engine, int group, long number, int period, QWidget* parent = nullptr);
  bool Changed() const { return m_changed; }
  long Number() const { return m_number; }

  // Compiles the text as it stands; shows and returns the error ("" when it compiles).
  QString CompileNow();
  // Compiles and, when that succeeds, stores the formula and closes with Accepted.
  bool SaveNow();

  QLineEdit* nameEdit() const { return m_name; }
  QLineEdit* descEdit() const { return m_desc; }
  QTableWidget* paramTable() const { return m_params; }
  QPlainTextEdit* textEdit() const { return m_text; }
  QLabel* messageLabel() const { return m_message; }

private:
  ZeltarFormula Collect(QString* problem) const;
  void Fill(const ZeltarFormula& f);

  CalcInterface* m_engine;
  int m_group;
  long m_number;
  int m_period;
  bool m_changed = false;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_desc = nullptr;
  QComboBox* m_type = nullptr;
  QCheckBox* m_main = nullptr;
  QCheckBox* m_disabled = nullptr;
  QLineEdit* m_password = nullptr;
  QTableWidget* m_params = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QPlainTextEdit* m_note = nullptr;
  QLabel* m_message = nullptr;
  QPushButton* m_compile = nullptr;
  QPushButton* m_save = nullptr;
  QString m_shownValues[16];   // the current values as first shown
};

// Lists the formulas of every group with new, edit, delete and restore.
class CFormulaManagerDlg : public QDialog {
public:
  CFormulaManagerDlg(CalcInterface* engine, int group, int period, QWidget* parent = nullptr);
  bool Changed() const { return m_changed; }
  void SelectGroup(int group);
  QListWidget* list() const { return m_list; }
  // The number of the selected formula, or -1.
  long SelectedNumber() const;
  void DeleteSelected(bool confirm);
  void RestoreAll(bool confirm);

private:
  void Refill();
  void EditSelected(bool create);

  CalcInterface* m_engine;
  int m_group = 0;
  int m_period;
  bool m_changed = false;
  QTabBar* m_tabs = nullptr;
  QListWidget* m_list = nullptr;
};
