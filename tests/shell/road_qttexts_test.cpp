// Qt's own dialogs in the running terminal: the file dialog of the EBK
// import and export, the colour dialog of the sector colours and the print
// preview read Chinese, as the terminal's own dialogs do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QString>
#include <string>
#include <vector>

#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// The texts of a dialog's buttons and labels.
std::vector<std::string> TextsOf(QWidget* w) {
  std::vector<std::string> out;
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (!b->text().isEmpty()) out.push_back(b->text().toStdString());
  for (QLabel* l : w->findChildren<QLabel*>())
    if (!l->text().isEmpty()) out.push_back(l->text().toStdString());
  return out;
}

bool HasText(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

class RoadQtTextsTest : public RoadTest {};

TEST_F(RoadQtTextsTest, QtsFileColourAndPreviewDialogsReadChinese) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  struct dialog_case {
    const char* what;
    QDialog* dialog;
    std::vector<const char*> chinese;   // texts that must be there
    std::vector<const char*> english;   // and Qt's English ones that must not
  };
  QFileDialog open(FrameWidget(), "导入板块");
  open.setOption(QFileDialog::DontUseNativeDialog);
  open.setAcceptMode(QFileDialog::AcceptOpen);
  QFileDialog save(FrameWidget(), "导出板块");
  save.setOption(QFileDialog::DontUseNativeDialog);
  save.setAcceptMode(QFileDialog::AcceptSave);
  QColorDialog colour(FrameWidget());
  colour.setOption(QColorDialog::DontUseNativeDialog);
  QPrintPreviewDialog preview(FrameWidget());
  const dialog_case cases[] = {
      {"the file dialog (open)", &open, {"打开", "取消", "文件名"}, {"Open", "Cancel", "File name", "Look in"}},
      {"the file dialog (save)", &save, {"保存", "取消"}, {"Save", "Cancel", "Files of type"}},
      {"the colour dialog", &colour, {"确定", "取消"}, {"OK", "Cancel", "Basic colors", "Custom colors"}},
  };
  for (const dialog_case& c : cases) {
    const std::vector<std::string> texts = TextsOf(c.dialog);
    std::string all;
    for (const std::string& t : texts) all += "[" + t + "]";
    for (const char* t : c.chinese) EXPECT_TRUE(HasText(texts, t)) << c.what << " lacks " << t << ": " << all;
    for (const char* t : c.english) EXPECT_FALSE(HasText(texts, t)) << c.what << " reads " << t << ": " << all;
  }
  EXPECT_EQ(preview.windowTitle().toStdString().find("Print Preview"), std::string::npos)
      << preview.windowTitle().toStdString();
}

}  // namespace
