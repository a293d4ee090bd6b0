// What the lower layers use of the news, tree and web views: the big-font
// function menu table that the formula set-up writes titles into, and the
// messages the trees and the auxiliary-pane pages answer.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

// One row of the big-font function menu: a 3-byte number prefix, then the text.
constexpr int kBigMenuRowSize = 88;
constexpr int kBigMenuRowCount = 160;       // room for the information rows after row 110
constexpr int kBigMenuIndicatorRow = 56;    // first indicator row
constexpr int kBigMenuInfoRow = 110;        // first information row
extern char g_BigMenuRows[kBigMenuRowCount][kBigMenuRowSize];
extern std::int16_t g_BigMenuIndicatorCount;   // indicator rows in use

enum : UINT {
  UM_TXT_SHOW_CURRENT = 2226,   // the text view shows g_TxtViewCode with g_TxtViewMarket
  UM_JBFX_SHOW_CURRENT = 2231,  // the fundamentals view shows g_JbfxCode with g_JbfxMarket
  UM_TREE_REFRESH = 2174,     // posted by a tree to its pane before each paint
  UM_PAGE_ACTIVATED = 2578,   // a tabbed control bar's page became active
  UM_WEB_BACK = 6464,
  UM_WEB_FORWARD = 6465,
  UM_WEB_HOME = 6466,
};
