// Links of menus, trees and pages: OpenLink routes a link (a link command of
// the program, the note system, the web), ExpandUrlTemplate fills a web
// address template, DispatchLinkCommand runs a link command, and the two URL
// escapes. Web addresses are opened only as http or https, each handed to
// the desktop opener as one argument. Expanded addresses are never logged
// or shown. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/message.h"

struct security_record;

// Where a link came from. Link commands run only for the program's own
// sources; a page of another origin can only open web addresses.
enum LinkOrigin : int {
  LINK_FROM_PROGRAM = 0,    // the program's menus, trees, buttons and configuration
  LINK_FROM_LOCAL_PAGE = 1, // a page the program shows from its own folder
  LINK_FROM_WEB_PAGE = 2,   // a page of any other origin
};
struct link_source {
  int origin = LINK_FROM_PROGRAM;
  bool userAction = true;   // a click or key of the user (trading commands need one)
};

// The link-command host: "http://treeid/..." and "http://www.treeid/...".
inline constexpr const char* kLinkCommandHost = "treeid";

// The settings the links read (connect.cfg [URL], read by LoadLinkSettings;
// the defaults stand until then).
struct link_settings {
  // Hosts (lower case) an https address must have for the password
  // placeholders to be filled; empty: never.
  std::vector<std::string> passwordHosts;
  std::string noteHost = "notes.kivw-terminal.info";   // the note system's pseudo host (24 characters)
  std::string vendorText = "KIVWTERMINAL";             // the broker agreement's 12-character text
  std::string mabeField1 = "0000", mabeField2 = "000000";
  std::string rimoPrefix = "0000", rimoEmptyAccount = "000000000000";
  std::string scrambleAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-.@";
  int scrambleSubstitute = 0;
  int scramblePower = 5;
};
extern link_settings g_LinkSettings;
// Reads [URL] PasswordHosts (comma separated), NoteHost, VendorText,
// MabeFields ("4|6"), RimoPrefix, RimoEmpty, ScrambleAlphabet (66 characters)
// of connect.cfg in g_HomePath; missing or malformed keys keep the defaults.
void LoadLinkSettings();

// What a template is filled with. DefaultUrlValues gathers them from the
// program's state; tests fill their own.
struct url_template_values {
  std::string userName, password;
  std::string homePath, privatePath;
  bool darkBackground = false;
  bool hasSecurity = false;
  std::string code;
  int market = 0;
  std::vector<std::string> favouriteCodes;   // "" for a key that finds no security
  std::string cachedAccount;
  int branch = 0;
  int accountType = 0;
  bool tradeAccountSwitch = false;           // the account placeholder takes the trading module's account
  bool tradeLoggedIn = false;
  std::string tradeAccount;
  std::vector<std::string> tradeCache;       // the records of cccache.dat as texts
};
url_template_values DefaultUrlValues(const security_record* s);

// Fills the placeholders in one left-to-right pass (a filled-in value is
// never expanded again). The password placeholders are filled only when the
// address is https on one of the password hosts, else they become empty.
// Returns false (url unchanged) when a broker token cannot be encoded: the
// link must then not be opened.
bool ExpandUrlTemplate(std::string& url, const url_template_values& v);
bool ExpandUrlTemplate(std::string& url, const security_record* s);

// The address in its normal form when it is an absolute http or https URL
// with a host and no control characters; empty otherwise.
std::string NormaliseWebAddress(const std::string& link);
// The lower-case host of an http or https address; empty for anything else.
std::string WebAddressHost(const std::string& link);

// Routes a link (see the header comment). inProgramView shows a web address
// in the program's web view (UM_OPEN_WEB_URL to owner). Returns 1 when the
// link was taken (handed on, opened or dispatched), 0 when it was refused
// or empty. A web address of another scheme gets the "no application
// associated" message.
int OpenLink(HWND owner, const std::string& link, int inProgramView, link_source from = {});
// The help: the configured help address (connect.cfg [Other] HelpURL, without
// its scheme) as an http link when it is set; else the HTML help of the home
// folder (kHelpPage) in the program's web page window; else the help file
// kivw.chm of the home folder, handed to the desktop. A help file that is not
// there, or that nothing opens, is told in a box over `owner` (its path as the
// file system names it). Returns 1 when the help was shown or handed on, 0
// when it was told missing. UI thread only.
inline constexpr const char kHelpPage[] = "help\\index.html";
int OpenHelp(HWND owner, const std::string& helpUrl);
// The link of the server-information answer (GBK text), when its open-link
// flag is set: opened with the desktop opener only as a web address of the
// rules of NormaliseWebAddress (http or https, a host, no control
// characters, no credentials); never a link command, a template or a file.
// 1 when it was opened.
int OpenServerLink(int openLink, const char* linkGbk, std::size_t size);
// The login's handling of that link: a link OpenServerLink would open is not
// opened but kept in g_ServerLinkOffer for AskServerLink, unless the same
// address was offered already in this run. 1 when kept.
int KeepServerLink(int openLink, const char* linkGbk, std::size_t size);
// Offers the kept server link over owner ("主站推荐访问以下网址,是否打开?"
// and the address, 否 the default) and opens it with the desktop opener only
// on 是. The offer is used up either way. 1 when opened; 0 with nothing
// kept or when declined. UI thread only.
int AskServerLink(HWND owner);
// The server link the last login kept for the user ("" none).
extern std::string g_ServerLinkOffer;
// The last address for the program's web view.
extern std::string g_LinkUrl;

// Runs a link command (the text behind the link-command prefix).
void DispatchLinkCommand(const char* command, link_source from = {});
struct link_command {
  char name[20];
  int kind;    // 0-8 view command kind, 50 a frame command, 51 a trading-module dialog
  int value;
};
extern const link_command g_LinkCommands[];

// The desktop opener of web addresses (default ShellOpen); tests replace it.
extern std::function<bool(const std::string& address)> g_OpenWebAddress;

// Copies src to dst escaped for a query ("+" for a blank, "%xx" for '%', '.',
// '/', '=' and bytes from 0x80); 0 for a null src or dst.
int UrlEscape(const char* src, char* dst);
int IsUrlReserved(unsigned char c);
class CUrlEncoder {
public:
  virtual ~CUrlEncoder() = default;
  std::string UrlEncode(const std::string& text) const;
};
// The program's printable encoding of a text (see g_LinkSettings); dst gets
// the length of src rounded up to even, no terminator.
void ScrambleText(const char* src, char* dst);
