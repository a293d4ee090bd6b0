// The proxy and fast-channel settings of every outgoing connection: the one
// record g_ProxySettings, its keys in usercomm.ini and connect.cfg, and the
// one-time move of old settings from connect.cfg into usercomm.ini.
// The proxy password is kept in the desktop's secret store, never in a file.
// UI thread.
#pragma once
#include <cstdint>
#include <string>

struct proxy_settings {
  std::int32_t hasProxy = 0;       // 1 = connect through the proxy
  std::int8_t sockType = 0;        // 0 SOCKS4, 1 SOCKS5, 2 HTTP
  std::int32_t port = 0;
  char ip[100] = {};
  char user[100] = {};
  char password[100] = {};         // from the secret store; wiped with WipeProxyPassword
  std::int32_t fastChannelOn = 0;  // 1 = connect through the chosen relay
  std::int8_t relayCount = 0;      // 1..10
  std::int8_t relayPrimary = 0;    // 0..relayCount-1
  char relayDesc[10][50] = {};
  char relayIp[10][50] = {};
  std::int32_t relayPort[10] = {};
};

extern proxy_settings g_ProxySettings;
// The status text of a connect that failed before any handshake: the socket
// goes to the proxy when it is on ("不能连接到代理服务器!"), else to the relay
// with the fast channel on ("不能连接到绿色通道!"), else to the master server
// ("不能连接到主站!"). Never null.
const char* ConnectFailureText(const proxy_settings& s);
// connect.cfg [KIVPROXY] HasKivProxy: the edition offers the fast channel.
extern int g_KivProxyOffered;

// Reads the whole record in the order of the login configuration: the offer
// flag, the relays of connect.cfg, the relay choice and switch of usercomm.ini
// [KIVPROXY], then usercomm.ini [PROXY]. The password comes from the secret
// store (service "kivw", key "ProxyPass:" + the home folder); an old clear
// ProxyPass key found in usercomm.ini is moved into the store and removed
// from the file when the store takes it. Without a store (or with none
// saved there) the password written or read earlier in this run for the
// same installation is kept: it lives in memory only. UI thread.
void ReadProxySettings(const char* connectCfg, const char* usercommIni);
// Writes the user's part back: usercomm.ini [PROXY] (without the password,
// which goes to the secret store; an empty one is removed from it) and
// [KIVPROXY] buse and Primary.
void WriteProxySettings(const proxy_settings& s, const char* usercommIni);
// Once per start before the login dialog: when usercomm.ini does not exist
// and connect.cfg [PROXY] HasProxy or [KIVPROXY] buse is set, copies those
// settings into usercomm.ini (the password into the secret store).
void MigrateProxySettings(const char* connectCfg, const char* usercommIni);
// Clears the password of a record.
void WipeProxyPassword(proxy_settings* s);
// The secret-store key of the proxy password of this installation.
std::string ProxyPasswordKey();
