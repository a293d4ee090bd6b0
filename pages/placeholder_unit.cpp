// The placeholder unit's painting and bookkeeping.
#include "pages/placeholder_unit.h"

#include <cstdio>

#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

// Keeps a place on the page for a unit by painting a background with a frame and recording the
// traffic it receives in plain counters. Messages enter through ProcessMsg, which counts or stores
// the ones it lists and answers 1; the rest go to CUnit, which sets the rectangle, security and
// date. Paint and Title read that shared state, so they follow the latest size and security
// messages.
CPlaceholderUnit::CPlaceholderUnit(const unit_create_info* info, int type) : CUnit(info), m_type(type) {}

std::string CPlaceholderUnit::Title() const {
  std::string t;
  if (const char* k = UnitTypeKeyword(m_type)) t = k;
  else t = "UNIT " + std::to_string(m_type);
  if (security) {
    t += " ";
    t += std::string(FieldText(security->code, sizeof security->code));
    t += " ";
    t += GbkToUtf8(FieldText(security->name, sizeof security->name));
  }
  return t;
}

// An empty area in the scheme's background with its frame: a user sees
// where the unit will be, and no text of the program's own.
void CPlaceholderUnit::Paint() {
  ++paints;
  PaintInMemory([this](CDC* mem) {
    const int w = RectWidth(rect), h = RectHeight(rect);
    mem->FillSolidRect(0, 0, w, h, g_Colors[0]);
    CBrush frame(selected ? g_Colors[7] : g_Colors[1]);
    RECT r{0, 0, w, h};
    mem->FrameRect(&r, &frame);
  });
}

LRESULT CPlaceholderUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      if (wParam == 1) ++requests;
      Paint();
      return 1;
    case UM_UNIT_REQUEST: ++requests; return 1;
    case UM_HQ_ANSWER:
      ++answers;
      lastAnswerSub = (int)wParam;
      return 1;
    case UM_STOCK_PUSHED:
      ++pushes;
      // The stock number is the signed low 16 bits of wParam, so 0xFFFF is stored as -1 and not as
      // 65535.
      lastPushedStock = (int)(std::int16_t)wParam;
      return 1;
    case UM_UNIT_SET_SELECTED: selected = wParam ? 1 : 0; return 1;
    case UM_FXT_SET_PERIOD: period = (int)wParam; return 1;
    case WM_COMMAND:
      ++commands;
      lastCommand = (int)LOWORD(wParam);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}
