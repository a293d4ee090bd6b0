// The analysis page's template commands.
#include "formula/template_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "data/records.h"
#include "formula/index_template_dlg.h"
#include "formula/pri_pack.h"
#include "platform/core/gbk.h"

namespace {
// Keeps the in-memory table that ties securities to indicator templates in step with its file, and
// opens the template dialog on top of it. Binding a security first drops its old entries, then
// lets the dialog add a new one, and finally looks the result up in the table.
bool IsSecurity(const template_binding& b, int market, const char* code) {
  char c[14] = {};
  std::memcpy(c, b.code, 13);
  return b.market == market && std::strncmp(c, code, 12) == 0;
}
}  // namespace

int RemoveSecurityBindings(int market, const char* code) {
  if (!code) return 0;
  int kept = 0, removed = 0;
  for (int i = 0; i < g_TemplateBindingCount; ++i) {
    if (IsSecurity(g_TemplateBindings[i], market, code)) {
      ++removed;
      continue;
    }
    // Kept entries slide down in order: with A, X, B and X removed, B moves to slot 1 and slot 2
    // is zeroed below.
    g_TemplateBindings[kept++] = g_TemplateBindings[i];
  }
  for (int i = kept; i < g_TemplateBindingCount; ++i) std::memset(&g_TemplateBindings[i], 0, sizeof(template_binding));
  g_TemplateBindingCount = kept;
  // Without a match the file is not rewritten; after a failed write the table stays changed.
  if (removed && !WritePriBand()) {
    AppMessageBox(nullptr, "指标模板文件保存失败,请检查用户目录是否可写!", MB_OK | MB_ICONWARNING);
    return -1;
  }
  return removed;
}

int HasSecurityBinding(int market, const char* code) { return FindBoundTemplate(market, code) >= 0 ? 1 : 0; }

int RunTemplateBinding(CWnd* owner, const security_record* s) {
  if (!s) return -1;
  const std::string code(FieldText(s->code, sizeof s->code));
  RemoveSecurityBindings(s->market, code.c_str());
  // Checked after the removal, so a security already bound frees its own slot even in a full
  // table.
  if (g_TemplateBindingCount >= kMaxTemplateBindings) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "最多允许将%d只股票绑定到模板!\r\n请使用模板管理功能整理!", kMaxTemplateBindings);
    AppMessageBox(nullptr, msg, MB_OK | MB_ICONINFORMATION);
    return -1;
  }
  CIndexTemplateDlg dlg(owner);
  dlg.SetTarget(0, 1);
  dlg.SetStock(s);
  if (dlg.DoModal() != IDOK) return -1;
  return FindBoundTemplate(s->market, code.c_str());
}

int RunTemplateManager(CWnd* owner) {
  CIndexTemplateDlg dlg(owner);
  dlg.SetTarget(0, 0);
  return (int)dlg.DoModal();
}

std::vector<std::string> TemplateMenuTexts() {
  std::vector<std::string> v;
  // Command ids 34110 to 34129 leave room for 20 items; item i must stay template i.
  const int n = std::min<int>(g_IndexTemplateCount, (int)(kCmdTemplateLast - kCmdTemplateFirst + 1));
  for (int i = 0; i < n; ++i) v.push_back(GbkToUtf8(std::string(FieldText(g_IndexTemplates[i].name, 32))));
  return v;
}
