// What the panel units read of the user's settings, the edition and the
// trading module; the shell sets them when it comes up (and after the
// settings dialog), the tests set them directly. UI thread only.
#pragma once

extern int g_HqBigLayout;        // user.ini BigHQ
extern int g_HqShowJunj;         // ShowJUNJ: 0, 1 (现量/均价 row) or 2 (振幅/金额 row)
extern int g_HqPillarBook;       // PillarBSChart
extern int g_HqShowBookChanges;  // ShowMmpChg
extern int g_HqPanelsLeft;       // LeftHQInfo
extern int g_HqTradeQueryOnly;   // the edition's JyOnlyCX
extern int g_HqHasGridTrade;     // connect.cfg [Other] HasGridJy
extern int g_HqHasTopView;       // connect.cfg [Other] HasTopView
extern int g_HqQuickOrder;       // the trading module's quick-order switch
extern int g_HqHkLevel2Right;    // the letter "H" among the premium letters of the login
extern int g_HqRatingFeature;    // server-information flag of the rating data
extern int g_HqLongShortOption;  // server-information option bit 0x80
extern int g_TickShowBS;         // ShowBS: the trade list's B/S letters (volumes in the neutral colour)
extern int g_TickDiffVolColor;   // DiffVolColor: the lightning chart's volume bars coloured by the price step
extern int g_TickDiffVolMode;    // DiffVolMode: those colours in the volume colour / the second down colour

// The pop-up library's institution-rating test: nonzero when it holds rating
// and diagnosis data for the code. Until the library is there the hook is
// empty and every code reports none.
using HasRatingDataHook = int (*)(const char* code, int market, int reserved);
extern HasRatingDataHook g_HasRatingDataHook;
int I_HasJGData(const char* code, int market, int reserved);
