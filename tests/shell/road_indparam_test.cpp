// The road through an indicator's parameters on the analysis chart: a right
// click on the name of a window's indicator line in its title selects it and
// its menu offers 调整指标参数; the parameter dialog takes a new value for
// the first parameter, and as it closes the window computes the indicator
// again: the title shows the new parameter and the line's values move. The
// dialog's 恢复缺省 puts the default back.
#include <gtest/gtest.h>

#include <string>

#include "formula/index_param_dlg.h"
#include "units/fxt/fxt_unit.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadIndParamTest : public RoadTest {
protected:
  // The first indicator window below the main one whose indicator has parameters ("MACD(12,26,9)").
  int ParamWindow() const {
    CFxtUnit* f = ActiveAnalysisChart();
    if (!f) return -1;
    for (int w = 1; w < f->WindowCount(); ++w) {
      const std::string t = PaneTitle(w);
      const std::size_t open = t.find('('), close = t.find(')');
      if (open != std::string::npos && close != std::string::npos && close > open + 1 && f->Window(w).titleCount > 0) return w;
    }
    return -1;
  }
  // The indicator's name with its parameters: the title up to ")".
  std::string Head(int w) const {
    const std::string t = PaneTitle(w);
    const std::size_t close = t.find(')');
    return close == std::string::npos ? t : t.substr(0, close + 1);
  }
  // A right click on the name of the window's first title item, with the menu's item chosen.
  // (The title read above leaves its items unplaced until the window paints:
  // the chart is painted first, as the screen shows it.)
  void RightClickTitle(int w, const std::string& item) {
    Then([this] {
      if (CFxtUnit* f = ActiveAnalysisChart()) f->ProcessMsg(WM_PAINT, 0, 0);
    });
    Menus().ChoosePath(item);
    Click([this] { return ActiveWidget(); },
          [this, w] {
            CFxtUnit* f = ActiveAnalysisChart();
            if (!f || w >= f->WindowCount()) return QPoint();
            const window_record& win = f->Window(w);
            return QPoint(f->rect.left + (win.titles[0].left + win.titles[0].right) / 2, f->rect.top + win.frame.top + 8);
          },
          Qt::RightButton);
  }
};

TEST_F(RoadIndParamTest, TheFirstParameterChangedInTheDialogIsDrawnAtOnce) {
  OpenAnalysisChartFromGrid();
  ASSERT_TRUE(WaitFor([&] { return ParamWindow() >= 0; })) << "no indicator window with parameters; " << PaneTitle(1);
  const int w = ParamWindow();
  const std::string before = Head(w), titleBefore = PaneTitle(w);
  const std::size_t open = before.find('('), comma = before.find_first_of(",)", open);
  const std::string first = before.substr(open + 1, comma - open - 1);
  const std::string wanted = first == "7" ? "8" : "7";
  std::string caption;
  OnNextDialog([&](CDialog& d) {
    auto* dlg = dynamic_cast<CIndexParamDlg*>(&d);
    ASSERT_NE(nullptr, dlg);
    caption = d.windowTitle().toStdString();
    ClickMiddle(&dlg->Panel().Edit(0));
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QString::fromStdString(wanted));
    Then([this, dlg] { ClickMiddle(dlg->GetDlgItem(IDOK)); });
  });
  RightClickTitle(w, "调整指标参数");
  ASSERT_TRUE(WaitFor([&] { return !caption.empty() && !OpenWindow<CIndexParamDlg>(); }))
      << "the menu opened no parameter dialog; dialogs " << DialogsSeen() << ", menu " << LastMenu().size() << " items";
  const std::string name = before.substr(before.find_first_not_of(' '), open - before.find_first_not_of(' '));
  EXPECT_EQ("[" + name + "]指标参数调整", caption);
  const std::string after = before.substr(0, open + 1) + wanted + before.substr(comma);
  EXPECT_TRUE(WaitFor([&] { return Head(w) == after; })) << "the title reads " << PaneTitle(w) << ", wanted " << after;
  EXPECT_NE(titleBefore.substr(before.size()), PaneTitle(w).substr(Head(w).size())) << "the values stayed " << PaneTitle(w);

  // 恢复缺省 and 关闭: the default is back on the chart.
  caption.clear();
  OnNextDialog([&](CDialog& d) {
    auto* dlg = dynamic_cast<CIndexParamDlg*>(&d);
    ASSERT_NE(nullptr, dlg);
    caption = d.windowTitle().toStdString();
    ClickMiddle(&dlg->RestoreButton());
    Then([this, dlg] { ClickMiddle(dlg->GetDlgItem(IDOK)); });
  });
  RightClickTitle(w, "调整指标参数");
  ASSERT_TRUE(WaitFor([&] { return !caption.empty() && !OpenWindow<CIndexParamDlg>(); })) << "the second dialog did not open";
  EXPECT_TRUE(WaitFor([&] { return Head(w) == before; })) << "the title reads " << PaneTitle(w) << ", wanted " << before;
}

}  // namespace
