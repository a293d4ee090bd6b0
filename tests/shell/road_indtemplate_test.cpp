// The road through an indicator template on the analysis chart: the
// windows' indicators saved with 指标模板/当前组合另存为模板 under a name
// typed into the dialog, then another indicator chosen in the spirit for the
// lower window, and the template picked from the 指标模板 menu puts the
// saved indicators back; the template is in the user's template file.
#include <gtest/gtest.h>

#include <string>

#include "formula/index_template_dlg.h"
#include "formula/pri_pack.h"
#include "platform/core/gbk.h"
#include "units/fxt/fxt_unit.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadIndTemplateTest : public RoadTest {
protected:
  // The indicator's name of a window: its title up to "(" or its first blank.
  std::string Indicator(int w) const {
    std::string t = PaneTitle(w);
    t.erase(0, t.find_first_not_of(' '));
    return t.substr(0, t.find_first_of("( "));
  }
  // A right click low in the window's plot, left of its lines' ends, and the
  // menu's item chosen.
  void RightClickWindow(int w, const std::string& item) {
    Menus().ChoosePath(item);
    Click([this] { return ActiveWidget(); },
          [this, w] {
            CFxtUnit* f = ActiveAnalysisChart();
            if (!f || w >= f->WindowCount()) return QPoint();
            const window_record& win = f->Window(w);
            return QPoint(f->rect.left + win.plot.left + 3, f->rect.top + win.frame.top + 8);
          },
          Qt::RightButton);
  }
};

TEST_F(RoadIndTemplateTest, ASavedTemplatePutsItsIndicatorsBack) {
  OpenAnalysisChartFromGrid();
  CFxtUnit* f = ActiveAnalysisChart();
  ASSERT_NE(nullptr, f);
  const int last = f->WindowCount() - 1;
  ASSERT_GE(last, 1);
  const std::string saved = Indicator(last);
  ASSERT_FALSE(saved.empty()) << PaneTitle(last);
  const int before = g_IndexTemplateCount;
  std::string caption;
  OnNextDialog([&](CDialog& d) {
    auto* dlg = dynamic_cast<CIndexTemplateDlg*>(&d);
    ASSERT_NE(nullptr, dlg);
    caption = d.windowTitle().toStdString();
    ClickMiddle(&dlg->NameEdit());
    Type("Tpl1");
    ClickMiddle(&dlg->DeleteButton());   // "保存" in this mode
  });
  RightClickWindow(last, "指标模板/当前组合另存为模板");
  ASSERT_TRUE(WaitFor([&] { return !caption.empty() && !OpenWindow<CIndexTemplateDlg>(); }))
      << "no template dialog; menu " << LastMenu().size() << " items; messages " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ("另存为指标模板", caption);
  ASSERT_EQ(before + 1, g_IndexTemplateCount) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ("Tpl1", GbkToUtf8(std::string(FieldText(g_IndexTemplates[before].name, 32))));

  // Another indicator in the lower window.
  const std::string other = saved == "KDJ" ? "OBV" : "KDJ";
  Type(QString::fromStdString(other).left(1));
  AwaitSpirit();
  Type(QString::fromStdString(other).mid(1));
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Indicator(last) == other; })) << "the lower window shows " << PaneTitle(last);

  // The template from the menu: the saved indicator is back.
  RightClickWindow(last, "指标模板/Tpl1");
  EXPECT_TRUE(WaitFor([&] { return Indicator(last) == saved; }))
      << "the lower window shows " << PaneTitle(last) << "; menu " << LastMenu().size() << " items";
}

}  // namespace
