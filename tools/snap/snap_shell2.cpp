// The shell's prompts in snap: the order prompt of the fast-trading login and
// the quote refresh dialog part way through, the research lookup and the
// program-path dialog of 个人理财, the information tree with the items its
// menu greys.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "controls/menu_tree_page.h"
#include "platform/core/menu.h"
#include "res/menus.h"
#include "shell/color_page.h"
#include "shell/order_prompts.h"
#include "shell/refresh_hq_dlg.h"
#include "shell/research_reports.h"
#include "shell/trading_launch.h"
#include "shell/shortcut_page.h"
#include "shell/upgrade_notice_dlg.h"
#include "platform/core/gbk.h"

#include <algorithm>
#include <cstring>

namespace {

QImage DialogOnCanvas(QWidget& w, int width, int height) {
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(0x40, 0x40, 0x40));
  const QImage img = w.grab().toImage();
  QPainter p(&out);
  p.drawImage(16, 16, img);
  return out;
}

}  // namespace

// The options sheet's colour page with the built-in schemes, 红黑 chosen.
QImage ColorOptionsPage(int width, int height) {
  if (g_SchemeTable.count <= 0) ReadColorSchemes();
  CColorPage page;
  if (!page.Create(CColorPage::IDD, nullptr)) return QImage();
  page.UpdateWindow();
  QImage img = DialogOnCanvas(page, width, height);
  page.DestroyWindow();
  return img;
}

QImage OrderPromptPage(int width, int height) {
  CPromptDlg dlg;
  dlg.caption = "盘面下单提示";
  dlg.kind = 2;
  dlg.text =
      "买卖跟随策略:\r\n\r\n检测到[580001 沪权证]在[1.000]价位上已经买入成功了[1000]股,\r\n\r\n是否立即生成卖单?";
  if (!dlg.CreateModeless(nullptr)) return QImage();
  return DialogOnCanvas(dlg, width, height);
}

QImage RefreshHqPage(int width, int height) {
  CRefreshHqDlg dlg(nullptr, 0, {-1});   // nothing to ask: the page only shows a state
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.ShowProgress(2, 5);
  return DialogOnCanvas(dlg, width, height);
}

QImage ResearchLookupPage(int width, int height) {
  CGSDlg dlg;
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.SetDlgItemText(CGSDlg::IDC_CODES, "600000,000001");
  return DialogOnCanvas(dlg, width, height);
}

QImage InvestPathPage(int width, int height) {
  CProgramPathDlg dlg(nullptr, "个人理财", "请输入理财程序的路径:", "");
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.PathEdit().SetText("/opt/invest/Licai");
  return DialogOnCanvas(dlg, width, height);
}

// 系统设置's shortcut page with two of the user's shortcuts.
QImage ShortcutOptionsPage(int width, int height) {
  CShortCutPage page;
  const struct { const char* key; int market; const char* code; } rows[] = {{"PF", 1, "600000"}, {"WK", 0, "000002"}};
  for (const auto& r : rows) {
    shortcut_value v;
    v.market = (std::uint8_t)r.market;
    std::memcpy(v.code, r.code, 6);
    page.m_table[r.key] = v;
  }
  if (!page.Create(0, nullptr)) return QImage();
  page.UpdateWindow();
  QImage img = DialogOnCanvas(page, width, height);
  page.DestroyWindow();
  return img;
}

QImage UpgradeNoticePage(int width, int height) {
  CUpgradeNoticeDlg dlg(nullptr);
  if (!dlg.CreateModeless(nullptr)) return QImage();
  return DialogOnCanvas(dlg, width, height);
}

QImage NewVersionPage(int width, int height) {
  new_version_record r{};
  r.mode = 2;
  r.version = 5.67f;
  const std::string text = Utf8ToGbk("模拟主站新版本");
  const std::string changes = Utf8ToGbk("1.行情报价的列可以自由排列\r\n2.分析图增加筹码分布");
  std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text - 1));
  std::memcpy(r.changes, changes.data(), std::min(changes.size(), sizeof r.changes - 1));
  CNewVersionDlg dlg(nullptr, r);
  if (!dlg.CreateModeless(nullptr)) return QImage();
  return DialogOnCanvas(dlg, width, height);
}

namespace {
// The main window as the tree sees it: no outside news program, no web
// engine (外挂资讯 and 财经视频 greyed, as their menu items are).
class CSnapTreeTarget : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_UPDATE_COMMAND_UI && (wParam == 33310 || wParam == 33739)) {
      reinterpret_cast<CCmdUI*>(lParam)->Enable(FALSE);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

QImage InfoTreePage(int width, int height) {
  static CSnapTreeTarget target;
  static CMenuTreePage page;
  static CMenu menu;
  if (!target.GetSafeHwnd() && !target.Create("", WS_OVERLAPPEDWINDOW, RECT{0, 0, width, height}, nullptr)) return QImage();
  if (!page.GetSafeHwnd() && !page.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &target, 1)) return QImage();
  RegisterProgramMenus();
  if (!menu.GetSafeHmenu() && !menu.LoadMenu(IDR_MAINFRAME)) return QImage();
  CMenu* info = menu.GetSubMenu(4);   // 资讯
  if (!info) return QImage();
  page.SetTarget(target.GetSafeHwnd());
  page.SetMenu(info->GetSafeHmenu());
  return page.grab().toImage();
}
