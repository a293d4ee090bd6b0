// The road to the shell's prompts against the simulator: the quote refresh
// command shows 刷新行情, which brings the market's quotes up to date chunk
// by chunk and closes itself; with a fast-trading login, a complete sell fill
// reported by the trading module makes the frame's 5-second timer ask in
// 盘面下单提示 whether to place the follow buy order, and Enter hands the
// order to the trading module. The broker's outside addresses and programs:
// the main menu's web-page list, 服务资讯 and the broker's 资讯 item open their
// addresses, the caption bar's trading button offers the added order
// programs, the links qomiinfo and qeinfo start the broker's companion and
// information-centre programs, 信息地雷 asks for the information server
// first, the deep query and the F11 page open their web windows, 个人理财
// asks once for its program, the tool bar's 选股器 drops down the screening
// windows and 深度's decisions turn the grid to their lists.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/stock_table.h"
#include "shell/frame_messages.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/order_prompts.h"
#include "shell/outside_modules.h"
#include "shell/refresh_hq_dlg.h"
#include "platform/core/file_util.h"
#include "platform/core/process.h"
#include "platform/gui/menu_track.h"
#include "shell/frame_commands.h"
#include "shell/frame_shell_events.h"
#include "shell/interface_options.h"
#include "shell/link_opener.h"
#include "shell/research_reports.h"
#include "shell/start_page_dlg.h"
#include "shell/startup_config.h"
#include "shell/trading_launch.h"
#include "platform/gui/web_view.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "tests/support/road_fixture.h"
#include "tests/support/web_server.h"

namespace {

using road::RoadTest;

class RoadShell2Test : public RoadTest {};

TEST_F(RoadShell2Test, QuoteRefreshCommandRunsItsDialogToTheEnd) {
  std::string title;
  int chunks = -1, done = -2;
  CRefreshHqDlg* open = nullptr;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    open = dynamic_cast<CRefreshHqDlg*>(&d);
    if (open) chunks = open->ChunkCount();
  });
  Then([&] {
    Frame()->m_watchList.clear();   // the whole market
    Frame()->RunFrameCommand(33303);
  });
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; }))
      << "the quote refresh command opened no dialog, or it did not end";
  EXPECT_EQ("刷新行情", title);
  EXPECT_GT(chunks, 0);
  EXPECT_EQ(Frame()->GetOwnerWindow(CRefreshHqDlg::kOwner), nullptr);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  (void)done;
}

// The trading module of a broker with one fill of the day.
struct broker {
  std::vector<unsigned char> fills;
  std::vector<unsigned char> settings = std::vector<unsigned char>(kStrategySettingsSize, 0);
  std::string orderPrice, orderQuantity;
  int orderDirection = -1, orderKind = 0;
};
broker* g_broker = nullptr;

int BrokerStatus(int, int, int) { return TC_STATUS_LOGGED_IN; }
int BrokerDo(int function, const void*, int, void* out, int* outLen, int) {
  if (!g_broker || !outLen) return 0;
  const std::vector<unsigned char>* src = function == 0 ? &g_broker->settings : function == 4 ? &g_broker->fills : nullptr;
  if (function == 5) {
    *outLen = 0;
    return 1;
  }
  if (!src) return 0;
  const int n = std::min<int>(*outLen, (int)src->size());
  if (n > 0) std::memcpy(out, src->data(), (std::size_t)n);
  *outLen = n;
  return 1;
}
int BrokerOrder(int direction, int, int, const void*, const char*, const char* price, const char* quantity, int kind) {
  if (!g_broker) return 0;
  g_broker->orderDirection = direction;
  g_broker->orderPrice = price ? price : "";
  g_broker->orderQuantity = quantity ? quantity : "";
  g_broker->orderKind = kind;
  return 1;
}

trade_record SellFill(const char* contract, const char* code, int market, float price, int quantity) {
  trade_record r;
  r.direction = 1;
  r.key0 = "A";
  r.fundAccount = "F";
  r.key37 = "K";
  r.contract = contract;
  r.market = market;
  r.code = code;
  r.fillPrice = r.orderPrice = price;
  r.filled = r.quantity = quantity;
  r.time = 93000;
  return r;
}

