// The analysis chart's templates and formula commands: a template applied to
// a chart of a custom layout rebuilds its windows, a standard-page chart only
// keeps the names, templates shown and left again, the chart taken as a
// template, bound templates on a new security, signals removed, and the
// formula editor opened only behind the stored formula password.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "controls/password_dlg.h"
#include "formula/pri_pack.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/dialog.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_unit.h"

namespace {

// Changes the windows of an offline CFxtUnit through templates, messages and menu commands, and
// reads back which formula stands in each window. MakeChart brings a chart to its usual three
// windows with bars; a test then applies or shows a template and checks names, kinds and the
// chart's own remembered settings. Template tables, bindings and the formula interface are global:
// the fixture empties the tables around each test, while a test that alters formulas or the editor
// hook puts them back itself.
index_template Tpl(const char* name, int period, std::vector<const char*> windows) {
  index_template t{};
  // The record starts zeroed and at most 31 characters are copied, which leaves a zero behind a
  // longer name.
  std::strncpy(t.name, name, 31);
  t.windowCount = (std::int16_t)windows.size();
  t.period = (std::int16_t)period;
  // Entry 0 is the main window's indicator, the later ones belong to the windows below it. An
  // empty string leaves the entry without a name.
  for (std::size_t i = 0; i < windows.size(); ++i) std::strncpy(t.formula[i], windows[i], 31);
  return t;
}

// Gives the name of the first formula of the kind in a window. With the default kind the K-line in
// window 0 is passed over, so slots K-line, BOLL give "BOLL", and an empty result means that the
// window has no indicator. strnlen stops at 14 characters in case the name fills its field.
std::string FirstName(const CFxtUnit& c, int w, int kind = FXT_KIND_INDEX) {
  const window_record& r = c.Window(w);
  for (int i = 0; i < r.slotCount; ++i)
    if (r.slot[i] && r.slot[i]->kind == kind) return std::string(r.slot[i]->name, strnlen(r.slot[i]->name, 14));
  return "";
}
// Lists the kinds in slot order; the tests also use its size as the number of formulas in a
// window.
std::vector<int> Kinds(const CFxtUnit& c, int w) {
  std::vector<int> v;
  for (int i = 0; i < c.Window(w).slotCount; ++i) v.push_back(c.Window(w).slot[i]->kind);
  return v;
}

// Counted outside the fixture because the editor hook is installed as a plain function, which
// cannot capture a test's variables.
int g_editorCalls = 0;
int CountingEditor(CalcInterface*, int, int, int) {
  ++g_editorCalls;
  return 1;
}

class FxtTemplates : public ::testing::Test {
protected:
  void SetUp() override {
    g_Online = 0;
    ResetTemplateTables();
    // Message boxes are recorded and answered with OK at once, so a test can check their text and
    // never waits for a user.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      m_boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ResetTemplateTables();
  }
  // Builds a chart of 600000 in period 4. With inLayout 1 ApplyTemplate rebuilds the windows, with
  // 0 it only stores the names. Setting the security also looks up template bindings, so a test
  // must fill those tables before calling this.
  std::unique_ptr<CFxtUnit> MakeChart(int inLayout) {
    unit_create_info info;
    info.unitType = FXT_UNIT;
    info.unitIndex = 1;
    info.inLayout = inLayout;
    auto c = std::make_unique<CFxtUnit>(&info);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(600, 400));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->SetPeriod(4, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    c->LayoutWindows();
    c->LayoutBars(1, 0);
    return c;
  }
  kvtest::ChartMarket market{200};
  std::vector<std::string> m_boxes;
};

TEST_F(FxtTemplates, ApplyingATemplateToALayoutChartChangesItsWindows) {
  auto c = MakeChart(1);
  ASSERT_EQ(c->WindowCount(), 3);
  ASSERT_GT(c->BarCount(), 0);
  EXPECT_EQ(FirstName(*c, 1), "VOL");
  // Period 5 and four windows both differ from what MakeChart sets up, so each change can be seen.
  const index_template t = Tpl("four", 5, {"BOLL", "RSI", "KDJ", "WR"});
  c->ApplyTemplate(&t, 1);
  ASSERT_EQ(c->WindowCount(), 4);
  EXPECT_EQ(FirstName(*c, 1), "RSI");
  EXPECT_EQ(FirstName(*c, 2), "KDJ");
  EXPECT_EQ(FirstName(*c, 3), "WR");
  EXPECT_EQ(FirstName(*c, 0), "BOLL");
  EXPECT_EQ(c->m_period, 5);   // the template's period (no template was shown)
  EXPECT_EQ(Kinds(*c, 0)[0], FXT_KIND_KLINE);
  // The windows were computed: RSI has values on the last bar.
  const formula_instance* rsi = c->Window(1).slot[0];
  ASSERT_TRUE(rsi->outputs[0]);
  // The last bar is looked at because an indicator may have no value on its first bars, before it
  // has enough data.
  EXPECT_FALSE(IsZeltarMissing(rsi->outputs[0][c->BarCount() - 1]));
  // The chart as a template again.
  index_template back;
  // Reading the chart back must give the same count, period and names that were applied.
  c->GetTemplate(&back);
  EXPECT_EQ(back.windowCount, 4);
  EXPECT_EQ(back.period, 5);
  EXPECT_STREQ(back.formula[0], "BOLL");
  EXPECT_STREQ(back.formula[3], "WR");
}

TEST_F(FxtTemplates, CountsOutOfRangeAndStandardPageCharts) {
  auto c = MakeChart(1);
  for (int n : {0, 11}) {
    index_template t = Tpl("x", 4, {"RSI"});
    // Tpl sets the count from its list, so the bad value is written over it. A refused template
    // must leave the chart as it was, not partly changed.
    t.windowCount = (std::int16_t)n;
    c->ApplyTemplate(&t, 1);
    EXPECT_EQ(c->WindowCount(), 3);
    EXPECT_EQ(FirstName(*c, 1), "VOL");
  }
  auto s = MakeChart(0);
  const index_template t = Tpl("two", 6, {"", "RSI"});
  s->ApplyTemplate(&t, 1);
  EXPECT_EQ(s->WindowCount(), 3);
  EXPECT_EQ(FirstName(*s, 1), "VOL");
  EXPECT_EQ(s->m_period, 4);
  // The visible windows stay, but the template is taken into the chart's own settings: name 1, its
  // count of 2, and no main indicator since entry 0 is empty.
  EXPECT_EQ(s->m_ownWindowFormula[1], "RSI");
  EXPECT_EQ(s->m_ownDefaultWindowCount, 2);
  EXPECT_EQ(s->m_ownMainShown, 0);
}

TEST_F(FxtTemplates, ShownTemplatesAndBindings) {
  g_IndexTemplates[0] = Tpl("Two", -1, {"", "RSI"});
  g_IndexTemplateCount = 1;
  auto c = MakeChart(0);
  // The wParam is the index in g_IndexTemplates, here the only entry.
  c->ProcessMsg(1156, 0, 0);
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_EQ(FirstName(*c, 1), "RSI");
  EXPECT_EQ(c->m_templateActive, 1);
  EXPECT_EQ(FirstName(*c, 0), "");   // a template without a main-chart indicator shows none
  // Leaving the template brings back the three windows from before it was shown.
  c->ProcessMsg(1157, 0, 0);
  EXPECT_EQ(c->m_templateActive, 0);
  EXPECT_EQ(c->WindowCount(), 3);
  EXPECT_EQ(FirstName(*c, 1), "VOL");
  EXPECT_EQ(FirstName(*c, 2), "MACD");
  // A security bound to the template opens with it.
  template_binding b{};
  b.market = 1;
  std::strcpy(b.code, "600000");
  // Written in lower case while the template is called "Two": the lookup must ignore case.
  std::strcpy(b.templateName, "two");
  g_TemplateBindings[0] = b;
  g_TemplateBindingCount = 1;
  auto d = MakeChart(0);
  EXPECT_EQ(d->WindowCount(), 2);
  EXPECT_EQ(FirstName(*d, 1), "RSI");
  // This security has no binding, so the bound template is left and the count goes back to three.
  d->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("000001", 0), 0);
  EXPECT_EQ(d->WindowCount(), 3);
}

