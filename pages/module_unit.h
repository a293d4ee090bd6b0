// Module units: a page panel drawn not by the program but by a module that
// owns a window of its own (a TE_*.so plug-in, or a built-in module). The
// unit makes a child window of the page as the module's parent, sizes it
// with its rectangle and hands the module the unit messages. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "pages/te_module_list.h"
#include "pages/unit.h"
#include "platform/gui/window.h"

#pragma pack(push, 1)
// The record a module hands its page to pass a message to every unit (28 bytes).
struct unit_broadcast_record {
  std::uint32_t ownerWindow;   // the host view's handle value
  std::uint32_t message;
  std::uint32_t wParam;
  std::int32_t lParam;
  std::uint32_t zero[3];
};
#pragma pack(pop)
static_assert(sizeof(unit_broadcast_record) == 28);

// The module interface; the base forwards everything to a plug-in library.
class CUnitModule {
public:
  // Finds the plug-in by name in g_TeModules and, when found, calls its
  // TE_InitModule (home folder, user data folder, 0).
  CUnitModule(const unit_create_info* info, const char* name);
  virtual ~CUnitModule();
  CUnitModule(const CUnitModule&) = delete;
  CUnitModule& operator=(const CUnitModule&) = delete;

  virtual void Exit();
  // Keeps the two texts (259 characters each) and shows the module in parent;
  // nonzero when it shows (0 without a plug-in).
  virtual int Show(QWidget* parent, const char* text1, const char* text2);
  virtual void Arrange(int width, int height);
  virtual void OnAnswer(WPARAM wParam, LPARAM lParam) {}
  virtual void SetStock(const security_record* s) {}
  virtual LRESULT ProcMsg(UINT message, WPARAM wParam, LPARAM lParam);
  // Passes a message to every unit of the page (UM_UNIT_BROADCAST to the owner); 0 without one.
  virtual LRESULT NotifyHost(UINT message, WPARAM wParam, LPARAM lParam);

  te_module_record* Plugin() const { return m_plugin; }
  const std::string& Text1() const { return m_text1; }
  const std::string& Text2() const { return m_text2; }

protected:
  unit_create_info m_info;
  te_module_record* m_plugin = nullptr;
  std::string m_text1, m_text2;
};

class CModuleUnit;

// The module's parent: a plain child window of the page that paints no background.
class CModuleHeaderWnd : public CWnd {
public:
  explicit CModuleHeaderWnd(CModuleUnit* unit) : m_unit(unit) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CModuleUnit* Unit() const { return m_unit; }

private:
  CModuleUnit* m_unit;
};

class CModuleUnit : public CUnit {
public:
  // The module by type: 23 multi-information, 24 F10 text, 25 hot-sector
  // report (built-in modules registered with SetBuiltinModuleFactory), any
  // other the plug-in named name. The header window is made on the owner view.
  CModuleUnit(const unit_create_info* info, const char* name);
  ~CModuleUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void ShowModule(const char* text1, const char* text2);
  void Arrange();

  CModuleHeaderWnd* headerWnd = nullptr;
  char moduleName[16] = {};
  CUnitModule* module = nullptr;
  std::int32_t moduleShown = 0;
  std::int32_t tooSmall = 0;

private:
  bool HostIsEditing() const;
};

// The built-in modules (types 23..25) come from their own libraries; until
// one registers, such a unit hosts the plug-in proxy of its name.
using BuiltinModuleFactory = CUnitModule* (*)(int type, const unit_create_info* info);
void SetBuiltinModuleFactory(BuiltinModuleFactory factory);

// The page id of the module's header window.
inline constexpr UINT kModuleHeaderId = 33654;