TEST_F(RoadShell2Test, ACompleteSellFillAsksForTheFollowBuyOrder) {
  const std::string code = "000001";
  const int market = 0;
  ASSERT_NE(g_StockTable->FindStock(code.c_str(), market), nullptr) << "the simulated market lacks " << code;
  broker b;
  g_broker = &b;
  const wendal_module saved = g_Wendal;
  g_Wendal.TC_DoRevuvGN = BrokerDo;
  g_Wendal.TC_GetJyStatus = BrokerStatus;
  g_Wendal.VI_DiZazavIz = BrokerOrder;
  g_FastTradeLogin = 1;
  const int on = 1;
  const float down = 1.f;
  std::memcpy(b.settings.data() + 16, &on, 4);   // follow after a sell, 1% below the fill
  std::memcpy(b.settings.data() + 20, &down, 4);
  ASSERT_EQ(1, FetchTradeStrategySettings());
  FreeOrderStrategyState();
  // The first tick learns the day's fills; the next one sees the new fill.
  b.fills.assign(kTradeRecordSize, 0);
  StoreTradeRecord(SellFill("old", code.c_str(), market, 9.5f, 100), b.fills.data());
  b.fills[0] = 'B';   // another order
  Then([&] { Frame()->OnTimer(TIMER_STRATEGY); });
  ASSERT_TRUE(Idle());
  b.fills.resize(2 * kTradeRecordSize);
  StoreTradeRecord(SellFill("c1", code.c_str(), market, 10.0f, 1000), b.fills.data() + kTradeRecordSize);
  std::string title, text;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    if (auto* p = dynamic_cast<CPromptDlg*>(&d)) text = p->ShownText();
    Key(Qt::Key_Return);   // 确定 is the default button
  });
  Then([&] { Frame()->OnTimer(TIMER_STRATEGY); });
  const bool ended = WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; });
  g_Wendal = saved;
  g_FastTradeLogin = 0;
  g_broker = nullptr;
  FreeOrderStrategyState();
  g_TradeStrategy = trade_strategy_settings{};
  ASSERT_TRUE(ended) << "the timer asked nothing, or Enter left the prompt open";
  EXPECT_EQ("盘面下单提示", title);
  EXPECT_NE(std::string::npos, text.find("[10.000]价位上已经卖出成功了[1000]股")) << text;
  EXPECT_EQ(b.orderDirection, 0);
  EXPECT_EQ(b.orderPrice, "9.90");
  EXPECT_EQ(b.orderQuantity, "1000");
  EXPECT_EQ(b.orderKind, 3);
}

TEST_F(RoadShell2Test, TheMineMenuAsksForTheInformationServerAndShowsThePane) {
  Then([&] { Frame()->ShowPane(1, 0); });
  ASSERT_TRUE(WaitFor([&] { return !Frame()->AuxPane().IsWindowVisible(); }));
  PickFromMenu("资讯", "信息地雷");
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); })) << "资讯/信息地雷 said nothing";
  EXPECT_EQ(boxes.back(), "请先连接资讯主站!");
  EXPECT_TRUE(WaitFor([&] { return Frame()->AuxPane().IsWindowVisible(); })) << "the auxiliary pane stayed hidden";
}

TEST_F(RoadShell2Test, TheToolBarsScreeningButtonOffersTheScreeningWindows) {
  CImageToolBar& bar = Frame()->ToolBar();
  int index = -1;
  for (std::size_t i = 0; i < bar.GetButtons().size(); ++i)
    if (bar.GetButtons()[i].command == 33188) index = (int)i;
  ASSERT_GE(index, 0) << "the tool bar has no 选股器 button";
  const RECT r = bar.GetButtonRect(index);
  Menus().ChoosePath("条件选股");
  Click(&bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_CONDITION_XG] != nullptr; }))
      << "选股器/条件选股 opened no window; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_FALSE(Menus().Tracked().empty());
  EXPECT_TRUE(Menus().Tracked().back().IsEnabled(33154));
  EXPECT_EQ(Frame()->m_modeless[MODELESS_CONDITION_XG]->GetWindowText(), "条件选股");
  Then([&] { Frame()->m_modeless[MODELESS_CONDITION_XG]->SendMessage(WM_CLOSE, 0, 0); });
  EXPECT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_CONDITION_XG] == nullptr; }));
}

TEST_F(RoadShell2Test, EtfMenuOpensTheChosenFund) {
  PickFromMenu("报价", "ETF基金分析");
  Then([&] { Menus().Choose(33361); });   // the first fund of the pop-up: 上证50 ETF
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "510050"; }))
      << "报价/ETF基金分析 did not open 510050; the active view shows " << ActiveCode();
  const std::vector<tracked_menu_info>& menus = Menus().Tracked();
  ASSERT_GE(menus.size(), 2u);
  EXPECT_EQ(menus.back().items.size(), 7u);
}

