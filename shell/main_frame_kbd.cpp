// The frame's keyboard-spirit host and hooks.
#include "shell/main_frame_kbd.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "common/global_objects.h"
#include "common/view_switch.h"
#include "controls/kbd_wizard_wnd.h"
#include "controls/tool_tip_helper.h"
#include "data/kbd_choice.h"
#include "data/kbd_wizard.h"
#include "data/menu_titles.h"
#include "data/stock_marks.h"
#include "grid/jj_view.h"
#include "common/state/sort_state.h"
#include "shell/login_config.h"
#include "shell/user_settings.h"

namespace {

CWnd* g_frame = nullptr;
int g_spiritBusy = 0;

// The default host over the views, with the frame's own view commands.
class CFrameKbdHost : public IKbdChoiceHost {
public:
  void ShowSecurity(const security_record* s) override { DefaultKbdChoiceHost()->ShowSecurity(s); }
  void ShowChartCandidate(int c) override { DefaultKbdChoiceHost()->ShowChartCandidate(c); }
  void ShowSector(int id) override { DefaultKbdChoiceHost()->ShowSector(id); }
  void SetMainChartType(int type, int solid) override { DefaultKbdChoiceHost()->SetMainChartType(type, solid); }
  // A fund of the fund table: the fund view (the active one, or the one found
  // or opened) selects it.
  void SelectFund(const char* code) override {
    if (!code || !*code) return;
    if (auto* v = dynamic_cast<CJJView*>(GetViewByName("Jj"))) v->SelectStock(code);
  }
  void FrameCommand(int command) override {
    if (g_frame) g_frame->PostMessage(WM_COMMAND, (WPARAM)command, 0);
  }
  int SendViewCommand(int kind, int command) override {
    // The frame's dispatcher: frame codes, the grid, the chart pages, texts and reports.
    return g_frame ? FrameViewCommand(g_frame, kind, command) : 0;
  }
};

CFrameKbdHost g_frameHost;

// Keys typed into the frame's own windows (its views and bars, not its text
// fields) open the keyboard spirit, as every view hands them on; the frame
// watches them before they reach the window that has the focus.
class CFrameKeyWatch : public QObject {
protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !g_frame || g_spiritBusy) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != g_frame) return false;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
        qobject_cast<QComboBox*>(widget))
      return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QList<uint> text = key->text().toUcs4();
    if (text.size() != 1) return false;
    const char32_t c = text[0];
    const bool opens = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                       c == '?' || c >= 0x80;
    if (!opens) return false;
    CWnd* view = dynamic_cast<CWnd*>(widget);
    HandleWizardKey(WM_CHAR, (WPARAM)c, view ? view : g_frame, &g_spiritBusy);
    return true;
  }
};
CFrameKeyWatch g_keyWatch;

void AddMarkTipArea(const RECT& area, const security_record* s, CWnd* owner) {
  if (g_MarkTips) g_MarkTips->AddHotArea(area, s, owner);
}

std::string MarkText(const security_record* s) {
  std::string text;
  return GetStockMarkText(&text, s, 1) ? text : std::string();
}

}  // namespace

void InstallFrameKbdSpirit(CWnd* frame) {
  if (qApp) {
    if (frame && !g_frame) qApp->installEventFilter(&g_keyWatch);
    if (!frame && g_frame) qApp->removeEventFilter(&g_keyWatch);
  }
  g_frame = frame;
  SetKbdChoiceHost(frame ? &g_frameHost : nullptr);
  SetMarkTipAreaSink(frame ? &AddMarkTipArea : nullptr);
  SetStockMarkTextSource(frame ? &MarkText : nullptr);
  g_KbdOftenUseIndicators = g_UserSettings.nOftenUseZb;
  g_KbdOnlyHk = g_LoginConfig.OnlyHK;
  g_InfoMenuSwitches.infoHost = g_LoginConfig.InfoHostCount > 0;
  g_InfoMenuSwitches.webInfo = g_LoginConfig.HasWebInfo || !g_LoginConfig.WebInfoURL.empty();
  g_InfoMenuSwitches.externInfo = g_UserSettings.EXTERNINFO;
  if (frame) {   // the indicator and information titles of the menus
    BuildIndicatorMenu();
    BuildIndicatorTitles();
    BuildInfoMenuTitles();
  }
}

int FrameWizardChar(CWnd* frame, WPARAM wParam) {
  if (g_spiritBusy) return 0;
  return HandleWizardKey(WM_CHAR, wParam, frame, &g_spiritBusy);
}
