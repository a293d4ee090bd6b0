// quote-sim: a quote master server with synthetic data on 127.0.0.1.
//   quote-sim [--port N] [--port-file F] [--seed S] [--date YYYYMMDD]
//             [--count N] [--list-chunk N] [--compress-above N] [--options BITS]
//             [--clock HH:MM | --fixed-clock HH:MM] [--refuse-login] [--refuse-service]
//             [--fault F]... [--bytewise] [--trace-requests] [--files DIR] [--premium] [--hk-right] [--upgrade-mode M] [--warrants N]
//   --premium grants premium quotes at login (the server information's
//   premium byte): the ten-level book, order queues and rankings; its
//   quotes come in the stamped form (option bit 0x80), which carries the
//   book's levels 6 to 10.
//   --upgrade-mode M offers version 5.67 in the client-version answer with
//   upgrade mode M (1 a reminder a week, 2 at every start; 0, the default, none).
//   --hk-right grants the Hong Kong right alone (the letter "H" of a premium
//   account): the broker seats of Hong Kong stocks, with the extended markets.
//   The quotes, trends, ticks and bars follow a simulated trading day whose
//   clock starts at --clock and moves on, or stands at --fixed-clock (else
//   the wall clock).
//   --fault plays a fault on the N-th answer: cut:N (half of it, then hang up),
//   stall:N:SECONDS, flip-zlib:N (a broken zlib stream), oversize:N (a frame
//   too long for any buffer in front of it), junk:N (bytes without the magic
//   in front of it); --bytewise sends every answer one byte at a time.
//   --trace-requests prints one line a request read on standard error:
//   "quote-sim: request CODE tag TAG at MICROSECONDS" (wall clock).
//   --move MARKET:CODE:PERCENT[:AFTER[:LOTS]] scripts a quote move: after the
//   security was served AFTER times in quote-grid answers (the alert watch
//   list), it trades at previous close x (1 + PERCENT / 100) with one bought
//   trade of LOTS lots (default 3000); may be given more than once.
//   --files DIR serves the server files (file information with size and MD5,
//   chunks) from DIR; names not there have size 0. Only plain relative names
//   that end within their request field are served; a chunk request outside
//   the file (or for more than 30,000 bytes) is hung up on.
//   --ds-port N / --ds-port-file F start a second server for the extended
//   markets on its own port (0: the system picks one), which takes only the
//   extended-market connection; its port is printed on a second line and
//   written to F. --ds-codes N sizes its code table, --ds-refuse-login
//   refuses its login.
//   --user-port N / --user-port-file F start the user server of premium and
//   registered accounts on its own port (0: the system picks one), written to
//   F; --user-accounts FILE reads its accounts (one a line, see
//   sim_usercomm.h), else the built-in ones (l2own / l2pass ...).
//   quote-sim --record DIR   writes the answers of one login session to DIR:
//             frames_<code>.bin (as sent) and body_<code>.bin (unpacked), and exits
//   quote-sim --prev-close MARKET:CODE   prints the security's previous close
//             (as the securities list carries it) and exits
//   quote-sim --base-dbf FILE   writes the base table of the simulated stocks
//             (an installation's base.dbf) to FILE, and the XML pages'
//             navigation file tend_std.xml beside it (in its Z0002 folder when
//             there is one) when there is none, and exits
//   --tend-name NAME  the trend-navigation name of the terminal's edition: the
//             information archive zhb.zip carries the server pages as
//             NAME01.dat ... (default tend_std) beside their group
//             configuration tend_std.cfg; without --files the data update's
//             trend-navigation package NAME.zip carries the same page files
//   --server-link URL  the server information carries URL as the link the
//             terminal is asked to show at login (open-link flag set)
//   --http-port N / --http-port-file F start the simulator's web service (a
//             few small HTML pages of its own, see sim_web.h) on 127.0.0.1
//             on its own port (0: the system picks one), written to F
//   quote-sim --tend-config FILE   writes that group configuration to FILE
//             (for an edition whose configuration has another name) and exits
// --port 0 (the default) lets the system pick a port; the port is printed on
// standard output and, with --port-file, written to that file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_pages.h"
#include "tools/quote-sim/sim_usercomm.h"
#include "tools/quote-sim/sim_web.h"
#include "tools/quote-sim/sim_xmlpages.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void WriteFile(const std::string& path, const std::vector<unsigned char>& b) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
}

