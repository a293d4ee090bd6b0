// The analysis chart's markers and tips, the data-window strings, the text
// export and the tab items: capital-change texts by kind, the tips of the
// capital-change, diary and mine marks, the mine-title cache, the strings of
// a bar in the day and minute periods, the export rows and a failed export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "libs/pomrane/pomrane.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/support/mem_dc.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/point_info_dlg.h"
#include "units/zst/mine_cache.h"

namespace {

// An information server that answers from lists the test fills.
class FakeInfo : public IInfoServer {
public:
  bool IsConnected() override { return true; }
  // Answers within the call and ignores the security and the date range. The counter tells a real
  // request from titles taken out of the cache.
  bool AskMineTitles(int, const std::string&, int kind, long, long, std::vector<ext_info_title>* out) override {
    ++asked;
    lastKind = kind;
    *out = titles;
    return true;
  }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return diary; }
  std::vector<ext_info_title> titles;
  std::vector<ext_ggbw_title> diary;
  // -1 stands for no request yet, since 0 and 1 are both request kinds.
  int asked = 0, lastKind = -1;
};

// The zeroed record and the copy of at most size - 1 bytes keep the text terminated. The default
// kind 2 is the one the analysis chart accepts; a title of kind 1 is dropped by it.
ext_info_title Title(int date, const char* text, int kind = 2) {
  ext_info_title t{};
  t.kind = (std::int16_t)kind;
  t.date = date;
  std::strncpy(t.text, Utf8ToGbk(text).c_str(), sizeof t.text - 1);
  return t;
}

// The code is copied as six bare bytes without a terminator. What v1 to v4 mean depends on the
// kind, see the rows of TextPerKind.
gbbq_record Gbbq(int kind, int date, float v1, float v2, float v3, float v4) {
  gbbq_record r{};
  r.market = 1;
  std::memcpy(r.code, "600000", 6);
  r.kind = (std::uint8_t)kind;
  r.date = date;
  r.v1 = v1;
  r.v2 = v2;
  r.v3 = v3;
  r.v4 = v4;
  return r;
}

// Puts the shared state the charts read into a known condition: offline, no price adjustment, an
// empty mine-title cache, the fake information server, and message boxes that are collected and
// answered with OK. A test fills info before MakeChart, because loading the chart is what asks for
// titles and diary entries.
class FxtMarkers : public ::testing::Test {
protected:
  void SetUp() override {
    g_Online = 0;
    g_AdjustMode = 0;
    MineTitleCache().Clear();
    INFO_SetServer(&info);
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      boxes.push_back(t);
      return IDOK;
    });
  }
  void TearDown() override {
    // The server and the message box backend both point into this fixture, so they are unset
    // before it is destroyed. The cache is global and would hand its titles to the next test.
    INFO_SetServer(nullptr);
    SetMessageBoxBackend(nullptr);
    MineTitleCache().Clear();
  }
  // Brings a chart to the state after loading: size, security and period are set before the
  // request that loads the bars, and the layout follows because it needs them. Unit index 1 is
  // deliberate, as index 0 hands its settings on to later charts.
  std::unique_ptr<CFxtUnit> MakeChart(int w = 800, int h = 500, int period = 4) {
    unit_create_info ci;
    ci.unitType = FXT_UNIT;
    ci.unitIndex = 1;
    auto c = std::make_unique<CFxtUnit>(&ci);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->SetPeriod(period, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    // Laid out by hand, so that tests can use m_barX and the window rectangles without painting
    // first.
    c->LayoutWindows();
    c->LayoutBars(1, 0);
    c->ComputeAllAxisTicks();
    return c;
  }
  // Gives the first slot of that kind in the main window, or null if there is none. The chart
  // keeps the instance, so the pointer is good only while the chart lives.
  static formula_instance* Marker(CFxtUnit& c, int kind) {
    for (int s = 0; s < c.Window(0).slotCount; ++s)
      if (c.Window(0).slot[s]->kind == kind) return c.Window(0).slot[s];
    return nullptr;
  }
  FakeInfo info;
  std::vector<std::string> boxes;
  // Tests index the dates up to 299, the last of these 300 days; a smaller number would break
  // them.
  kvtest::ChartMarket market{300};
};

