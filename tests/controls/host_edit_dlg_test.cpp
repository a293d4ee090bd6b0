// The host edit dialog: proposed ports and labels by list, the empty-address
// and blank-name warnings that keep it open, the port range, and a change.
#include "controls/host_edit_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/msgbox.h"

namespace {

// Runs the host edit dialog through its real modal loop and checks what it shows, refuses and
// hands back. Input fields are set before DoModal, a CModalDialogHook then works the controls and
// sends OK or Cancel from inside the loop, and the results are read from the dialog's fields
// afterwards. The fixture records warnings in boxes and answers them with IDOK, so a refused OK
// leaves a trace and does not wait for a user.
class HostEdit : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { SetMessageBoxBackend(nullptr); }
  std::vector<std::string> boxes;
};

void Fill(CDialog& d, const char* name, const char* address, const char* port) {
  static_cast<CEdit*>(d.GetDlgItem(CHostEditDlg::IDC_NAME))->SetText(name);
  static_cast<CEdit*>(d.GetDlgItem(CHostEditDlg::IDC_ADDRESS))->SetText(address);
  static_cast<CEdit*>(d.GetDlgItem(CHostEditDlg::IDC_PORT))->SetText(port);
}

TEST_F(HostEdit, ProposedPortsAndLabels) {
  struct Case {
    int kind;
    const char* port;
    const char* nameLabel;
  } cases[] = {{CHostEditDlg::kInformation, "7711", "资讯主站名称:"}, {CHostEditDlg::kPremium, "7709", "Level2主站名称:"},
               {CHostEditDlg::kTrading, "7708", "交易中心名称:"}, {CHostEditDlg::kExtended, "7721", "港股主站名称:"},
               {CHostEditDlg::kQuotes, "7709", "行情主站名称:"}};
  for (const Case& c : cases) {
    CHostEditDlg dlg;
    dlg.listKind = c.kind;
    // Set for all the list kinds, but only the kExtended label is expected to carry this text.
    dlg.dsOemName = "港股";
    CModalDialogHook hook([&](CDialog& d) {
      EXPECT_EQ(c.port, d.GetDlgItemText(CHostEditDlg::IDC_PORT));
      EXPECT_EQ(c.nameLabel, d.GetDlgItemText(CHostEditDlg::IDC_NAME_LABEL));
      EXPECT_EQ("添加主站", d.GetWindowText());
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
  }
}

TEST_F(HostEdit, WarningsAndRangeKeepItOpen) {
  CHostEditDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    Fill(d, "A", "", "7709");
    d.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(d.IsWindowVisible());
    // Three blanks must count as an empty name.
    Fill(d, "   ", "10.0.0.1", "7709");
    d.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(d.IsWindowVisible());
    // One value on either side of the range a TCP port can have, 1 to 65535.
    for (const char* bad : {"0", "70000"}) {
      Fill(d, "A", "10.0.0.1", bad);
      d.SendMessage(WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(d.IsWindowVisible()) << bad;
    }
    Fill(d, "  主站一 ", "10.0.0.1", "7715");
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  // Five OKs were sent and the last one closed the dialog, so the empty address, the blank name
  // and the two bad ports gave one box apiece.
  ASSERT_EQ(4u, boxes.size());
  EXPECT_EQ("主站地址不能为空!", boxes[0]);
  EXPECT_EQ("主站名称不能为空!", boxes[1]);
  EXPECT_EQ("主站一", dlg.name);
  EXPECT_EQ("10.0.0.1", dlg.address);
  EXPECT_EQ(7715u, dlg.port);
}

TEST_F(HostEdit, ChangeShowsTheHost) {
  CHostEditDlg dlg;
  // Zero selects the change form: another caption, and the host's own port in place of a proposed
  // one.
  dlg.adding = 0;
  dlg.name = "旧主站";
  dlg.address = "1.2.3.4";
  dlg.port = 7000;
  CModalDialogHook hook([&](CDialog& d) {
    EXPECT_EQ("修改主站", d.GetWindowText());
    EXPECT_EQ("旧主站", d.GetDlgItemText(CHostEditDlg::IDC_NAME));
    EXPECT_EQ("1.2.3.4", d.GetDlgItemText(CHostEditDlg::IDC_ADDRESS));
    EXPECT_EQ("7000", d.GetDlgItemText(CHostEditDlg::IDC_PORT));
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(7000u, dlg.port);
}

}  // namespace
