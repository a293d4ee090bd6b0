// The system status dialog.
#include "shell/system_status_dlg.h"

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/globals.h"
#include "common/global_objects.h"
#include "data/history_options.h"
#include "net/ds_market_tables.h"
#include "net/hq_connection.h"
#include "net/host_list.h"
#include "net/proxy_settings.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "libs/pomrane/pomrane.h"
#include "platform/core/path.h"
#include "shell/frame_info.h"
#include "shell/global_defaults.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"

namespace {

// Gathers the state of the program, its connections, the trading module and the local day data
// into rows and shows them in a two-column list. CollectSystemStatus runs in the dialog's
// constructor, so the rows are a snapshot that does not follow later changes; OnInitDialog only
// lays them out. Rows of subsystems that are off or not loaded are left out. Du turns layout units
// into pixels by 3/2 across and 13/8 down, rounding each edge down: Du(7, 7, 249, 112) gives left
// 10, top 11, right 384, bottom 193.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

// f must take an int and then a string, in that order. A result over 299 bytes is cut.
std::string Fmt(const char* f, int a, const std::string& b) {
  char buf[300];
  std::snprintf(buf, sizeof buf, f, a, b.c_str());
  return buf;
}
std::string TimeText(int hhmmss) {
  char buf[16];
  // 93005 gives 09:30:05.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (hhmmss / 10000) % 100, (hhmmss / 100) % 100, hhmmss % 100);
  return buf;
}
std::string HostText(const CHqConnection* c) {
  if (!c || !c->IsConnected()) return "没有连接主站";
  char buf[200];
  std::snprintf(buf, sizeof buf, "连接%s[%d]", c->GetHost().c_str(), c->GetPort());
  return buf;
}
// The name of the quote host the connection went to (the list's name of its address).
std::string HostName(const CHqConnection* c) {
  if (!c) return "";
  const host_list& l = g_HqHostList;
  // An entry must match in address and port, since one address may be listed with several ports.
  // The fields have a fixed size and may be full without a terminator, hence strnlen. With no
  // match the address itself is returned.
  for (int i = 0; i < l.count && i < kMaxHosts; ++i)
    if (c->GetHost() == std::string(l.address[i], strnlen(l.address[i], sizeof l.address[i])) &&
        c->GetPort() == l.port[i])
      return GbkToUtf8(std::string(l.name[i], strnlen(l.name[i], sizeof l.name[i])));
  return c->GetHost();
}

// The day is checked against 31 for every month, so 20240231 passes and mktime later turns it into
// 2 March.
bool ValidDate(int d) {
  const int y = d / 10000, m = d / 100 % 100, day = d % 100;
  return y >= 1900 && y < 2200 && m >= 1 && m <= 12 && day >= 1 && day <= 31;
}
std::time_t DateToTime(int d) {
  // An invalid date, such as the 0 of a missing file, counts as now.
  if (!ValidDate(d)) return std::time(nullptr);
  std::tm tm{};
  tm.tm_year = d / 10000 - 1900;
  tm.tm_mon = d / 100 % 100 - 1;
  tm.tm_mday = d % 100;
  // Noon keeps the result on the intended date even if daylight saving shifts it by an hour.
  tm.tm_hour = 12;
  return std::mktime(&tm);
}

// The two row images: a blue dot (0) and a green dot (1).
QImage RowImages() {
  QImage strip(32, 16, QImage::Format_ARGB32_Premultiplied);
  // Magenta is the mask colour OnInitDialog gives to the image list. QPainter leaves antialiasing
  // off by default, so the dots' edges do not blend with it.
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 90, 200));
  p.drawEllipse(4, 4, 8, 8);
  p.setBrush(QColor(30, 150, 60));
  p.drawEllipse(20, 4, 8, 8);
  return strip;
}

}  // namespace

// Returns the date of the last record and stores that of the first; both are 0 when the code is
// refused or the file is unreadable or shorter than one record. Market 1 reads the "sh" folder,
// any other value "sz".
int GetDayFileLastDate(int market, const std::string& code, int* first) {
  if (first) *first = 0;
  // The code becomes part of a path, so separators, dots and colons are refused.
  if (code.empty() || code.size() > 12 || code.find_first_of("\\/.:") != std::string::npos) return 0;
  const std::string p = market == 1 ? "sh" : "sz";
  std::string bytes;
  if (!ReadWholeFile(g_HomePath + "vipdoc\\" + p + "\\lday\\" + p + code + ".day", &bytes, (std::size_t)64 << 20))
    return 0;
  if (bytes.size() < 32) return 0;
  std::int32_t a = 0, b = 0;
  std::memcpy(&a, bytes.data(), 4);
  // Records are 32 bytes long and begin with the date. The division drops an incomplete tail: 100
  // bytes hold 3 records, and the last starts at byte 64.
  std::memcpy(&b, bytes.data() + (bytes.size() / 32 - 1) * 32, 4);
  if (first) *first = a;
  return b;
}

// Counts the days between the two dates, not the records: 20240102 to 20240105 gives 3. Without a
// file both dates become now and the span is 0.
int GetLocalDayDataSpan() {
  int first = 0;
  const int last = GetDayFileLastDate(1, "000001", &first);
  const double days = std::difftime(DateToTime(last), DateToTime(first)) / 86400.0;
  return days > 0 ? (int)(days + 0.5) : 0;
}

