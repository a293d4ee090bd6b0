// The trader's road through the formula tools: the formula manager from the
// 功能 menu, a new indicator written in its editor (a syntax error first,
// shown where it stands), saved, chosen on the analysis chart and drawn;
// edited again while the chart shows it. The condition screening with the
// download of the day data it asks for: the local days are the chart's.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/condition_xg_dlg.h"
#include "formula/warn_lists.h"
#include "libs/zeltar_ui/formula_editor_dlg.h"
#include "pages/com_view.h"
#include "units/fxt/fxt_unit.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

std::string U8(const QString& s) { return s.toUtf8().toStdString(); }

// The push button of a window with this text (null when none).
QPushButton* ButtonOf(QWidget* top, const char* text) {
  if (!top) return nullptr;
  for (QPushButton* b : top->findChildren<QPushButton*>())
    if (b->isVisible() && b->text() == QString::fromUtf8(text)) return b;
  return nullptr;
}

class RoadRtoolsTest : public RoadTest {
protected:
  static CFormulaManagerDlg* Manager() { return OpenWindow<CFormulaManagerDlg>(); }
  static CFormulaEditorDlg* Editor() { return OpenWindow<CFormulaEditorDlg>(); }
  static QWidget* ManagerWidget() { return Manager(); }
  static QWidget* EditorWidget() { return Editor(); }

