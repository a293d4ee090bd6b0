// Links and address templates of the terminal.
#include "shell/link_opener.h"

#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/view_switch.h"
#include "controls/hyperlink.h"
#include "data/stock_table.h"
#include "libs/brenlo/base64.h"
#include "libs/brenlo/md5.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "shell/frame_commands.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/web_pages.h"
#include "common/state/look_settings.h"

// Turns link text into an action: a program command, a posted frame message, or a web address
// shown inside the program or outside it. OpenLink sorts out the program's own links first; what
// is left goes through ExpandUrlTemplate, which fills in user and security values, and then
// NormaliseWebAddress, which lets only plain http and https pass. Links sent by the server take a
// stricter path without commands or templates, and can wait in g_ServerLinkOffer until
// AskServerLink puts the question. LoadLinkSettings supplies the hosts, token parts and alphabet
// that these steps and ScrambleText read from g_LinkSettings.
link_settings g_LinkSettings;
std::string g_LinkUrl;
std::function<bool(const std::string&)> g_OpenWebAddress;

namespace {

bool StartsNoCase(const std::string& s, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i])) return false;
  return true;
}
bool EqualNoCase(const std::string& a, const char* b) { return a.size() == std::strlen(b) && StartsNoCase(a, b); }
std::string Lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The link-command text behind "http://treeid/" or "http://www.treeid/"; false when the link is none.
bool LinkCommandText(const std::string& link, std::string* command) {
  for (const char* prefix : {"http://treeid/", "http://www.treeid/"})
    if (StartsNoCase(link, prefix)) {
      *command = link.substr(std::strlen(prefix));
      return true;
    }
  return false;
}

bool DefaultOpenWeb(const std::string& address) { return ShellOpen(address); }

// The 32-character Base64 sign-on token of a plain text; false when it cannot be made.
bool Token32(const std::string& plain, std::string* out) {
  // Base64 makes 4 characters from 3 bytes, so a 24-byte text gives exactly 32. A mabe text has
  // that size with a 12-character account and configured fields: 12 + 1 + 4 + 1 + 6. Longer texts
  // are cut.
  std::string b = Base64Encode(plain.data(), plain.size());
  if (b.empty()) return false;
  *out = b.substr(0, 32);
  return true;
}

}  // namespace

void LoadLinkSettings() {
  const std::string file = g_HomePath + "connect.cfg";
  // Values are gathered in a fresh object and assigned at the end, so a key that is absent or has
  // the wrong length falls back to the built-in default, not to the value of an earlier load.
  link_settings s;
  const std::string hosts = ProfileGetString("URL", "PasswordHosts", "", file);
  std::size_t pos = 0;
  // An empty list makes one pass and adds nothing. The last entry sets pos to size + 1, which ends
  // the loop. "A.com, b.com,," yields "a.com" and "b.com", lower case as ExpandUrlTemplate
  // compares them.
  while (pos <= hosts.size()) {
    std::size_t comma = hosts.find(',', pos);
    if (comma == std::string::npos) comma = hosts.size();
    std::string h = Lower(Trim(hosts.substr(pos, comma - pos)));
    if (!h.empty()) s.passwordHosts.push_back(h);
    pos = comma + 1;
  }
  s.noteHost = ProfileGetString("URL", "NoteHost", s.noteHost.c_str(), file);
  const std::string vendor = ProfileGetString("URL", "VendorText", s.vendorText.c_str(), file);
  if (vendor.size() == 12) s.vendorText = vendor;
  const std::string mabe = ProfileGetString("URL", "MabeFields", "", file);
  // Accepts only four characters, a bar and six characters; otherwise both fields keep their
  // defaults.
  if (mabe.size() == 11 && mabe[4] == '|') {
    s.mabeField1 = mabe.substr(0, 4);
    s.mabeField2 = mabe.substr(5);
  }
  const std::string rimo = ProfileGetString("URL", "RimoPrefix", s.rimoPrefix.c_str(), file);
  if (rimo.size() == 4) s.rimoPrefix = rimo;
  const std::string rimoEmpty = ProfileGetString("URL", "RimoEmpty", s.rimoEmptyAccount.c_str(), file);
  if (rimoEmpty.size() == 12) s.rimoEmptyAccount = rimoEmpty;
  const std::string alphabet = ProfileGetString("URL", "ScrambleAlphabet", s.scrambleAlphabet.c_str(), file);
  // ScrambleText treats positions in this text as digits of base 66, hence the exact length.
  if (alphabet.size() == 66) s.scrambleAlphabet = alphabet;
  g_LinkSettings = s;
}

