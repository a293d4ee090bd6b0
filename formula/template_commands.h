// The template commands of the analysis page: binding the active security to
// a template, cancelling its binding, the template manager, and the items of
// the template menu. UI thread only.
#pragma once
#include <string>
#include <vector>

class CWnd;
struct security_record;

// Command ids of the analysis page's template menu.
constexpr unsigned kCmdSaveTemplate = 34104;      // "当前组合另存为模板"
constexpr unsigned kCmdBindTemplate = 34105;      // "当前证券绑定到模板"
constexpr unsigned kCmdUnbindTemplate = 34106;    // "取消当前证券绑定"
constexpr unsigned kCmdTemplateManager = 34107;   // "指标模板管理"
constexpr unsigned kCmdTemplateFirst = 34110;     // 34110 + i: template i
constexpr unsigned kCmdTemplateLast = 34129;

// Removes every binding of the security and writes PriBand.dat; the number
// removed (-1 when the file could not be written: the user was told, the
// table holds the change).
int RemoveSecurityBindings(int market, const char* code);
// Whether a binding of the security names an existing template (34106 enabled).
int HasSecurityBinding(int market, const char* code);
// 34105: the security's binding removed, then the dialog in bind mode ("最多
//允许将200只股票绑定到模板!" when the table is full). The index of the
// template now bound, or -1 (cancelled, refused or no security).
int RunTemplateBinding(CWnd* owner, const security_record* s);
// 34107: the template manager; its result.
int RunTemplateManager(CWnd* owner);
// The menu texts of the templates (UTF-8), at most 20 (ids 34110 ...).
std::vector<std::string> TemplateMenuTexts();
