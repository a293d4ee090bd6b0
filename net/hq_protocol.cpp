// Builders and readers of the session, list, financial and capital-change
// requests.
#include "net/hq_protocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/blowfish.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/global_objects.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/process.h"

// Builds request bodies in the shared buffer m_buf, sends them on the connection chosen by their
// code, and decodes the newest quote answer into globals, caller arrays or files under the program
// and private folders. Readers get no handle to an answer, so each must run before the next answer
// replaces the buffer. The server information sets options that later calls depend on, such as
// which urgent-notice code is sent and which notice serial counts as new. The list transfer sits
// on top and turns a series of list answers into one array.
server_options g_ServerOptions;
clock_sync g_ClockSync;
std::time_t g_ServerTime = 0;
int g_SpeedMinutes = 5;
status_message g_StatusMessage;
message_kind g_MessageKinds[kMaxMessageKinds];
int g_MessageKindCount = 0;
std::string g_UrgentTitle;
CHqProtocol* g_HqProtocol = nullptr;

namespace {

void PutU16(unsigned char* p, int v) { StoreU16(p, (std::uint16_t)v); }

// Copies at most n bytes of text into a field (no terminator of its own).
void PutText(unsigned char* p, const char* text, int n) {
  if (!text) return;
  // Nothing is padded: the rest of the field keeps what the buffer held from an earlier request,
  // which is why callers clear the body first.
  for (int i = 0; i < n && text[i]; ++i) p[i] = (unsigned char)text[i];
}

// Packs the local date so that plain integer comparison orders dates: 5 March 2024 has tm_year 124
// and tm_mon 2 and gives 20240305.
int TodayYmd() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

std::string ProgramFile(const char* rel) { return ResolvePath(g_HomePath + rel); }

}  // namespace

int CHqProtocol::Init() { return g_HqConnection ? 1 : 0; }

// The code only selects the connection and is not written here, so it must match the one the
// builder stored in the first two bytes. Send reports success as 0, which is turned into 1.
int CHqProtocol::SendBody(const void* body, int len, unsigned short code) {
  CHqConnection* c = (code >= 9200 && code <= 9420) ? g_DsConnection : g_HqConnection;
  if (!c) return 0;
  return c->Send(body, (unsigned)len) == 0 ? 1 : 0;
}

// ---- Login and session -------------------------------------------------

int CHqProtocol::ReqLogin(const char* account, const char* password) {
  g_ServerOptions.notice_serial = 0;   // a login opens a session: its notices count from 0
  // The account fills bytes 4-15 and the password bytes 17-36. Bytes 16 and 37 are never written,
  // so this clearing is what terminates a text of full length.
  std::memset(m_buf, 0, 38);
  PutU16(m_buf, HQ_LOGIN);
  m_buf[2] = 2;
  m_buf[3] = 2;
  PutText(m_buf + 4, account, 12);
  PutText(m_buf + 17, password, 20);
  return SendBody(m_buf, 38, HQ_LOGIN);
}

int CHqProtocol::ReqUserLogin(const char* name, const char* second) {
  g_ServerOptions.notice_serial = 0;
  // As in ReqLogin, the zeros left at bytes 14 and 27 end the two 12-byte texts.
  std::memset(m_buf, 0, 32);
  PutU16(m_buf, HQ_USER_LOGIN);
  PutText(m_buf + 2, name, 12);
  PutText(m_buf + 15, second, 12);
  return SendBody(m_buf, 32, HQ_USER_LOGIN);
}

// Only stores the values. ReqServerInfo and ReqClientVersion read them when they build their
// bodies, so this has to be called before those requests. A null level counts as two zero bytes.
void CHqProtocol::SetPremiumLogin(int on, const unsigned char level[2], int enginePresent, const char* upgradeId) {
  m_premiumLogin = on ? 1 : 0;
  m_premiumEngine = enginePresent ? 1 : 0;
  m_premiumLevel[0] = level ? level[0] : 0;
  m_premiumLevel[1] = level ? level[1] : 0;
  // The limit of 10 on the copy below leaves the eleventh byte zero as terminator, and no tail of
  // a longer earlier id remains.
  std::memset(m_premiumUpgradeId, 0, sizeof m_premiumUpgradeId);
  if (upgradeId) std::memcpy(m_premiumUpgradeId, upgradeId, GbkSafeLength(upgradeId, 10));
}

