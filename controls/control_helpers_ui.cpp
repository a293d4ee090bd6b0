// The combo box history and date picker range on the controls.
#include "controls/control_helpers_ui.h"

#include <ctime>

#include "platform/core/gbk.h"

// Feeds the combo box's text and items, converted from UTF-8 to GBK, to the shared history rules,
// and sets a picker's range around the current time; a null control is skipped.
int BuildRecentList(recent_entry* out, CComboBox* combo, int max) {
  if (!combo) return 0;
  std::vector<std::string> items;
  for (int i = 0; i < combo->GetCount(); ++i) items.push_back(Utf8ToGbk(combo->GetLBText(i)));
  return BuildRecentList(out, Utf8ToGbk(combo->GetText()), items, max);
}

void SetDateRangeToday(CDateTimeCtrl* picker) {
  if (!picker) return;
  std::time_t lo = 0, hi = 0;
  GetDateRangeToday(std::time(nullptr), &lo, &hi);
  picker->SetRange(lo, hi);
}
