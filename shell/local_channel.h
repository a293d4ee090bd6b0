// CLocalChannel: the terminal's end of the local channel to other programs
// of the same user (an order-entry program, a monitor): a socket in the
// user's runtime folder that only connections of the same user id may use
// (checked on every connection by the peer's credentials). Each verified
// peer gets a window of its own; the requests it sends ("Stock",
// "Query_Trade_Stock_Code", "Kiv_Refresh_AllHQ", "Query_Account",
// "_CLOSECLIENT", "CopyData") act on the terminal, and what it asks for
// comes back to it alone: "Return_Account", and the quotes of its security
// as 120-byte records ("Quote"). At most kMaxLinkPeers peers are served at
// once: a connection beyond them is closed at once, one that sends nothing
// is closed after a while, and when the channel is full the peer idle the
// longest (nothing either way) makes room for a newcomer. A peer's window lives until the request
// being handled (which may run the event loop) has returned. UI thread only.
#pragma once
#include <QObject>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/local_link.h"
#include "platform/core/message.h"

class QLocalServer;
class QTimer;
class QLocalSocket;
class CMainFrame;
class CLinkPeerWnd;
struct security_record;
struct quote_record;

class CLocalChannel : public QObject {
public:
  CLocalChannel();
  ~CLocalChannel() override;
  // Listens at path (a stale socket of a terminal that is gone is replaced;
  // a live one is left alone). False when it cannot listen.
  bool Start(const std::string& path);
  void Stop();
  const std::string& Path() const { return m_path; }
  int PeerCount() const { return (int)m_peers.size(); }
  // The window of a verified peer; null for any other window.
  static CLinkPeerWnd* PeerOf(HWND target);
  // One request of a verified peer (tests call it directly).
  void Handle(CLinkPeerWnd* peer, const link_message& m);
  // Connections refused for another user id (for tests and the log).
  int refusedPeers = 0;
  // Connections refused because kMaxLinkPeers were served already.
  int refusedFull = 0;
  // Peers that hung up (or were closed) while one of their requests ran.
  int droppedDuringRequest = 0;
  // Peers closed for silence.
  int droppedIdle = 0;
  // A connection that has not sent a whole request after this is closed.
  std::chrono::milliseconds silentLimit{30000};
  // With the channel full, a peer with no traffic either way for this long
  // (no request from it, no quote to it) gives its place to a new connection.
  std::chrono::milliseconds idleLimit{300000};

private:
  void OnNewConnection();
  void OnReadyRead(CLinkPeerWnd* peer);
  void Drop(CLinkPeerWnd* peer);
  bool Alive(const CLinkPeerWnd* peer) const;
  void CheckSilence();
  void FreeDropped();
  std::unique_ptr<QLocalServer> m_server;
  std::unique_ptr<QTimer> m_silenceTimer;
  std::vector<CLinkPeerWnd*> m_peers;
  // Peers dropped while a request was being handled: freed once no request
  // is on the stack any more.
  std::vector<CLinkPeerWnd*> m_dropped;
  int m_handling = 0;
  std::string m_path;
};

// The trading window and a few helper programs.
constexpr int kMaxLinkPeers = 8;

// The channel of the running terminal (null before the frame starts it).
CLocalChannel* GetLocalChannel();
// Starts the channel for the home folder and installs the quote hand-over
// (only to windows of verified peers); nothing when already started.
void StartLocalChannel(const std::string& homePath);
void StopLocalChannel();

// The quote of the followed security to a peer's window, as the standard
// 120-byte record; an identical record is not sent twice in a row. Nothing
// for a window that is not a verified peer's.
void SendQuoteToTradeWindow(HWND target, const security_record* s, const quote_record* q);
// Forgets the last record sent (a new request always gets its first quote).
void ResetTradeQuoteRecord();
