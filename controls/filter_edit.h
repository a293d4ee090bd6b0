// CFilterEdit: an edit field that refuses typed characters outside the
// character set of its mode and cuts pasted or set text at the first
// character outside it, keeping the selection where it was. The modes and
// their sets are list_helpers.h's. UI thread only.
#pragma once
#include "controls/list_helpers.h"
#include "platform/gui/std_controls.h"

class CFilterEdit : public CEdit {
public:
  CFilterEdit();
  ~CFilterEdit() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetMode(int mode) { m_mode = mode; }
  int GetMode() const { return m_mode; }
  // WM_CHAR: a printable character the mode refuses is dropped; anything
  // else (control characters included) is typed.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  class CKeyFilter;
  void OnUpdate();
  int m_mode = 0;
  CKeyFilter* m_keys = nullptr;
  bool m_updating = false;
};
