// The user server of the simulator: it checks premium and registered
// accounts with the user communication library's challenge and answer and
// keeps their sessions (polls, published notices), on a port of its own.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimUserAccount {
  std::string user;              // UTF-8
  std::string password;
  std::string rights = "ACS";    // the rights letters of an accepted check
  std::string type = "L2";       // the account type text
  unsigned char level[2] = {3, 1};
  int rightsCount = 1;
  int elsewhereAfter = -1;       // polls of a session answered before it reports a login elsewhere (-1 never)
};

// One account a line, fields as key=value separated by blanks:
//   user=l2own password=secret rights=ACS type=L2 level=3,1 count=1 elsewhere=1
// Blank lines and lines starting with '#' are skipped. False (and *error)
// on a line without user or password, or with an unknown key or a bad number.
bool ParseSimUserAccounts(const std::string& text, std::vector<SimUserAccount>* out, std::string* error = nullptr);
// The built-in accounts: "l2own" / "l2pass" (premium quotes of both
// exchanges), "l2kick" / "kick123" (logged in elsewhere after its first
// poll), "l2none" / "none123" (accepted with a rights count of 0).
std::vector<SimUserAccount> DefaultSimUserAccounts();

class CUserCommSim {
public:
  explicit CUserCommSim(std::vector<SimUserAccount> accounts, int port = 0);
  ~CUserCommSim();
  CUserCommSim(const CUserCommSim&) = delete;
  CUserCommSim& operator=(const CUserCommSim&) = delete;

  // Binds 127.0.0.1 (port 0: the system picks one) and accepts on a thread of its own.
  bool Start();
  void Stop();
  int Port() const { return m_port; }

  // The open sessions of user report a login elsewhere at their next poll.
  void MarkElsewhere(const std::string& user);
  // Counts, any thread.
  int Accepted(const std::string& user) const;
  int Refused() const;
  int Polls() const;
  int OpenSessions(const std::string& user) const;
  std::vector<std::string> Published() const;   // UTF-8

  std::uint32_t iterations = 1000;   // of the key derivation

private:
  struct Session;
  void Serve(int fd);
  const SimUserAccount* Find(const std::string& userGbk) const;

  std::vector<SimUserAccount> m_accounts;
  int m_wantPort;
  int m_port = 0;
  int m_listenFd = -1;
  int m_stopPipe[2] = {-1, -1};
  std::thread m_accept;
  mutable std::mutex m_lock;
  std::vector<std::thread> m_clients;
  std::vector<int> m_clientFds;
  std::map<int, std::shared_ptr<Session>> m_sessions;   // by socket
  std::map<std::string, int> m_accepted;
  int m_refused = 0;
  int m_polls = 0;
  std::vector<std::string> m_published;
};