// ---- addresses ----------------------------------------------------------------

std::string NormaliseWebAddress(const std::string& link) {
  if (!StartsNoCase(link, "http://") && !StartsNoCase(link, "https://")) return {};
  // Checked on the raw bytes before Qt parses them, so a link with a blank or control character is
  // refused and not repaired.
  for (unsigned char c : link)
    if (c < 0x20 || c == 0x7F || c == ' ') return {};
  const QUrl url(QString::fromUtf8(link.data(), (qsizetype)link.size()), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != "http" && scheme != "https") return {};
  if (!url.userName().isEmpty() || !url.password().isEmpty()) return {};   // no credentials in the authority
  // The result is fully percent-encoded, so callers get plain ASCII and should use it in place of
  // the link they passed in.
  return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string WebAddressHost(const std::string& link) {
  const std::string n = NormaliseWebAddress(link);
  if (n.empty()) return {};
  return QUrl(QString::fromStdString(n)).host().toLower().toStdString();
}

// ---- templates ----------------------------------------------------------------

url_template_values DefaultUrlValues(const security_record* s) {
  // Only what the terminal knows at this point is set. Password, accounts, favourites and trade
  // cache keep the defaults of url_template_values; a caller that needs them fills the structure
  // itself and uses the first ExpandUrlTemplate.
  url_template_values v;
  v.userName = g_LoginUserName;
  v.homePath = g_HomePath;
  v.privatePath = g_PrivatePath;
  v.darkBackground = IsDarkColor(g_Colors[0]) != 0;
  if (s) {
    v.hasSecurity = true;
    // The length is bounded by the array, since a code may fill it without a terminating zero.
    v.code.assign(s->code, strnlen(s->code, sizeof s->code));
    v.market = s->market;
  }
  v.tradeLoggedIn = g_Wendal.TC_GetJyStatus && (g_Wendal.TC_GetJyStatus(0, 0, 0) & 1);
  return v;
}

bool ExpandUrlTemplate(std::string& url, const url_template_values& v) {
  // The password placeholders are filled only for an https address on a password host.
  bool passwordAllowed = false;
  if (StartsNoCase(url, "https://")) {
    std::string head = url.substr(8);
    const std::size_t end = head.find_first_of("/?#");
    head = Lower(head.substr(0, end));
    const std::size_t colon = head.find(':');
    if (colon != std::string::npos) head = head.substr(0, colon);
    for (const std::string& h : g_LinkSettings.passwordHosts)
      if (!h.empty() && h == head && head.find_first_of("#!@$*") == std::string::npos) passwordAllowed = true;
  }
  // When the address asks for the MD5 form, kiv_password is inactive and stays in the text as it
  // stands.
  const bool md5Form = url.find("kiv_md5password") != std::string::npos;

  // Broker tokens, the first case that applies (the modules of the other cases are not in this build).
  std::string mabe, rimo;
  bool useMabe = false, useRimo = false;
  // Only one token is made. If both placeholders occur, mabe wins and kiv_rimocode stays as text.
  if (url.find("kiv_mabecode") != std::string::npos) {
    const std::string account = v.cachedAccount.empty() ? "000000000000" : v.cachedAccount;
    if (!Token32(account + "|" + g_LinkSettings.mabeField1 + "|" + g_LinkSettings.mabeField2, &mabe)) return false;
    useMabe = true;
  } else if (url.find("kiv_rimocode") != std::string::npos) {
    const std::string account = v.cachedAccount.empty() ? g_LinkSettings.rimoEmptyAccount : v.cachedAccount;
    if (!Token32(g_LinkSettings.rimoPrefix + account, &rimo)) return false;
    useRimo = true;
  }

  std::string favourites, cache;
  for (std::size_t i = 0; i < v.favouriteCodes.size(); ++i) favourites += (i ? "," : "") + v.favouriteCodes[i];
  for (std::size_t i = 0; i < v.tradeCache.size(); ++i) cache += (i ? "," : "") + v.tradeCache[i];
  std::string account;
  // With the switch on, the account is given only while trading is logged in; with it off, the
  // cached account is used regardless of the login.
  if (v.tradeAccountSwitch) account = v.tradeLoggedIn ? v.tradeAccount : std::string();
  else account = v.cachedAccount;
  char branch[16], type[16];
  // The branch is padded to four digits, so 7 becomes "0007".
  std::snprintf(branch, sizeof branch, "%04d", v.branch);
  std::snprintf(type, sizeof type, "%d", v.accountType);

  struct placeholder {
    const char* text;
    bool active;
    std::string value;
  };
  // Longer placeholders first where one begins like another.
  const placeholder table[] = {
      {"kiv_username", true, v.userName},
      {"kiv_md5password", true, passwordAllowed ? MD5_String(v.password.c_str()) : std::string()},
      {"kiv_password", !md5Form, passwordAllowed ? v.password : std::string()},
      {"##homepath##", true, v.homePath},
      {"##privatepath##", true, v.privatePath},
      {"##kivbk##", true, v.darkBackground ? "0" : "1"},
      {"xxxxxx", v.hasSecurity, v.code},
      {"!!", v.hasSecurity && (v.market == 0 || v.market == 1), v.market == 0 ? "sz" : "sh"},
      {"zzzzzz", true, favourites},
      {"kiv_mabecode", useMabe, mabe},
      {"kiv_rimocode", useRimo, rimo},
      {"yyyyyy", true, cache},
      {"@@@@@@@@", true, account},
      {"$$$$", true, branch},
      {"###", true, type},
  };
  std::string out;
  out.reserve(url.size());
  // One pass from left to right; inserted values are not scanned again, so a user name containing
  // "###" stays intact. With user "ab" and type 2, "u=kiv_username&t=###" becomes "u=ab&t=2".
  for (std::size_t i = 0; i < url.size();) {
    bool replaced = false;
    for (const placeholder& p : table) {
      // Inactive entries are skipped, not emptied: without a security "xxxxxx" stays in the
      // address, and "!!" also stays for markets other than 0 and 1.
      if (!p.active) continue;
      const std::size_t n = std::strlen(p.text);
      if (url.compare(i, n, p.text) == 0) {
        out += p.value;
        i += n;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += url[i++];
  }
  // Assigned only here, so a failed token leaves the caller's text unchanged.
  url = out;
  return true;
}

bool ExpandUrlTemplate(std::string& url, const security_record* s) {
  return ExpandUrlTemplate(url, DefaultUrlValues(s));
}

// ---- OpenLink -----------------------------------------------------------------

int OpenLink(HWND owner, const std::string& link, int inProgramView, link_source from) {
  if (link.empty()) return 0;
  std::string command;
  if (LinkCommandText(link, &command)) {
    if (from.origin == LINK_FROM_WEB_PAGE) return 0;   // another origin cannot drive the program
    DispatchLinkCommand(command.c_str(), from);
    return 1;
  }
  if (StartsNoCase(link, ("http://" + g_LinkSettings.noteHost).c_str())) {
    if (from.origin == LINK_FROM_WEB_PAGE) return 0;
    if (g_Wendal.TC_CallExtrenURL) g_Wendal.TC_CallExtrenURL(link.c_str());
    return 1;
  }
  // A web page's link of this kind is not refused but goes on as an ordinary address.
  if (from.origin != LINK_FROM_WEB_PAGE && link.find("treeid=9999", 1) != std::string::npos) {
    ::PostMessage(owner, UM_TREE_LINK, 1, 0);
    return 1;
  }
  if (EqualNoCase(link, "qeinfo") || EqualNoCase(link, "qomiinfo")) {
    if (from.origin == LINK_FROM_WEB_PAGE || !g_MainFrame) return 0;
    ::PostMessage(g_MainFrame->GetSafeHwnd(), WM_COMMAND, EqualNoCase(link, "qeinfo") ? 33027 : 33028, 0);
    return 1;
  }
  // A web address: filled in, then only http or https goes on.
  std::string url = link;
  const int stock = GetActiveSecurityNo();
  const security_record* s = stock >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  // Expansion comes before the address check, so the check sees the filled-in values too. A user
  // name with a blank, for example, makes the address fail and brings up the message.
  if (!ExpandUrlTemplate(url, s)) return 0;
  const std::string address = NormaliseWebAddress(url);
  if (address.empty()) {
    AppMessageBox(owner, HyperLinkErrorText(SE_ERR_NOASSOC).c_str(), MB_ICONEXCLAMATION);
    return 0;
  }
  if (inProgramView) {
    // The message carries no address; the receiver finds it in g_LinkUrl, which must therefore be
    // set before the send.
    g_LinkUrl = address;
    ::SendMessage(owner, UM_OPEN_WEB_URL, 5, (LPARAM)-1);
    return 1;
  }
  if (IsFeatureRestricted()) return 0;
  // The conditional yields a temporary std::function, a copy of the installed opener or a wrapper
  // of DefaultOpenWeb; binding it to the reference keeps it alive to the end of the block.
  const auto& open = g_OpenWebAddress ? g_OpenWebAddress : DefaultOpenWeb;
  open(address);
  return 1;
}

namespace {

// The web address of the server's link, "" when it is none to open.
std::string ServerWebAddress(int openLink, const char* linkGbk, std::size_t size) {
  if (!openLink || !linkGbk) return std::string();
  // The field may lack a terminating zero, so size bounds the read. The conversion to UTF-8 comes
  // first because the tests and the message box work on UTF-8.
  const std::string link = GbkToUtf8(std::string(linkGbk, strnlen(linkGbk, size)));
  // The program's own pseudo hosts (link commands, the note system) are not
  // the server's to name.
  std::string command;
  if (LinkCommandText(link, &command) || StartsNoCase(link, ("http://" + g_LinkSettings.noteHost).c_str()))
    return std::string();
  // No template is expanded here: placeholders in a server link are never replaced by the user's
  // name, account or password.
  const std::string address = NormaliseWebAddress(link);
  if (address.empty() || IsFeatureRestricted()) return std::string();
  return address;
}

// The server links offered in this run (each once).
std::vector<std::string>& OfferedServerLinks() {
  static std::vector<std::string> offered;
  return offered;
}

}  // namespace

std::string g_ServerLinkOffer;

// Opens the link at once without asking; KeepServerLink followed by AskServerLink is the way that
// asks first.
int OpenServerLink(int openLink, const char* linkGbk, std::size_t size) {
  const std::string address = ServerWebAddress(openLink, linkGbk, size);
  if (address.empty()) return 0;
  const auto& open = g_OpenWebAddress ? g_OpenWebAddress : DefaultOpenWeb;
  open(address);
  return 1;
}

int KeepServerLink(int openLink, const char* linkGbk, std::size_t size) {
  const std::string address = ServerWebAddress(openLink, linkGbk, size);
  if (address.empty()) return 0;
  const std::vector<std::string>& offered = OfferedServerLinks();
  if (std::find(offered.begin(), offered.end(), address) != offered.end()) return 0;
  // A newer link replaces one still waiting. Links enter the offered list only in AskServerLink,
  // so the same link kept twice before the question returns 1 both times.
  g_ServerLinkOffer = address;
  return 1;
}

int AskServerLink(HWND owner) {
  if (g_ServerLinkOffer.empty()) return 0;
  const std::string address = g_ServerLinkOffer;
  // The offer is cleared and recorded before the message box, whose message loop may bring control
  // back here; a second call then finds nothing to ask. A link answered with No is not offered
  // again either.
  g_ServerLinkOffer.clear();
  OfferedServerLinks().push_back(address);
  const std::string question = "主站推荐访问以下网址,是否打开?\r\n" + address;
  if (AppMessageBox(owner, question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return 0;
  // Tested again because the restriction may have changed since the link was kept.
  if (IsFeatureRestricted()) return 0;
  const auto& open = g_OpenWebAddress ? g_OpenWebAddress : DefaultOpenWeb;
  open(address);
  return 1;
}

// ---- escapes ----------------------------------------------------------------

int IsUrlReserved(unsigned char c) { return c == ' ' || c == '%' || c == '.' || c == '/' || c == '=' || c >= 0x80; }

// A byte can grow to three, so dst needs three times the source length plus one. "a b.c" becomes
// "a+b%2ec". A null argument returns 0 and writes nothing.
int UrlEscape(const char* src, char* dst) {
  if (!src || !dst) return 0;
  char* o = dst;
  for (const unsigned char* p = (const unsigned char*)src; *p; ++p) {
    if (*p == ' ') *o++ = '+';
    else if (IsUrlReserved(*p)) o += std::snprintf(o, 4, "%%%02x", *p);
    else *o++ = (char)*p;
  }
  *o = 0;
  return 1;
}

std::string CUrlEncoder::UrlEncode(const std::string& text) const {
  static const char kUnsafe[] = "\"<>%\\^[]`+$,@:;/!#?=&";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Works byte by byte on UTF-8. Unlike UrlEscape it writes a blank as "%20", uses capital hex
    // digits and leaves '.' alone. The upper limit 122 is 'z', so braces, '|', '~' and all
    // non-ASCII bytes are escaped.
    if (c < 33 || c > 122 || std::strchr(kUnsafe, c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += (char)c;
    }
  }
  return out;
}

void ScrambleText(const char* src, char* dst) {
  if (!src || !dst) return;
  const std::string& a = g_LinkSettings.scrambleAlphabet;
  const int n = (int)std::strlen(src);
  auto index = [&](char c) {
    const std::size_t p = a.find(c);
    return p == std::string::npos ? g_LinkSettings.scrambleSubstitute : (int)p;
  };
  const long long mod = 66LL * 66LL, prime = mod + 1;
  // Each pair of characters becomes two output characters, an odd last one being paired with '_'.
  // The output length is thus n rounded up to even, and no terminating zero is written: the caller
  // provides the room and ends the text.
  for (int i = 0; i < n; i += 2) {
    const int first = index(src[i]);
    const int second = index(i + 1 < n ? src[i + 1] : '_');
    // Adding i makes equal pairs differ by position. For indexes 0 and 1 at i = 0, m is (0 + 1 + 0
    // + 1) % 4356 + 1 = 3. The result lies in 1 to 4356 and is never a multiple of the prime 4357.
    long long m = (66LL * first + second + i + 1) % mod + 1;
    long long r = 1;
    for (int k = 0; k < g_LinkSettings.scramblePower; ++k) r = r * m % prime;
    // A power of m modulo the prime is never 0, so r - 1 lies in 0 to 4355 and splits into two
    // base-66 digits, written as characters from '<' to '}'.
    r -= 1;
    dst[i] = (char)('<' + r / 66);
    dst[i + 1] = (char)('<' + r % 66);
  }
}

int OpenHelp(HWND owner, const std::string& helpUrl) {
  if (!helpUrl.empty()) {
    // The configured address has no scheme and gets http. 1 is returned whatever OpenLink reports,
    // so the local help is not tried after it.
    OpenLink(owner, "http://" + helpUrl, 0);
    return 1;
  }
  // The HTML help of the installation, shown in the program's own web page
  // window; else the compiled help file, handed to the desktop.
  // (Before the main window exists, as from the login window, the desktop shows the page.)
  const std::string page = ResolvePath(g_HomePath + kHelpPage);
  std::string file = ResolvePath(g_HomePath + "kivw.chm");
  if (FileExists(page)) {
    if (g_MainFrame && OpenHelpPage(*g_MainFrame, page)) return 1;
    // Reached without a main window or when OpenHelpPage fails: the page itself then goes to the
    // desktop. The chm file is used only when the page does not exist.
    file = page;
  }
  if (FileExists(file)) {
    if (ShellOpen(file)) return 1;
    AppMessageBox(owner, ("无法打开帮助文件:\n" + file + "\n(没有能打开它的程序)").c_str(), MB_ICONWARNING);
    return 0;
  }
  AppMessageBox(owner, ("找不到帮助文件:\n" + file).c_str(), MB_ICONWARNING);
  return 0;
}
