// The keyboard spirit's matcher: MatchWizardInput turns typed text into the
// ordered candidate numbers of data/kbd_commands.h (securities by code,
// initials and name, former names, commands, custom pages, indicators,
// special charts, chart styles, sectors, extended-market pages and
// securities). UI thread only.
#pragma once
#include <cstdint>

// Settings the matcher follows, set by the shell from the user settings and
// connect.cfg: how many of the frequently used indicators .301-.322 are
// offered (nOftenUseZb, default 22), and the Hong-Kong-only mode (OnlyHK),
// in which no security of the two exchanges is offered.
extern int g_KbdOftenUseIndicators;
extern int g_KbdOnlyHk;

// Fills results (room for maxResults) with candidate numbers in their ranked
// order and returns their count; never more than maxResults. pattern is the
// typed text (upper case, GBK bytes); an empty or null pattern gives 0.
// fullSearch adds the commands, pages, indicators, charts and sectors.
int MatchWizardInput(const char* pattern, int fullSearch, int maxResults, std::int32_t* results);