// One request of each code a login session sends, answered without a socket.
int Record(CQuoteSim& sim, const std::string& dir) {
  auto req = [](unsigned short code, std::vector<unsigned char> params) {
    SimRequest r;
    r.code = code;
    r.reqId = 0x1801;
    r.tag = 147;
    r.body = {(unsigned char)code, (unsigned char)(code >> 8)};
    r.body.insert(r.body.end(), params.begin(), params.end());
    return r;
  };
  const std::vector<unsigned char> key3 = {3, 0, 0, '0', '0', '0', '0', '0', '1', 1, '6', '0', '0', '0', '0', '0',
                                           1, '5', '1', '0', '0', '5', '0'};
  // The same three securities as key11 items with stamp 0, and after the
  // speed-ranking minutes of the wide grid request.
  std::vector<unsigned char> key11 = {3, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    key11.insert(key11.end(), key3.begin() + 2 + 7 * (long)i, key3.begin() + 9 + 7 * (long)i);
    key11.insert(key11.end(), 4, 0);
  }
  std::vector<unsigned char> wideKey3 = {5, 0, 0, 0, 0, 0, 0, 0};
  wideKey3.insert(wideKey3.end(), key3.begin(), key3.end());
  const SimRequest reqs[] = {
      req(12, {2, 2}), req(30, {}), req(13, {1}), req(2, {}), req(4062, {}), req(4, {}), req(10, {}),
      req(4059, {}), req(1102, {0, 0}), req(1104, {1, 0, 0, 0}), req(16, key3), req(15, key3),
      req(1313, key3), req(1311, {1, 0, '6', '0', '0', '0', '0', '0'}),
      req(1318, key11), req(1349, key11), req(1319, key11), req(1315, key3), req(1342, wideKey3),
      req(1316, {0, 0, 1, 0, 0, 0, 20, 0, 1, 0}), req(1341, {1, 0, 0, 0, 5, 0, 20, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}),
  };
  for (const SimRequest& r : reqs) {
    SimReply reply;
    if (!sim.Answer(r, &reply)) continue;
    const std::string code = std::to_string(r.code);
    WriteFile(dir + "/frames_" + code + ".bin", sim.Frames(r, reply));
    if (!reply.bodies.empty()) WriteFile(dir + "/body_" + code + ".bin", reply.bodies[0]);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  SimOptions o;
  o.dayQuotes = true;
  std::string portFile, recordDir, baseDbf, dsPortFile, prevCloseOf, tendConfig;
  int dsPort = -1;
  int userPort = -1;
  std::string userPortFile, userAccounts;
  int httpPort = -1;
  std::string httpPortFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto num = [&](int* out) {
      if (!v) return false;
      *out = std::atoi(v);
      ++i;
      return true;
    };
    int n = 0;
    if (a == "--port" && num(&o.port)) continue;
    if (a == "--port-file" && v) { portFile = v; ++i; continue; }
    if (a == "--ds-port" && num(&dsPort)) continue;
    if (a == "--ds-port-file" && v) { dsPortFile = v; ++i; if (dsPort < 0) dsPort = 0; continue; }
    if (a == "--ds-codes" && num(&o.dsCodeCount)) continue;
    if (a == "--user-port" && num(&userPort)) continue;
    if (a == "--user-port-file" && v) { userPortFile = v; ++i; if (userPort < 0) userPort = 0; continue; }
    if (a == "--user-accounts" && v) { userAccounts = v; ++i; if (userPort < 0) userPort = 0; continue; }
    if (a == "--http-port" && num(&httpPort)) continue;
    if (a == "--http-port-file" && v) { httpPortFile = v; ++i; if (httpPort < 0) httpPort = 0; continue; }
    if (a == "--ds-refuse-login") { o.dsRefuseLogin = 1; continue; }
    if (a == "--record" && v) { recordDir = v; ++i; continue; }
    if (a == "--base-dbf" && v) { baseDbf = v; ++i; continue; }
    if (a == "--prev-close" && v) { prevCloseOf = v; ++i; continue; }
    if (a == "--seed" && num(&n)) { o.seed = (std::uint32_t)n; continue; }
    if (a == "--date" && num(&o.date)) continue;
    if (a == "--count" && num(&n)) { o.szCount = o.shCount = n < 100 ? 100 : n; continue; }
    if (a == "--list-chunk" && num(&o.listChunk)) continue;
    if (a == "--compress-above" && num(&n)) { o.compressAbove = (std::size_t)(n < 0 ? 0 : n); continue; }
    if (a == "--options" && num(&n)) { o.optionBits = (unsigned char)n; continue; }
    if (a == "--refuse-login") { o.refuseLogin = 1; continue; }
    if (a == "--refuse-service") { o.refuseService = 1; continue; }
    if (a == "--premium") { o.premium = 1; continue; }
    if (a == "--warrants" && num(&n)) { o.warrants = n < 0 ? 0 : n > 100 ? 100 : n; continue; }
    if (a == "--hk-right") { o.hkRight = 1; continue; }
    if (a == "--upgrade-mode" && num(&n)) { o.upgradeMode = n < 0 ? 0 : n > 255 ? 255 : n; continue; }
    if (a == "--bytewise") { o.bytewise = true; continue; }
    if (a == "--trace-requests") { o.traceRequests = true; continue; }
    if (a == "--files" && v) { o.filesDir = v; ++i; continue; }
    if (a == "--tend-name" && v) { o.tendName = v; ++i; continue; }
    if (a == "--server-link" && v) { o.serverLink = v; ++i; continue; }
    if (a == "--tend-config" && v) { tendConfig = v; ++i; continue; }
    SimMove move;
    if (a == "--move" && v && ParseSimMove(v, &move)) { o.moves.push_back(move); ++i; continue; }
    SimFault fault;
    if (a == "--fault" && v && ParseSimFault(v, &fault)) { o.faults.push_back(fault); ++i; continue; }
    if ((a == "--clock" || a == "--fixed-clock") && v) {
      int h = -1, m = -1;
      if (std::sscanf(v, "%d:%d", &h, &m) == 2 && h >= 0 && h < 24 && m >= 0 && m < 60) {
        o.clockMinute = h * 60 + m;
        o.clockRuns = a == "--clock";
        ++i;
        continue;
      }
    }
    std::fprintf(stderr, "usage: quote-sim [--port N] [--port-file F] [--seed S] [--date YYYYMMDD] [--count N]\n"
                         "                 [--list-chunk N] [--compress-above N] [--options BITS]\n"
                         "                 [--clock HH:MM | --fixed-clock HH:MM]\n"
                         "                 [--refuse-login] [--refuse-service] [--premium] [--hk-right] [--upgrade-mode M] [--warrants N] [--fault cut:N | stall:N:S |\n"
                         "                  flip-zlib:N | oversize:N | junk:N]... [--bytewise] [--trace-requests]\n"
                         "                 [--ds-port N] [--ds-port-file F] [--ds-codes N] [--ds-refuse-login]\n"
                         "                 [--user-port N] [--user-port-file F] [--user-accounts FILE]\n"
                         "                 [--move MARKET:CODE:PERCENT[:AFTER[:LOTS]]]... [--tend-name NAME] [--server-link URL]\n"
                         "                 [--http-port N] [--http-port-file F]\n"
                         "       quote-sim [--seed S] [--count N] --record DIR | --base-dbf FILE | --prev-close MARKET:CODE\n"
                         "                 | --tend-config FILE\n");
    return 2;
  }
  // A premium server answers quotes in the stamped form, the one that
  // carries the deeper book (levels 6 to 10 and the book's totals).
  if (o.premium) o.optionBits |= 0x80;
  CQuoteSim sim(o);
  if (!recordDir.empty()) return Record(sim, recordDir);
  if (!prevCloseOf.empty()) {
    int market = -1;
    char code[16] = {};
    const SimSecurity* s = std::sscanf(prevCloseOf.c_str(), "%d:%15s", &market, code) == 2 && market >= 0 && market <= 1
                               ? sim.Market().Find(market, code)
                               : nullptr;
    if (!s) {
      std::fprintf(stderr, "quote-sim: no security %s\n", prevCloseOf.c_str());
      return 1;
    }
    std::printf("%.*f\n", s->decimals, s->prevClose);
    return 0;
  }
  if (!tendConfig.empty()) {
    FILE* f = std::fopen(tendConfig.c_str(), "wb");
    const std::string text = SimGroupConfig();
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (ok) return 0;
    std::fprintf(stderr, "quote-sim: cannot write %s\n", tendConfig.c_str());
    return 1;
  }
  if (!baseDbf.empty()) {
    if (WriteBaseTable(sim.Market(), o.seed, baseDbf) == 0) {
      const std::size_t slash = baseDbf.find_last_of('/');
      // The per-user folder (Z0002) of the installation when it is there.
      std::string nav = slash == std::string::npos ? std::string() : baseDbf.substr(0, slash + 1);
      if (FILE* probe = std::fopen((nav + "Z0002/.").c_str(), "rb")) {
        std::fclose(probe);
        nav += "Z0002/";
      }
      nav += "tend_std.xml";
      if (FILE* old = std::fopen(nav.c_str(), "rb")) {
        std::fclose(old);
      } else if (FILE* f = std::fopen(nav.c_str(), "wb")) {
        const std::string text = SimXmlNavigation();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
      }
      return 0;
    }
    std::fprintf(stderr, "quote-sim: cannot write %s\n", baseDbf.c_str());
    return 1;
  }
  if (!sim.Start()) {
    std::fprintf(stderr, "quote-sim: cannot listen on port %d\n", o.port);
    return 1;
  }
  std::unique_ptr<CQuoteSim> dsSim;
  if (dsPort >= 0) {
    SimOptions d = o;
    d.port = dsPort;
    d.serves = 'D';
    d.faults.clear();
    dsSim = std::make_unique<CQuoteSim>(d);
    if (!dsSim->Start()) {
      std::fprintf(stderr, "quote-sim: cannot listen on port %d for the extended markets\n", dsPort);
      return 1;
    }
  }
  std::unique_ptr<CUserCommSim> userSim;
  if (userPort >= 0) {
    std::vector<SimUserAccount> accounts = DefaultSimUserAccounts();
    if (!userAccounts.empty()) {
      accounts.clear();
      std::string text, error;
      if (FILE* f = std::fopen(userAccounts.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
      } else {
        std::fprintf(stderr, "quote-sim: cannot read %s\n", userAccounts.c_str());
        return 1;
      }
      if (!ParseSimUserAccounts(text, &accounts, &error)) {
        std::fprintf(stderr, "quote-sim: %s: %s\n", userAccounts.c_str(), error.c_str());
        return 1;
      }
    }
    userSim = std::make_unique<CUserCommSim>(accounts, userPort);
    if (!userSim->Start()) {
      std::fprintf(stderr, "quote-sim: cannot listen on port %d for the user server\n", userPort);
      return 1;
    }
  }
  std::unique_ptr<CWebSim> webSim;
  if (httpPort >= 0) {
    webSim = std::make_unique<CWebSim>(httpPort);
    if (!webSim->Start()) {
      std::fprintf(stderr, "quote-sim: cannot listen on port %d for the web pages\n", httpPort);
      return 1;
    }
  }
  auto writePort = [](const std::string& file, int port) {
    if (file.empty()) return;
    const std::string tmp = file + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
      std::fprintf(f, "%d\n", port);
      std::fclose(f);
      std::rename(tmp.c_str(), file.c_str());
    }
  };
  std::printf("%d\n", sim.Port());
  if (dsSim) std::printf("%d\n", dsSim->Port());
  std::fflush(stdout);
  if (dsSim) writePort(dsPortFile, dsSim->Port());
  if (userSim) writePort(userPortFile, userSim->Port());
  if (webSim) writePort(httpPortFile, webSim->Port());
  writePort(portFile, sim.Port());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) pause();
  if (webSim) webSim->Stop();
  if (userSim) userSim->Stop();
  if (dsSim) dsSim->Stop();
  sim.Stop();
  return 0;
}