  // Queued: a click in the middle of the button of whichever window top()
  // names when the click is delivered.
  void ClickButton(std::function<QWidget*()> top, const char* text) {
    Click([top, text] { return static_cast<QWidget*>(ButtonOf(top(), text)); },
          [top, text] {
            QPushButton* b = ButtonOf(top(), text);
            return b ? b->rect().center() : QPoint();
          });
  }
  // Queued: waits until the window is shown and active.
  void AwaitWindow(std::function<QWidget*()> top, const std::string& what) {
    Await([top] { QWidget* w = top(); return w && w->isVisible() && QApplication::activeWindow() == w; }, what);
  }
  // Queued: a click into a field of the editor, then the text typed there.
  void TypeInto(std::function<QWidget*()> field, const QString& text) {
    Click(field, [field] { QWidget* w = field(); return w ? w->rect().center() : QPoint(); });
    Type(text);
  }
  // Queued: the text typed line by line into the editor's formula text.
  void TypeFormula(const std::vector<QString>& lines) {
    TypeInto([] { return Editor() ? static_cast<QWidget*>(Editor()->textEdit()->viewport()) : nullptr; }, "");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) Key(Qt::Key_Return);
      Type(lines[i]);
    }
  }
  // Queued: a double click on a cell of the parameter table, the text typed
  // over what it holds and Enter.
  void EditCell(int row, int column, const QString& text) {
    Queue2DClick(row, column);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(text);
    Key(Qt::Key_Return);
  }
  void Queue2DClick(int row, int column) {
    Then([row, column] {
      CFormulaEditorDlg* e = Editor();
      if (!e) return;
      QTableWidget* t = e->paramTable();
      const QRect r = t->visualItemRect(t->item(row, column));
      QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    });
  }
  // Queued: the manager's row whose text starts with name, clicked.
  void ClickFormulaRow(const char* name) {
    Then([name] {
      CFormulaManagerDlg* m = Manager();
      if (!m) return;
      for (int i = 0; i < m->list()->count(); ++i)
        if (m->list()->item(i)->text().startsWith(QString::fromUtf8(name) + " ")) {
          QListWidgetItem* item = m->list()->item(i);
          m->list()->scrollToItem(item);
          QTest::mouseClick(m->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                            m->list()->visualItemRect(item).center());
        }
    });
  }
  static bool ManagerLists(const char* name) {
    CFormulaManagerDlg* m = Manager();
    if (!m) return false;
    for (int i = 0; i < m->list()->count(); ++i)
      if (m->list()->item(i)->text().startsWith(QString::fromUtf8(name) + " ")) return true;
    return false;
  }
  // The indicator typed in the spirit on the chart page and Enter.
  void ChooseInSpirit(const QString& name) {
    Type(name.left(1));
    AwaitSpirit();
    Type(name.mid(1));
    Key(Qt::Key_Return);
  }

  // 功能/公式管理器, 新建, a name, one parameter N (1..100, 5) and the text;
  // 确定 and 关闭. syntaxError first tries a text with a fault in its third
  // line and notes what the editor said and where its caret stood.
  void WriteIndicator(const char* name, bool syntaxError) {
    PickFromMenu("功能", "公式管理器");
    AwaitWindow(ManagerWidget, "the formula manager");
    ClickButton(ManagerWidget, "新建");
    AwaitWindow(EditorWidget, "the formula editor");
    TypeInto([] { return Editor() ? static_cast<QWidget*>(Editor()->nameEdit()) : nullptr; }, name);
    TypeInto([] { return Editor() ? static_cast<QWidget*>(Editor()->descEdit()) : nullptr; }, "my ma");
    EditCell(0, 0, "N");
    EditCell(0, 1, "1");
    EditCell(0, 2, "100");
    EditCell(0, 3, "5");
    EditCell(0, 4, "1");
    if (syntaxError) {
      TypeFormula({"MA1:MA(CLOSE,N);", "CROSS(CLOSE,MA1);", "X:=CLOSE+;"});
      ClickButton(EditorWidget, "测试公式");
      Then([this] {
        CFormulaEditorDlg* e = Editor();
        if (!e) return;
        errorText = U8(e->messageLabel()->text());
        const QTextCursor c = e->textEdit()->textCursor();
        errorLine = c.blockNumber() + 1;
        errorColumn = c.positionInBlock() + 1;
        errorFocus = e->textEdit()->hasFocus();
      });
      // The faulty line goes: Ctrl+End and Backspace over it.
      Click([] { return Editor() ? static_cast<QWidget*>(Editor()->textEdit()->viewport()) : nullptr; },
            [] { return QPoint(5, 5); });
      Key(Qt::Key_End, Qt::ControlModifier);
      for (int i = 0; i < 11; ++i) Key(Qt::Key_Backspace);
    } else {
      TypeFormula({"MA1:MA(CLOSE,N);", "CROSS(CLOSE,MA1);"});
    }
    ClickButton(EditorWidget, "确定");
    Await([] { return Editor() == nullptr; }, "the editor to close after 确定");
    Then([this, name] {
      listedAfterSave = ManagerLists(name);
      CFormulaManagerDlg* m = Manager();
      QListWidgetItem* cur = m ? m->list()->currentItem() : nullptr;
      currentAfterSave = cur ? U8(cur->text()) : std::string();
    });
    ClickButton(ManagerWidget, "关闭");
    ASSERT_TRUE(WaitFor([] { return Manager() == nullptr && Editor() == nullptr; }))
        << "the formula manager stayed open; the editor says: "
        << (Editor() ? U8(Editor()->messageLabel()->text()) : std::string("(closed)"));
  }

  // 功能/公式管理器, the formula's row, 修改, the current value of N typed
  // over, 确定 and 关闭.
  void ChangeCurrentValue(const char* name, const char* value) {
    PickFromMenu("功能", "公式管理器");
    AwaitWindow(ManagerWidget, "the formula manager");
    ClickFormulaRow(name);
    ClickButton(ManagerWidget, "修改");
    AwaitWindow(EditorWidget, "the formula editor");
    EditCell(0, 5, value);
    ClickButton(EditorWidget, "确定");
    Await([] { return Editor() == nullptr; }, "the editor to close after 确定");
    ClickButton(ManagerWidget, "关闭");
    ASSERT_TRUE(WaitFor([] { return Manager() == nullptr && Editor() == nullptr; })) << "the formula manager stayed open";
  }

  // Whether the pane's title starts with this indicator and its parameters.
  bool PaneShows(int window, const std::string& head) const {
    const std::string t = PaneTitle(window);
    const std::size_t at = t.find_first_not_of(' ');
    return at != std::string::npos && t.compare(at, head.size(), head) == 0;
  }

  std::string errorText;
  int errorLine = 0, errorColumn = 0;
  bool errorFocus = false;
  bool listedAfterSave = false;
  std::string currentAfterSave;   // the manager's current row after the save
};