TEST_F(RoadShell2Test, ResearchLookupShowsTheEscapedTable) {
  TestWebServer web;
  ASSERT_TRUE(web.Listening());
  web.Raw("/YCPJ/YJBGByCodes.aspx", "\xB1\xEA\xCC\xE2,\xBB\xFA\xB9\xB9\r\n<b>x</b>,A&B\r\n");   // 标题,机构
  const std::string savedHost = g_InterfaceOptions.YvekHttp;
  g_InterfaceOptions.YvekHttp = web.Base();
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Type("600000 000001");
    Key(Qt::Key_Return);
  });
  Then([&] { ::PostMessage(Frame()->GetSafeHwnd(), UM_RESEARCH_REPORTS, 0, 0); });
  const bool shown = WaitFor([&] { return Frame()->m_modeless[MODELESS_RESEARCH] != nullptr; });
  g_InterfaceOptions.YvekHttp = savedHost;
  EXPECT_EQ("研究报告查询", title);
  ASSERT_TRUE(shown) << "no research page; messages: " << (boxes.empty() ? "none" : boxes.back());
  std::string page;
  ASSERT_TRUE(ReadWholeFile(g_PrivatePath + "meta_yvek.htm", &page));
  EXPECT_NE(page.find("<th>标题</th><th>机构</th>"), std::string::npos) << page;
  EXPECT_NE(page.find("<td>&lt;b&gt;x&lt;/b&gt;</td><td>A&amp;B</td>"), std::string::npos) << page;
  const std::vector<std::string> asked = web.Requests();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "/YCPJ/YJBGByCodes.aspx");
  Then([&] { Frame()->m_modeless[MODELESS_RESEARCH]->SendMessage(WM_CLOSE, 0, 0); });
  EXPECT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_RESEARCH] == nullptr; }));
}

TEST_F(RoadShell2Test, ResearchLookupWithoutAnAnswerSaysSo) {
  const std::string savedHost = g_InterfaceOptions.YvekHttp;
  g_InterfaceOptions.YvekHttp = "";
  Then([&] { ::PostMessage(Frame()->GetSafeHwnd(), UM_RESEARCH_REPORTS, 1, 0); });
  const bool said = WaitFor([&] { return !boxes.empty(); });
  g_InterfaceOptions.YvekHttp = savedHost;
  ASSERT_TRUE(said);
  EXPECT_EQ(boxes.back(), "取数据失败!");
  EXPECT_EQ(Frame()->m_modeless[MODELESS_RESEARCH], nullptr);
}

class RoadStartPageTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    g_StartPagesShown.clear();
    WriteFile("pages/kc.htm", "<html><head><title>kc</title></head><body>start</body></html>");
  }
};

TEST_F(RoadStartPageTest, TheInstallationsStartPageShowsAndClosesBeforeTheLogin) {
  if (!WebEngineAvailable()) GTEST_SKIP() << "this build shows no web pages";
  ASSERT_EQ(g_StartPagesShown.size(), 1u);
  EXPECT_NE(g_StartPagesShown[0].find("/pages/kc.htm"), std::string::npos) << g_StartPagesShown[0];
  EXPECT_NE(Frame(), nullptr);   // the start went on to the main frame
}

// The programs and documents the terminal would have started, instead of starting them.
std::vector<std::vector<std::string>> g_started;
long RecordStart(const std::vector<std::string>& argv, const std::string&) {
  g_started.push_back(argv);
  return argv.empty() || argv[0].find("missing") != std::string::npos ? -1 : 4242;
}

