// The local channel's server end.
#include "shell/local_channel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "common/view_switch.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "net/hq_protocol.h"
#include "platform/gui/window.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"

namespace {

CLocalChannel* g_Channel = nullptr;
std::vector<CLocalChannel*>& Channels() {
  static std::vector<CLocalChannel*> all;
  return all;
}
std::string g_LastRecord;   // the last standard record sent
// Output a peer has not taken yet beyond this ends its connection: a slow
// reader never makes the terminal wait.
constexpr qint64 kMaxPending = 256 * 1024;

bool SameUser(QLocalSocket* s) { return LocalPeerIsThisUser((int)s->socketDescriptor()); }

}  // namespace

// The window that stands for a verified peer: what is sent to it goes to the
// peer's connection.
class CLinkPeerWnd : public CWnd {
public:
  explicit CLinkPeerWnd(QLocalSocket* s) : socket(s), connected(std::chrono::steady_clock::now()), lastActive(connected) {}
  QLocalSocket* socket;
  std::string input;
  std::chrono::steady_clock::time_point connected;
  std::chrono::steady_clock::time_point lastActive;   // the last whole request, or the last message sent
  bool spoke = false;                                  // a whole request came
  // Writes without waiting; false (and the connection ended) when the peer lags too far.
  bool Send(const link_message& m) {
    if (!socket || socket->state() != QLocalSocket::ConnectedState) return false;
    if (socket->bytesToWrite() > kMaxPending) {
      socket->abort();
      return false;
    }
    const std::string bytes = EncodeLinkMessage(m);
    socket->write(bytes.data(), (qint64)bytes.size());
    lastActive = std::chrono::steady_clock::now();   // a window that follows quotes is not idle
    return true;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COPYDATA) {
      const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cd || !cd->lpData) return 0;
      link_message m;
      m.name = "Quote";
      m.value = (std::int64_t)cd->dwData;
      m.data.assign(static_cast<const char*>(cd->lpData), std::min<DWORD>(cd->cbData, (DWORD)kLinkMaxFrame - 80));
      return Send(m) ? 1 : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

CLocalChannel::CLocalChannel() { Channels().push_back(this); }

CLocalChannel::~CLocalChannel() {
  Stop();
  FreeDropped();
  Channels().erase(std::remove(Channels().begin(), Channels().end(), this), Channels().end());
}

bool CLocalChannel::Start(const std::string& path) {
  if (path.empty()) return false;
  Stop();
  // A socket nobody answers on is the leftover of a terminal that is gone.
  {
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(path));
    if (probe.waitForConnected(200)) return false;   // another terminal of this folder runs
  }
  QLocalServer::removeServer(QString::fromStdString(path));
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] { OnNewConnection(); });
  if (!m_server->listen(QString::fromStdString(path))) {
    m_server.reset();
    return false;
  }
  ::chmod(path.c_str(), 0600);
  m_path = path;
  return true;
}

void CLocalChannel::Stop() {
  for (CLinkPeerWnd* p : std::vector<CLinkPeerWnd*>(m_peers)) Drop(p);
  if (m_silenceTimer) m_silenceTimer->stop();
  if (m_server) {
    m_server->close();
    m_server.reset();
  }
  m_path.clear();
}

CLinkPeerWnd* CLocalChannel::PeerOf(HWND target) {
  if (!target) return nullptr;
  for (CLocalChannel* c : Channels())
    for (CLinkPeerWnd* p : c->m_peers)
      if (p->GetSafeHwnd() == target) return p;
  return nullptr;
}

bool CLocalChannel::Alive(const CLinkPeerWnd* peer) const {
  return std::find(m_peers.begin(), m_peers.end(), peer) != m_peers.end();
}