TEST_F(FxtTemplates, RemovingSignalsTakesTheSystemAndWhatCameAfter) {
  auto c = MakeChart(0);
  // Group 2 holds the trading systems and group 0 the indicators; both have a MACD, so the group
  // decides which one is found.
  const long sys = g_CalcInterface->GetIndexNo(2, "MACD");
  ASSERT_GE(sys, 0);
  EXPECT_EQ(c->HasSignalIndicator(), 0);
  ASSERT_EQ(c->ShowSignalFormula(FXT_KIND_SYSTEM, (int)sys), 1);
  EXPECT_EQ(c->HasSignalIndicator(), 1);
  const std::size_t before = Kinds(*c, 0).size();
  // The same system again: removed and appended once more.
  ASSERT_EQ(c->ShowSignalFormula(FXT_KIND_SYSTEM, (int)sys), 1);
  EXPECT_EQ(Kinds(*c, 0).size(), before);
  formula_instance* later = c->GetFormulaByName(FXT_KIND_INDEX, "BOLL", -1);
  ASSERT_TRUE(c->AddToWindow(0, later));
  // Read before RemoveSignals takes the instance out of the window; the pointer is not used after
  // that.
  const int laterNo = later->number;
  c->RemoveSignals();
  EXPECT_EQ(c->HasSignalIndicator(), 0);
  // The count before included the system. With 3 formulas then, BOLL makes 4, and removing the
  // system and BOLL leaves 2, one less than before.
  EXPECT_EQ(Kinds(*c, 0).size(), before - 1);
  EXPECT_EQ(FirstName(*c, 0), "MA");
  // The indicator removed along with the system is remembered by its number.
  EXPECT_EQ(c->m_removedRing[0], laterNo);
  EXPECT_EQ(c->m_systemSignal, nullptr);
}

