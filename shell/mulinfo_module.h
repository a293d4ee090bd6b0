// The multi-information module of page units of type 23: CMulinfoModule binds
// the module library Mulinfo (program folder only), gives it a panel in the
// unit's window and carries its requests to the quote server and the answers
// back: the security's information titles (714 of kind kInfoTitleKind), the
// news lines of the market (702), an item's text length (710) and its parts
// (706). A link the user clicks in a text opens, after a question, only as
// an http or https address. UI thread only.
#pragma once
#include <functional>

#include "modules/mulinfo/mulinfo_api.h"
#include "pages/module_unit.h"

// The kind of the F10 title request that lists a security's information items.
inline constexpr int kInfoTitleKind = 5;
// The sub-requests of the unit's answers.
enum : int { MULINFO_SUB_TITLES = 180, MULINFO_SUB_NEWS = 181, MULINFO_SUB_HEAD = 182, MULINFO_SUB_PART = 183 };

// The module library's entry points; all null while it is not bound.
struct mulinfo_module_lib {
  PFN_MI_Create MI_Create = nullptr;
  PFN_MI_Destroy MI_Destroy = nullptr;
  PFN_MI_Move MI_Move = nullptr;
  PFN_MI_SetLook MI_SetLook = nullptr;
  PFN_MI_SetStock MI_SetStock = nullptr;
  PFN_MI_OnTitles MI_OnTitles = nullptr;
  PFN_MI_OnNewsList MI_OnNewsList = nullptr;
  PFN_MI_OnTextHead MI_OnTextHead = nullptr;
  PFN_MI_OnTextPart MI_OnTextPart = nullptr;
  PFN_MI_GetState MI_GetState = nullptr;
  PFN_MI_GetItemText MI_GetItemText = nullptr;
};
// Binds libMulinfo.so once (the program folder); null when it is missing or incomplete.
const mulinfo_module_lib* MulinfoLibrary();

class CMulinfoModule : public CUnitModule {
public:
  explicit CMulinfoModule(const unit_create_info* info);
  ~CMulinfoModule() override;

  // Makes the panel in parent (once); 0 without the library or a parent.
  int Show(QWidget* parent, const char* text1, const char* text2) override;
  void Arrange(int width, int height) override;
  // An answer of one of the unit's sub-requests; an answer of another
  // request round than the unit's last request is dropped.
  void OnAnswer(WPARAM sub, LPARAM lParam) override;
  void SetStock(const security_record* s) override;

  void* Panel() const { return m_panel; }
  // Nonzero when the panel may ask (tests replace the quote connection's state).
  static int Request(void* context, int kind, const char* code, int category, int item, int offset);
  // Asks the user about the address, then opens it as a web address only.
  static int OpenLinkAsked(void* context, const char* url);

private:
  void* m_panel = nullptr;
  unsigned short m_requestId = 0;
  bool m_requested = false;
};

// Where the requests go instead of the quote server when set (the snapshots
// feed a panel without a server); 1 when the request counts as sent.
extern std::function<int(int kind, const char* code, int category, int item, int offset)> g_MulinfoSender;

// The built-in modules the page units of types 23..25 are given (registered
// with SetBuiltinModuleFactory); null for a type without one.
CUnitModule* CreateBuiltinUnitModule(int type, const unit_create_info* info);
