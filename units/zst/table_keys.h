// The paging keys the intraday chart's table units (price-volume table,
// per-minute trades) share.
#pragma once
#include "platform/core/win_types.h"

class CWnd;

// A key for a table of count rows whose page holds `rows`, shown up to row
// last from row first: Esc leaves the full page (command 33285 to the owner;
// in the small form the page takes Esc), PageUp/Up and PageDown/Down page
// (the small form pages with the arrows only). Returns false for any other
// key; else *result is what the unit's ProcessMsg returns and *moved tells
// whether the rows shown changed (the unit repaints). UI thread only.
bool TablePagingKey(WPARAM key, bool small, int count, int rows, int first, int* last, CWnd* owner, LRESULT* result,
                    bool* moved);