TEST_F(FxtTemplates, FixedCommandsAndDeletingTheLastIndicator) {
  auto c = MakeChart(0);
  // Template commands put their formula into the active window.
  c->m_activeWindow = 1;
  c->OnTemplateCommand(34013);   // ROC
  EXPECT_EQ(FirstName(*c, 1), "ROC");
  const long macd = g_CalcInterface->GetIndexNo(0, "MACD");
  ASSERT_EQ(g_CalcInterface->DeleteFormula(0, macd), 1);
  c->OnTemplateCommand(33996);   // MACD is gone
  // The whole list is compared, so this also shows that the ROC command before it raised no box.
  // The window keeps ROC when the formula is not found.
  EXPECT_EQ(m_boxes, std::vector<std::string>{"找不到指标 : MACD"});
  EXPECT_EQ(FirstName(*c, 1), "ROC");
  // The formula interface is shared, so the deleted MACD has to come back for the other tests.
  g_CalcInterface->RestoreBuiltins(0);
  // A window with only a special chart: 33254 does nothing.
  c->SetWindowFormula(2, 7, FXT_KIND_SPECIAL, 1);
  // Command 33254 goes by this field, not by m_activeWindow, which is still 1 here.
  c->m_secondActiveWindow = 2;
  const int count = c->WindowCount();
  c->OnFormulaCommand(33254);
  EXPECT_EQ(c->WindowCount(), count);
  c->m_secondActiveWindow = 1;
  c->OnFormulaCommand(33254);
  // Window 1 holds an indicator, so this time the command takes the window away: 3 becomes 2.
  EXPECT_EQ(c->WindowCount(), count - 1);
}

