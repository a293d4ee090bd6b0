// A tiny HTTP server for the web tests: serves fixed pages by path from
// 127.0.0.1 on a port the system picks, on the test's event loop. Each
// answer closes its connection. Unknown paths get 404.
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <string>
#include <vector>

class TestWebServer {
public:
  TestWebServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = m_server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { OnData(s); });
      }
    });
  }
  bool Listening() const { return m_server.isListening(); }
  int Port() const { return m_server.serverPort(); }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port()); }
  // The page of a path ("/a"): its title and body (UTF-8 HTML).
  void Page(const std::string& path, const std::string& title, const std::string& body) {
    m_pages[path] = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
                    body + "</body></html>";
  }
  // The paths asked for so far (without the query), in order.
  const std::vector<std::string>& Requests() const { return m_requests; }
  // The whole targets asked for (with the query).
  const std::vector<std::string>& Targets() const { return m_targets; }

private:
  void OnData(QTcpSocket* s) {
    QByteArray& buf = m_buffers[s];
    buf += s->readAll();
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
    m_buffers.erase(s);
    const std::string target = first.size() >= 2 ? first[1].toStdString() : std::string();
    const std::string path = target.substr(0, target.find('?'));
    m_targets.push_back(target);
    m_requests.push_back(path);
    auto it = m_pages.find(path);
    QByteArray body = it == m_pages.end() ? QByteArray("not here") : QByteArray::fromStdString(it->second);
    QByteArray head = it == m_pages.end() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n";
    s->write(head + body);
    s->disconnectFromHost();
  }
  QTcpServer m_server;
  std::map<std::string, std::string> m_pages;
  std::map<QTcpSocket*, QByteArray> m_buffers;
  std::vector<std::string> m_requests, m_targets;
};
