// kivw-link HOME NAME [NUMBER] [TEXT]: connects to the local channel of the
// terminal running from the installation folder HOME, sends the request
// (Stock 7600000, Kiv_Refresh_AllHQ, Query_Account 1, CopyData 0 TEXT ...)
// and prints every answer for two seconds: "Quote" records as their prices.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/local_link.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kivw-link HOME NAME [NUMBER] [TEXT]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  std::string home = argv[1];
  if (!home.empty() && home.back() != '/') home += '/';
  const std::string path = LocalLinkSocketPath(home);
  QLocalSocket s;
  s.connectToServer(QString::fromStdString(path));
  if (!s.waitForConnected(2000)) {
    std::fprintf(stderr, "kivw-link: no terminal at %s\n", path.c_str());
    return 1;
  }
  link_message m;
  m.name = argv[2];
  m.value = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 0;
  if (argc > 4) m.data = argv[4];
  const std::string out = EncodeLinkMessage(m);
  s.write(out.data(), (qint64)out.size());
  s.flush();
  std::string in;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 2000 && s.state() == QLocalSocket::ConnectedState) {
    if (!s.waitForReadyRead(100)) continue;
    const QByteArray bytes = s.readAll();
    in.append(bytes.constData(), (std::size_t)bytes.size());
    std::vector<link_message> got;
    if (!DecodeLinkMessages(&in, &got)) return 1;
    for (const link_message& g : got) {
      if (g.name == "Quote" && g.data.size() == kTradeQuoteRecordSize) {
        std::int32_t v[7];
        std::memcpy(v, g.data.data(), sizeof v);
        std::printf("Quote %.11s last %.3f open %.3f prev %.3f high %.3f low %.3f amount %d volume %d\n",
                    g.data.data() + 108, v[0] / 1000.0, v[1] / 1000.0, v[2] / 1000.0, v[3] / 1000.0, v[4] / 1000.0,
                    v[5], v[6]);
      } else {
        std::printf("%s %lld\n", g.name.c_str(), (long long)g.value);
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
