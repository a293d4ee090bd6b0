// The premium-quote login choice: how the terminal logs on to premium quotes
// (through the trading account, with a premium account of its own, or not at
// all), the account kept for it and the account another program may hand
// over at start. The user name and the choice live in the per-user user.ini
// [L2]; the password only in the desktop secret store, never in a file or a
// reversible form. UI thread only.
#pragma once
#include <iosfwd>
#include <string>

// The login types, also the items of the premium settings dialog's list.
enum : int { L2_LOGIN_BY_TRADING = 0, L2_LOGIN_OWN_ACCOUNT = 1, L2_LOGIN_CLASSIC = 2 };

// The name the premium password is kept under in the secret store:
// l2plugin.cfg [Version] L2SecretName (default "YWchswiI9"), followed by the
// product-name prefix and the installation folder, so that two installations
// keep their own.
std::string L2SecretKey();

// user = [L2] L2UserName (at most 19 characters), type = [L2] L2Type
// (default 0, passed on as stored), password = the one kept in the secret
// store; each output is left as it was when nothing is kept for it.
void ReadSavedL2Login(std::string* user, std::string* password, int* type);
// Writes L2Type and L2UserName to user.ini (not when the file is guarded
// because it could not be read) and the password to the secret store (an
// empty one removes it). Returns 1 when the password went to the store or
// was removed, 0 when no store answers (the password is then not kept).
int WriteSavedL2Login(const std::string& user, const std::string& password, int type);

// Which premium-quote login to use (see the login dialog): the handed-over
// account with type 1; else the saved one, type 1 when premium quotes are
// mandatory; with type 0 and a trading login, the premium account the
// trading module ties to it (type 1 when it gives a user).
void GetL2Login(std::string* user, std::string* password, int* type);

// The account another program hands over at start, after the command line's
// "externzh,user,secret". The password is never taken from the command line
// (other users of the machine can read it there) unless l2plugin.cfg
// [Version] ExternPassOnCommandLine is set: secret "-" reads one line from
// in (standard input), "@path" the first line of a file that is the user's
// own and readable by nobody else (mode 0600 or 0400). Sets g_ExternAccount;
// returns 1 when an account was taken.
int TakeExternAccount(const std::string& commandLine, int passOnCommandLine, std::istream& in);
// The first line of path when the file is a regular file of this user with
// no access for group and others; false (nothing read) otherwise.
bool ReadPrivateSecretFile(const std::string& path, std::string* secret);