// A new indicator: the syntax error is named with its line and column and the
// caret stands there; saved, it is listed, the spirit offers it on the chart
// and its pane draws it with its parameter.
TEST_F(RoadRtoolsTest, ANewIndicatorIsSavedChosenAndDrawn) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  ASSERT_NO_FATAL_FAILURE(WriteIndicator("MYMA", true));
  EXPECT_NE(std::string::npos, errorText.find("第3行第10列")) << errorText;
  EXPECT_EQ(3, errorLine);
  EXPECT_EQ(10, errorColumn);
  EXPECT_TRUE(errorFocus) << "the caret at the fault is not shown: the formula text has not the keyboard";
  EXPECT_TRUE(listedAfterSave) << "the manager does not list the saved formula";
  EXPECT_EQ(0u, currentAfterSave.rfind("MYMA ", 0)) << "the manager's current row is \"" << currentAfterSave << "\"";
  EXPECT_NE(std::string::npos, ReadFile("Z0002/zeltar.fml").find("MYMA")) << "the user's library does not hold it";
  FrameWidget()->activateWindow();
  ChooseInSpirit("MYMA");
  EXPECT_TRUE(WaitFor([&] { return PaneShows(2, "MYMA(5)"); })) << "the lower pane shows " << PaneTitle(2);
}

// The indicator shown on the chart, edited in the formula manager: the chart
// computes it with the new current value as the manager closes.
TEST_F(RoadRtoolsTest, AnIndicatorEditedInTheManagerIsDrawnAnewOnTheChart) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  ASSERT_NO_FATAL_FAILURE(WriteIndicator("MYMA", false));
  FrameWidget()->activateWindow();
  ChooseInSpirit("MYMA");
  ASSERT_TRUE(WaitFor([&] { return PaneShows(2, "MYMA(5)"); })) << "the lower pane shows " << PaneTitle(2);
  // MA1 is the main pane's MA5 now, and its MA10 after the change.
  const auto valueOf = [](const std::string& title, const std::string& key) {
    const std::size_t at = title.find(key);
    return at == std::string::npos ? std::string() : title.substr(at + key.size(), title.find(' ', at) - at - key.size());
  };
  ASSERT_NO_FATAL_FAILURE(ChangeCurrentValue("MYMA", "10"));
  EXPECT_TRUE(WaitFor([&] { return PaneShows(2, "MYMA(10)"); }))
      << "after the change the lower pane shows " << PaneTitle(2);
  EXPECT_EQ(valueOf(PaneTitle(0), "MA10:"), valueOf(PaneTitle(2), "MA1:")) << PaneTitle(0) << " / " << PaneTitle(2);
}

// The condition screening's question about the local day data answered
// yes: the download brings the days the chart shows. Each local day of
// 000001 is the chart's bar of that date, and the local file holds every
// day of the chart before today.
TEST_F(RoadRtoolsTest, TheScreeningsDownloadKeepsTheDaysTheChartShows) {
  PickFromMenu("功能", "条件选股");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() != nullptr; })) << "功能/条件选股 opened no dialog";
  CConditionXgDlg* dlg = OpenWindow<CConditionXgDlg>();
  ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_ADD));
  ASSERT_TRUE(WaitFor([&] { return dlg->Conditions().records.size() == 1; })) << "加入条件 added no condition";
  OnNextDialog([](CDialog&) {});   // the download window works by itself
  openWindowLimitMs = 3 * road::StepLimitMs();
  ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_RUN));
  const bool done = WaitFor([&] { return DialogsSeen() == 1 && !dlg->IsRunning() && !dlg->Results().empty(); },
                            3 * road::StepLimitMs());
  openWindowLimitMs = 0;
  ASSERT_TRUE(done) << "the screening found nothing; messages: " << (boxes.empty() ? "none" : boxes.back());
  ClickMiddle(&dlg->Button(IDCANCEL));
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() == nullptr; })) << "关闭 left the screening open";
  // The local day file as the download wrote it (prices in hundredths).
  std::string path;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.path().filename() == "sz000001.day") path = e.path().string();
  ASSERT_NE("", path) << "no day file of 000001";
  std::vector<std::int32_t> dates;
  std::vector<double> closes;
  {
    const std::string bytes = [&] {
      std::ifstream f(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
      std::int32_t rec[8];
      std::memcpy(rec, bytes.data() + at, sizeof rec);
      dates.push_back(rec[0]);
      closes.push_back(rec[4] / 100.0);
    }
  }
  // The chart of 000001 from the spirit, its day bars.
  FrameWidget()->activateWindow();
  CFxtUnit* f = OpenAnalysis("000001");
  ASSERT_NE(nullptr, f) << "000001's analysis chart is not drawn";
  ASSERT_GT(f->BarCount(), 30);
  int compared = 0, missing = 0;
  for (int i = 0; i + 1 < f->BarCount(); ++i) {   // the last bar is today's
    const bar_record& b = f->Bars()[i];
    const auto it = std::lower_bound(dates.begin(), dates.end(), b.date);
    if (it == dates.end() || *it != b.date) {
      ++missing;
      continue;
    }
    ++compared;
    EXPECT_NEAR(b.close, closes[(std::size_t)(it - dates.begin())], 0.006) << "the close of " << b.date;
  }
  EXPECT_EQ(0, missing) << "of " << f->BarCount() - 1 << " days of the chart the local file lacks " << missing
                        << " (it holds " << dates.size() << " days)";
  EXPECT_GT(compared, 30);
}