int CHqProtocol::ReqServerInfo() {
  PutU16(m_buf, HQ_SERVER_INFO);
  m_buf[2] = (unsigned char)(m_premiumLogin ? m_premiumLevel[0] : m_userLevel);
  return SendBody(m_buf, 3, HQ_SERVER_INFO);
}

int CHqProtocol::ReqMessageConfig() {
  PutU16(m_buf, HQ_MESSAGE_CONFIG);
  return SendBody(m_buf, 2, HQ_MESSAGE_CONFIG);
}

int CHqProtocol::ReqStatusMessage() {
  PutU16(m_buf, HQ_STATUS_MESSAGE);
  return SendBody(m_buf, 2, HQ_STATUS_MESSAGE);
}

int CHqProtocol::ReqNoticeSerial() {
  PutU16(m_buf, HQ_NOTICE_SERIAL);
  return SendBody(m_buf, 2, HQ_NOTICE_SERIAL);
}

int CHqProtocol::ReqUrgentNotice(const char* id) {
  // The switch comes from ParseServerInfo and starts as 0, so until that answer has been read the
  // short request without an id is sent.
  if (!g_ServerOptions.urgent_switch) {
    PutU16(m_buf, HQ_URGENT_NOTICE_OLD);
    return SendBody(m_buf, 2, HQ_URGENT_NOTICE_OLD);
  }
  std::memset(m_buf, 0, 56);
  PutU16(m_buf, HQ_URGENT_NOTICE);
  // A broker number, 0 included, takes precedence over the id; only a negative one lets the id
  // through.
  if (m_brokerNumber >= 0) {
    char text[16];
    // Pads to four digits and keeps at most the last five: 7 becomes "0007" and 123456 becomes
    // "23456".
    std::snprintf(text, sizeof text, "%04d", m_brokerNumber % 100000);
    PutText(m_buf + 2, text, 53);
  } else if (id && *id) {
    PutText(m_buf + 2, id, (int)GbkSafeLength(id, 53));
  }
  return SendBody(m_buf, 56, HQ_URGENT_NOTICE);
}

int CHqProtocol::ReqClientVersion(const char* productId, float version) {
  std::memset(m_buf, 0, 32);
  PutU16(m_buf, HQ_CLIENT_VERSION);
  PutText(m_buf + 2, productId, 10);
  StoreF32(m_buf + 13, version);
  // A premium login with the engine present sends 4; otherwise the configured kind goes out one
  // lower, so the default 2 is sent as 1.
  m_buf[17] = (unsigned char)(m_premiumLogin && m_premiumEngine ? 4 : m_autoUpKind - 1);
  m_buf[18] = 84;
  if (m_premiumLogin) {
    m_buf[19] = m_premiumLevel[1];
    PutText(m_buf + 20, m_premiumUpgradeId, 10);
  } else if (m_pelmEdition) {
    // Converted once and kept for later calls. Four Chinese characters take 8 bytes in GBK, which
    // fits the 10-byte field. The premium upgrade id uses the same bytes and has priority.
    static const std::string edition = Utf8ToGbk("禾川翠玺");
    PutText(m_buf + 20, edition.c_str(), 10);
  }
  m_buf[31] = 1;
  return SendBody(m_buf, 32, HQ_CLIENT_VERSION);
}

int CHqProtocol::IsLoginAccepted() {
  const CAnswerReader a = CAnswerReader::Quote();
  // Zero means accepted, so the length test is needed to tell an empty answer from an acceptance.
  return a.Length() >= 1 && a.U8(0) == 0 ? 1 : 0;
}

int CHqProtocol::GetUserLoginAnswer(char* result, char* message, char* flag) {
  const CAnswerReader a = CAnswerReader::Quote();
  if (result) *result = (char)a.U8(0);
  if (message) a.Text(1, message, 48);
  const int f = a.U8(51);
  if (flag) *flag = (char)f;
  // The old list is dropped before the flag is looked at, so an answer without hosts leaves none
  // behind from an earlier login.
  m_userHosts.reset();
  m_userHostCount = 0;
  if (f == 1) {
    int count = a.I16(52);
    // Whole 26-byte entries after the 54-byte head: a length of 110 holds (110 - 54) / 26 = 2. A
    // shorter answer can make this negative, and the max below keeps the upper bound of clamp from
    // falling under its lower one.
    const int fits = (a.Length() - 54) / (int)sizeof(user_host_entry);
    count = std::clamp(count, 0, std::max(fits, 0));
    if (count > 0) {
      m_userHosts.reset(new user_host_entry[(size_t)count]);
      a.Bytes(54, m_userHosts.get(), count * (int)sizeof(user_host_entry));
      m_userHostCount = count;
    }
  }
  return 1;
}