// A broker with two web pages in the main menu's list and an added order program.
class RoadOutsideProgramsTest : public RoadTest {
protected:
  std::string ConnectOtherLines() const override {
    return "MainWebTitle=Broker\r\nWebPageNum=3\r\nWebPageStr01=Guide\r\nWebPageURL01=http://example.com/guide\r\n"
           "WebPageStr02=\r\nWebPageURL02=\r\nWebPageStr03=Forms\r\nWebPageURL03=https://example.com/forms?a=1\r\n"
           "HasWebInfo=0\r\nWebInfoURL=http://example.com/service\r\nAddZxStr=Extra\r\n"
           "AddZxURL=http://example.com/extra\r\n";
  }
  void PrepareInstallation() override {
    // An edition whose broker file is stdqs.cfg and whose main menu has the web-page lists.
    WriteFile("connect.cfg", ReadFile("connect.cfg") + "\r\n[Version]\r\nNewJy=7\r\n");
    WriteFile("connect.cfg", ReadFile("connect.cfg") + "[EXTERN]\r\nAlongPathFile=/opt/along/Qomi\r\n");
    WriteFile("infocenter/Mivaro.exe", "#!/bin/sh\n");
    WriteFile("stdqs.cfg", "[AddedWT]\r\nAddedWT1_Name=Order1\r\nAddedWT1_Path=/opt/broker/Dobel.exe\r\n"
                           "AddedWT2_Name=Order2\r\nAddedWT2_Path=http://example.com/trade\r\n");
  }
  void SetUp() override {
    g_started.clear();
    SetProcessLauncher(&RecordStart);
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetProcessLauncher(nullptr);
    g_started.clear();
  }
  // What the last menu offered and what was started, for a failure message.
  std::string MenuDump() const {
    std::string out = "; the last menu:";
    for (const menu_item_info& m : LastMenu()) out += " [" + m.path + " " + std::to_string(m.id) + "]";
    for (const auto& a : g_started) out += " started " + a[0];
    return out;
  }
  bool Started(const std::string& what) const {
    for (const auto& argv : g_started)
      for (const std::string& a : argv)
        if (a.find(what) != std::string::npos) return true;
    return false;
  }
};

TEST_F(RoadOutsideProgramsTest, TheWebPageMenuOpensItsAddresses) {
  PickFromMenu("Broker", "Forms");
  ASSERT_TRUE(WaitFor([&] { return Started("https://example.com/forms?a=1"); }))
      << "Broker/Forms opened nothing; messages: " << (boxes.empty() ? "none" : boxes.back()) << MenuDump();
  EXPECT_TRUE(LastMenuEnabled("Guide"));
  PickFromMenu("Broker", "Guide");
  ASSERT_TRUE(WaitFor([&] { return Started("http://example.com/guide"); })) << "Broker/Guide opened nothing";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(RoadOutsideProgramsTest, TheServiceInformationMenuOpensTheServiceAddress) {
  PickFromMenu("资讯", "服务资讯");
  ASSERT_TRUE(WaitFor([&] { return Started("http://example.com/service"); }))
      << "资讯/服务资讯 opened nothing; messages: " << (boxes.empty() ? "none" : boxes.back());
}

TEST_F(RoadOutsideProgramsTest, TheBrokersInformationMenuOpensItsAddress) {
  PickFromMenu("资讯", "Extra");
  ASSERT_TRUE(WaitFor([&] { return Started("http://example.com/extra"); }))
      << "资讯/Extra opened nothing; messages: " << (boxes.empty() ? "none" : boxes.back());
}

TEST_F(RoadOutsideProgramsTest, TheBrokersCompanionProgramStartsFromItsLink) {
  Then([&] { OpenLink(Frame()->GetSafeHwnd(), "qomiinfo", 0); });
  ASSERT_TRUE(WaitFor([&] { return Started("/opt/along/Qomi"); }))
      << "the link qomiinfo started nothing; messages: " << (boxes.empty() ? "none" : boxes.back()) << MenuDump();
  for (const auto& argv : g_started) {
    if (argv[0].find("Qomi") != std::string::npos) {
      EXPECT_EQ(argv.size(), 1u);   // no arguments
    }
  }
}

TEST_F(RoadOutsideProgramsTest, TheInformationCentreLoginStartsWithTheFramesWindow) {
  Then([&] { OpenLink(Frame()->GetSafeHwnd(), "qeinfo", 0); });
  ASSERT_TRUE(WaitFor([&] { return Started("Mivaro.exe"); }))
      << "the link qeinfo started nothing; messages: " << (boxes.empty() ? "none" : boxes.back()) << MenuDump();
  char owner[24];
  std::snprintf(owner, sizeof owner, "%lX", (unsigned long)(std::uintptr_t)Frame()->GetSafeHwnd());
  for (const auto& argv : g_started) {
    if (argv[0].find("Mivaro.exe") != std::string::npos) {
      EXPECT_EQ(argv, (std::vector<std::string>{argv[0], owner}));
    }
  }
}

TEST_F(RoadOutsideProgramsTest, TheTradingButtonsMenuStartsTheAddedOrderPrograms) {
  CWnd* button = Frame()->CaptionBar().GetFunctionButton(1);
  ASSERT_NE(button, nullptr);
  Menus().ChoosePath("Order1");
  Click(button, QPoint(button->width() / 2, button->height() / 2));
  ASSERT_TRUE(WaitFor([&] { return Started("onlyone"); }))
      << "the trading button's Order1 started nothing; messages: " << (boxes.empty() ? "none" : boxes.back()) << MenuDump();
  ASSERT_FALSE(Menus().Tracked().empty());
  const tracked_menu_info& menu = Menus().Tracked().back();
  ASSERT_EQ(menu.items.size(), 3u);
  EXPECT_EQ(menu.items[0].text, "内嵌交易");   // the internal trading under its own caption
  EXPECT_TRUE(menu.IsEnabled(33003));
  EXPECT_TRUE(menu.IsEnabled(33004));
  EXPECT_TRUE(Started("/opt/broker/Dobel.exe"));   // the program as configured, with its single-instance argument
  // The second entry is a web address: opened, not started as a program.
  Menus().ChoosePath("Order2");
  Click(button, QPoint(button->width() / 2, button->height() / 2));
  ASSERT_TRUE(WaitFor([&] { return Started("http://example.com/trade"); })) << "Order2 opened nothing";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // A program that cannot be started says so.
  const std::string saved = g_BrokerConfig.addedWtPath[0];
  g_BrokerConfig.addedWtPath[0] = "/opt/missing/Dobel.exe";
  Menus().ChoosePath("Order1");
  Click(button, QPoint(button->width() / 2, button->height() / 2));
  const bool said = WaitFor([&] { return !boxes.empty(); });
  g_BrokerConfig.addedWtPath[0] = saved;
  ASSERT_TRUE(said) << "a failed start said nothing";
  EXPECT_EQ(boxes.back(), "运行[Order1]出错,\r\n请先安装此程序模块!");
}

// A broker with a deep-query address and an F11 web page: the web page windows 深度查询 and F11资讯.
class RoadDeepQueryTest : public RoadTest {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build shows no web pages";
    server.Page("/dq", "Deep query", "<p>deep</p>");
    server.Page("/f11", "F11 page", "<p>f11</p>");
    RoadTest::SetUp();
  }
  void PrepareInstallation() override {
    WriteFile("connect.cfg", ReadFile("connect.cfg") + "\r\n[URL]\r\nDeepQueryURL=" + server.Base() +
                                 "/dq\r\n[EXTERN]\r\nF11WebPageName=BrokerNews\r\nF11WebPageURL=" + server.Base() + "/f11\r\n");
  }
  TestWebServer server;
};