TEST(FxtCapitalChange, TextPerKind) {
  struct row {
    int kind;
    float v1, v2, v3, v4;
    bool per100;
    const char* text;
  };
  // For kind 1, v1 is the cash, v2 the rights price, v3 the bonus shares and v4 the rights ratio,
  // and a zero value drops its line. With per100 set the cash is divided by 100: 5 becomes 0.050,
  // while the price 4.5 stays 4.500. Kinds 4 and 15 have no text at all.
  const row rows[] = {
      {1, 5, 0, 3, 0, false, "除权,除息:2024/01/05\n每10股派现金5.000元\n每10股送股比例3.000股"},
      {1, 5, 4.5f, 0, 2, true, "除权,除息:2024/01/05\n每10股派现金0.050元\n每股配股价4.500元\n每10股配股比例2.000股"},
      {1, 0, 0, 0, 0, false, "除权,除息:2024/01/05"},
      {2, 1, 2, 3, 4, false,
       "送配股上市:2024/01/05\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股"},
      {3, 1, 2, 3, 4, false,
       "非流通股上市:2024/01/05\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股"},
      {4, 1, 2, 3, 4, false, ""},
      {5, 1, 2, 3, 4, false,
       "股本变化:2024/01/05\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股"},
      {6, 1, 2, 3, 4, false, "增发新股:2024/01/05\n增发价格2.000元\n增发额度3.000股"},
      {7, 1, 2, 3, 4, false,
       "回购:2024/01/05\n回购前流通股本1.000万股\n回购前总股本2.000万股\n回购后流通股本3.000万股\n回购后总股本4.000万股"},
      {8, 1, 2, 3, 4, false,
       "增发新股上市:2024/01/05\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股"},
      {9, 1, 2, 3, 4, false,
       "转配股上市:2024/01/05\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股"},
      {10, 1, 2, 3, 4, false,
       "可转债上市:2024/01/05\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股"},
      {11, 1, 2, 3, 4, false, "流通股扩股:2024/01/05\n扩股比例:3.000倍"},
      {12, 1, 2, 0.5f, 4, false, "非流通股缩股:2024/01/05\n缩股比例:0.500倍"},
      {13, 1.25f, 2, 3, 4, false, "送认购权证:2024/01/05\n每10股送:3.000份\n行权价:1.250"},
      {14, 1.25f, 2, 3, 4, false, "送认沽权证:2024/01/05\n每10股送:3.000份\n行权价:1.250"},
      {15, 1, 2, 3, 4, false, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(CapitalChangeText(Gbbq(r.kind, 20240105, r.v1, r.v2, r.v3, r.v4), r.per100), r.text) << r.kind;
}

TEST_F(FxtMarkers, CapitalChangeTipJoinsTheRecordsOfTheBar) {
  auto c = MakeChart();
  const auto& dates = market.Dates();
  const int i = c->m_lastShown - 10;
  // Three records share the bar's date. Kind 4 has no text and must not leave an empty gap between
  // the other two; the fourth record belongs to a bar five further on and must stay out of the
  // tip.
  c->m_gbbq = {Gbbq(1, dates[i], 2, 0, 0, 0), Gbbq(4, dates[i], 1, 1, 1, 1), Gbbq(5, dates[i], 1, 2, 3, 4),
               Gbbq(11, dates[i + 5], 0, 0, 2, 0)};
  formula_instance* g = Marker(*c, FXT_KIND_GBBQ);
  ASSERT_TRUE(g && g->outputs[0] && g->outputs[1]);
  // The records were replaced after loading, so the marks are set to match by hand: output 0 flags
  // the bar, and output 1 is 0, the place of the bar's first record in m_gbbq.
  g->outputs[0][i] = 1;
  g->outputs[1][i] = 0;
  const int x = c->m_barX[i];
  // Eight pixels below the plot, in the strip where the bottom marks react to the mouse.
  const int y = c->Window(0).plot.bottom + 8;
  ASSERT_EQ(c->GetTipText(x, y), 1);
  // Adding 100 and cutting the first character pads to two digits: 5 gives 105 and then "05".
  const std::string d = std::to_string(dates[i] / 10000) + "/" + std::to_string(dates[i] / 100 % 100 + 100).substr(1) + "/" +
                        std::to_string(dates[i] % 100 + 100).substr(1);
  EXPECT_EQ(c->m_tipText, "权息资料变动\n除权,除息:" + d + "\n每10股派现金2.000元\r\n\r\n股本变化:" + d +
                              "\n上市前流通股本1.000万股\n上市前总股本2.000万股\n上市后流通股本3.000万股\n上市后总股本4.000万股");
  // Above the bottom strip the mark gives no capital-change tip.
  c->GetTipText(x, c->Window(0).plot.bottom - 40);
  // Only the absence of this text is checked, since another tip may apply at that height.
  EXPECT_EQ(c->m_tipText.find("权息资料变动"), std::string::npos);
}

TEST_F(FxtMarkers, DiaryEntriesMarkTheirBarAndShowTheirText) {
  const auto& dates = market.Dates();
  ext_ggbw_title e{};
  // The entry is matched to its bar by date, so bar 295 gets the mark and its neighbour 294 does
  // not.
  e.date = dates[295];
  std::strcpy(e.text, Utf8ToGbk("加仓").c_str());
  info.diary = {e};
  auto c = MakeChart();
  formula_instance* g = Marker(*c, FXT_KIND_GGBW);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->outputs[0][295], 1.f);
  EXPECT_FLOAT_EQ(g->outputs[0][294], 0.f);
  ASSERT_EQ(c->GetTipText(c->m_barX[295], c->Window(0).plot.bottom + 8), 1);
  char head[64];
  std::snprintf(head, sizeof head, "投资日记:%4u/%02u/%02u/", (unsigned)(e.date / 10000), (unsigned)(e.date / 100 % 100),
                (unsigned)(e.date % 100));
  EXPECT_EQ(c->m_tipText, std::string(head) + FxtWeekdayName(e.date) + "\r\n加仓");
}

TEST_F(FxtMarkers, MineTipShowsAtMostEightTitles) {
  const auto& dates = market.Dates();
  // Twelve titles on one bar exceed the eight a tip shows. The lone title for bar 250 comes after
  // them, at index 12 of the list.
  for (int k = 0; k < 12; ++k) info.titles.push_back(Title(dates[290], ("标题" + std::to_string(k)).c_str()));
  info.titles.push_back(Title(dates[250], "单独"));
  auto c = MakeChart();
  EXPECT_EQ(info.asked, 1);
  // The analysis chart asks with kind 1, although the titles it keeps carry kind 2.
  EXPECT_EQ(info.lastKind, 1);
  // Called directly in place of the message that reports the answer; the marks are checked only
  // after it.
  ASSERT_EQ(c->OnMineTitles(0, 0), 1);
  formula_instance* t = Marker(*c, FXT_KIND_THUNDER);
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t->outputs[0][290], 1.f);
  // Output 2 counts the titles of the bar, output 1 holds the index of its first title: twelve
  // titles on bar 290, and index 12 for the one on bar 250.
  EXPECT_FLOAT_EQ(t->outputs[2][290], 12.f);
  EXPECT_FLOAT_EQ(t->outputs[1][250], 12.f);
  const int y = c->Window(0).frame.top + 8;
  ASSERT_EQ(c->GetTipText(c->m_barX[290], y), 1);
  std::string want = "历史信息地雷(双击标记或按16进入查看)\n标题0";
  for (int k = 1; k < 8; ++k) want += "\n标题" + std::to_string(k);
  // Titles 0 to 7 are listed, then a line of dots stands for the remaining four.
  EXPECT_EQ(c->m_tipText, want + "\r\n........");
  // The position of bar 250 is of use only if the bar is on screen.
  ASSERT_GE(250, c->m_firstShown);
  const int x250 = c->m_barX[250];
  // A single title is shown without the line of dots.
  ASSERT_EQ(c->GetTipText(x250, y), 1);
  EXPECT_EQ(c->m_tipText, "历史信息地雷(双击标记或按16进入查看)\n单独");
}