int CHqProtocol::ParseServerInfo(int* dateSz, int* dateSh, int* stampSz, int* stampSh, char* refused) {
  const CAnswerReader a = CAnswerReader::Quote();
  if (refused) *refused = (char)a.U8(0);
  if (a.Length() >= 1 && a.U8(0) != 0) return 1;   // a refusal: nothing else is read
  if (a.Length() < 58) return 0;   // not even the list dates: unreadable
  // The fields are not in calendar order: day precedes month and minute precedes hour. Byte 7 is
  // not read.
  const int year = a.U16(1), day = a.U8(3), month = a.U8(4), minute = a.U8(5), hour = a.U8(6), second = a.U8(8);
  // The local time of day from the same clock the adjusted time reads
  // (GetLocalTimeAdjusted adds what passed on it since this sync).
  SYSTEMTIME local{};
  GetLocalTime(&local);
  g_ClockSync.local_seconds = local.wHour * 3600 + local.wMinute * 60 + local.wSecond;
  g_ClockSync.server_seconds = hour * 3600 + minute * 60 + second;
  g_ClockSync.server_date = year * 10000 + month * 100 + day;
  std::tm st{};
  st.tm_year = year - 1900;
  st.tm_mon = month - 1;
  st.tm_mday = day;
  st.tm_hour = hour;
  st.tm_min = minute;
  st.tm_sec = second;
  // Lets mktime work out whether daylight saving applies on that date. The fields are taken as
  // local time of this machine's zone.
  st.tm_isdst = -1;
  g_ServerTime = std::mktime(&st);
  g_ServerDate = g_ClockSync.server_date;
  g_ServerSecondsAtSync = g_ClockSync.server_seconds;
  g_LocalSecondsAtSync = g_ClockSync.local_seconds;

  a.Bytes(9, &g_Sessions, 16);
  a.Bytes(25, &g_Sessions2, 16);
  g_ListNotCurrent = a.I8(41);
  if (dateSz) *dateSz = a.I32(42);
  if (stampSz) *stampSz = a.I32(46);
  if (dateSh) *dateSh = a.I32(50);
  if (stampSh) *stampSh = a.I32(54);

  // Filled from defaults and assigned as a whole further down, so nothing of the previous server's
  // options survives except the notice serial, which is carried over explicitly.
  server_options o;
  // For example 72 is 64 + 8, so bits 6 and 3 are set: wide_sorting and etf_quotes become 1, the
  // other two 0.
  const int bits = a.U8(58);
  o.online_popularity = bits & 1;
  o.etf_quotes = (bits >> 3) & 1;
  o.wide_sorting = (bits >> 6) & 1;
  o.stamp_quotes = (bits >> 7) & 1;
  o.premium_granted = a.U8(59) & 1;
  o.hk_right_granted = (a.U8(59) >> 1) & 1;
  o.f10_index = a.U8(60) & 1;
  o.command_switch = (a.U8(60) >> 1) & 1;
  // The notice serial only grows within a session.
  o.notice_serial = std::max(g_ServerOptions.notice_serial, a.U8(61));
  o.f10_provider_choice = a.I8(63);
  o.f10_provider_count = a.U8(64);
  // f10_providers has three rows and the loop below writes one per provider, so a count outside
  // 1..3 must not reach it.
  if (o.f10_provider_count < 1 || o.f10_provider_count > 3) o.f10_provider_count = 1;
  o.urgent_switch = a.I8(65);
  o.open_link = a.U8(67);
  a.Text(68, o.server_name, 20);
  a.Text(89, o.link, 70);
  for (int i = 0; i < o.f10_provider_count; ++i) {
    // Slots of 10 bytes start at 159, each a '#' mark and then the name: the second has its mark
    // at 169 and its text at 170. A slot without the mark keeps an empty name.
    if (a.U8(159 + 10 * i) == '#') a.Text(160 + 10 * i, o.f10_providers[i], 9);
  }
  g_ServerOptions = o;
  if (!o.wide_sorting) g_SpeedMinutes = 5;

  // The lower layers' copies of the switches.
  g_ServerOption80 = o.stamp_quotes;
  g_VolumeInLots = o.stamp_quotes;
  g_ServerAllowsMin5 = o.wide_sorting;
  g_EtfFeature = o.etf_quotes;
  g_ServerL2Granted = o.premium_granted;

  // The server's link (open_link, link) is opened by the login through the
  // link opener's address rules, never from here.
  return 1;
}

