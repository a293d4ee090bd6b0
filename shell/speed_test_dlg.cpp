// The server speed-test dialog.
#include "shell/speed_test_dlg.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "net/host_probe.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "platform/gui/common_dialogs.h"
#include "shell/login_config.h"

namespace {

// Measures how fast the hosts of a list answer and shows them sorted by rating. A timer starts the
// test shortly after the dialog opens; each RunPass then probes a few untested hosts, ShowResults
// rebuilds the list, and another timer brings the next pass until none is left. Host positions tie
// m_list, m_tested and g_ProbeResults together, and each row carries its position as item data
// because sorting moves the rows. A pass handles window messages while it waits, so m_testing and
// m_inPass guard against re-entry.
std::string Field(const char* text, std::size_t size) { return GbkToUtf8(std::string(text, strnlen(text, size))); }

// Images 1 (answered: a green disc) and 2 (no answer: a grey cross) of the list.
QImage StateImages() {
  // Three 16-pixel images side by side. Image 0 stays plain mask colour, and the fill must match
  // the RGB value given to m_images.Add.
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(0, 0, 255));   // the mask colour
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 160, 60));
  p.drawEllipse(QRectF(16 + 3, 3, 10, 10));
  p.setPen(QPen(QColor(128, 128, 128), 2));
  p.drawLine(32 + 4, 4, 32 + 12, 12);
  p.drawLine(32 + 12, 4, 32 + 4, 12);
  return strip;
}

}  // namespace

CSpeedTestDlg::CSpeedTestDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("主站测速");
  SetInitialSize(480, 360);
}

// Lower is better, and each bound belongs to the better class: 49 gives "49(非常好)" and 50 gives
// "50(较好)".
std::string CSpeedTestDlg::RatingText(int rating) {
  const char* kind = rating <= 49 ? "(非常好)" : rating <= 99 ? "(较好)" : rating <= 299 ? "(一般)" : rating <= 499 ? "(较慢)" : "(非常慢)";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d%s", rating, kind);
  return buf;
}

void CSpeedTestDlg::TakeList() {
  // A list set by the caller is kept in both modes.
  if (m_ownList) return;
  if (m_mode == 1) {
    // Emptied first, so that no quote hosts from the other tab remain.
    m_list = host_list{};
    ReadHostLists(nullptr, nullptr, &m_list, nullptr, nullptr, nullptr, 1, g_HomePath + "connect.cfg", 0, 0);
  } else {
    m_list = g_PremiumLoginMode ? g_L2HostList : g_HqHostList;
  }
}

BOOL CSpeedTestDlg::OnInitDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  m_tab.Create(child | WS_TABSTOP, RECT{8, 8, 472, 32}, this, IDC_TAB);
  m_tab.InsertItem(0, "行情主站测速");
  m_tab.InsertItem(1, "交易中心测速");
  m_tab.SetCurSel(m_mode == 1 ? 1 : 0);
  m_hosts.Create(child | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, RECT{8, 36, 472, 286}, this, IDC_LIST);
  m_hosts.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_images.Create(16, 16);
  m_images.Add(StateImages(), RGB(0, 0, 255));
  m_hosts.SetImageList(&m_images, LVSIL_SMALL);
  m_hosts.InsertColumn(0, "主站名称", LVCFMT_LEFT, 155);
  m_hosts.InsertColumn(1, "权重", LVCFMT_LEFT, 40);
  m_hosts.InsertColumn(2, "网络延时(ms)", LVCFMT_LEFT, 85);
  m_hosts.InsertColumn(3, "主站负载(%)", LVCFMT_LEFT, 80);
  m_hosts.InsertColumn(4, "综合值", LVCFMT_LEFT, 90);
  m_status.Create("", child, RECT{8, 294, 472, 312}, this, IDC_STATUS);
  const DWORD button = child | WS_TABSTOP;
  m_start.Create("开始测试", button, RECT{8, 320, 100, 346}, this, IDC_START);
  m_report.Create("生成报告", button, RECT{108, 320, 200, 346}, this, IDC_REPORT);
  m_use.Create("使用所选", button | BS_DEFPUSHBUTTON, RECT{280, 320, 372, 346}, this, IDC_USE);
  m_back.Create("返回", button, RECT{380, 320, 472, 346}, this, IDC_BACK);
  m_use.ShowWindow(m_mode == 0 ? SW_SHOW : SW_HIDE);
  TakeList();
  FillList();
  // The test begins from a timer, after this method has returned and the dialog is set up, since a
  // pass handles messages itself.
  SetTimer(kTimerStart, 100);
  return CDialog::OnInitDialog();
}