void CLocalChannel::OnNewConnection() {
  while (QLocalSocket* s = m_server ? m_server->nextPendingConnection() : nullptr) {
    if (!SameUser(s)) {
      ++refusedPeers;
      s->abort();
      s->deleteLater();
      continue;
    }
    if ((int)m_peers.size() >= kMaxLinkPeers) {
      // Full: the peer silent the longest gives way when it has been silent
      // long enough; otherwise the newcomer is turned away at once.
      const auto now = std::chrono::steady_clock::now();
      CLinkPeerWnd* quietest = nullptr;
      for (CLinkPeerWnd* p : m_peers)
        if (!quietest || p->lastActive < quietest->lastActive) quietest = p;
      if (quietest && now - quietest->lastActive >= idleLimit) {
        ++droppedIdle;
        Drop(quietest);
      }
    }
    if ((int)m_peers.size() >= kMaxLinkPeers) {
      ++refusedFull;
      s->abort();
      s->deleteLater();
      continue;
    }
    auto* peer = new CLinkPeerWnd(s);
    peer->Create("", 0, RECT{0, 0, 0, 0}, nullptr);
    m_peers.push_back(peer);
    QObject::connect(s, &QLocalSocket::readyRead, this, [this, peer] { OnReadyRead(peer); });
    QObject::connect(s, &QLocalSocket::disconnected, this, [this, peer] { Drop(peer); });
    if (!m_silenceTimer) {
      m_silenceTimer = std::make_unique<QTimer>();
      QObject::connect(m_silenceTimer.get(), &QTimer::timeout, this, [this] { CheckSilence(); });
    }
    if (!m_silenceTimer->isActive()) m_silenceTimer->start(1000);
    // Bytes that came with the connection are read now.
    if (s->bytesAvailable() > 0) OnReadyRead(peer);
  }
}

void CLocalChannel::OnReadyRead(CLinkPeerWnd* peer) {
  if (!Alive(peer) || !peer->socket) return;
  // A request may run the event loop (a refresh dialog) or send to the main
  // frame; meanwhile this peer may hang up, another may be dropped, or the
  // channel itself may be stopped. Nothing is freed under this frame: a peer
  // dropped now is freed when the last request on the stack has returned,
  // and after each request the peer and the channel are looked up again.
  QPointer<CLocalChannel> self(this);
  ++m_handling;
  const QByteArray in = peer->socket->readAll();
  peer->input.append(in.constData(), (std::size_t)in.size());
  std::vector<link_message> msgs;
  const bool ok = DecodeLinkMessages(&peer->input, &msgs);
  if (!msgs.empty()) {
    peer->spoke = true;
    peer->lastActive = std::chrono::steady_clock::now();
  }
  for (const link_message& m : msgs) {
    Handle(peer, m);
    if (!self) return;   // the channel went away with all its peers
    if (!Alive(peer)) break;
  }
  if (Alive(peer) && (!ok || peer->input.size() > kLinkMaxFrame * 2)) Drop(peer);
  if (--m_handling == 0) FreeDropped();
}

void CLocalChannel::CheckSilence() {
  const auto now = std::chrono::steady_clock::now();
  for (CLinkPeerWnd* p : std::vector<CLinkPeerWnd*>(m_peers))
    if (!p->spoke && now - p->connected >= silentLimit) {
      ++droppedIdle;
      Drop(p);
    }
  if (m_peers.empty()) {
    m_silenceTimer->stop();
    return;
  }
  const auto step = std::clamp<std::chrono::milliseconds::rep>(silentLimit.count() / 4, 20, 1000);
  if (m_silenceTimer->interval() != (int)step) m_silenceTimer->setInterval((int)step);
}

void CLocalChannel::Drop(CLinkPeerWnd* peer) {
  auto it = std::find(m_peers.begin(), m_peers.end(), peer);
  if (it == m_peers.end()) return;
  m_peers.erase(it);
  if (g_TradeFollow.target == peer->GetSafeHwnd()) g_TradeFollow.target = nullptr;
  if (peer->socket) {
    peer->socket->disconnect(this);
    peer->socket->abort();
  }
  peer->DestroyWindow();
  m_dropped.push_back(peer);
  if (m_handling == 0) FreeDropped();
  else ++droppedDuringRequest;
}

void CLocalChannel::FreeDropped() {
  // Deferred: a socket may be inside its own signal right now.
  for (CLinkPeerWnd* p : m_dropped) {
    if (p->socket) p->socket->deleteLater();
    p->socket = nullptr;
    p->deleteLater();
  }
  m_dropped.clear();
}