int CHqProtocol::ParseMessageConfig() {
  const CAnswerReader a = CAnswerReader::Quote();
  int n = a.U16(0);
  const int fits = (a.Length() - 2) / 24;   // a 22-byte title and a 16-bit kind each
  n = std::clamp(n, 0, std::max(fits, 0));
  g_MessageKindCount = 0;
  g_InfoTitleCount = 0;
  for (int i = 0; i < n && i < kMaxMessageKinds; ++i) {
    message_kind k;
    a.Text(2 + 22 * i, k.title, 17);
    // Ends at -1 for an empty or all-blank title, leaving an empty string.
    for (int e = (int)std::strlen(k.title) - 1; e >= 0 && k.title[e] == ' '; --e) k.title[e] = 0;
    // The kinds follow after all the titles, so their position depends on n and not on how many
    // are kept. With n = 3 the titles start at 2, 24 and 46 and the kinds at 68.
    const int kind = a.I16(2 + 22 * n + 2 * i);
    k.kind = kind == 117 ? 117 : 124;
    g_MessageKinds[g_MessageKindCount++] = k;
    // The same title in UTF-8, stored at the same index as its kind; both counts restart at 0
    // above and grow together.
    g_InfoTitles[(size_t)g_InfoTitleCount++] = GbkToUtf8(k.title);
  }
  return 1;
}

int CHqProtocol::ParseStatusMessage() {
  const CAnswerReader a = CAnswerReader::Quote();
  status_message m;
  m.end_date = a.I32(0);
  a.Text(4, m.text, 80);
  a.Text(85, m.link, 83);
  // A message is still valid on its end date itself. One that has expired, or has fewer than 3
  // bytes of text, is marked as none through the date alone; text and link stay filled.
  if (m.end_date < TodayYmd() || std::strlen(m.text) < 3) m.end_date = 0;
  g_StatusMessage = m;
  return 1;
}

int CHqProtocol::SaveUrgentNotice(bool syncLater) {
  auto write = [syncLater](const std::string& path, std::string_view data) {
    return syncLater ? WriteFileAtomicLater(path, data) : WriteFileAtomic(path, data);
  };
  const CAnswerReader a = CAnswerReader::Quote();
  g_UrgentTitle.clear();
  const std::string path = ProgramFile("tmp\\urgent.dat");
  if (a.U8(0) != 1) {
    write(path, std::string_view());   // an empty file: no notice
    return 1;
  }
  urgent_notice rec;
  // The struct is written to the file byte for byte, so the unused tails of the texts must be
  // zero.
  std::memset(&rec, 0, sizeof rec);
  rec.end_date = a.I32(1);
  const int l1 = a.U16(5), l2 = a.U16(7), l3 = a.U16(9);
  int off = 11;
  // Reads the next of three texts that lie back to back from byte 11. The position moves by the
  // announced length even when the text is cut to its field, so the following one is found:
  // lengths 10 and 20 put the title at 21 and the last text at 41.
  auto take = [&](int len, char* out, int field) {
    // One extra zero byte ends the text for strlen even when it fills its whole announced length.
    std::vector<char> tmp((size_t)std::max(len, 0) + 1, 0);
    a.Bytes(off, tmp.data(), len);
    const int keep = (int)GbkSafeLength(std::string_view(tmp.data(), std::strlen(tmp.data())), (size_t)field);
    std::memcpy(out, tmp.data(), (size_t)keep);
    out[keep] = 0;
    off += len;
  };
  take(l1, rec.text1, 90);
  take(l2, rec.title, 30);
  take(l3, rec.text, 2048);
  g_UrgentTitle = rec.title;
  write(path, std::string_view(reinterpret_cast<const char*>(&rec), sizeof rec));
  return 1;
}