// The parameter fields of the condition screening's formula: Tab moves from
// one field to the next, as in the rest of the dialog (it was lost there).
TEST_F(RoadRtoolsTest, TabMovesThroughTheFormulaParameters) {
  PickFromMenu("功能", "条件选股");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() != nullptr; })) << "功能/条件选股 opened no dialog";
  CConditionXgDlg* dlg = OpenWindow<CConditionXgDlg>();
  AwaitActive(dlg);
  // The fields of MACD买入: SHORT 12, LONG 26, MID 9.
  const auto field = [dlg](const char* value) -> QLineEdit* {
    for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
      if (e->isVisible() && e->text() == value) return e;
    return nullptr;
  };
  ASSERT_TRUE(WaitFor([&] { return field("12") && field("26"); })) << "no parameter fields 12 and 26";
  QLineEdit* shortField = field("12");
  QLineEdit* longField = field("26");
  Click(shortField, shortField->rect().center());
  Await([shortField] { return shortField->hasFocus(); }, "the SHORT field to have the keyboard");
  Key(Qt::Key_Tab);
  Type("7");
  ASSERT_TRUE(WaitFor([&] { return longField->hasFocus() || shortField->text() != "12"; }));
  EXPECT_TRUE(longField->hasFocus()) << "Tab left the keyboard in the SHORT field";
  EXPECT_EQ("12", U8(shortField->text()));
  EXPECT_EQ("7", U8(longField->text())) << "the key typed after Tab";
  ClickMiddle(&dlg->Button(IDCANCEL));
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() == nullptr; }));
}

// Ctrl+Y on the chart opens the price alert of its security: its
// explanation shows whole (over two lines) and the % signs stand beside
// their edits, not under them.
TEST_F(RoadRtoolsTest, ThePriceAlertDialogShowsItsTextsWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  std::string title, note;
  bool noteWhole = false;
  int signs = 0, covered = 0;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    for (QLabel* l : d.findChildren<QLabel*>()) {
      if (!l->isVisible()) continue;
      const QRect at(l->mapTo(&d, QPoint(0, 0)), l->size());
      if (l->text().startsWith(QString::fromUtf8("股价上穿"))) {
        note = U8(l->text());
        const int needed = l->wordWrap() ? l->heightForWidth(l->width())
                                         : l->fontMetrics().horizontalAdvance(l->text()) <= l->width() ? 0 : 9999;
        noteWhole = needed <= l->height();
      }
      if (l->text().endsWith("%")) {
        ++signs;
        const int signX = at.left() + l->fontMetrics().horizontalAdvance(l->text()) - l->fontMetrics().horizontalAdvance("%");
        for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
          const QRect er(e->mapTo(&d, QPoint(0, 0)), e->size());
          if (e->isVisible() && er.top() < at.bottom() && er.bottom() > at.top() && signX >= er.left() &&
              signX < er.right())
            ++covered;
        }
      }
    }
    Key(Qt::Key_Escape);
  });
  Key(Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !QApplication::activeModalWidget(); })) << "Ctrl+Y opened nothing";
  EXPECT_NE(std::string::npos, title.find("条件预警")) << title;
  EXPECT_NE("", note) << "no explanation";
  EXPECT_TRUE(noteWhole) << "the explanation is cut off: " << note;
  EXPECT_EQ(2, signs) << "the % signs of the turnover and the ETF premium";
  EXPECT_EQ(0, covered) << "a % sign stands under its edit";
}

