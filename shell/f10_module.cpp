// The F10 text module: the F10 text pane inside a page unit.
#include "shell/f10_module.h"

#include "shell/f10_text_dlg.h"

CF10Module::CF10Module(const unit_create_info* info) : CUnitModule(info, "") {}

CF10Module::~CF10Module() = default;

int CF10Module::Show(QWidget* parent, const char* text1, const char* text2) {
  CUnitModule::Show(nullptr, text1, text2);   // keeps the texts; no plug-in behind this one
  m_parent = dynamic_cast<CWnd*>(parent);
  if (!m_parent) return 0;
  if (m_stock) Rebuild();
  return 1;
}

void CF10Module::Arrange(int width, int height) {
  m_width = width;
  m_height = height;
  if (m_pane) m_pane->FitPane(width, height);
}

void CF10Module::SetStock(const security_record* s) {
  if (!s || (s == m_stock && m_pane)) return;
  m_stock = s;
  if (m_parent) Rebuild();
}

void CF10Module::Rebuild() {
  m_pane.reset();
  auto pane = std::make_unique<CF10TextDlg>(m_stock, m_parent);
  if (!pane->CreateChild(m_parent, RECT{0, 0, m_width, m_height})) return;
  m_pane = std::move(pane);
  m_pane->FitPane(m_width, m_height);
}
