// The F10 text module of page units of type 24 (the layout kind 基本资料):
// CF10Module shows the fundamental-data text of the unit's security in the
// unit's window, as the F10 window does (the text of the quote server part by
// part while online, kept in the security's F10 file; offline the file).
// UI thread only.
#pragma once
#include <memory>

#include "pages/module_unit.h"

class CF10TextDlg;

class CF10Module : public CUnitModule {
public:
  explicit CF10Module(const unit_create_info* info);
  ~CF10Module() override;

  // Keeps the unit's window; the text follows with the security. 0 without a parent.
  int Show(QWidget* parent, const char* text1, const char* text2) override;
  void Arrange(int width, int height) override;
  // The text of another security (the same one keeps its text).
  void SetStock(const security_record* s) override;

  // The text pane of the shown security (null before one is set).
  CF10TextDlg* Pane() const { return m_pane.get(); }

private:
  void Rebuild();

  CWnd* m_parent = nullptr;
  const security_record* m_stock = nullptr;
  std::unique_ptr<CF10TextDlg> m_pane;
  int m_width = 0, m_height = 0;
};
