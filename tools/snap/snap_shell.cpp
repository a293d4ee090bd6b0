// The shell's small windows in snap: the about dialog, the tip of the day,
// the system status list and the top-function page (with a stand-in module
// that fills the page with a table of its own, as the real one does).
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/state/look_settings.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "shell/about_dlg.h"
#include "shell/scroll_info_bar.h"
#include "net/hq_protocol.h"
#include "shell/outside_modules.h"
#include "shell/system_status_dlg.h"
#include "shell/tip_dlg.h"
#include "shell/top_func_view.h"
#include "shell/user_settings.h"

namespace {

// Writes the text as GBK under the temp directory and returns its path. The stream is a temporary
// that closes at the end of its statement, so the file is complete before a dialog gets the path;
// a file of the same name from an earlier run is replaced.
std::string SnapFile(const std::string& name, const std::string& utf8) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kivw-snap-shell";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << Utf8ToGbk(utf8);
  return path;
}

// The dialog drawn on a canvas of the page size, at its top left.
QImage OnCanvas(QWidget& w, int width, int height) {
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(0x40, 0x40, 0x40));
  const QImage img = w.grab().toImage();
  QPainter p(&out);
  p.drawImage(16, 16, img);
  return out;
}

// The stand-in top-function module: a child window with a table of fund flows.
class SnapModuleWnd : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      RECT rc;
      GetClientRect(&rc);
      dc.FillSolidRect(&rc, g_Colors[0]);
      dc.SetBkMode(TRANSPARENT);
      CFont font;
      font.CreateSimple("宋体", 16, FW_BOLD);
      CFont* old = dc.SelectObject(&font);
      dc.SetTextColor(RGB(255, 255, 0));
      dc.TextOut(12, 10, std::string("深度资金分析"));
      static const char* const kRows[][4] = {{"代码", "名称", "主力净流入(万)", "占成交比"},
                                             {"600000", "浦发银行", "12,345", "8.21%"},
                                             {"000001", "平安银行", "-3,210", "-2.05%"},
                                             {"600036", "招商银行", "8,402", "5.66%"},
                                             {"000002", "万科Ａ", "1,018", "1.37%"}};
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
          // The heading row is grey. In the others the first character of the third column colours
          // the whole row: "-3,210" makes every cell of 000001 green, while "8,402" makes those of
          // 600036 red.
          dc.SetTextColor(r == 0 ? RGB(192, 192, 192) : (kRows[r][2][0] == '-' ? RGB(0, 230, 0) : RGB(255, 80, 80)));
          dc.TextOut(12 + c * 150, 44 + r * 24, std::string(kRows[r][c]));
        }
      // The old font goes back in before the local one is destroyed at the end of this block.
      dc.SelectObject(old);
      return 0;
    }
    // Reports the background as erased, since WM_PAINT fills the whole client area itself.
    if (message == WM_ERASEBKGND) return 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
// Created by SnapShowFunc, deleted and reset by TopFuncPage.
SnapModuleWnd* g_moduleWnd = nullptr;
// Reached through a void pointer in g_Glimra, so the compiler can't check this signature against
// the caller's; the two have to be kept alike by hand.
int SnapShowFunc(void* view, int, int, int) {
  auto* v = static_cast<CTopFuncView*>(view);
  RECT rc;
  v->GetClientRect(&rc);
  g_moduleWnd = new SnapModuleWnd();
  g_moduleWnd->Create("", WS_CHILD | WS_VISIBLE, rc, v);
  return 1;
}

}  // namespace

QImage AboutPage(int width, int height) {
  CAboutDlg dlg;
  dlg.inputs.titleName = "苇航证券分析交易系统";
  dlg.inputs.mainVersion = "6.10";
  dlg.inputs.tradeBuild = "20100105";
  dlg.riskPost = 1;
  dlg.riskFile = SnapFile("risk.txt", "风险提示:证券市场有风险,投资需谨慎。本系统提供的行情与资讯仅供参考,"
                                      "不构成投资建议。\r\n\r\n请妥善保管您的账号和密码。");
  if (!dlg.CreateModeless(nullptr)) return QImage();
  return OnCanvas(dlg, width, height);
}