// A price alert set by Ctrl+Y on the chart is listed in 条件预警设置 with
// its break price whole in its column.
TEST_F(RoadRtoolsTest, TheConditionSettingsListTheBreakPriceWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  OnNextDialog([this](CDialog&) {
    Key(Qt::Key_A, Qt::ControlModifier);   // the upper break price has the keyboard
    Type("60.10");
    Key(Qt::Key_Return);
  });
  Key(Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !QApplication::activeModalWidget(); })) << "Ctrl+Y opened nothing";
  std::string upper, title;
  int needed = 0, width = 0;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    for (QTableView* v : d.findChildren<QTableView*>()) {
      if (!v->model() || v->model()->rowCount() < 1 || v->model()->columnCount() < 8) continue;
      upper = U8(v->model()->index(0, 3).data().toString());
      needed = v->fontMetrics().horizontalAdvance(QString::fromStdString(upper));
      width = v->columnWidth(3);
    }
    Key(Qt::Key_Escape);
  });
  PickFromMenu("功能", "条件预警设置");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 2 && !QApplication::activeModalWidget(); }))
      << "条件预警设置 opened nothing";
  EXPECT_NE(std::string::npos, title.find("条件预警设置")) << title;
  EXPECT_NE(std::string::npos, upper.find("60.100")) << "the upper break price reads \"" << upper << "\"";
  EXPECT_LE(needed + 6, width) << "\"" << upper << "\" is cut off in its column";
}

// The market radar through the morning: its list window from the menu, the
// radar switched on at its question; the row the user selects stays
// selected while newer events push it down, and 分析 opens its security.
class RoadRtoolsRadarTest : public RoadRtoolsTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60;   // the morning session, whatever the hour of the run
    o.clockRuns = true;
    SimMove move;   // one share jumps after its first watch-list answer
    move.market = 1;
    move.code = "600004";
    move.percent = 6;
    move.after = 1;
    o.moves.push_back(move);
  }
  static CWarnGPDlg* RadarList() {
    CWarnGPDlg* d = OpenWindow<CWarnGPDlg>();
    return d && d->Mode() == 0 ? d : nullptr;
  }
  static QTableView* View(CWarnGPDlg* d) { return d ? qobject_cast<QTableView*>(d->List().GetWidget()) : nullptr; }
};

TEST_F(RoadRtoolsRadarTest, TheSelectedRadarEventStaysSelectedAndOpens) {
  boxAnswers.push_back(IDYES);   // 市场雷达还没有打开,您是否想打开?
  PickFromMenu("功能", "市场雷达列表");
  ASSERT_TRUE(WaitFor([&] { return RadarList() != nullptr; })) << "功能/市场雷达列表 opened no list";
  ASSERT_TRUE(WaitFor([&] { return RadarList() && RadarList()->RowCount() >= 2; }, 3 * road::StepLimitMs()))
      << "the radar listed no events";
  CWarnGPDlg* list = RadarList();
  std::uintptr_t chosen = 0;
  int rowsThen = 0;
  // The newest row but one, clicked.
  Then([&] {
    QTableView* v = View(list);
    if (!v) return;
    const QRect r = v->visualRect(v->model()->index(1, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    const int sel = list->List().GetNextItem(-1, LVNI_SELECTED);
    if (sel >= 0) chosen = list->List().GetItemData(sel);
    rowsThen = list->RowCount();
  });
  ASSERT_TRUE(WaitFor([&] { return rowsThen > 0; }));
  ASSERT_NE(0u, chosen) << "the click selected no row";
  // Newer events come and the list is filled again.
  ASSERT_TRUE(WaitFor([&] { return list->RowCount() > rowsThen && !list->IsDirty(); }, 3 * road::StepLimitMs()))
      << "no newer event came";
  const int sel = list->List().GetNextItem(-1, LVNI_SELECTED);
  ASSERT_GE(sel, 0) << "the selection was lost as the list was filled again";
  EXPECT_EQ(chosen, list->List().GetItemData(sel)) << "another event is selected";
  const std::string code = CodeOf((std::int16_t)(chosen & 0xFFFF));
  ASSERT_NE(nullptr, list->GetDlgItem(CWarnGPDlg::IDC_ANALYSE));
  ClickMiddle(list->GetDlgItem(CWarnGPDlg::IDC_ANALYSE));
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "分析 opened " << ActiveKind() << " " << ActiveCode() << ", not " << code;
}

}  // namespace
