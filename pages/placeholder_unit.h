// CPlaceholderUnit, the stand-in of a unit kind that is not built yet: it
// keeps the base's state, draws an empty framed area in the scheme's
// colours, and counts the messages it was sent, so a page that hosts it
// arranges, routes and paints for real. UI thread only.
#pragma once
#include <string>

#include "pages/unit.h"

class CPlaceholderUnit : public CUnit {
public:
  CPlaceholderUnit(const unit_create_info* info, int type);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  int Type() const { return m_type; }
  // The kind's keyword (or "UNIT <code>"), the security's code and name (for
  // logs and tests; not drawn).
  std::string Title() const;
  // Messages seen since creation: data requests (UM_UNIT_REQUEST, WM_PAINT
  // with wParam 1), answers and pushed quotes; the last answer's sub id.
  int requests = 0;
  int answers = 0;
  int lastAnswerSub = -1;
  int pushes = 0;
  int lastPushedStock = -1;
  int paints = 0;
  int selected = 0;
  int period = -1;   // UM_FXT_SET_PERIOD
  int commands = 0;  // menu commands passed on by the page, and the last one
  int lastCommand = 0;

private:
  void Paint();
  int m_type;
};