TEST_F(FxtMarkers, MineTitlesAreCachedByKindAndDateWithTheirAgeLimit) {
  const auto& dates = market.Dates();
  info.titles = {Title(dates[299], "最新")};
  const int stock = market.Stock("600000", 1);
  {
    auto c = MakeChart();
    ASSERT_EQ(info.asked, 1);
    // Taking the answer is what fills the cache; the next chart then has its title without a
    // request.
    c->OnMineTitles(0, 0);
  }
  // A second chart soon after takes the cached titles.
  {
    auto c = MakeChart();
    EXPECT_EQ(info.asked, 1);
    EXPECT_EQ(c->m_mineTitles.size(), 1u);
  }
  // The intraday chart's entry (kind 0, today) is not the analysis chart's.
  MineTitleCache().Clear();
  ext_info_title day = Title(g_ListDate, "今日", 1);
  // The entry is filed under kind 0 and the list date, while the analysis chart looks under kind 1
  // and date 0, as in the entry put further down. It finds nothing and asks, which raises the
  // count from 1 to 2.
  MineTitleCache().Put(stock, 0, g_ListDate, NowSeconds(), &day, 1);
  { auto c = MakeChart(); }
  EXPECT_EQ(info.asked, 2);
  // An entry older than the age limit is asked again.
  MineTitleCache().Clear();
  ext_info_title all = Title(dates[299], "旧");
  // One second past the limit is already too old, so the matching key does not help and the count
  // goes to 3.
  MineTitleCache().Put(stock, 1, 0, NowSeconds() - CMineTitleCache::kMaxAgeSeconds - 1, &all, 1);
  { auto c = MakeChart(); }
  EXPECT_EQ(info.asked, 3);
  // Titles answering the other kind of request are dropped.
  info.titles = {Title(dates[299], "分时", 1)};
  auto c = MakeChart();
  c->OnMineTitles(0, 0);
  EXPECT_TRUE(c->m_mineTitles.empty());
}