QImage TipPage(int width, int height) {
  const int savedPos = g_UserSettings.TipFilePos;
  // A fixed position keeps the picture independent of the user's own place in the tips. It is set
  // before the dialog is constructed, and the saved value returns even when the window can't be
  // created.
  g_UserSettings.TipFilePos = 1;
  CTipDlg dlg(nullptr, SnapFile("Tips.dat", "输入代码或拼音首字母即可查看行情\r\n"
                                           "在K线图上按上下箭头键可以缩放K线\r\n按F10查看个股的基本资料\r\n"));
  QImage out;
  if (dlg.CreateModeless(nullptr)) out = OnCanvas(dlg, width, height);
  g_UserSettings.TipFilePos = savedPos;
  return out;
}

QImage SystemStatusPage(int width, int height) {
  CSystemStatusDlg dlg;
  // The rows are written out by hand, so start times and addresses are the same in each run.
  dlg.rows = {{0, "程序名", "苇航证券分析交易系统"},
              {0, "程序启动时间", "20240105 09:12:30"},
              {0, "程序启动路径", "C:\\kivw\\"},
              {1, "行情主站", "本机模拟主站"},
              {1, "行情地址", "连接127.0.0.1[7709]"},
              {1, "行情连接时间", "20240105 09:12:41"},
              {0, "交易系统", "交易未登录"},
              {1, "本地完整日线数据", "20230103-20240104"}};
  if (!dlg.CreateModeless(nullptr)) return QImage();
  return OnCanvas(dlg, width, height);
}

QImage TopFuncPage(int width, int height) {
  const glimra_module saved = g_Glimra;
  // An empty module table with a single entry filled replaces the loaded one, which is copied back
  // whole at the end.
  g_Glimra = glimra_module();
  g_Glimra.TopFunc_ShowFunc = reinterpret_cast<void*>(&SnapShowFunc);
  QImage out;
  {
    CTopFuncView view;
    if (view.Create(CTopFuncView::kTitle, WS_VISIBLE, RECT{0, 0, width, height}, nullptr)) {
      view.OnFirstUpdate();
      out = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The child goes while its parent view still exists. If no module window was made the pointer
    // is null and the delete does nothing; resetting it keeps a later call from deleting the same
    // window twice.
    delete g_moduleWnd;
    g_moduleWnd = nullptr;
  }
  g_Glimra = saved;
  return out;
}

QImage ScrollBarPage(int width, int height) {
  const std::string savedUrgent = g_UrgentTitle;
  g_UrgentTitle = Utf8ToGbk("主站通告:今日系统升级维护");
  g_RollTitles.fast.clear();
  for (const char* t : {"沪深两市早盘震荡走高", "央行开展逆回购操作", "券商板块午后拉升"}) {
    ext_info_title e{};
    // Copying one byte less than the field leaves the last zero of e{} as terminator, however long
    // the title is.
    std::strncpy(e.text, Utf8ToGbk(t).c_str(), sizeof e.text - 1);
    g_RollTitles.fast.push_back(e);
  }
  QImage out;
  if (CScrollInfoBar* bar = CScrollInfoBar::Open(nullptr)) {
    // The titles must be in the globals before these two messages; SendMessage returns only after
    // each is handled, so the steps below start from the filled bar.
    bar->SendMessage(UM_ROLL_APPLY, 0, 0);
    bar->SendMessage(UM_ROLL_REFILL, 0, 0);
    // Stepping by hand instead of waiting for a timer moves the text by the same number of steps
    // in each run.
    for (int i = 0; i < 300; ++i) bar->Marquee()->Step();
    out = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(0x40, 0x40, 0x40));
    QPainter p(&out);
    p.drawImage(16, 16, bar->grab().toImage());
    // Ends painting on the image explicitly, before the bar is closed and the image is returned.
    p.end();
    CScrollInfoBar::CloseCurrent();
  }
  g_RollTitles.fast.clear();
  g_UrgentTitle = savedUrgent;
  return out;
}
