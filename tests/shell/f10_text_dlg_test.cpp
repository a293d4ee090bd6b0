// F10 against the quote simulator: the key on a page of a security opens its
// F10 text, read from the server in parts and kept in the security's F10
// file; offline the kept file shows; without a security a notice says so.
#include <gtest/gtest.h>

#include <QTest>

#include "frame_test_util.h"
#include "login_stand_in.h"
#include "net/hq_protocol.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include <cstdio>
#include "platform/gui/dialog.h"
#include "shell/download_dlg.h"
#include "shell/f10_text_dlg.h"
#include "shell/frame_commands.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_f10.h"

namespace {

using namespace kvframe;

// The page the user is on: a grid whose current row is one security.
class PageView : public FakeView {
public:
  PageView() : FakeView({"Grid"}) {}
  int GetCurrentStock() override { return stock; }
  int stock = -1;
};

class F10Test : public FrameEnvTest {
protected:
  void SetUp() override {
    FrameEnvTest::SetUp();
    g_FrameConfig.netErrorReLogin = 0;
    SimOptions o;
    o.seed = 5;
    o.szCount = 20;
    o.shCount = 20;
    sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(sim->Start());
    WriteSimMarket(sim->Market(), true);
    g_StockTable = new CStockTable();
    ASSERT_EQ(1, g_StockTable->Load(0));
    g_HqConnection = new CHqConnection(0);
    g_HqConnection->SetTimeouts(2000, 2000);
    g_HqProtocol = new CHqProtocol();
    ASSERT_TRUE(login.Run(ui, sim->Port()));
    frame = std::make_unique<CMainFrame>();
    frame->onDestroyed = [] {};
    ASSERT_TRUE(frame->LoadFrame(false));
    const security_record* s = g_StockTable->FindStock("600000", 1);
    if (!s) s = g_StockTable->GetStockByIndex(0);
    ASSERT_NE(s, nullptr);
    page.stock = g_StockTable->FindIndex(std::string(s->code, strnlen(s->code, sizeof s->code)).c_str(), s->market);
    g_Views.Add("行情报价", &page);
    g_Views.SetActive(1, &page);
    code = std::string(s->code, strnlen(s->code, sizeof s->code));
    path = CDownloadDlg::F10FilePath(s->market, s->code);
  }
  void TearDown() override {
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    frame.reset();
    if (g_HqConnection) g_HqConnection->Close();
    ui.Pump();
    delete g_HqConnection;
    g_HqConnection = nullptr;
    delete g_HqProtocol;
    g_HqProtocol = nullptr;
    delete g_StockTable;
    g_StockTable = nullptr;
    if (sim) sim->Stop();
    FrameEnvTest::TearDown();
  }
  // Presses F10 and reads the window that opens once it has its text.
  struct seen {
    int windows = 0;
    std::string title, text, status;
  };
  seen PressF10() {
    seen s;
    CModalDialogHook hook([&](CDialog& d) {
      ++s.windows;
      auto* f10 = dynamic_cast<CF10TextDlg*>(&d);
      if (f10) {
        (void)PumpUntil(ui, [&] { return !f10->Loading(); }, 20);
        s.title = d.windowTitle().toStdString();
        s.text = f10->Text();
        s.status = f10->Status();
      }
      d.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(frame->PreTranslateKey(VK_F10, 0));
    return s;
  }

  std::unique_ptr<CQuoteSim> sim;
  LoginStandIn login;
  std::unique_ptr<CMainFrame> frame;
  PageView page;
  std::string code, path;
};

TEST_F(F10Test, TheKeyShowsTheSecuritysTextFromTheServerAndKeepsIt) {
  int enabled = 0;
  QueryFrameCommandState(*frame, 622, &enabled, nullptr);
  EXPECT_EQ(enabled, 1);   // the menu's 基本资料 is no longer greyed
  const seen s = PressF10();
  ASSERT_EQ(s.windows, 1);
  EXPECT_NE(s.title.find(code), std::string::npos) << s.title;
  // The simulator's whole text, over several parts.
  const std::string whole = GbkToUtf8(SimF10Text(*sim, code));
  EXPECT_EQ(s.text, whole);
  EXPECT_EQ(s.status, "基本资料来自行情主站.");
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(path, &kept));
  EXPECT_EQ(kept.size(), 9000u);

  // Offline the kept text still shows.
  g_Online = 0;
  const seen off = PressF10();
  ASSERT_EQ(off.windows, 1);
  EXPECT_EQ(off.text, whole);
  EXPECT_NE(off.status.find("脱机"), std::string::npos) << off.status;
}

TEST_F(F10Test, WithoutASecurityOrAnyTextANoticeSaysWhy) {
  page.stock = -1;
  const seen none = PressF10();
  ASSERT_EQ(none.windows, 1);
  EXPECT_TRUE(none.text.empty());
  EXPECT_NE(none.status.find("没有选中证券"), std::string::npos) << none.status;
  page.stock = 0;
  g_Online = 0;
  std::remove(ResolvePath(CDownloadDlg::F10FilePath(g_StockTable->GetStockByIndex(0)->market,
                                                    g_StockTable->GetStockByIndex(0)->code)).c_str());
  const seen nothing = PressF10();
  ASSERT_EQ(nothing.windows, 1);
  EXPECT_NE(nothing.status.find("连接行情主站"), std::string::npos) << nothing.status;
  // Shift+F10: the capital-change page is not in this build, and the user is told.
  boxes.clear();
  EXPECT_TRUE(frame->PreTranslateKey(VK_F10, FSHIFT));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("权息资料"), std::string::npos);
}

}  // namespace
