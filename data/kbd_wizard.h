// The keyboard spirit's matcher: MatchWizardInput turns typed text into the
// ordered candidate numbers of data/kbd_commands.h (securities by code,
// initials and name, former names, commands, custom pages, indicators,
// special charts, chart styles, sectors, extended-market pages and
// securities). UI thread only.
#pragma once
#include <cstdint>
#include <string>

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
// The securities are tested where the spirit's index says they may match.
int MatchWizardInput(const char* pattern, int fullSearch, int maxResults, std::int32_t* results);
// The same answer by testing every security of the table (the index's
// reference: the tests compare the two).
int MatchWizardInputByWalk(const char* pattern, int fullSearch, int maxResults, std::int32_t* results);

// One line of the pop-up: the item kind and text handed to ExecuteKbdChoice
// (-1 and "" for an empty item).
struct kbd_item {
  std::int32_t kind = -1;
  char text[88] = {};
};
// What one candidate shows: its item, its display line (UTF-8) and the list
// colour index (0-5). False for a candidate with nothing to show (a hidden
// or unknown indicator, a row that is gone). letterMode: the typed text
// begins with a letter, so securities show their initials instead of codes.
bool DescribeKbdCandidate(int candidate, bool letterMode, kbd_item* item, std::string* line, int* colour);
