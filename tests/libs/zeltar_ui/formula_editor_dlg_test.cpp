// The formula editor under the offscreen platform: edit a formula, see the
// compile error, fix it, save; the manager lists, deletes and restores; and
// PopupDlg reaches the dialogs through the installed hook.
#include "libs/zeltar_ui/formula_editor_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

namespace {

class ZeltarEditor : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "zeltar_editor_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  void SetUp() override {
    char tmpl[] = "/tmp/zeltar_ui_XXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_EQ(engine_.Init("/", (dir_ + "/").c_str(), "", ""), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static inline QApplication* app_ = nullptr;
  std::string dir_;
  CalcInterface engine_;
};

TEST_F(ZeltarEditor, EditCompileErrorThenSave) {
  long macd = engine_.GetIndexNo(0, "MACD");
  CFormulaEditorDlg dlg(&engine_, 0, macd, 5);
  EXPECT_EQ(dlg.nameEdit()->text(), "MACD");
  EXPECT_EQ(dlg.paramTable()->item(0, 0)->text(), "SHORT");
  EXPECT_EQ(dlg.paramTable()->item(2, 3)->text(), "9");
  EXPECT_TRUE(dlg.textEdit()->toPlainText().contains("EMA(CLOSE,SHORT)"));

  dlg.textEdit()->setPlainText("DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID;");
  dlg.findChild<QPushButton*>("compile")->click();
  EXPECT_TRUE(dlg.messageLabel()->text().contains(QString::fromUtf8("第2行"))) << dlg.messageLabel()->text().toStdString();
  EXPECT_EQ(dlg.textEdit()->textCursor().blockNumber(), 1);   // the caret went to the error
  EXPECT_FALSE(dlg.SaveNow());                                // a text that does not compile is not saved
  EXPECT_FALSE(dlg.Changed());

  dlg.textEdit()->setPlainText("DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID);");
  dlg.paramTable()->item(2, 3)->setText("7");   // MID defaults to 7 now
  dlg.descEdit()->setText(QString::fromUtf8("改过的MACD"));
  dlg.findChild<QPushButton*>("compile")->click();
  EXPECT_EQ(dlg.messageLabel()->text(), QString::fromUtf8("测试通过!"));
  dlg.findChild<QPushButton*>("save")->click();
  EXPECT_TRUE(dlg.Changed());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  const tag_INDEXINFO* r = engine_.GetIndexInfo(0, macd);
  EXPECT_EQ(+r->lineCount, 2);
  EXPECT_FLOAT_EQ(+r->params[2].defValue, 7.0f);
  EXPECT_FLOAT_EQ(+r->params[2].value[5], 7.0f);
  ZeltarFormula f;
  ASSERT_EQ(engine_.GetFormula(0, macd, &f), 1);
  EXPECT_EQ(f.desc, "改过的MACD");
  // Saved to the user's library: a new engine on the same folder sees the change.
  CalcInterface again;
  ASSERT_EQ(again.Init("/", (dir_ + "/").c_str(), "", ""), 1);
  EXPECT_EQ(+again.GetIndexInfo(0, "MACD")->lineCount, 2);
}

TEST_F(ZeltarEditor, NewFormulaAndRefusedName) {
  CFormulaEditorDlg dlg(&engine_, 1, -1, 5);
  dlg.nameEdit()->setText("KDJ买入");   // exists in the condition group
  dlg.textEdit()->setPlainText("C>O;");
  EXPECT_FALSE(dlg.SaveNow());
  EXPECT_FALSE(dlg.messageLabel()->text().isEmpty());
  dlg.nameEdit()->setText("UPDAY");
  dlg.paramTable()->item(0, 0)->setText("N");
  dlg.paramTable()->item(0, 1)->setText("1");
  dlg.paramTable()->item(0, 2)->setText("10");
  dlg.paramTable()->item(0, 3)->setText("3");
  dlg.textEdit()->setPlainText("C>REF(C,N);");
  EXPECT_TRUE(dlg.SaveNow());
  long no = engine_.GetIndexNo(1, "UPDAY");
  ASSERT_GE(no, 0);
  EXPECT_EQ(dlg.Number(), no);
  EXPECT_EQ(+engine_.GetIndexInfo(1, no)->paramCount, 1);
}