void CSpeedTestDlg::FillList() {
  m_hosts.DeleteAllItems();
  // Positions also index g_ProbeResults, so a count beyond the probe slots is cut and a negative
  // one becomes 0.
  const int count = std::clamp(m_list.count, 0, kProbeSlots);
  m_tested.assign((std::size_t)count, 0);
  for (int i = 0; i < count; ++i) {
    const int row = m_hosts.InsertItem(i, Field(m_list.name[i], sizeof m_list.name[i]));
    m_hosts.SetItemText(row, 1, std::to_string(m_list.weight[i]));
    for (int c = 2; c <= 4; ++c) m_hosts.SetItemText(row, c, "....");
    // Ties the row to its place in m_list, which OnUseSelected reads back.
    m_hosts.SetItemData(row, (std::uintptr_t)i);
  }
}

void CSpeedTestDlg::StartTest() {
  if (m_testing) return;
  m_testing = true;
  m_start.EnableWindow(FALSE);
  m_report.EnableWindow(FALSE);
  // Changing the tab would replace m_list and m_mode under a running test.
  m_tab.EnableWindow(FALSE);
  m_start.SetWindowText("测试中..");
  m_status.SetWindowText("请您耐心等待测试结果...");
  const int count = std::clamp(m_list.count, 0, kProbeSlots);
  m_tested.assign((std::size_t)count, 0);
  // Results are global and outlast a test; without clearing them, old figures would show for hosts
  // not yet probed.
  for (int i = 0; i < count; ++i) g_ProbeResults[i] = host_probe_result{};
  // RunPass may have ended the test, or messages handled inside it may have, so m_testing is read
  // again before the timer is set.
  if (RunPass() && m_testing) SetTimer(kTimerPass, 500);
}

void CSpeedTestDlg::EndTest() {
  KillTimer(kTimerPass);
  m_testing = false;
  m_start.EnableWindow(TRUE);
  m_report.EnableWindow(TRUE);
  m_tab.EnableWindow(TRUE);
  m_start.SetWindowText("开始测试");
  m_status.SetWindowText("");
}

bool CSpeedTestDlg::RunPass() {
  // True tells the caller that the test is still going on, so it does not take the nested call for
  // the end.
  if (m_inPass) return true;   // the messages handled while a pass waits come here too
  m_inPass = true;
  CProbeBatch batch(m_list, m_mode == 1 ? 2 : 0);
  int started = 0;
  for (int i = 0; i < (int)m_tested.size() && started < 3; ++i) {
    if (m_tested[(std::size_t)i]) continue;
    // Marked before the probe starts, so a host that never answers is not tried again in this
    // test.
    m_tested[(std::size_t)i] = 1;
    g_ProbeResults[i].tested = 1;
    batch.Start(i);
    ++started;
  }
  // The end shows only in a pass that finds nothing to start: 7 hosts take passes of 3, 3 and 1,
  // and a fourth ends the test.
  if (started == 0) {
    m_inPass = false;
    EndTest();
    return false;
  }
  // The dialog keeps handling its messages while it waits.
  batch.Wait(started, 2000, false, [] { QCoreApplication::processEvents(); });
  batch.Finish();
  ShowResults();
  // Cleared only after the results are shown, so the batch and the list are finished with before
  // another pass can begin.
  m_inPass = false;
  return true;
}

