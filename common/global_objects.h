// The program-wide objects that live for the whole process (current securities
// of the views, titles and configuration file names, the shortcut and unit
// keyword maps) and the five system-wide registered window messages.
// All are static objects with fixed initial values, written on the UI thread.
// Texts are UTF-8 in memory. The folders g_HomePath and g_PrivatePath are in
// common/globals.h.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include "platform/core/win_types.h"

// Product name prefix ("苇航集成版"; connect.cfg [Other] PreName replaces it) and
// the full title (the prefix followed by "证券分析交易系统").
extern std::string g_PreName;
extern std::string g_SystemTitle;

// Current security of the chart pages ("600839" before any selection) with its
// market (1); written by ShowSecurityInChart.
extern std::string g_CurrentCode;
extern std::int16_t g_CurrentMarket;
// The current securities of the text, browser, financial-news, fundamentals
// views and of plug-in commands. The text view starts empty, the others at "600839".
extern std::string g_TxtViewCode;
extern std::int16_t g_TxtViewMarket;   // the text views' market (1)
extern std::string g_BrowserCode;
extern std::string g_CjzxCode;
extern std::string g_JbfxCode;
extern std::int16_t g_JbfxMarket;      // the fundamentals view's market (1)
extern std::string g_PluginCode;
// The address the link opener hands to the browser view.
extern std::string g_WebViewUrl;

// Servers in use, connect.cfg and user.ini texts, data-update request texts.
extern std::string g_QuoteServerAddress, g_QuoteServerName;
extern std::string g_DsServerAddress, g_DsServerName;
extern std::string g_CheckUserUrl;
extern std::string g_PersonalPath;
extern std::string g_UpdateDataRemote, g_UpdateDataLocal;

// Base names of the trend configuration ("tend_std", "tend_std.cfg") and the
// information configuration file ("kivinfo.ini").
extern std::string g_TendName, g_TendCfgName;
extern std::string g_InfoCfgName;

// Information titles numbered 1 to 20: title n is g_InfoTitles[n - 1].
extern std::array<std::string, 20> g_InfoTitles;
extern std::int32_t g_InfoTitleCount;
// Names of the 20 colour schemes; terms of the news and information searches.
extern std::array<std::string, 20> g_SchemeNames;
extern std::array<std::string, 10> g_NewsSearchTerms;
extern std::array<std::string, 10> g_InfoSearchTerms;

#pragma pack(push, 1)
// The security a shortcut text stands for (8 bytes, as shortcut.dat keeps it).
struct shortcut_value {
  std::uint8_t market = 0;
  char code[7] = {};   // 6 characters and a terminator
};
#pragma pack(pop)
static_assert(sizeof(shortcut_value) == 8);
// The user's shortcut texts (shortcut.dat), ordered by text.
extern std::map<std::string, shortcut_value> g_Shortcuts;

// Keyword maps of the custom layouts: unit type keyword -> type code, style
// keyword -> style code, and command -> unit code.
extern std::map<std::string, int> g_UnitTypeKeywords;
extern std::map<std::string, int> g_UnitStyleKeywords;
extern std::map<int, int> g_UnitCommandMap;

// The registered window messages, registered when the program loads; each is
// the number RegisterWindowMessage gives for its name.
extern const UINT UM_SEND_MINE;       // "SendMineMessage"
extern const UINT UM_REREAD_GGBW;     // "ReReadGGBWMessage"
extern const UINT UM_REQ_FLZL;        // "ReqFLZLMessage"
extern const UINT UM_HQ_MINE_INFO;    // "HqMineInfoMesssage"
extern const UINT UM_SEND_CJZX;       // "SendCjzxMessage"