TEST_F(FxtMarkers, MinuteChartsSetNoMineMarks) {
  const auto& dates = market.Dates();
  info.titles = {Title(dates[299], "最新")};
  auto c = MakeChart();
  c->OnMineTitles(0, 0);
  formula_instance* t = Marker(*c, FXT_KIND_THUNDER);
  ASSERT_TRUE(t);
  // Only the period number changes. The bars keep dates that match the title, so a mark would
  // appear if BuildMineMarks went by dates alone.
  c->m_period = 0;   // the same bars shown as a 5-minute chart
  c->BuildMineMarks();
  for (int i = 0; i < c->BarCount(); ++i) ASSERT_FLOAT_EQ(t->outputs[0][i], 0.f) << i;
  // The titles themselves survive; only their marks are left out in a minute period.
  EXPECT_FALSE(c->m_mineTitles.empty());
}

TEST_F(FxtMarkers, KlineTipShowsTheDataWindowStrings) {
  auto c = MakeChart();
  const int i = c->m_lastShown - 4;
  const bar_record& b = c->Bars()[i];
  const int yh = c->ValueToY(0, b.high, 0), yl = c->ValueToY(0, b.low, 0);
  // The candle needs some height, or the middle between its high and low might not count as lying
  // on it.
  ASSERT_GT(yl - yh, 2);
  ASSERT_EQ(c->GetTipText(c->m_barX[i], (yh + yl) / 2), 1);
  // GetTipText fills this global for the bar under the mouse, so it is read after the call. The
  // test checks that tip and data window agree; the strings themselves are checked in
  // DataWindowStringsPerPeriod.
  const fxt_data_window& d = g_FxtDataWindow;
  EXPECT_EQ(c->m_tipText, d.time + "\n开盘:" + d.open + "\n最高:" + d.high + "\n最低:" + d.low + "\n收盘:" + d.close +
                              "\n总量:" + d.volume + "\n换手:" + d.turnover + "\n总额:" + d.amount + "\n涨跌:" + d.change +
                              "\n涨幅:" + d.changePercent);
}

