// Proxy and fast-channel settings: reading, writing and the one-time move
// out of connect.cfg. The proxy password lives in the secret store.
#include "net/proxy_settings.h"

#include <cstdio>
#include <cstring>

#include "common/globals.h"
#include "net/host_list.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"

proxy_settings g_ProxySettings;

const char* ConnectFailureText(const proxy_settings& s) {
  if (s.hasProxy) return "不能连接到代理服务器!";
  return s.fastChannelOn ? "不能连接到绿色通道!" : "不能连接到主站!";
}
int g_KivProxyOffered = 0;

namespace {
int ReadInt(const char* file, const char* section, const char* key, int def) {
  return (int)GetPrivateProfileInt(section, key, def, file);
}
void WriteInt(const char* file, const char* section, const char* key, int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  WritePrivateProfileString(section, key, buf, file);
}
void CopyText(char* dst, std::size_t size, const std::string& src) {
  std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// The password of this run, for a desktop without a keyring (nothing is
// remembered across runs then, but a re-read of the settings, as every login
// window makes, must not lose what the user typed): kept in memory only,
// for the installation it was set for. UI thread.
char g_sessionPassword[100] = {};
std::string g_sessionKey;

void KeepSessionPassword(const char* password) {
  SecureWipe(g_sessionPassword, sizeof g_sessionPassword);
  CopyText(g_sessionPassword, sizeof g_sessionPassword, std::string(password, strnlen(password, 99)));
  g_sessionKey = ProxyPasswordKey();
}
}  // namespace

std::string ProxyPasswordKey() { return "ProxyPass:" + g_HomePath; }

void WipeProxyPassword(proxy_settings* s) {
  if (s) SecureWipe(s->password, sizeof s->password);
}

void ReadProxySettings(const char* connectCfg, const char* usercommIni) {
  proxy_settings& s = g_ProxySettings;
  WipeProxyPassword(&s);
  g_KivProxyOffered = ReadInt(connectCfg, "KIVPROXY", "HasKivProxy", 0);
  // The relays of the installation (the reader clears the whole record first).
  ReadHostLists(nullptr, nullptr, nullptr, nullptr, nullptr, &s, 0, connectCfg, 0, 0);
  s.relayCount = 1;
  while (s.relayCount < 10 && s.relayIp[s.relayCount][0]) ++s.relayCount;
  const int primary = ReadInt(usercommIni, "KIVPROXY", "Primary", 0);
  s.relayPrimary = (std::int8_t)((primary < 0 || primary >= s.relayCount) ? 0 : primary);
  s.fastChannelOn = (ReadInt(usercommIni, "KIVPROXY", "buse", 0) != 0 && g_KivProxyOffered != 0) ? 1 : 0;

  s.hasProxy = ReadInt(usercommIni, "PROXY", "HasProxy", 0);
  const int type = ReadInt(usercommIni, "PROXY", "SockType", 2);
  s.sockType = (std::int8_t)((type < 0 || type > 2) ? 0 : type);
  s.port = ReadInt(usercommIni, "PROXY", "ProxyPort", 80);
  GetPrivateProfileString("PROXY", "ProxyIP", "", s.ip, 99, usercommIni);
  GetPrivateProfileString("PROXY", "ProxyUser", "", s.user, 99, usercommIni);

  // An old installation kept the password in the clear: move it into the
  // secret store and out of the file when the store takes it.
  char legacy[99] = {};
  GetPrivateProfileString("PROXY", "ProxyPass", "", legacy, sizeof legacy, usercommIni);
  if (legacy[0]) {
    CopyText(s.password, sizeof s.password, legacy);
    KeepSessionPassword(s.password);
    if (WriteSecret(ProxyPasswordKey(), legacy))
      WritePrivateProfileString("PROXY", "ProxyPass", nullptr, usercommIni);
    SecureWipe(legacy, sizeof legacy);
    return;
  }
  std::string secret;
  if (ReadSecret(ProxyPasswordKey(), &secret)) CopyText(s.password, sizeof s.password, secret);
  else if (g_sessionPassword[0] && g_sessionKey == ProxyPasswordKey())
    std::memcpy(s.password, g_sessionPassword, sizeof s.password);
  SecureWipe(&secret);
}

void WriteProxySettings(const proxy_settings& s, const char* usercommIni) {
  WriteInt(usercommIni, "PROXY", "HasProxy", s.hasProxy);
  WriteInt(usercommIni, "PROXY", "SockType", s.sockType);
  WriteInt(usercommIni, "PROXY", "ProxyPort", s.port);
  WritePrivateProfileString("PROXY", "ProxyIP", s.ip, usercommIni);
  WritePrivateProfileString("PROXY", "ProxyUser", s.user, usercommIni);
  WritePrivateProfileString("PROXY", "ProxyPass", nullptr, usercommIni);
  KeepSessionPassword(s.password);
  if (s.password[0])
    WriteSecret(ProxyPasswordKey(), std::string(s.password, strnlen(s.password, sizeof s.password)));
  else
    RemoveSecret(ProxyPasswordKey());
  WriteInt(usercommIni, "KIVPROXY", "buse", s.fastChannelOn);
  WriteInt(usercommIni, "KIVPROXY", "Primary", s.relayPrimary);
}

void MigrateProxySettings(const char* connectCfg, const char* usercommIni) {
  if (FileExists(usercommIni)) return;
  const int hasProxy = ReadInt(connectCfg, "PROXY", "HasProxy", 0);
  const int buse = ReadInt(connectCfg, "KIVPROXY", "buse", 0);
  if (!hasProxy && !buse) return;
  auto copyInt = [&](const char* section, const char* key, int def) {
    WriteInt(usercommIni, section, key, ReadInt(connectCfg, section, key, def));
  };
  auto copyText = [&](const char* key) {
    char buf[99];
    GetPrivateProfileString("PROXY", key, "", buf, sizeof buf, connectCfg);
    WritePrivateProfileString("PROXY", key, buf, usercommIni);
  };
  copyInt("PROXY", "HasProxy", 0);
  copyInt("PROXY", "SockType", 2);
  copyInt("PROXY", "ProxyPort", 80);
  copyText("ProxyIP");
  copyText("ProxyUser");
  char pass[99] = {};
  GetPrivateProfileString("PROXY", "ProxyPass", "", pass, sizeof pass, connectCfg);
  if (pass[0]) WriteSecret(ProxyPasswordKey(), pass);
  SecureWipe(pass, sizeof pass);
  copyInt("KIVPROXY", "buse", 0);
}
