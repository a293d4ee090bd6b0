// KivW.Ini [TIME], the broker file and the web-page menus.
#include "common/shortcut_file.h"
#include "shell/startup_config.h"

#include <cstdio>

#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "shell/global_defaults.h"
#include "shell/ini_document.h"
#include "shell/interface_options.h"
#include "shell/user_settings.h"

// Fills global settings from ini files at the start: session times and folders, the broker's
// options and two web-page menus. Text values go through one helper that applies defaults and
// converts GBK to UTF-8. ReadBrokerConfig also writes into g_InterfaceOptions and g_UserSettings,
// so order matters: anything that loads those afterwards would overwrite the broker's values.
std::string g_LocalHistoryPath;
remote_data_folder g_RemoteDataFolders[3];
int g_RemoteDataFolderCount = 0;
broker_config g_BrokerConfig;
web_page_menu g_WebPageMenus[2];

namespace {

// The default applies only when the key is missing; a key that is present but empty gives an empty
// text. maxBytes goes to the read, before the conversion, so the UTF-8 result can be longer.
std::string Text(const CIniDocument& ini, const char* section, const char* key, const char* defUtf8,
                 std::size_t maxBytes) {
  if (!ini.HasKey(section, key)) return defUtf8;
  return GbkToUtf8(ini.GetText(section, key, "", maxBytes));
}

// Refusing separators and the drive colon keeps the name inside the folder it is appended to.
bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

void ReadMenu(const CIniDocument& ini, web_page_menu* menu, const char* titleKey, const char* numKey,
              const char* strFmt, const char* urlFmt) {
  menu->title = Text(ini, "Other", titleKey, "券商网", 97);
  int num = ini.GetInt("Other", numKey, 0);
  if (num < 0) num = 0;
  if (num >= 40) num = 40;
  menu->entries.clear();
  // Keys count from 1. An entry with an empty caption or address is still added, so entry n stays
  // at index n - 1.
  for (int n = 1; n <= num; ++n) {
    char key[64];
    web_page_entry e;
    // For n = 3 the first menu reads WebPageStr03 and the second WebPageStr203.
    std::snprintf(key, sizeof key, strFmt, n);
    e.caption = Text(ini, "Other", key, "", 47);
    std::snprintf(key, sizeof key, urlFmt, n);
    e.url = Text(ini, "Other", key, "", 297);
    menu->entries.push_back(e);
  }
  // Only a title key that is present and empty gets here, since a missing one took the default; it
  // switches the menu off.
  if (menu->title.empty()) menu->entries.clear();
}

}  // namespace

int ReadSessionAndUserSettings() {
  g_LocalHistoryPath = g_HomePath + "vipdoc\\";
  ReadTradingTimes(g_HomePath + "KivW.Ini");

  // All three entries are filled below, but the count announces only the first.
  g_RemoteDataFolderCount = 1;
  const char* const names[3] = {"基本资料1", "基本资料2", "基本资料3"};
  for (int i = 0; i < 3; ++i)
    g_RemoteDataFolders[i] = {names[i], g_HomePath + "RemoteSZ\\", g_HomePath + "RemoteSH\\"};

  ReadUserSettings();
  LoadShortcuts();
  return 1;
}

void ReadBrokerConfig(const char* brokerId) {
  // Reset first, so a refused id leaves the defaults and nothing of an earlier broker.
  g_BrokerConfig = broker_config();
  if (!brokerId || !IsBareFileName(brokerId)) return;
  CIniDocument ini;
  // The start moves stdqs.cfg into the user folder with the other user files
  // before it reads the broker file: the user folder's copy stands in for a
  // home copy that is no longer there.
  const std::string name = std::string(brokerId) + ".cfg";
  // The condition groups as (home copy exists or no user folder), so the home path is also used
  // when g_PrivatePath is empty.
  ini.Load(FileExists(g_HomePath + name) || g_PrivatePath.empty() ? g_HomePath + name : g_PrivatePath + name);
  broker_config& b = g_BrokerConfig;
  std::string url1 = Text(ini, "CaptionWeb", "URL1", "", 297);
  // The broker's address only fills a gap; one already set stays.
  if (g_InterfaceOptions.WebButtonURL.empty()) g_InterfaceOptions.WebButtonURL = url1;
  b.relativeInfoUrl = Text(ini, "RelativeInfo", "URL", "", 197);
  b.qsRelativeInfoUrl = Text(ini, "QSRelativeInfo", "URL", "", 197);
  b.qsRelativeInfoName = Text(ini, "QSRelativeInfo", "Name", "", 18);
  b.hasQsRelativeInfo = !b.qsRelativeInfoUrl.empty() && !b.qsRelativeInfoName.empty();
  b.addedWtCaption = Text(ini, "AddedWT", "AddedWT_Name", "内嵌交易", 18);
  b.addedWtName[0] = Text(ini, "AddedWT", "AddedWT1_Name", "", 18);
  b.addedWtPath[0] = Text(ini, "AddedWT", "AddedWT1_Path", "", 197);
  b.addedWtName[1] = Text(ini, "AddedWT", "AddedWT2_Name", "", 18);
  b.addedWtPath[1] = Text(ini, "AddedWT", "AddedWT2_Path", "", 197);
  b.alwaysStatusRoll = ini.GetInt("RollInfo", "AlwaysStatusRoll", 0);
  // A nonzero flag overrides the user's own roll settings; zero leaves them alone.
  if (b.alwaysStatusRoll) {
    g_UserSettings.RollOpen = 1;
    if (g_Switches.SupportSlowStatusRoll) g_UserSettings.RollOpen_Slow = 1;
    g_UserSettings.RollBarOn = 1;
  }
  b.userAngelDll = ini.GetInt("Secure", "UserAngelDLL", 0);
  b.zxHomePage = Text(ini, "HomePage", "ZXHomePage", "", 197);
}

void ReadWebPageMenu() {
  // Both menus are emptied before the edition test, so the skipped edition ends with none.
  g_WebPageMenus[0] = web_page_menu();
  g_WebPageMenus[1] = web_page_menu();
  if (IsEdition(edition_kind::kPelm)) return;
  CIniDocument ini;
  ini.Load(g_HomePath + "Connect.cfg");
  ReadMenu(ini, &g_WebPageMenus[0], "MainWebTitle", "WebPageNum", "WebPageStr%02d", "WebPageURL%02d");
  // The second menu depends on the first: without entries there, it stays empty.
  if (!g_WebPageMenus[0].entries.empty())
    ReadMenu(ini, &g_WebPageMenus[1], "MainWebTitle2", "WebPageNum2", "WebPageStr2%02d", "WebPageURL2%02d");
}
