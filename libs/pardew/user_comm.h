// Pardew, the user communication library: the check of a premium or
// registered account against the user server and the account's session with
// it (polls that tell a login elsewhere, notices published through it). The
// terminal reaches it through IUserComm, whose operations it calls by their
// places; the object comes from CreateUserCommModule.
//
// Texts handed in and out are UTF-8; the wire carries GBK.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Opens a connected blocking TCP socket to host:port within timeoutMs (the
// terminal's gives one through its proxy settings); -1 on failure. Any thread.
using UserCommConnector = std::function<int(const std::string& host, int port, int timeoutMs)>;

// A user server: address (GBK, at most 48 characters) and port.
struct usercomm_host {
  std::string address;
  int port = 0;
};

class IUserComm {
public:
  virtual ~IUserComm() = default;
  // First: the start-up values the module may set (the pre-authenticated
  // flag, the premium login mode, the user level; any may be null) and
  // whether the trading module is there. 1 when the module can work.
  virtual int Init(int* preAuthenticated, int* premiumMode, int* userLevel, int tradingModule) { return 1; }
  // Second: how to connect and the user servers (at most three, tried in turn).
  virtual void SetServers(const UserCommConnector& connect, const usercomm_host* hosts, int count) {}
  // Third: ends the session (nothing without one). Never waits for the network.
  virtual void EndSession() = 0;
  // Sixth: the mode (or branch) text and two flags sent with the next check.
  virtual void SetRights(const char* branch, int shPremium, int szPremium) = 0;
  // Seventh: checks the account and, accepted, opens its session. Returns 1
  // when the server answered (*code 1 accepted, else refused: GetErrorText
  // has the server's message); 0 when it could not be asked (no server, no
  // connection, a bad or late answer: GetErrorText says which). *value2 is
  // the rights count and *value3 the first level byte of an accepted account
  // (0 otherwise). Blocks the calling thread for at most the time limits.
  virtual int Login(const char* user, const char* password, const char* version, int* code, int* value2,
                    int* value3, int firstLogin) = 0;
  // Thirteenth: asks the open session. 1 when the server answered; then
  // *inUseElsewhere is 1 when the account has logged in elsewhere.
  virtual int Poll(int* value1, int* value2, int* inUseElsewhere) = 0;
  // Eighteenth: publishes a notice through the open session; 1 when done.
  virtual int Publish(const char* user, const char* password, const char* text) = 0;
  // Twenty-ninth: the text of the last failure (empty when none).
  virtual std::string GetErrorText() = 0;
  // The level query: the two level bytes of the accepted account (0, 0 before one).
  virtual void GetLevel(unsigned char level[2]) { level[0] = level[1] = 0; }
  // The rights count of the accepted account (a module without counts: 1).
  virtual int GetRightsCount() { return 1; }
  // The rights letters and the account type text of the accepted account.
  virtual void GetUserRights(std::string* rights, std::string* accountType) {
    if (rights) rights->clear();
    if (accountType) accountType->clear();
  }
};

// The module object (never null but when out of memory); the caller deletes
// it with DelUserCommModule, which also nulls the pointer.
IUserComm* CreateUserCommModule();
void DelUserCommModule(IUserComm** comm);

namespace pardew {

// The texts of the module's failures.
extern const char* const kNoServerText;       // no user server set
extern const char* const kConnectFailText;    // none of them could be reached
extern const char* const kBadAnswerText;      // an answer that is not the protocol's
extern const char* const kTimeoutText;        // no answer in time
extern const char* const kClosedText;         // the server closed the connection
extern const char* const kNoSessionText;      // a poll or publication without a session
extern const char* const kCancelledText;      // the session was ended while the check ran
extern const char* const kServerProofText;    // the server does not hold the account's key

// A plain TCP connect (no proxy): the connector until SetServers gives one.
int PlainConnect(const std::string& host, int port, int timeoutMs);

// The module; its time limits can be shortened (tests).
class CUserCommModule : public IUserComm {
public:
  CUserCommModule();
  ~CUserCommModule() override;
  int Init(int* preAuthenticated, int* premiumMode, int* userLevel, int tradingModule) override;
  void SetServers(const UserCommConnector& connect, const usercomm_host* hosts, int count) override;
  void EndSession() override;
  void SetRights(const char* branch, int shPremium, int szPremium) override;
  int Login(const char* user, const char* password, const char* version, int* code, int* value2, int* value3,
            int firstLogin) override;
  int Poll(int* value1, int* value2, int* inUseElsewhere) override;
  int Publish(const char* user, const char* password, const char* text) override;
  std::string GetErrorText() override;
  void GetLevel(unsigned char level[2]) override;
  int GetRightsCount() override;
  void GetUserRights(std::string* rights, std::string* accountType) override;

  int connectTimeoutMs = 5000;
  int answerTimeoutMs = 8000;
  bool SessionOpen();

private:
  struct Result;
  int TryHost(const UserCommConnector& connect, const usercomm_host& host, const std::string& userGbk,
              const std::string& passwordGbk, const std::string& version, int firstLogin, Result* out);
  void SetError(const std::string& text);
  void CloseLocked(bool sayBye);
  // The session's socket, or -1 with the error text set when no session is open.
  int SessionSocket();

  std::mutex m_io;        // one exchange with the server at a time
  std::mutex m_state;     // the settings, the results, the error text, the socket number
  int m_fd = -1;          // the socket of the check or of the session
  bool m_session = false; // an accepted check's session is open on m_fd
  unsigned m_endCount = 0;   // EndSession calls so far (a check in flight sees one)
  UserCommConnector m_connect;
  usercomm_host m_hosts[3];
  int m_hostCount = 0;
  std::string m_mode;
  int m_flag1 = 0, m_flag2 = 0;
  int m_trading = 0;
  std::string m_error;
  std::string m_rights, m_accountType;
  unsigned char m_level[2] = {0, 0};
  int m_rightsCount = 0;
};

}  // namespace pardew
