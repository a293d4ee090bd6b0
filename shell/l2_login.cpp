// The premium-quote login choice and its stored account.
#include "shell/l2_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <istream>
#include <strings.h>

#include "common/global_objects.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "shell/global_defaults.h"
#include "shell/outside_modules.h"

namespace {

// Decides which account logs on to premium quotes and keeps it between runs, with the name and
// type in user.ini and the password in the secret store. TakeExternAccount may fill
// g_ExternAccount from the command line; GetL2Login looks there first, then at the saved login,
// and last asks the trading module. A hand-over therefore has to be taken before GetL2Login is
// called. Reading, writing and removing the password all use the name from L2SecretKey.
std::string UserIni() { return g_PrivatePath + "user.ini"; }
std::string L2PluginCfg() { return g_HomePath + "l2plugin.cfg"; }

// Field n (from 1) of text between commas, at most maxLen bytes.
std::string Field(const std::string& text, int n, std::size_t maxLen) {
  // Steps over n - 1 commas: in "externzh,joe,-" field 3 is "-", and field 4 is empty because the
  // third comma is missing.
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const std::size_t p = text.find(',', start);
    if (p == std::string::npos) return std::string();
    start = p + 1;
  }
  const std::size_t end = text.find(',', start);
  std::string f = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (f.size() > maxLen) f.resize(maxLen);
  return f;
}

// The line without its end (\n, \r\n).
void CutLineEnd(std::string* s) {
  const std::size_t p = s->find_first_of("\r\n");
  if (p != std::string::npos) {
    // Wiped before the resize, which only shortens the string and may leave the bytes in its
    // buffer.
    SecureWipe(s->data() + p, s->size() - p);
    s->resize(p);
  }
}

}  // namespace

std::string L2SecretKey() {
  std::string name = ProfileGetString("Version", "L2SecretName", "YWchswiI9", L2PluginCfg());
  if (name.empty()) name = "YWchswiI9";
  // Both parts are in the name, so a password kept under one folder is not found under another.
  return name + g_PreName + ":" + g_HomePath;
}

void ReadSavedL2Login(std::string* user, std::string* password, int* type) {
  const std::string ini = UserIni();
  if (user) {
    std::string u = ProfileGetString("L2", "L2UserName", "", ini);
    if (u.size() > 19) u.resize(19);
    *user = u;
  }
  if (type) *type = (int)GetPrivateProfileInt("L2", "L2Type", 0, ini.c_str());
  if (password) {
    std::string kept;
    if (SecretStoreAvailable() && ReadSecret(L2SecretKey(), &kept)) {
      // The old password is wiped first, because assigning a new one may leave parts of it in
      // memory.
      SecureWipe(password);
      *password = kept;
    }
    SecureWipe(&kept);
  }
}

int WriteSavedL2Login(const std::string& user, const std::string& password, int type) {
  const std::string ini = UserIni();
  // A guarded user.ini skips only these two values; the password below is still stored or removed,
  // and the result speaks of the password alone.
  if (!IsSettingsFileGuarded(ini)) {
    ProfileWriteString("L2", "L2Type", std::to_string(type).c_str(), ini);
    ProfileWriteString("L2", "L2UserName", user.c_str(), ini);
  }
  if (!SecretStoreAvailable()) return 0;
  if (password.empty()) return RemoveSecret(L2SecretKey()) ? 1 : 0;
  return WriteSecret(L2SecretKey(), password) ? 1 : 0;
}

// Unlike in ReadSavedL2Login, none of the three pointers may be null.
void GetL2Login(std::string* user, std::string* password, int* type) {
  if (g_ExternAccount.handOver) {
    *type = L2_LOGIN_OWN_ACCOUNT;
    *user = g_ExternAccount.field1;
    SecureWipe(password);
    *password = g_ExternAccount.field2;
    return;
  }
  ReadSavedL2Login(user, password, type);
  if (g_Level2Options.must) {
    *type = L2_LOGIN_OWN_ACCOUNT;
    return;
  }
  if (*type != L2_LOGIN_BY_TRADING) return;
  // The module's functions may be absent, so each pointer is tested before its call. Bit 0 of the
  // status must be set to go on.
  if (!g_Wendal.TC_GetJyStatus || !(g_Wendal.TC_GetJyStatus(0, 0, 0) & 1)) return;
  if (!g_Wendal.TC_GetL2Info) return;
  char u[255] = {}, p[255] = {};
  g_Wendal.TC_GetL2Info(u, p);
  // Ends both texts even if the module filled the buffers to the last byte.
  u[sizeof u - 1] = p[sizeof p - 1] = 0;
  // Without a user name from the module the saved values stay, with the type still by trading
  // account.
  if (u[0]) {
    *type = L2_LOGIN_OWN_ACCOUNT;
    *user = u;
    SecureWipe(password);
    *password = p;
  }
  SecureWipe(p, sizeof p);
}

bool ReadPrivateSecretFile(const std::string& path, std::string* secret) {
  const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  // Checked on the open descriptor, so the tests and the read concern the same file even if the
  // path changes meanwhile. Mode 0600 & 077 is 0 and passes; 0640 leaves 040 and is refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      st.st_size > 4096) {
    ::close(fd);
    return false;
  }
  char buf[4096];
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until the end, an error or a full buffer.
  for (;;) {
    const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
    if (n <= 0) break;
    got += (std::size_t)n;
    if (got == sizeof buf) break;
  }
  ::close(fd);
  std::string text(buf, got);
  SecureWipe(buf, sizeof buf);
  CutLineEnd(&text);
  SecureWipe(secret);
  *secret = text;
  SecureWipe(&text);
  return true;
}

int TakeExternAccount(const std::string& commandLine, int passOnCommandLine, std::istream& in) {
  // Cleared first, so each early return means no hand-over.
  g_ExternAccount.handOver = 0;
  if (commandLine.size() < 8 || strncasecmp(commandLine.c_str(), "externzh", 8) != 0) return 0;
  g_ExternAccount.field1 = Field(commandLine, 2, 48);
  std::string given = Field(commandLine, 3, 4096);
  std::string secret;
  if (given == "-") {
    std::getline(in, secret);
    CutLineEnd(&secret);
  } else if (given.size() > 1 && given[0] == '@') {
    ReadPrivateSecretFile(given.substr(1), &secret);
  } else if (passOnCommandLine) {
    // Without the switch a plain secret is dropped; secret stays empty and the test at the end
    // refuses the account. A file that cannot be read ends the same way.
    secret = given;
  }
  SecureWipe(&given);
  if (secret.size() > 48) secret.resize(48);
  SecureWipe(&g_ExternAccount.field2);
  g_ExternAccount.field2 = secret;
  SecureWipe(&secret);
  g_ExternAccount.handOver = !g_ExternAccount.field1.empty() && !g_ExternAccount.field2.empty() ? 1 : 0;
  return g_ExternAccount.handOver;
}
