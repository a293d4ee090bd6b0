// The colour a security's name is drawn in: the colour of the first
// colour-marked list of block.clr (g_BlockColors) whose .blk file holds the
// security. UI thread only.
#pragma once
#include "platform/core/win_types.h"

struct security_record;

// The colour of the first slot of g_BlockColors whose list holds the
// security; the favourites list is skipped when listType is 15 (the list
// shown is the favourites itself). fallback when no slot holds it, for a
// null security or without a securities table.
COLORREF FindBlockColourOf(const security_record* s, COLORREF fallback, int listType);
