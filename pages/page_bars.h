// Helpers the unit pages share for their bars: the layout page's tab strip
// of saved layouts and the tree colours of the pages' tree panes. UI thread only.
#pragma once
#include "platform/core/win_types.h"

class CWnd;
class CTabStrip;
class CMyScrollBar;

// Sets up the strip for its owner view with the control id: the twelve tab
// bitmaps of a dark or a light scheme background, the page buttons, the
// strip colours (the background, darkened and lightened by 50) and the tab
// texts (white on dark, black on light), then creates it as a visible child
// with an empty rectangle. FALSE when the window cannot be made.
BOOL CreateLayoutTabStrip(CWnd* view, CTabStrip* strip, int id);
// The tree's colours (a tree control, when there is one, takes them from the
// caller) and the scroll bar's ten colours "Tree_MyScrollBar" 0..9 of the
// skin's "IDR_COLOR" text.
void ApplyTreeColors(CMyScrollBar* bar, COLORREF background, COLORREF text);