int CHqProtocol::CheckNoticeSerial(int* value1, int* value2) {
  const CAnswerReader a = CAnswerReader::Quote();
  if (value1) *value1 = a.I32(2);
  if (value2) *value2 = a.I32(6);
  const int serial = a.U16(0);
  // With 5 stored, a serial of 7 returns 1 and is remembered, and 7 again returns 0. Both values
  // above are handed out in either case.
  if (serial > g_ServerOptions.notice_serial) {
    g_ServerOptions.notice_serial = serial & 0xFF;
    return 1;
  }
  return 0;
}

int CHqProtocol::ParseClientVersion(char* message, int recordOff, bool syncLater) {
  const CAnswerReader a = CAnswerReader::Quote();
  new_version_record rec;
  std::memset(&rec, 0, sizeof rec);
  const int accepted = a.Length() >= 1 && a.U8(0) != 0;
  if (!accepted) {
    if (message) a.Text(3, message, 127);
  } else if (!recordOff) {
    rec.mode = (std::uint8_t)a.U8(53);
    rec.version = a.F32(54);
    // Written as a negated comparison so that a NaN also clears the mode, not only a zero or
    // negative version.
    if (!(rec.version >= 0.001f)) rec.mode = 0;
    a.Text(58, rec.text, 119);
    a.Text(178, rec.changes, 2046);
    rec.flag = (std::uint8_t)a.U8(1);
  }
  // Written on every path: a refusal, or a call with recordOff, replaces the file with an all-zero
  // record, so an earlier upgrade entry does not stay.
  WriteAutoUpFlag(&rec, syncLater);
  return accepted ? 1 : 0;
}

int WriteAutoUpFlag(const new_version_record* record, bool syncLater) {
  if (!record) return 0;
  const std::string path = ProgramFile("tmp\\needautoup.dat");
  const std::string_view data(reinterpret_cast<const char*>(record), sizeof *record);
  return (syncLater ? WriteFileAtomicLater(path, data) : WriteFileAtomic(path, data)) ? 1 : 0;
}

// ---- Securities list, financial data, capital changes --------------------

void DecodeSecurityEntry(const security_list_entry* entry, security_record* record) {
  std::memset(record, 0, sizeof *record);
  if (!entry) return;
  FillRecordFromListEntry(*entry, 0, record);
  // Must follow the filling above, because the initials are derived from the name in the record.
  SetPinyinInitials(record);
}

int CHqProtocol::ReqStockCount(int market, int date) {
  PutU16(m_buf, HQ_STOCK_COUNT);
  PutU16(m_buf + 2, market);
  StoreI32(m_buf + 4, date);
  return SendBody(m_buf, 8, HQ_STOCK_COUNT);
}

int CHqProtocol::ReqStockList(int market, int start) {
  PutU16(m_buf, HQ_STOCK_LIST);
  PutU16(m_buf + 2, market);
  PutU16(m_buf + 4, start);
  return SendBody(m_buf, 6, HQ_STOCK_LIST);
}

int CHqProtocol::SendKeyList(unsigned short code, int headerLen, const void* items, int itemSize, int n) {
  const int maxItems = (HQ_MAX_REQUEST_BODY - headerLen) / itemSize;
  if (n < 0 || !items) n = 0;
  // Items beyond one request are dropped and the result does not tell, so a caller with a longer
  // list has to send it in batches.
  if (n > maxItems) n = maxItems;
  StoreU16(m_buf, code);
  // The count occupies the last two bytes of the header. With a 4-byte header and three 7-byte
  // items it lies at byte 2 and the body is 25 bytes long.
  StoreU16(m_buf + headerLen - 2, (std::uint16_t)n);
  if (n) std::memcpy(m_buf + headerLen, items, (size_t)n * (size_t)itemSize);
  return SendBody(m_buf, headerLen + itemSize * n, code);
}

int CHqProtocol::ReqFinanceData(int n, const stock_key7* items) {
  return SendKeyList(HQ_FINANCE_DATA, 4, items, (int)sizeof *items, n);
}

int CHqProtocol::ReqCapitalChanges(int n, const stock_key7* items) {
  return SendKeyList(HQ_CAPITAL_CHANGES, 4, items, (int)sizeof *items, n);
}

int CHqProtocol::GetStockCountAnswer() { return CAnswerReader::Quote().U16(0); }