TEST_F(FxtMarkers, DataWindowStringsPerPeriod) {
  auto c = MakeChart();
  const auto& dates = market.Dates();
  const int i = 2;   // 2001-01-03, a Wednesday
  // 123456789 is divided by 100 million and printed nine wide with three decimals, "    1.235",
  // before the unit. Further down 56789 is divided by ten thousand, and 12.5 stays as it is with
  // no unit.
  c->m_cursorValue = 123456789.f;
  c->FillDataWindow(i);
  // A reference to the global, so it shows the new strings after each FillDataWindow.
  const fxt_data_window& d = g_FxtDataWindow;
  EXPECT_EQ(dates[i], 20010103);
  EXPECT_EQ(d.time, "2001/01/03/三");
  EXPECT_EQ(d.value, "    1.235亿");
  const bar_record& b = c->Bars()[i];
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", (double)b.open);
  EXPECT_EQ(d.open, buf);
  // Change and amplitude are both measured against the close of the bar before, not against this
  // bar's open.
  std::snprintf(buf, sizeof buf, "%.2f", (double)(b.close - c->Bars()[i - 1].close));
  EXPECT_EQ(d.change, buf);
  std::snprintf(buf, sizeof buf, "%.2f%%", (b.high - b.low) * 100.0 / c->Bars()[i - 1].close);
  EXPECT_EQ(d.amplitude, buf);
  std::snprintf(buf, sizeof buf, "%9.3f", (double)c->Bars()[i - 1].close);
  EXPECT_EQ(d.reference, buf);
  EXPECT_EQ(d.name, "浦发银行");
  c->m_cursorValue = 56789.f;
  c->FillDataWindow(i);
  EXPECT_EQ(d.value, "    5.679万");
  c->m_cursorValue = 12.5f;
  c->FillDataWindow(i);
  EXPECT_EQ(d.value, "   12.500");
  // The first bar, not today's: no reference price, no change.
  c->FillDataWindow(0);
  // With no bar before it the change is empty, whereas the reference price is still printed, as a
  // zero nine characters wide.
  EXPECT_EQ(d.change, "");
  EXPECT_EQ(d.reference, "    0.000");
  // A minute period: month/day/hh:mm.
  c->m_period = 0;
  // The bar is overwritten in place in the chart's own data, so the whole record is kept and put
  // back.
  bar_record keep = c->Bars()[i];
  // 103 is month 1, day 3, and 9 * 60 + 35 = 575 is the minute of the day. Month and day come out
  // unpadded, hour and minute with two digits.
  c->Bars()[i].date = MakeMinuteDate(103, 9 * 60 + 35);
  c->FillDataWindow(i);
  EXPECT_EQ(d.time, "1/3/09:35");
  c->Bars()[i] = keep;
}

TEST_F(FxtMarkers, ExportRowsTabSeparatedWithCrLf) {
  auto c = MakeChart();
  // The process id keeps test runs at the same time out of each other's folder.
  const std::string dir = std::filesystem::temp_directory_path() / ("fxt_export_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/bars.txt";
  // A file already there has to be replaced whole; left-over text would upset the line checks
  // below.
  std::ofstream(path) << "old";
  ASSERT_EQ(c->ExportText(path.c_str()), 1);
  // Opened as binary so that the line ends are compared as they were written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  EXPECT_TRUE(boxes.empty());
  // Every line ends with CR LF and no lone line feed is left.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t e = text.find("\r\n", pos);
    // The last line needs its CR LF too, otherwise the search fails here.
    ASSERT_NE(e, std::string::npos);
    lines.push_back(text.substr(pos, e - pos));
    EXPECT_EQ(lines.back().find('\n'), std::string::npos);
    pos = e + 2;
  }
  // Three lines come before the bars: the title, an empty line and the column heads.
  ASSERT_EQ((int)lines.size(), 3 + c->BarCount());
  EXPECT_EQ(lines[0], "                  " + Utf8ToGbk("浦发银行") + " (600000)");
  EXPECT_EQ(lines[1], "");
  // Six blanks and two GBK characters of two bytes each make the ten bytes compared.
  EXPECT_EQ(lines[2].substr(0, 10), "      " + Utf8ToGbk("时间"));
  // Columns: the time, five of the K-line, then one per output of each indicator.
  auto cols = [](const std::string& l) {
    std::vector<std::string> v;
    std::size_t p = 0, e;
    while ((e = l.find('\t', p)) != std::string::npos) {
      v.push_back(l.substr(p, e - p));
      p = e + 1;
    }
    return v;
  };
  const auto head = cols(lines[2]);
  const auto first = cols(lines[3]);
  EXPECT_EQ(head.size(), first.size());
  EXPECT_EQ(first[0], " 2001/01/01");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8.3f", (double)c->Bars()[0].open);
  EXPECT_EQ(first[1], buf);
  // The moving averages have no value on the first bar: blank columns.
  EXPECT_NE(std::find(first.begin(), first.end(), std::string(11, ' ')), first.end());
  const auto last = cols(lines.back());
  // Skips the time and the five K-line columns; by the last bar every indicator output must have a
  // value.
  EXPECT_EQ(std::find(last.begin() + 6, last.end(), std::string(11, ' ')), last.end());
  // Nothing but the file is left in the folder.
  int files = 0;
  // A temporary file left beside the export would be counted as well.
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  std::filesystem::remove_all(dir);
}