void CSpeedTestDlg::ShowResults() {
  struct Row {
    int position;
    int rating;
    int loadPct;
    bool answered;
  };
  std::vector<Row> rows;
  for (int i = 0; i < (int)m_tested.size(); ++i) {
    const host_probe_result& r = g_ProbeResults[i];
    // INT_MAX sorts hosts without an answer behind those with a smaller rating.
    Row row{i, INT_MAX, INT_MAX, false};
    if (r.delay != kProbeNoDelay && r.load >= 0) {
      row.answered = true;
      row.rating = RateProbe(r.load, r.capacity, r.delay, m_list.weight[i]);
      // Widened before multiplying, as a load above about 21 million times 100 would overflow an
      // int. The share is rounded down: load 1 of capacity 3 gives 33.
      row.loadPct = r.capacity > 0 ? (int)((long long)r.load * 100 / r.capacity) : 0;
    }
    rows.push_back(row);
  }
  // A stable sort leaves hosts with equal ratings in list order, so they do not swap places from
  // pass to pass.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.rating < b.rating; });
  m_hosts.DeleteAllItems();
  for (int k = 0; k < (int)rows.size(); ++k) {
    const Row& row = rows[(std::size_t)k];
    const int i = row.position;
    const int item = m_hosts.InsertItem(k, Field(m_list.name[i], sizeof m_list.name[i]), row.answered ? 1 : 2);
    m_hosts.SetItemText(item, 1, std::to_string(m_list.weight[i]));
    if (row.answered) {
      m_hosts.SetItemText(item, 2, std::to_string(g_ProbeResults[i].delay));
      // A host without a capacity has no load share and no rating.
      const bool rated = row.rating != kProbeUnrated;
      m_hosts.SetItemText(item, 3, rated ? std::to_string(row.loadPct) : std::string("--"));
      m_hosts.SetItemText(item, 4, rated ? RatingText(row.rating) : std::string("--"));
    } else {
      m_hosts.SetItemText(item, 2, "--");
      m_hosts.SetItemText(item, 3, "--");
      // A host that was probed without an answer shows a time-out; one still waiting for its pass
      // shows "--".
      m_hosts.SetItemText(item, 4, m_tested[(std::size_t)i] ? "连接超时" : "--");
    }
    m_hosts.SetItemData(item, (std::uintptr_t)i);
  }
  // The rebuild drops the old selection, so the top row is selected again after each pass.
  if (m_hosts.GetItemCount() > 0) m_hosts.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CSpeedTestDlg::OnUseSelected() {
  if (m_mode != 0) return;
  const int sel = m_hosts.GetNextItem(-1, LVNI_SELECTED);
  if (sel < 0) {
    AppMessageBox(GetSafeHwnd(), "请在列表中选择合适的主站登录!", MB_ICONWARNING);
    return;
  }
  // The position in the host list, not the row: if the host at position 7 sorts to the top,
  // choosing row 0 returns 7.
  m_result = (int)m_hosts.GetItemData(sel);
  EndDialog(IDOK);
}

void CSpeedTestDlg::OnReport() {
  CFileDialog dlg(FALSE, "*.txt", nullptr, OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", this);
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();
  // The report is written from the list control, so it holds the rows as they are shown at that
  // moment.
  if (!WriteListText(m_hosts, path)) {
    AppMessageBox(GetSafeHwnd(), "文件创建错误!", MB_ICONERROR);
    return;
  }
  if (AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK) ShellOpen(path);
}

void CSpeedTestDlg::OnTabChange() {
  m_mode = m_tab.GetCurSel() == 1 ? 1 : 0;
  m_use.ShowWindow(m_mode == 0 ? SW_SHOW : SW_HIDE);
  // Switching tabs only loads and shows the other list, with "...." in the result columns; the
  // user starts its test with the button.
  if (!m_ownList) TakeList();
  FillList();
}

LRESULT CSpeedTestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimerStart) {
        // Stopped at once, as a repeating timer would start the test again later.
        KillTimer(kTimerStart);
        StartTest();
        return 0;
      }
      if (wParam == kTimerPass) {
        // Stopped before the pass, so the 500 ms pause is counted from the end of one pass to the
        // start of the next, and no timer fires during the wait.
        KillTimer(kTimerPass);
        if (m_testing && RunPass() && m_testing) SetTimer(kTimerPass, 500);
        return 0;
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_START: StartTest(); return 0;
        case IDC_REPORT: OnReport(); return 0;
        case IDC_USE: OnUseSelected(); return 0;
        case IDC_BACK: EndDialog(IDCANCEL); return 0;
        default: break;
      }
      break;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (!h) break;
      if (h->idFrom == IDC_TAB && h->code == TCN_SELCHANGE) {
        OnTabChange();
        return 0;
      }
      // In mode 1 a double click does nothing here, just as the button for using a host is hidden.
      if (h->idFrom == IDC_LIST && h->code == NM_DBLCLK && m_mode == 0) {
        OnUseSelected();
        return 0;
      }
      break;
    }
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
