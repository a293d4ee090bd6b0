// The plug-in proxy, the module header window and the module unit.
#include "pages/module_unit.h"

#include <cstring>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "pages/page_services.h"
#include "pages/unit_host_view.h"
#include "common/state/look_settings.h"

namespace {

// Hosts a module inside a page. CModuleUnit takes its module from the registered factory or falls
// back to the plug-in proxy CUnitModule, makes a header window on the owner as the module's parent
// and shows the module there. After that it translates unit messages into module calls, and fills
// its own rectangle whenever the module's window is not to be seen. The proxy passes unitIndex
// with its calls after init, so one library can tell its panels apart.
BuiltinModuleFactory g_builtinFactory = nullptr;

// The scan stops at 259 bytes, so a longer text is cut and a null one becomes empty.
std::string Cut259(const char* t) { return t ? std::string(t, strnlen(t, 259)) : std::string(); }

}  // namespace

void SetBuiltinModuleFactory(BuiltinModuleFactory factory) { g_builtinFactory = factory; }

CUnitModule::CUnitModule(const unit_create_info* info, const char* name) {
  if (info) m_info = *info;
  m_plugin = g_TeModules.FindByName(name);
  // Runs for each proxy built, so a plug-in used by two units gets init twice.
  if (m_plugin && m_plugin->init) m_plugin->init(g_HomePath.c_str(), g_PrivatePath.c_str(), 0);
}

CUnitModule::~CUnitModule() = default;

void CUnitModule::Exit() {
  if (m_plugin && m_plugin->exit) m_plugin->exit(m_info.unitIndex);
}

int CUnitModule::Show(QWidget* parent, const char* text1, const char* text2) {
  m_text2 = Cut259(text2);
  m_text1 = Cut259(text1);
  if (!m_plugin || !m_plugin->show) return 0;
  // The buffer lives on the stack, so the plug-in may use it only during the call.
  char buffer[TE_SHOW_BUFFER_SIZE] = {};
  return m_plugin->show(parent, buffer, m_info.unitIndex);
}

void CUnitModule::Arrange(int width, int height) {
  if (m_plugin && m_plugin->arrange) m_plugin->arrange(width, height, m_info.unitIndex);
}

LRESULT CUnitModule::ProcMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_plugin || !m_plugin->process) return 0;
  return m_plugin->process(message, wParam, lParam, m_info.unitIndex);
}

LRESULT CUnitModule::NotifyHost(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_info.owner) return 0;
  unit_broadcast_record rec{};
  // The record has 32-bit fields: a handle, wParam or lParam keeps only its low 32 bits. It must
  // be sent, not posted, because rec ends with this method.
  rec.ownerWindow = (std::uint32_t)(std::uintptr_t)m_info.owner->GetSafeHwnd();
  rec.message = message;
  rec.wParam = (std::uint32_t)wParam;
  rec.lParam = (std::int32_t)lParam;
  return m_info.owner->SendMessage(UM_UNIT_BROADCAST, (WPARAM)&rec, m_info.unitIndex);
}

LRESULT CModuleHeaderWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Nonzero tells the system the background is done, so the module's picture is not wiped first.
  if (message == WM_ERASEBKGND) return 1;
  return CWnd::WindowProc(message, wParam, lParam);
}

CModuleUnit::CModuleUnit(const unit_create_info* info, const char* name) : CUnit(info) {
  std::strncpy(moduleName, name ? name : "", sizeof moduleName - 1);
  const int type = info ? info->unitType : -1;
  // A null info gives type -1 and so the proxy; a factory that returns null also ends at the proxy
  // below.
  if (type >= MULINFO_UNIT && type <= RMREPORT_UNIT && g_builtinFactory) module = g_builtinFactory(type, info);
  if (!module) module = new CUnitModule(info, moduleName);
  if (owner) {
    headerWnd = new CModuleHeaderWnd(this);
    headerWnd->setParent(owner);
    if (!headerWnd->Create("", WS_CHILD | WS_VISIBLE, RECT{}, owner, kModuleHeaderId)) {
      // After a failed Create the pointer goes back to null, so a non-null headerWnd means a
      // usable window.
      delete headerWnd;
      headerWnd = nullptr;
    }
  }
  if (headerWnd) ShowModule("", "");
}

CModuleUnit::~CModuleUnit() {
  // The module leaves and is deleted while its parent window still exists; the window goes last.
  if (module) module->Exit();
  moduleShown = 0;
  delete module;
  module = nullptr;
  if (headerWnd) {
    headerWnd->DestroyWindow();
    delete headerWnd;
    headerWnd = nullptr;
  }
}

void CModuleUnit::ShowModule(const char* text1, const char* text2) {
  // The star-field module wants every quote fresh.
  if (std::strcmp(moduleName, "星空图") == 0 && PageServices().refreshAllQuotesIfStale)
    PageServices().refreshAllQuotesIfStale(600);
  // Stays 0 without a header window or when Show fails, which makes WM_PAINT fill the panel.
  moduleShown = module && headerWnd ? module->Show(headerWnd, text1, text2) : 0;
}

bool CModuleUnit::HostIsEditing() const {
  if (!inLayout) return false;
  auto* host = dynamic_cast<CUnitHostView*>(owner);
  return host && host->IsEditing();
}

void CModuleUnit::Arrange() {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (headerWnd) {
    // 120 by 100 still shows the module, 119 by 300 does not. Hiding is done with an empty window
    // size, while the module is still told the full size.
    tooSmall = (w < 120 || h < 100) ? 1 : 0;
    if (tooSmall || HostIsEditing()) headerWnd->MoveWindow(rect.left, rect.top, 0, 0);
    else headerWnd->MoveWindow(rect.left, rect.top, w, h);
    headerWnd->ShowWindow(SW_SHOW);
  }
  if (module) module->Arrange(w, h);
}

LRESULT CModuleUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      CUnit::ProcessMsg(message, wParam, lParam);
      Arrange();
      return 1;
    case WM_PAINT: {
      if (moduleShown && !HostIsEditing() && !tooSmall) return 0;   // the module's window shows
      const int w = RectWidth(rect), h = RectHeight(rect);
      CDC* target = BeginPaintDC();
      if (target && w > 0 && h > 0) {
        CDC mem;
        mem.CreateCompatibleDC(target);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(target, w, h);
        CBitmap* old = mem.SelectObject(&bmp);
        RECT r{0, 0, w, h};
        if (CBrush* b = g_DrawKit.GetBrush(6); b && !b->IsNull()) mem.FillRect(&r, b);
        else mem.FillSolidRect(&r, g_Colors[0]);
        ShowMemory(target, &mem);
        // bmp is destroyed before mem, so it must be deselected first.
        if (old) mem.SelectObject(old);
      }
      EndPaintDC(target);
      return 1;
    }
    case UM_HQ_ANSWER:
      if (module) module->OnAnswer(wParam, lParam);
      return 1;
    case UM_UNIT_SET_STOCK:
      CUnit::ProcessMsg(message, wParam, lParam);
      if (moduleShown && security && module) module->SetStock(security);
      return 1;
    default:
      // The module sees the message first, but its result is dropped and the base class answers.
      if (module) module->ProcMsg(message, wParam, lParam);
      return CUnit::ProcessMsg(message, wParam, lParam);
  }
}