void CLocalChannel::Handle(CLinkPeerWnd* peer, const link_message& m) {
  if (m.name == "Stock" || m.name == "Query_Trade_Stock_Code") {
    ResetTradeQuoteRecord();
    int market = -1;
    std::string code;
    if (!ParseLinkSecurityNumber(m.value, &market, &code) || !g_StockTable) return;
    security_record* s = g_StockTable->FindStock(code.c_str(), market);
    if (!s) return;
    const std::string found(s->code, strnlen(s->code, sizeof s->code));
    bool pending = true;
    if (g_Online) {
      // The next quote of it goes to the peer.
      g_TradeFollow.market = (std::uint8_t)s->market;
      std::memset(g_TradeFollow.code, 0, sizeof g_TradeFollow.code);
      std::memcpy(g_TradeFollow.code, found.data(), std::min<std::size_t>(found.size(), 6));
      g_TradeFollow.target = peer ? peer->GetSafeHwnd() : nullptr;
      g_TradeFollow.sent = 0;
      pending = false;
    }
    OpenSecurity(found.c_str(), (std::int16_t)s->market, 0);
    if (pending && peer) {
      quote_record q{};
      if (g_StockTable->GetQuote(s, &q)) SendQuoteToTradeWindow(peer->GetSafeHwnd(), s, &q);
    }
    return;
  }
  if (m.name == "Kiv_Refresh_AllHQ") {
    RefreshAllQuotesIfStale(10);
    return;
  }
  if (m.name == "Query_Account") {
    // Answered to the asking peer only, and only while a trading login holds.
    if (m.value != 1 || !peer || g_LastAccount.empty()) return;
    if (!g_Wendal.TC_GetJyStatus || !(g_Wendal.TC_GetJyStatus(0, 0, 0) & TC_STATUS_LOGGED_IN)) return;
    link_message r;
    r.name = "Return_Account";
    r.value = std::atol(g_LastAccount.c_str());
    peer->Send(r);
    return;
  }
  if (m.name == "_CLOSECLIENT") {
    g_SilentClose = 1;
    if (g_MainFrame) g_MainFrame->PostMessage(WM_CLOSE, 0, 0);
    return;
  }
  if (m.name == "CopyData") {
    const std::string code = ParseChangeCodeText(m.data.data(), m.data.size());
    if (code.empty() || !g_StockTable) return;
    if (security_record* s = g_StockTable->FindStock(code.c_str(), -1))
      OpenSecurity(std::string(s->code, strnlen(s->code, sizeof s->code)).c_str(), (std::int16_t)s->market, 0);
  }
}

CLocalChannel* GetLocalChannel() { return g_Channel; }

void StartLocalChannel(const std::string& homePath) {
  if (g_Channel) return;
  auto* c = new CLocalChannel();
  if (!c->Start(LocalLinkSocketPath(homePath))) {
    delete c;
    return;
  }
  g_Channel = c;
  HqQuoteHooksRef().sendToTradeWindow = SendQuoteToTradeWindow;
}

void StopLocalChannel() {
  delete g_Channel;
  g_Channel = nullptr;
  g_TradeFollow.target = nullptr;
}

void ResetTradeQuoteRecord() { g_LastRecord.clear(); }

void SendQuoteToTradeWindow(HWND target, const security_record* s, const quote_record* q) {
  CLinkPeerWnd* peer = CLocalChannel::PeerOf(target);
  if (!peer || !s || !q) return;
  const std::string record = BuildTradeQuoteRecord(*q, std::string(s->code, strnlen(s->code, sizeof s->code)));
  if (!g_LastRecord.empty() && std::memcmp(g_LastRecord.data(), record.data(), 119) == 0) return;
  g_LastRecord = record;
  COPYDATASTRUCT cd;
  cd.cbData = (DWORD)record.size();
  cd.lpData = record.data();
  peer->SendMessage(WM_COPYDATA, 0, (LPARAM)&cd);
}