TEST_F(FxtTemplates, TheEditorOpensOnlyBehindTheStoredPassword) {
  ZeltarFormula f;
  f.group = 0;
  f.name = "SECRET";
  f.text = "A:C;";
  f.password = "密码12";
  std::string err;
  // The index -1 adds a new formula; the result is its number, or negative with the reason in err.
  const long n = g_CalcInterface->SetFormula(0, -1, f, &err);
  ASSERT_GE(n, 0) << err;
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, n);
  char stored[20];
  // A copy, because the record itself is compared with it after both prompts.
  std::memcpy(stored, info->password, 20);
  ASSERT_NE(stored[0], 0);
  auto c = MakeChart(0);
  c->SetWindowFormula(1, (int)n, FXT_KIND_INDEX, 1);
  formula_instance* inst = c->Window(1).slot[0];
  ASSERT_EQ(inst->number, n);
  // The hook is global; the previous one is kept and put back at the end.
  const ZeltarEditorHook prev = CalcInterface::GetEditorHook();
  CalcInterface::SetEditorHook(&CountingEditor);
  g_editorCalls = 0;
  int prompts = 0;
  {
    // The hook plays the user: it runs when the modal dialog opens, types a password and presses
    // the buttons.
    CModalDialogHook hook([&](CDialog& d) {
      ++prompts;
      auto& p = static_cast<CPasswordDlg&>(d);
      EXPECT_EQ(p.m_label, "SECRET");
      p.Edit().SetText("密码1");
      d.SendMessage(WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(d.IsWindowVisible());   // wrong: stays open
      // A wrong password leaves the dialog open, so it takes Cancel to end it and let EditFormula
      // return 0.
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(c->EditFormula(inst), 0);
  }
  EXPECT_EQ(g_editorCalls, 0);
  {
    CModalDialogHook hook([&](CDialog& d) {
      ++prompts;
      static_cast<CPasswordDlg&>(d).Edit().SetText("密码12");
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(c->EditFormula(inst), 1);
  }
  // One prompt for each EditFormula call: the failed try stayed in the same dialog, and a refusal
  // is not remembered for the second call.
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(g_editorCalls, 1);
  // The record still holds the enciphered block, untouched.
  EXPECT_EQ(std::memcmp(g_CalcInterface->GetIndexInfo(0, n)->password, stored, 20), 0);
  // The check expects GBK bytes, while the literals here are UTF-8, so they are converted first.
  EXPECT_TRUE(CheckFormulaPassword(stored, Utf8ToGbk("密码12")));
  // A shorter beginning, a longer text and an empty one all fail: the whole password has to match.
  EXPECT_FALSE(CheckFormulaPassword(stored, Utf8ToGbk("密码1")));
  EXPECT_FALSE(CheckFormulaPassword(stored, Utf8ToGbk("密码123")));
  EXPECT_FALSE(CheckFormulaPassword(stored, ""));
  CalcInterface::SetEditorHook(prev);
}

}  // namespace

namespace {

TEST_F(FxtTemplates, TheTemplateMenuMakesATemplateTheChartsOwn) {
  g_IndexTemplates[0] = Tpl("Two", -1, {"BOLL", "RSI"});
  g_IndexTemplateCount = 1;
  auto c = MakeChart(0);
  // The command number is 34110 plus the template's index. With one template, 34111 means index 1,
  // which does not exist; the command still counts as handled.
  EXPECT_EQ(c->ProcessMsg(WM_COMMAND, 34110 + 1, 0), 1);   // no such template: nothing
  EXPECT_EQ(c->WindowCount(), 3);
  c->ProcessMsg(WM_COMMAND, 34110, 0);
  EXPECT_EQ(c->m_templateActive, 0);   // made the default, then the own windows rebuilt
  EXPECT_EQ(c->m_boundTemplateIndex, 0);
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_EQ(FirstName(*c, 0), "BOLL");
  EXPECT_EQ(FirstName(*c, 1), "RSI");
  // The template's names have replaced the chart's own, which is why the windows survive a change
  // of security. A template that is only shown or bound is left again.
  EXPECT_EQ(c->m_ownWindowFormula[1], "RSI");
  // The same windows once more for the next security.
  c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("000001", 0), 0);
  EXPECT_EQ(c->WindowCount(), 2);
}

}  // namespace

namespace {

TEST_F(FxtTemplates, SelectionCommandsActOnThePickedFormula) {
  auto c = MakeChart(0);
  const long sys = g_CalcInterface->GetIndexNo(2, "MACD");
  ASSERT_EQ(c->ShowSignalFormula(FXT_KIND_SYSTEM, (int)sys), 1);
  const window_record& w = c->Window(0);
  int slot = -1;
  for (int i = 0; i < w.slotCount; ++i)
    if (w.slot[i]->kind == FXT_KIND_SYSTEM) slot = i;
  ASSERT_GE(slot, 0);
  // Stands in for a mouse click on the formula. Window, slot and kind must describe a formula that
  // is really there, hence the search for its slot above.
  c->m_pick.active = 1;
  c->m_pick.window = 0;
  c->m_pick.slot = slot;
  c->m_pick.kind = FXT_KIND_SYSTEM;
  int shown = 0;
  // The hook must exist before message 1128 is sent, since the dialog opens and closes inside that
  // call.
  CModalDialogHook hook([&](CDialog& d) {
    ++shown;
    EXPECT_EQ(d.GetWindowText(), "[MACD]交易系统指示参数调整");
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  c->ProcessMsg(1128, 0, 0);   // the picked trading system's parameters
  EXPECT_EQ(shown, 1);
  // The chart menu's template commands are live.
  EXPECT_EQ(FxtMenuGreyReason(34104), nullptr);
  EXPECT_EQ(FxtMenuGreyReason(34110), nullptr);
  EXPECT_EQ(FxtMenuGreyReason(34018), nullptr);
}

}  // namespace

namespace {

TEST_F(FxtTemplates, LeavingATemplateRestoresTheWindowsTheUserHad) {
  g_IndexTemplates[0] = Tpl("Two", -1, {"BOLL", "KDJ"});
  g_IndexTemplateCount = 1;
  auto c = MakeChart(0);
  // One formula and the window count are changed first, so the restored state can be told from the
  // standard one of three windows with VOL.
  c->SetWindowFormula(1, (int)g_CalcInterface->GetIndexNo(0, "RSI"), FXT_KIND_INDEX, 1);
  c->ProcessMsg(1145, 4, 0);
  ASSERT_EQ(c->WindowCount(), 4);
  c->ProcessMsg(1156, 0, 0);
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_EQ(FirstName(*c, 0), "BOLL");
  EXPECT_EQ(FirstName(*c, 1), "KDJ");
  c->ProcessMsg(1157, 0, 0);
  // Four windows are the user's count, neither the template's two nor the standard three. RSI is
  // the user's choice as well, while MA and MACD were there from the start.
  EXPECT_EQ(c->WindowCount(), 4);
  EXPECT_EQ(FirstName(*c, 0), "MA");
  EXPECT_EQ(FirstName(*c, 1), "RSI");
  EXPECT_EQ(FirstName(*c, 2), "MACD");
}

}  // namespace