TEST_F(FxtMarkers, FailedExportSaysSoAndLeavesNoFile) {
  auto c = MakeChart();
  const std::string dir = std::filesystem::temp_directory_path() / ("fxt_export_bad_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/plain") << "a file, not a folder";
  // The parent of the path is a plain file, so creating the export fails whatever rights the user
  // has.
  const std::string path = dir + "/plain/bars.txt";
  EXPECT_EQ(c->ExportText(path.c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  // Found at position 0 means the message starts with this text; the next check wants something
  // more after it.
  EXPECT_EQ(boxes[0].rfind("文件创建错误!\n", 0), 0u);
  EXPECT_GT(boxes[0].size(), std::string("文件创建错误!\n").size());
  std::filesystem::remove_all(dir);
}

TEST_F(FxtMarkers, TabItemsOfIndicatorsAndTemplates) {
  const int savedCount = g_OftenUseZbCount;
  // The list of favourite indicators is global, so its three entries and their number are restored
  // at the end.
  std::string saved[3] = {g_OftenUseZb[0], g_OftenUseZb[1], g_OftenUseZb[2]};
  g_OftenUseZbCount = 3;
  g_OftenUseZb[0] = "MACD";
  g_OftenUseZb[1] = "NOSUCH";
  auto c = MakeChart();
  // Set only after the chart exists, so TabItems has to read the list at the time of the call.
  g_OftenUseZb[2] = "KDJ";
  auto items = c->TabItems(0);
  // Three names give three items: the fixed first one, MACD and KDJ. The unknown name is skipped
  // without leaving a hole.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "全部");
  EXPECT_EQ(items[0].command, 33274u);
  EXPECT_EQ(items[1].text, "MACD");
  EXPECT_EQ(items[1].command, 1133u);
  EXPECT_EQ(items[1].data, (int)g_CalcInterface->GetIndexNo(0, "MACD"));
  EXPECT_EQ(items[2].command, 1133u);
  EXPECT_EQ(items[2].data, (int)g_CalcInterface->GetIndexNo(0, "KDJ"));
  // Two fixed items come before the two template names, which makes four; the second name carries
  // command 34111.
  g_FxtTemplateNames = [] { return std::vector<std::string>{"均线组合", "短线"}; };
  items = c->TabItems(1);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].command, 34107u);
  EXPECT_EQ(items[1].command, 34104u);
  EXPECT_EQ(items[3].text, "短线");
  EXPECT_EQ(items[3].command, 34111u);
  g_FxtTemplateNames = nullptr;
  // The tab of the active window's indicator is selected.
  g_FxtShowTab = 1;
  c->m_activeWindow = 2;
  c->FillIndicatorTabs();
  // Tab 1 is the place of MACD, right behind the fixed first tab.
  EXPECT_EQ(c->m_tabSelected, 1);
  g_FxtShowTab = 0;
  g_OftenUseZbCount = savedCount;
  for (int k = 0; k < 3; ++k) g_OftenUseZb[k] = saved[k];
}

// A saved corner too near or beyond an edge is replaced as a whole by (600, 500), not just moved
// along one axis: 1250 of 1280 also changes y from 80 to 500. On the left -39 is still kept and
// -40 is not.
TEST(FxtDataWindow, SavedPositionOffTheScreenComesBack) {
  EXPECT_EQ(FxtDataWindowPosition(100, 80, 1280, 800).x, 100);
  const POINT off = FxtDataWindowPosition(1250, 80, 1280, 800);
  EXPECT_EQ(off.x, 600);
  EXPECT_EQ(off.y, 500);
  EXPECT_EQ(FxtDataWindowPosition(-40, 80, 1280, 800).x, 600);
  EXPECT_EQ(FxtDataWindowPosition(-39, 80, 1280, 800).x, -39);
  EXPECT_EQ(FxtDataWindowPosition(10, 740, 1280, 800).y, 500);
}

}  // namespace