int CHqProtocol::GetStockListAnswer(security_list_entry* entries, int max) {
  const CAnswerReader a = CAnswerReader::Quote();
  int n = a.U16(0);
  const int fits = (a.Length() - 2) / (int)sizeof(security_list_entry);
  // Takes the smallest of the announced count, the whole entries present and the caller's room. A
  // length of 60 holds (60 - 2) / 29 = 2 entries, whatever the count says.
  n = std::min({n, std::max(fits, 0), std::max(max, 0)});
  if (n > 0 && entries) a.Bytes(2, entries, n * (int)sizeof(security_list_entry));
  return entries ? n : 0;
}

int CHqProtocol::ParseFinanceData(int nSz, int nSh, security_record* recordsSz, security_record* recordsSh) {
  const CAnswerReader a = CAnswerReader::Quote();
  int n = a.U16(0);
  const int fits = (a.Length() - 2) / (int)sizeof(finance_entry);
  n = std::clamp(n, 0, std::max(fits, 0));
  for (int i = 0; i < n; ++i) {
    finance_entry e;
    a.Bytes(2 + i * (int)sizeof e, &e, (int)sizeof e);
    // The code in the entry has no terminator; the seventh byte supplies it, so the comparison
    // over 7 bytes matches whole codes only.
    char code[7] = {};
    std::memcpy(code, e.code, 6);
    // Every market other than 0 is looked up in the second array. A null array skips the search,
    // but the entry still counts in the result.
    security_record* recs = e.market == 0 ? recordsSz : recordsSh;
    const int count = e.market == 0 ? nSz : nSh;
    for (int k = 0; recs && k < count; ++k) {
      if (std::strncmp(recs[k].code, code, 7) != 0) continue;
      // Only the stamp and the financial block are overwritten, at fixed byte offsets; the rest of
      // the record stays. A change to the layout of security_record has to keep bytes 20-23 and
      // 80-211 in place.
      std::memcpy(reinterpret_cast<unsigned char*>(&recs[k]) + 20, &e.stamp, 4);
      std::memcpy(reinterpret_cast<unsigned char*>(&recs[k]) + 80, e.data, 132);
      break;
    }
  }
  return n;
}

const capital_change_record* CHqProtocol::FindCapitalChanges(const capital_change_record* records, int count,
                                                             int market, const char* code, short* run) {
  if (run) *run = 0;
  if (!records || !code) return nullptr;
  auto same = [&](const capital_change_record& r) {
    // Builds the key form that IsSameStockKey takes: the market byte, then six characters and a
    // zero.
    char key[8] = {};
    key[0] = (char)r.market;
    std::memcpy(key + 1, r.code, 6);
    char c[7] = {};
    std::memcpy(c, code, 6);
    return IsSameStockKey(key, c, market) != 0;
  };
  for (int i = 0; i < count; ++i) {
    if (!same(records[i])) continue;
    // Only the first unbroken run is reported, so the records of one security must be adjacent.
    // SaveCapitalChanges keeps them so by inserting new ones where the old ones stood.
    int j = i + 1;
    while (j < count && same(records[j])) ++j;
    if (run) *run = (short)std::min(j - i, 32767);
    return &records[i];
  }
  return nullptr;
}

