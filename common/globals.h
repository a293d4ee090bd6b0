// Program-wide objects with fixed initial values, constructed before the
// application runs. The start-up sets the folders before anything reads them.
// UI thread only.
#pragma once
#include <string>

// The program folder and the per-user data folder, each ending in a
// backslash once set; empty before, so paths built from them are relative
// to the current directory.
extern std::string g_HomePath;
extern std::string g_PrivatePath;

// Trading dates of the securities table (set by CStockTable::Load and by the
// server-information answer): the list date of the loaded securities list,
// YYYYMMDD, and 1 when that list is not of the current trading day (the whole
// trading day then counts as elapsed).
extern int g_ListDate;
extern int g_ListNotCurrent;
