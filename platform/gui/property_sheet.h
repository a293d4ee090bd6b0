// Property sheets: a dialog with a tab per page, OK, Cancel and Apply; each
// page is a CDialog of its own (controls, DDX/DDV) shown below the tabs.
//
//   CPropertySheet sheet("系统设置", frame);
//   sheet.AddPage(&colors); sheet.AddPage(&tabs);
//   sheet.SetActivePage(1);                  // before DoModal: the page shown first
//   if (sheet.DoModal() == IDOK) ...         // every page's OnOK ran
//
// Leaving a page (another tab, OK, Apply) runs its OnKillActive, which reads
// its controls (UpdateData(TRUE)); a refusal keeps the page. OK then runs
// OnOK of every page that was created, Cancel OnCancel, Apply OnApply of the
// pages marked modified (SetModified). UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class QTabBar;
class CPropertySheet;

class CPropertyPage : public CDialog {
public:
  explicit CPropertyPage(UINT templateId = 0, const std::string& captionUtf8 = "") : CDialog(templateId) { m_caption = captionUtf8; }
  const std::string& GetCaption() const { return m_caption; }
  void SetCaption(const std::string& c) { m_caption = c; }
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }
  virtual BOOL OnApply() { OnOK(); return TRUE; }
  void OnOK() override {}        // the sheet ends itself
  void OnCancel() override {}
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return m_modified; }
  CPropertySheet* GetSheet() const { return m_sheet; }

private:
  friend class CPropertySheet;
  std::string m_caption;
  CPropertySheet* m_sheet = nullptr;
  bool m_modified = false;
  bool m_created = false;   // made by its sheet (pages are made when first shown)
};

class CPropertySheet : public CDialog {
public:
  explicit CPropertySheet(const std::string& captionUtf8 = "", CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;
  void AddPage(CPropertyPage* page);   // not owned
  void RemovePage(int index);
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const { return GetPage(m_active); }
  int GetActiveIndex() const { return m_active; }
  int GetPageIndex(CPropertyPage* page) const;
  // Before DoModal: the first page; afterwards: switches when the current page lets go.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  void SetTitle(const std::string& t) { CDialog::SetTitle(t); }
  // Presses the buttons as a click does (IDOK, IDCANCEL, ID_APPLY_NOW).
  void PressButton(UINT id);
  static constexpr UINT ID_APPLY_NOW = 0x3021;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  friend class CPropertyPage;
  BOOL Apply();
  RECT PageRect() const;
  std::vector<CPropertyPage*> m_pages;
  int m_active = 0;
  QTabBar* m_tabs = nullptr;
  CButton m_ok, m_cancel, m_apply;
  bool m_switching = false;
};