std::vector<status_row> CollectSystemStatus() {
  std::vector<status_row> r;
  r.push_back({0, "程序名", g_SystemTitle});
  r.push_back({0, "程序启动时间", Fmt("%08d %s", g_TodayDate, TimeText(g_TodayTime))});
  r.push_back({0, "程序启动路径", ResolvePath(g_HomePath)});   // as the file system names it
  if (g_ProxySettings.fastChannelOn) r.push_back({0, "绿色通道", "代理服务已开启"});
  const bool hqOn = g_HqConnection && g_HqConnection->IsConnected();
  if (hqOn) r.push_back({1, "行情主站", HostName(g_HqConnection)});
  r.push_back({1, "行情地址", HostText(g_HqConnection)});
  if (hqOn) r.push_back({1, "行情连接时间", Fmt("%08d %s", g_HqConnectDate, TimeText(g_HqConnectTime))});
  if (g_FrameConfig.info) {
    info_status st{};
    const bool on = INFO_GetStatus(&st) != 0;
    // The address is a fixed-size field, so its end is forced before it is printed as a string.
    st.address[sizeof st.address - 1] = 0;
    char host[120];
    std::snprintf(host, sizeof host, "连接%s[%d]", st.address, (int)st.port);
    r.push_back({0, "资讯系统", on ? std::string(host) : std::string("没有连接主站")});
    if (on) r.push_back({0, "资讯连接时间", Fmt("%08d,%s", g_InfoConnectDate, TimeText(g_InfoConnectTime))});
  }
  if (g_DsEnabled) {
    r.push_back({1, g_DsOemName + "主站", HostText(g_DsConnection)});
    if (g_DsConnection && g_DsConnection->IsConnected())
      r.push_back({1, g_DsOemName + "连接时间", Fmt("%08d,%s", g_DsConnectDate, TimeText(g_DsConnectTime))});
  }
  if (g_Wendal.handle && g_Wendal.TC_GetJyStatus) {
    const int s = g_Wendal.TC_GetJyStatus(0, 0, 0);
    std::string t;
    // The order sets the priority: without a login the other bits are ignored, and a lock hides a
    // reconnection.
    if (!(s & TC_STATUS_LOGGED_IN)) t = "交易未登录";
    else if (s & TC_STATUS_LOCKED) t = "已锁定";
    else if (s & TC_STATUS_RECONNECTING) t = "已登录 线路重连";
    else t = "已登录";
    r.push_back({0, "交易系统", t});
  }
  if (g_Wendal.handle && g_Wendal.TC_GetRightInfo) {
    // Starts at -1 so that a call that leaves the level unset adds no row.
    int level = -1;
    unsigned char rights[64] = {};
    char name[64] = {};
    g_Wendal.TC_GetRightInfo(&level, rights, name, (int)sizeof name);
    name[sizeof name - 1] = 0;
    if (level >= 0 && level <= 99) r.push_back({1, "用户等级", Fmt("[%d]级 %s", level, GbkToUtf8(name))});
  }
  if (g_UserSettings.NetCondition == 0)
    r.push_back({1, "上网环境设置", "低速上网流量网络,有些数据可能维护不全面"});
  if (g_UserSettings.TQType == 2 || (g_UserSettings.TQType == 3 && g_UserSettings.PartTQ))
    r.push_back({1, "当前复权处理", "设置成后复权,最新分析数据不动态维护"});
  int first = 0;
  const int last = GetDayFileLastDate(1, "000001", &first);
  char span[64];
  // Two zeros are GetDayFileLastDate's answer when it has no data.
  if (first == 0 && last == 0) std::snprintf(span, sizeof span, "无本地日线");
  else std::snprintf(span, sizeof span, "%d-%d", first, last);
  r.push_back({1, "本地完整日线数据", span});
  return r;
}

CSystemStatusDlg::CSystemStatusDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("系统状态");
  // The same factors as in Du: 263 by 147 units become 394 by 238 pixels.
  SetInitialSize(263 * 3 / 2, 147 * 13 / 8);
  rows = CollectSystemStatus();
}

BOOL CSystemStatusDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_list.Create(vis | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, Du(7, 7, 249, 112), this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  if (m_images.Create(16, 16)) {
    m_images.Add(RowImages(), RGB(255, 0, 255));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
  }
  m_list.InsertColumn(0, "栏目", LVCFMT_LEFT, 120);
  m_list.InsertColumn(1, "状态", LVCFMT_LEFT, 250);
  for (const status_row& row : rows) {
    // Inserting at the current count appends. The returned index addresses the second column, and
    // a negative one means the row was not added.
    const int i = m_list.InsertItem(m_list.GetItemCount(), row.item, row.image);
    if (i >= 0) m_list.SetItemText(i, 1, row.state);
  }
  m_notices.Create("查看通告", vis | WS_TABSTOP, Du(140, 126, 55, 15), this, IDC_NOTICES);
  m_close.Create("关闭", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(201, 126, 55, 15), this, IDCANCEL);
  // Makes Enter close the dialog, as Escape does.
  SetDefID(IDCANCEL);
  return CDialog::OnInitDialog();
}

LRESULT CSystemStatusDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_NOTICES && HIWORD(wParam) == BN_CLICKED) {
    // Posted, not sent: the command waits in the queue, so this handler can end the modal dialog
    // before the main frame acts on it.
    if (g_MainFrame) g_MainFrame->PostMessage(WM_COMMAND, kCmdShowNotices, 0);
    EndDialog(IDCANCEL);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
