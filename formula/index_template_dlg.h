// CIndexTemplateDlg (dialog 805 "指标模板管理"): manages the indicator
// templates and the securities bound to them, saves the chart's windows as a
// template ("另存为指标模板") and binds the current security to a template
// ("当前证券绑定到指标模板"). It works on copies of both tables; they replace
// the globals only when the files were written. UI thread only.
#pragma once
#include <string>

#include "formula/pri_pack.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"

struct security_record;
class CTemplateTabCtrl;

class CIndexTemplateDlg : public CDialog {
public:
  enum : UINT {
    IDD = 805, IDC_LIST = 1938, IDC_TABS = 1939, IDC_NAME = 1940, IDC_BIND_PERIOD = 1941, IDC_DELETE = 2223
  };
  enum Mode { kManage, kSaveAs, kBind };

  explicit CIndexTemplateDlg(CWnd* parent = nullptr);
  ~CIndexTemplateDlg() override;

  void SetTarget(int saveAs, int bind);
  void SetCurrentTemplate(const index_template* t);
  void SetStock(const security_record* s);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The "组成内容" text of a template row.
  static std::string TemplateContent(const index_template& t);
  // The "证券名称" text of a binding row: "name(code)", or "空" for an unknown security.
  static std::string BindingSecurity(const template_binding& b);

  Mode GetMode() const { return m_mode; }
  int Tab() const { return m_tab; }
  void SelectTab(int tab);
  CListCtrl& List() { return m_list; }
  CEdit& NameEdit() { return m_name; }
  CButton& BindPeriod() { return m_bindPeriod; }
  CButton& DeleteButton() { return m_delete; }
  CButton& OkButton() { return m_ok; }
  int TemplateCount() const { return m_count; }
  int BindingCount() const { return m_bindCount; }
  const index_template& TemplateAt(int i) const { return m_templates[i]; }
  const template_binding& BindingAt(int i) const { return m_bindings[i]; }

  // The buttons (tests press them through WM_COMMAND as a click does).
  void OnDelete();   // "删除" (manage, bind) / "保存" (save as)
  void OnSave();

private:
  void Refill(int select);
  bool Commit();   // writes both files from the copies; true when both were written

  Mode m_mode = kManage;
  index_template m_templates[kMaxIndexTemplates];
  int m_count = 0;
  template_binding m_bindings[kMaxTemplateBindings];
  int m_bindCount = 0;
  index_template m_current{};
  const security_record* m_stock = nullptr;
  int m_tab = 0;
  CTemplateTabCtrl* m_tabs = nullptr;
  CImageList m_images;
  CListCtrl m_list;
  CEdit m_name;
  CButton m_bindPeriod, m_delete, m_ok, m_cancel;
};
