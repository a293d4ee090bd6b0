// Further start-up configuration: the trading-session minutes of KivW.Ini,
// the local history and remote data folders, the broker's configuration file
// and the two web-page menus of connect.cfg.
#pragma once
#include <string>
#include <vector>

// The session minutes of the two home markets go into g_Sessions (Shenzhen)
// and g_Sessions2 (Shanghai) of common/trading_time.h.
// g_HomePath "vipdoc\".
extern std::string g_LocalHistoryPath;

struct remote_data_folder {
  std::string name, szFolder, shFolder;
};
extern remote_data_folder g_RemoteDataFolders[3];
extern int g_RemoteDataFolderCount;

struct broker_config {
  std::string relativeInfoUrl;            // [RelativeInfo] URL
  std::string qsRelativeInfoUrl;          // [QSRelativeInfo] URL
  std::string qsRelativeInfoName;         // [QSRelativeInfo] Name
  int hasQsRelativeInfo = 0;              // both present
  std::string addedWtCaption = "内嵌交易";
  std::string addedWtName[2], addedWtPath[2];
  int alwaysStatusRoll = 0;
  int userAngelDll = 0;                   // [Secure] UserAngelDLL
  std::string zxHomePage;                 // [HomePage] ZXHomePage
};
extern broker_config g_BrokerConfig;

// One page of a web-page list: its caption and address. The menus of
// [Other] keep captions of at most 47 characters and addresses of at most
// 297; the [EXTERN] list of the login configuration 63 and 259.
struct web_page_entry {
  std::string caption;
  std::string url;
};
struct web_page_menu {
  std::string title;
  std::vector<web_page_entry> entries;   // at most 40
};
extern web_page_menu g_WebPageMenus[2];

// Sessions, folders, then ReadUserSettings and the shortcut list. Always 1.
int ReadSessionAndUserSettings();
// g_HomePath + brokerId + ".cfg", else the user folder's copy (g_PrivatePath,
// where the start moves stdqs.cfg); a broker id that is not a bare file name
// reads nothing.
void ReadBrokerConfig(const char* brokerId);
// connect.cfg [Other] MainWebTitle / WebPageNum ... (skipped for the edition pelm).
void ReadWebPageMenu();