TEST_F(RoadDeepQueryTest, TheF11PageOfTheInformationMenuOpensItsWebWindow) {
  PickFromMenu("资讯", "BrokerNews");
  ASSERT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_F11_PAGE] != nullptr; }))
      << "资讯/BrokerNews opened no window; messages: " << (boxes.empty() ? "none" : boxes.back());
  CWnd* w = Frame()->m_modeless[MODELESS_F11_PAGE];
  EXPECT_EQ(w->GetWindowText(), "BrokerNews");
  EXPECT_TRUE(WaitFor([&] {
    for (const std::string& r : server.Requests())
      if (r == "/f11") return true;
    return false;
  })) << "the page was not asked for";
  Then([&] { w->SendMessage(WM_CLOSE, 0, 0); });
  EXPECT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_F11_PAGE] == nullptr; }));
}

// F11 is the key the information menu shows beside the configured page, on
// the grid as on a chart page.
TEST_F(RoadDeepQueryTest, F11OnAChartPageOpensTheF11Page) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Enter on the first row opened no chart page";
  FrameWidget()->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FrameWidget(); }));
  KeyAsKeyboard(Qt::Key_F11);
  ASSERT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_F11_PAGE] != nullptr; }))
      << "F11 on the chart page opened no window; messages: " << (boxes.empty() ? "none" : boxes.back());
  CWnd* w = Frame()->m_modeless[MODELESS_F11_PAGE];
  EXPECT_EQ(w->GetWindowText(), "BrokerNews");
  EXPECT_EQ("Com", ActiveKind()) << "F11 left the chart page";
  Then([&] { w->SendMessage(WM_CLOSE, 0, 0); });
  EXPECT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_F11_PAGE] == nullptr; }));
}