namespace {

TEST_F(FxtMarkers, SignalFormulasGoFromChartToChart) {
  std::memset(g_FxtSystemName, 0, sizeof g_FxtSystemName);
  std::memset(g_FxtColorKName, 0, sizeof g_FxtColorKName);
  {
    unit_create_info ci;
    ci.unitType = FXT_UNIT;
    ci.unitIndex = 0;   // the page's first chart hands its settings on
    // This chart is gone before the names are checked, so what it hands on must outlive it.
    CFxtUnit c(&ci);
    c.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 500));
    c.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    const long sar = g_CalcInterface->GetIndexNo(FXT_KIND_SYSTEM, "SAR");
    ASSERT_GE(sar, 0);
    ASSERT_EQ(c.ShowSignalFormula(FXT_KIND_SYSTEM, (int)sar), 1);
  }
  EXPECT_STREQ(g_FxtSystemName, "SAR");
  // Only the name of the kind that was shown is handed on; the other stays empty.
  EXPECT_STREQ(g_FxtColorKName, "");
  auto next = MakeChart();
  int found = 0;
  // Counts the matches, so that a formula restored twice fails as well as one not restored.
  for (int s = 0; s < next->Window(0).slotCount; ++s)
    found += next->Window(0).slot[s]->kind == FXT_KIND_SYSTEM && std::strcmp(next->Window(0).slot[s]->name, "SAR") == 0;
  EXPECT_EQ(found, 1);
  // A name the engine no longer knows restores nothing.
  std::strcpy(g_FxtSystemName, "NOSUCH");
  auto other = MakeChart();
  for (int s = 0; s < other->Window(0).slotCount; ++s) EXPECT_NE(other->Window(0).slot[s]->kind, FXT_KIND_SYSTEM);
  // Left set, the name would be taken up by charts of later tests.
  std::memset(g_FxtSystemName, 0, sizeof g_FxtSystemName);
}

}  // namespace

namespace {

// An empty reason stays an empty string in the record, and the tip then has no reason line.
fxt_rename_record Rename(int date, const char* old, const char* reason) {
  fxt_rename_record r{};
  r.market = 1;
  std::memcpy(r.code, "600000", 6);
  std::strncpy(r.oldName, Utf8ToGbk(old).c_str(), sizeof r.oldName - 1);
  r.date = date;
  std::strncpy(r.reason, Utf8ToGbk(reason).c_str(), sizeof r.reason - 1);
  return r;
}

TEST_F(FxtMarkers, RenameTipsNameTheOldAndTheNewName) {
  auto c = MakeChart();
  const auto& dates = market.Dates();
  const int a = c->m_lastShown - 30, b = c->m_lastShown - 8;
  // A record holds only the old name. The new name of the first is the old name of the second, and
  // the last one takes the security's present name.
  c->m_renames = {Rename(dates[a], "浦发", "更名"), Rename(dates[b], "浦东发展", "")};
  formula_instance* fc = Marker(*c, FXT_KIND_FC);
  ASSERT_TRUE(fc);
  // Output 0 flags the bar and output 1 is the index of its record in m_renames: 0 for bar a, 1
  // for bar b.
  fc->outputs[0][a] = 1;
  fc->outputs[1][a] = 0;
  fc->outputs[0][b] = 1;
  fc->outputs[1][b] = 1;
  const int y = c->Window(0).plot.bottom + 8;
  // Unlike the capital-change tip, this one prints month and day without leading zeros.
  auto ymd = [](int d) { return std::to_string(d / 10000) + "/" + std::to_string(d / 100 % 100) + "/" + std::to_string(d % 100); };
  ASSERT_EQ(c->GetTipText(c->m_barX[a], y), 1);
  EXPECT_EQ(c->m_tipText, "更名:" + ymd(dates[a]) + "\n旧名:浦发\n新名:浦东发展\n原因:更名");
  ASSERT_EQ(c->GetTipText(c->m_barX[b], y), 1);
  EXPECT_EQ(c->m_tipText, "更名:" + ymd(dates[b]) + "\n旧名:浦东发展\n新名:浦发银行");
  // A record index beyond the held records gives no rename tip.
  fc->outputs[1][b] = 5;
  c->GetTipText(c->m_barX[b], y);
  EXPECT_EQ(c->m_tipText.find("更名:"), std::string::npos);
}

TEST_F(FxtMarkers, DiaryEntriesAfterTheLastBarMarkNothing) {
  const auto& dates = market.Dates();
  ext_ggbw_title a{}, b{}, late{};
  a.date = dates[10];
  b.date = dates[10];   // two entries of one day: the newer one marks it
  late.date = 20231231;
  info.diary = {a, b, late};
  auto c = MakeChart();
  formula_instance* g = Marker(*c, FXT_KIND_GGBW);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->outputs[0][10], 1.f);
  // Output 1 is the index of the entry shown: 1 is b, the later of the two in the list.
  EXPECT_FLOAT_EQ(g->outputs[1][10], 1.f);
  // The late entry must not be moved to the last bar or to any other.
  for (int i = 11; i < c->BarCount(); ++i) ASSERT_FLOAT_EQ(g->outputs[0][i], 0.f) << i;
}

}  // namespace

