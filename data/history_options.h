// The user options that the local history and the capital-change adjustment
// read (user.ini [Other] and [RATE]). The application's ReadUserSettings
// fills them; until then they keep the defaults below. UI thread only.
#pragma once

extern int g_BarsPerPage;     // bars per day-chart page: 140 * (NetCondition + 1); 140 before the settings
extern int g_DayNNum;         // [Other] DayNNum: days of the multi-day period, default 45, at least 1
extern int g_MinNNum;         // [Other] MinNNum: minutes of the multi-minute period, default 10, at least 1
extern int g_DayWriteDisk;    // [Other] Day_WriteDisk: day bars from the server also go into the day files
extern int g_TqStart;         // [Other] TqStart: the user's adjustment start date (YYYYMMDD), 0 none
extern int g_ZuType;          // [Other] TQType: adjustment type; 3 = partial adjustment
extern int g_PartZu;          // [Other] TqStart: the partial-adjustment date (YYYYMMDD)
extern int g_VolZu;           // [Other] VOLTQ: volumes and amounts are adjusted too
extern float g_DollarRate;    // [RATE] DOLLAR_RATE, default "7.800"
extern float g_HongKongRate;  // [RATE] HONKONG_RATE, default "0.870"

// The multiplier of a period: kind 9 (multi-day) g_DayNNum, kind 8
// (multi-minute) g_MinNNum, both at least 1; other kinds 1.
int GetPeriodMultiplier(int kind);
