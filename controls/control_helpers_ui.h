// The dialogs' combo box history and date picker range on the controls
// themselves (the rules are common/control_helpers.h's). UI thread only.
#pragma once
#include "common/control_helpers.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/std_controls.h"

// Builds the history from the combo box's edit text and items (converted to
// GBK as the entries are stored); returns the number of entries.
int BuildRecentList(recent_entry* out, CComboBox* combo, int max);
// The picker's range: 10,000 days before now to 10,000 days after; its value stays.
void SetDateRangeToday(CDateTimeCtrl* picker);
