// The handshakes that open a tunnel through a proxy server (SOCKS4, SOCKS5
// with or without user name and password, HTTP CONNECT with Basic
// authorisation) and through the fast-channel relay, on a socket that is
// already connected to the proxy or relay. They talk to the socket
// synchronously and read exactly the proxy's reply, so the next byte on the
// socket is the quote server's. Any thread (the connections run them on the
// UI thread before their own threads start).
#pragma once
#include <string>

#include "net/hq_socket.h"

struct proxy_settings;

// The time a handshake waits for each reply of the proxy or relay (15 s
// unless a test shortens it).
void SetProxyReplyTimeoutMs(int ms);
int ProxyReplyTimeoutMs();

// Reads until len bytes are in buf (after nothing: a fresh read). 1 on
// success, 0 on a time-out, a closed socket or an error.
int RecvExact(SOCKET s, void* buf, short len);

// The proxy handshake of the record's sockType (0 SOCKS4, 1 SOCKS5, any other
// HTTP) toward host:port. 1 when the proxy has opened the tunnel; 0 with the
// user's text in *status otherwise.
int RunProxyHandshake(SOCKET s, const proxy_settings& ps, const std::string& host, int port, std::string* status);
// The fast-channel relay's CONNECT toward host:port. 1 when the relay has
// opened the tunnel; 0 with the user's text in *status otherwise.
int RunFastChannelHandshake(SOCKET s, const std::string& host, int port, std::string* status);

// The target of the proxy handshake: the chosen relay when the fast channel
// is on, else host:port.
void ProxyTarget(const proxy_settings& ps, const std::string& host, int port, std::string* targetHost, int* targetPort);

// A blocking TCP connection to host:port through the proxy and relay that the
// record describes (directly when neither is on), each step within timeoutMs.
// INVALID_SOCKET on failure, with the user's text in *status when given. The
// socket is left blocking; the caller closes it (CloseSocket). Any thread.
SOCKET DirectConnect(const proxy_settings& ps, const char* host, int port, int timeoutMs, std::string* status = nullptr);