int CHqProtocol::SaveCapitalChanges(short* n, bool syncLater) {
  if (n) *n = 0;
  const CAnswerReader a = CAnswerReader::Quote();
  const std::string key = GetCipherKey(kGbbqKeyRole, kGbbqBuiltinKey);
  // Blowfish takes keys of at most 56 bytes, hence the limit.
  const CBlowfish& cipher = BlowfishForKey(key.data(), (short)std::min<size_t>(key.size(), 56));
  const std::string path = ResolvePath(g_PrivatePath + "hq_cache\\gbbq");

  std::vector<capital_change_record> recs;
  std::string file;
  if (ReadWholeFile(path, &file) && file.size() >= 4) {
    const std::uint32_t count = LoadU32(file.data());
    // The size must match the count exactly: 3 records need 4 + 87 = 91 bytes. The 64-bit constant
    // keeps a huge count from wrapping round. A file that does not match is treated as empty and
    // is rebuilt from this answer alone.
    if (count > 0 && (std::uint64_t)file.size() == 4 + 29ull * count) {
      recs.resize(count);
      std::memcpy(recs.data(), file.data() + 4, (size_t)count * 29);
      for (capital_change_record& r : recs) {
        // Blowfish works on 8-byte blocks, so three blocks cover the first 24 bytes of the 29-byte
        // record and the last 5 stay plain. The writing loop below must use the same split.
        std::uint8_t block[24];
        std::memcpy(block, &r, 24);
        cipher.Decrypt(block, 24);
        std::memcpy(&r, block, 24);
      }
    }
  }

  const int count = a.U16(0);
  int off = 2, done = 0;
  for (int s = 0; s < count; ++s) {
    if (!a.Has(off, 9)) break;   // the answer ends before this security
    const int market = a.U8(off);
    char code[7] = {};
    a.Bytes(off + 1, code, 6);
    int k = a.I16(off + 7);
    off += 9;
    const int fits = (a.Length() - off) / 29;
    k = std::clamp(k, 0, std::max(fits, 0));
    short run = 0;
    const capital_change_record* first = FindCapitalChanges(recs.data(), (int)recs.size(), market, code, &run);
    // New records take the place of the old ones, and an unknown security goes to the end. If 3 of
    // 10 records at index 4 are replaced by 5, the total is 12 and the new ones are 4-8. With k =
    // 0 the old ones are just removed.
    const size_t at = first ? (size_t)(first - recs.data()) : recs.size();
    recs.erase(recs.begin() + (long)at, recs.begin() + (long)at + run);
    std::vector<capital_change_record> fresh((size_t)k);
    if (k) a.Bytes(off, fresh.data(), k * 29);
    recs.insert(recs.begin() + (long)at, fresh.begin(), fresh.end());
    off += 29 * k;
    ++done;
  }

  std::string out(4 + 29 * recs.size(), '\0');
  StoreU32(out.data(), (std::uint32_t)recs.size());
  for (size_t i = 0; i < recs.size(); ++i) {
    capital_change_record r = recs[i];
    std::uint8_t block[24];
    std::memcpy(block, &r, 24);
    cipher.Encrypt(block, 24);
    std::memcpy(&r, block, 24);
    std::memcpy(out.data() + 4 + 29 * i, &r, 29);
  }
  // In the login one batch after another rewrites the file: only the last
  // one's sync is waited for (the next batch reads this content through
  // ReadWholeFile).
  if (!(syncLater ? WriteFileAtomicLater(path, out) : WriteFileAtomic(path, out))) return 0;
  // Counts securities, not records, and is set only after the write succeeded; on a failed write
  // the caller sees the 0 from the start.
  if (n) *n = (short)done;
  return 1;
}

int SaveSecurityListFile(int market, const tnf_header& head, const security_record* records, int n) {
  if ((market != 0 && market != 1) || n < 0 || (n > 0 && !records)) return 0;
  // Header and records are joined in memory first, so the file is replaced in one step. With n = 0
  // it holds the header alone.
  std::string bytes(sizeof head + (size_t)n * sizeof *records, '\0');
  std::memcpy(bytes.data(), &head, sizeof head);
  if (n) std::memcpy(bytes.data() + sizeof head, records, (size_t)n * sizeof *records);
  return WriteFileAtomic(g_PrivatePath + "hq_cache\\" + MarketPrefix(market) + "ex.tnf", bytes) ? 1 : 0;
}

// ---- The list transfer ----------------------------------------------------

int CStockListTransfer::Begin(int market, int count) {
  m_market = market;
  m_count = count > 0 ? count : 0;
  m_received = 0;
  // The parentheses zero the new entries. The array of an earlier transfer is released, so
  // pointers from Entries() end here.
  m_entries.reset(m_count ? new security_list_entry[(size_t)m_count]() : nullptr);
  return m_count > 0 ? 1 : 0;
}

int CStockListTransfer::Decode(security_record* out, int max) const {
  int n = 0;
  for (; out && n < m_received && n < max; ++n) {
    DecodeSecurityEntry(&m_entries[(size_t)n], &out[n]);
    // Set after the decoding, which clears the whole record including its market.
    out[n].market = (std::int8_t)m_market;
  }
  return n;
}

int CStockListTransfer::OnAnswer(CHqProtocol& protocol) {
  if (m_received >= m_count) return -1;
  // Passes only the room still left, so an answer longer than announced cannot run past the array.
  // With a count of 2500 and 1000 entries per answer, the calls return 1000, 2000 and then -1.
  const int got = protocol.GetStockListAnswer(m_entries.get() + m_received, m_count - m_received);
  m_received += got;
  if (got == 0 || m_received >= m_count) return -1;   // complete, or the server has no more
  return m_received;
}