TEST_F(RoadDeepQueryTest, TheRelatedSiteCommandOpensTheF11Page) {
  Then([&] { ::PostMessage(Frame()->GetSafeHwnd(), WM_COMMAND, 646, 0); });
  ASSERT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_F11_PAGE] != nullptr; }))
      << "command 646 opened no window; messages: " << (boxes.empty() ? "none" : boxes.back());
  CWnd* w = Frame()->m_modeless[MODELESS_F11_PAGE];
  EXPECT_EQ(w->GetWindowText(), "BrokerNews");
  Then([&] { w->SendMessage(WM_CLOSE, 0, 0); });
  EXPECT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_F11_PAGE] == nullptr; }));
}

// A tree's deep-query link on a chart page opens the 深度查询 window, which
// follows the chart pages' security and closes on any other page (相关资讯
// 5402 of the row menus opens the address of the row's security in the
// browser).
TEST_F(RoadDeepQueryTest, TheTreesDeepQueryLinkOpensItsWebWindow) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Enter on the first row opened no chart page";
  Then([&] { ::PostMessage(Frame()->GetSafeHwnd(), UM_TREE_LINK, 1, 0); });
  ASSERT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_DEEP_QUERY] != nullptr; }))
      << "the deep-query link opened no window; messages: " << (boxes.empty() ? "none" : boxes.back());
  CWnd* w = Frame()->m_modeless[MODELESS_DEEP_QUERY];
  EXPECT_EQ(w->GetWindowText(), "深度查询");
  EXPECT_TRUE(WaitFor([&] { return !server.Requests().empty(); })) << "the page was not asked for";
  Then([&] { w->SendMessage(WM_CLOSE, 0, 0); });
  EXPECT_TRUE(WaitFor([&] { return Frame()->m_modeless[MODELESS_DEEP_QUERY] == nullptr; }));
}

// 工具/个人理财 with the outside investment program: the first time the
// program-path dialog asks for the program, which is kept in user.ini and
// started; the next time it starts at once.
class RoadInvestTest : public RoadTest {
protected:
  std::string UserIniLines() const override { return "ExternInvest=1\r\n"; }
  void SetUp() override {
    g_started.clear();
    SetProcessLauncher(&RecordStart);
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetProcessLauncher(nullptr);
    g_started.clear();
  }
};

TEST_F(RoadInvestTest, ThePersonalFinanceMenuAsksForTheProgramOnceAndStartsIt) {
  std::string title, prompt;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    if (auto* p = dynamic_cast<CProgramPathDlg*>(&d)) {
      prompt = p->PathEdit().GetText();   // no program yet: the edit starts empty
      p->PathEdit().SetFocus();
    }
    Type("/opt/invest/Licai");
    Key(Qt::Key_Return);
  });
  PickFromMenu("工具", "个人理财");
  ASSERT_TRUE(WaitFor([&] { return g_started.size() == 1; }))
      << "工具/个人理财 started nothing; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ(title, "个人理财");
  EXPECT_EQ(prompt, "");
  EXPECT_EQ(g_started[0][0], "/opt/invest/Licai");
  EXPECT_NE(ReadFile("Z0002/user.ini").find("INVESTPATH=/opt/invest/Licai"), std::string::npos)
      << ReadFile("Z0002/user.ini");
  PickFromMenu("工具", "个人理财");
  ASSERT_TRUE(WaitFor([&] { return g_started.size() == 2; })) << "the second start did not happen";
  EXPECT_EQ(DialogsSeen(), 1);
}

// With premium quotes the 深度 menu's 个股DDE决策 .. 个股多空阵线 turn the
// quote grid to the DDE, SUP and long/short lists.
class RoadPremiumDecisionsTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.premium = 1; }
  void PrepareInstallation() override { WriteFile("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\n"); }
};

TEST_F(RoadPremiumDecisionsTest, TheDepthMenusDecisionsTurnTheGridToTheirLists) {
  OpenPageOf("600000");
  PickFromMenu("深度", "个股SUP决策");
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->Grid()->m_SupMode == 1; }))
      << "深度/个股SUP决策 did not show the grid's SUP list; the active view is " << ActiveKind();
  EXPECT_EQ(ActiveGrid()->Grid()->m_DdeMode, 0);
  PickFromMenu("深度", "个股DDE决策");
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid()->Grid()->m_DdeMode == 1; })) << "no DDE list";
  EXPECT_EQ(ActiveGrid()->Grid()->m_SupMode, 0);
}

}  // namespace