namespace {

TEST_F(FxtMarkers, MarkerIconsOnTheirBars) {
  const auto& dates = market.Dates();
  // Each kind of mark gets its own bar, and bar 290 gets two titles so that its icon can be told
  // from the single one on bar 280.
  info.titles = {Title(dates[290], "一"), Title(dates[290], "二"), Title(dates[280], "三")};
  ext_ggbw_title e{};
  e.date = dates[285];
  info.diary = {e};
  auto c = MakeChart();
  c->OnMineTitles(0, 0);
  formula_instance* g = Marker(*c, FXT_KIND_GBBQ);
  // No capital-change record is needed for the icon; the flag alone has it painted.
  g->outputs[0][270] = 1;
  kvtest::MemDC mem(800, 500, RGB(1, 1, 1));
  {
    CUnitPaintScope scope(&mem.dc);
    // The scope hands the memory DC to the paint message, so it has to stay open while that
    // message is handled.
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  const RECT f = c->Window(0).frame;
  // The bottom icons sit 24 pixels above the frame's lower edge. The top ones follow the plot but
  // never rise above 22 pixels below the frame's top, clear of the title.
  const int bottomY = f.bottom - 24, topY = std::max(f.top + 22, c->Window(0).plot.top - 6);
  EXPECT_EQ(mem.at(c->m_barX[270], bottomY), kFxtMarkGbbq);
  EXPECT_EQ(mem.at(c->m_barX[285], bottomY), kFxtMarkDiary);
  EXPECT_EQ(mem.at(c->m_barX[290], topY), kFxtMarkMine);
  EXPECT_EQ(mem.at(c->m_barX[280], topY), kFxtMarkMine);
  // Two titles on bar 290: the outer ring; one on bar 280: none.
  EXPECT_EQ(mem.at(c->m_barX[290] - 6, topY), kFxtMarkMine);
  EXPECT_NE(mem.at(c->m_barX[280] - 6, topY), kFxtMarkMine);
  // Bar 275 has no mark, which shows that the colour belongs to the icons and not to the strip.
  EXPECT_NE(mem.at(c->m_barX[275], bottomY), kFxtMarkGbbq);
}

}  // namespace

namespace {

TEST_F(FxtMarkers, SecondTitleLineWithoutTheFloatingWindow) {
  const int saved = g_FxtPointInfo;
  const COLORREF keep[4] = {g_Colors[0], g_Colors[3], g_Colors[5], g_Colors[6]};
  // With the floating window off, the bar's values move into a second title line and the plot
  // starts 36 pixels below the frame's top.
  g_FxtPointInfo = 0;
  // Four clearly different colours, so that a pixel can be assigned to text or background without
  // doubt.
  g_Colors[0] = RGB(0, 0, 0);
  g_Colors[3] = RGB(255, 0, 0);
  g_Colors[5] = RGB(255, 255, 255);
  g_Colors[6] = RGB(0, 255, 0);
  auto c = MakeChart();
  ASSERT_EQ(c->Window(0).plot.top - c->Window(0).frame.top, 36);
  // The start colour is none of the four, so a pixel the chart did not paint counts as neither
  // text nor background.
  kvtest::MemDC mem(800, 500, RGB(3, 3, 3));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  // The second line holds text pixels in the rise, fall or flat colour.
  const RECT f = c->Window(0).frame;
  int coloured = 0, background = 0;
  // Fourteen rows that belong to the second line, with the frame's side borders left out.
  for (int y = f.top + 15; y < f.top + 29; ++y)
    for (int x = f.left + 1; x < f.right - 1; ++x) {
      const COLORREF p = mem.at(x, y);
      coloured += p == g_Colors[3] || p == g_Colors[6] || p == g_Colors[5];
      background += p == g_Colors[0];
    }
  EXPECT_GT(coloured, 20);
  EXPECT_GT(background, 1000);
  g_FxtPointInfo = saved;
  g_Colors[0] = keep[0];
  g_Colors[3] = keep[1];
  g_Colors[5] = keep[2];
  g_Colors[6] = keep[3];
}

}  // namespace

namespace {

TEST_F(FxtMarkers, MineTitlesAreAskedOncePerSecurityAndPeriod) {
  const auto& dates = market.Dates();
  info.titles = {Title(dates[299], "最新")};
  auto c = MakeChart();
  ASSERT_EQ(info.asked, 1);
  // Another load of the same bars (a later page) asks nothing.
  c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(info.asked, 1);
  // A new period asks again (the cache answers only an answered request).
  c->SetPeriod(5, 1, 0, 1);
  EXPECT_EQ(info.asked, 2);
}

}  // namespace
