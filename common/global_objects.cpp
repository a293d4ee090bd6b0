/*
 * Gives storage and start values to the program-wide texts, numbers and keyword maps, and
 * registers the window messages while static objects are being built. The code here only sets
 * these starting values. Initialisation order between source files is not fixed, so another file's
 * static initialiser must not rely on these strings being ready.
 */
#include "common/global_objects.h"
#include "platform/core/message.h"

std::string g_PreName = "苇航集成版";
std::string g_SystemTitle = "苇航证券分析交易系统";

std::string g_CurrentCode = "600839";
std::int16_t g_CurrentMarket = 1;
std::string g_TxtViewCode;
std::int16_t g_TxtViewMarket = 1;
std::string g_BrowserCode = "600839";
std::string g_CjzxCode = "600839";
std::string g_JbfxCode = "600839";
std::int16_t g_JbfxMarket = 1;
std::string g_PluginCode = "600839";
std::string g_WebViewUrl;

std::string g_QuoteServerAddress, g_QuoteServerName;
std::string g_DsServerAddress, g_DsServerName;
std::string g_CheckUserUrl;
std::string g_PersonalPath;
std::string g_UpdateDataRemote, g_UpdateDataLocal;

std::string g_TendName = "tend_std";
// A text of its own, not built from g_TendName: changing one leaves the other as it was.
std::string g_TendCfgName = "tend_std.cfg";
std::string g_InfoCfgName = "kivinfo.ini";

std::array<std::string, 20> g_InfoTitles;
std::int32_t g_InfoTitleCount = 0;
std::array<std::string, 20> g_SchemeNames;
std::array<std::string, 10> g_NewsSearchTerms;
std::array<std::string, 10> g_InfoSearchTerms;

std::map<std::string, shortcut_value> g_Shortcuts;

std::map<std::string, int> g_UnitTypeKeywords;
std::map<std::string, int> g_UnitStyleKeywords;
std::map<int, int> g_UnitCommandMap;

// The message registry is built on first use, so registering from static
// initialisers is safe in any order.
const UINT UM_SEND_MINE = RegisterWindowMessage("SendMineMessage");
const UINT UM_REREAD_GGBW = RegisterWindowMessage("ReReadGGBWMessage");
const UINT UM_REQ_FLZL = RegisterWindowMessage("ReqFLZLMessage");
// The text identifies the message, so its spelling must stay exactly as it stands; another
// spelling would register a different message.
const UINT UM_HQ_MINE_INFO = RegisterWindowMessage("HqMineInfoMesssage");
const UINT UM_SEND_CJZX = RegisterWindowMessage("SendCjzxMessage");