TEST_F(ZeltarEditor, ALibraryThatCannotBeWrittenKeepsTheDialogOpenAndSaysSo) {
  // A folder stands where the library file would go: no write can replace it.
  std::filesystem::create_directories(dir_ + "/zeltar.fml/keep");
  CFormulaEditorDlg dlg(&engine_, 1, -1, 5);
  dlg.nameEdit()->setText("UPDAY");
  dlg.textEdit()->setPlainText("C>REF(C,1);");
  EXPECT_FALSE(dlg.SaveNow());
  EXPECT_EQ(dlg.result(), 0);   // still open
  EXPECT_TRUE(dlg.messageLabel()->text().startsWith(QString::fromUtf8("公式文件无法保存,原来的文件保持不变:")))
      << dlg.messageLabel()->text().toStdString();
  EXPECT_TRUE(dlg.Changed());                       // the formula is there for this run
  EXPECT_GE(engine_.GetIndexNo(1, "UPDAY"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/zeltar.fml/keep"));
  // Once the folder is gone the next save writes the library.
  std::filesystem::remove_all(dir_ + "/zeltar.fml");
  EXPECT_TRUE(dlg.SaveNow());
  EXPECT_EQ(engine_.SaveFailed(), 0);
  CalcInterface again;
  ASSERT_EQ(again.Init("/", (dir_ + "/").c_str(), "", ""), 1);
  EXPECT_GE(again.GetIndexNo(1, "UPDAY"), 0);
}

TEST_F(ZeltarEditor, ManagerDeletesAndRestores) {
  CFormulaManagerDlg dlg(&engine_, 0, 5);
  QListWidget* list = dlg.list();
  int before = list->count();
  ASSERT_GT(before, 20);
  list->setCurrentRow(0);
  long first = dlg.SelectedNumber();
  ASSERT_GE(first, 0);
  dlg.DeleteSelected(false);
  EXPECT_TRUE(dlg.Changed());
  EXPECT_EQ(list->count(), before - 1);
  EXPECT_NE(engine_.GetIndexInfo(0, first)->state & ZELTAR_STATE_DELETED, 0);
  dlg.RestoreAll(false);
  EXPECT_EQ(list->count(), before);
  dlg.SelectGroup(2);
  EXPECT_EQ(list->count(), engine_.GetIndexNum(2));
}

TEST_F(ZeltarEditor, PopupDlgGoesThroughTheHook) {
  CalcInterface::SetEditorHook(nullptr);
  EXPECT_EQ(engine_.PopupDlg(0, 0, 5), 0);   // no dialog library installed
  InstallFormulaEditor();
  ASSERT_NE(CalcInterface::GetEditorHook(), nullptr);
  // Close whatever dialog opens, unchanged.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->reject();
  });
  EXPECT_EQ(engine_.PopupDlg(0, engine_.GetIndexNo(0, "KDJ"), 5), 0);
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->reject();
  });
  EXPECT_EQ(engine_.PopupDlg(5), 0);   // the manager
  // Saving from the hooked editor reports a change.
  QTimer::singleShot(0, [] {
    if (auto* dlg = dynamic_cast<CFormulaEditorDlg*>(QApplication::activeModalWidget())) {
      dlg->textEdit()->setPlainText("K:C;");
      dlg->SaveNow();
    }
  });
  EXPECT_EQ(engine_.PopupDlg(0, engine_.GetIndexNo(0, "KDJ"), 5), 1);
  CalcInterface::SetEditorHook(nullptr);
}

}  // namespace
