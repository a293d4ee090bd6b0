// The cost distribution panel: it takes the chart's bars from the published
// cursor record, a cursor notice that only moves the cross-hair redraws
// without recomputing while another bar recomputes, the mode icons, the
// rows drawn beside the chart, and the settings dialog's checks.
#include "units/panels/cb_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/fxt/fxt_cursor_info.h"
#include "tests/support/temp_path.h"
#include "tests/support/unprivileged.h"
#include "common/settings_file.h"
#include "platform/core/msgbox.h"
#include "platform/gui/dialog.h"

#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class CbUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(100, 100, 100 + i);
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[12] = RGB(255, 255, 0);
    g_Colors[13] = RGB(255, 0, 255);
    g_DrawKit.RebuildSchemeObjects();
    dir = kvtest::TempPath("kivw_cb_unit_test");
    std::filesystem::create_directories(dir);
    g_CbSettingsPathForTests = (dir / "cbset.dat").string();
    host.Create("host", WS_CHILD, RECT{0, 0, 800, 600}, nullptr, 1);
    bars.resize(300);
    for (int i = 0; i < 300; ++i) {
      bar_record& b = bars[(size_t)i];
      const float mid = 10.f + (float)std::sin(i * 0.07);
      b.date = 20230101 + i;
      b.low = mid - 0.2f;
      b.high = mid + 0.2f;
      b.close = mid;
      b.open = mid;
      b.volume = 20000;
    }
    Publish(250, 300);
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ResetSettingsGuard();
    ClearFxtCursorInfo(this);
    g_CbSettingsPathForTests.clear();
    std::filesystem::remove_all(dir);
  }
  void Publish(int cursor, int cursorY) {
    fxt_cursor_info& f = g_FxtCursorInfo;
    f.owner = this;
    f.bars = bars.data();
    f.count = (int)bars.size();
    f.cursorBar = cursor;
    f.cursorY = cursorY;
    f.highY = 20;
    f.lowY = 420;
    f.high = 11.5;
    f.low = 8.5;
    f.closeY = 220;
    f.security = market.Table()->FindStock("600000", 1);
  }
  std::unique_ptr<CCbUnit> Unit() {
    unit_create_info info;
    info.owner = &host;
    info.unitIndex = 2;
    info.unitType = CB_UNIT;
    auto u = std::make_unique<CCbUnit>(&info);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("600000", 1), 0);
    u->ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM(188, 560));
    return u;
  }
  kvtest::SampleMarket market{0, false};
  CWnd host;
  std::vector<bar_record> bars;
  std::filesystem::path dir;
};

TEST_F(CbUnitTest, FollowsTheChartCursor) {
  auto u = Unit();
  u->ProcessMsg(UM_CB_TAKE_BARS, 0, 0);
  ASSERT_EQ(1, u->chips.hasData);
  EXPECT_EQ(250, u->chips.cursorBar);
  // Only the cross-hair moved: redrawn, not recomputed.
  u->chips.barsProcessed = -1;
  Publish(250, 333);
  u->ProcessMsg(UM_CB_FOLLOW_CURSOR, 0, 0);
  EXPECT_EQ(-1, u->chips.barsProcessed);
  EXPECT_EQ(333, u->cursorY);
  // Another bar: recomputed from the snapshot of bar 200.
  Publish(260, 333);
  u->ProcessMsg(UM_CB_FOLLOW_CURSOR, 0, 0);
  EXPECT_EQ(260, u->chips.cursorBar);
  EXPECT_EQ(60, u->chips.barsProcessed);
  // While loading: no data, and a cursor notice is ignored.
  u->ProcessMsg(UM_CB_CLEAR, 0, 0);
  Publish(100, 333);
  u->ProcessMsg(UM_CB_FOLLOW_CURSOR, 0, 0);
  EXPECT_EQ(260, u->chips.cursorBar);
}

TEST_F(CbUnitTest, DrawsItsRowsOnTheChartsPriceAxisAndSwitchesModes) {
  auto u = Unit();
  u->ProcessMsg(UM_CB_TAKE_BARS, 0, 0);
  // The mode icons at FixedWidth - 90, - 72, - 54; the plain mode by its icon.
  const RECT plain = u->icons[0];
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM((unsigned)(plain.left + 4), (unsigned)(plain.top + 4)));
  EXPECT_EQ(0, u->displayMode);
  kvtest::MemDC mem(188, 560, RGB(1, 2, 3));
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  // Rows above the close in colour 12, below it in colour 13, all starting at x 0.
  int above = 0, below = 0;
  for (int y = 20; y < 420; ++y) {
    const COLORREF c = mem.at(0, y);
    if (c == g_Colors[12]) ++above;
    if (c == g_Colors[13]) ++below;
  }
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
  const RECT farIcon = u->icons[1];
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM((unsigned)(farIcon.left + 4), (unsigned)(farIcon.top + 4)));
  EXPECT_EQ(1, u->displayMode);
}

TEST_F(CbUnitTest, TheSettingsChecksAndWhatOkStores) {
  cb_settings s;
  EXPECT_EQ("衰减系数不能超出0.1～10之间!", CCostDistribDlg::Apply("11", 1, "5", "5", &s));
  EXPECT_EQ("不要重复用一个参数!", CCostDistribDlg::Apply("1", 1, "5,5", "10", &s));
  ASSERT_EQ("", CCostDistribDlg::Apply("2.5", 0, "5, 20", "30", &s));
  EXPECT_FLOAT_EQ(2.5f, s.decay);
  EXPECT_EQ(0, s.shape);
  EXPECT_EQ(2, s.farCount);
  EXPECT_EQ(20, s.farPeriods[1]);
  EXPECT_EQ(0, s.farPeriods[2]);
  EXPECT_EQ(30, s.nearPeriods[0]);
  EXPECT_FLOAT_EQ(0.9f, s.f16);
}

std::string CbFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void CbWriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
}

// cbset.dat of the right size holding what no dialog wrote (a NaN decay,
// a shape of -1, counts and periods of -1 or 30000): the panel computes and
// draws with the defaults in their place, and closing it leaves the file
// as it was.
TEST_F(CbUnitTest, ADamagedSettingsFileIsCheckedBeforeUseAndKept) {
  const std::string path = g_CbSettingsPathForTests;
  struct cbset_damage {
    const char* what;
    std::string bytes;
  };
  std::string allOnes(sizeof(cb_settings), '\xFF');
  std::string bigPeriods(sizeof(cb_settings), '\0');
  {
    cb_settings b;
    b.decay = 1e30f;
    b.shape = 7;
    b.farCount = 30000;
    for (int i = 0; i < 6; ++i) b.farPeriods[i] = b.nearPeriods[i] = (std::int16_t)(30000 - i);
    bigPeriods.assign(reinterpret_cast<const char*>(&b), sizeof b);
  }
  const cbset_damage cases[] = {{"all bytes 0xFF", allOnes}, {"huge values", bigPeriods}, {"truncated", allOnes.substr(0, 9)}};
  for (const cbset_damage& c : cases) {
    CbWriteBytes(path, c.bytes);
    const cb_settings s = ReadCbSettings(path);
    EXPECT_TRUE(s.decay >= 0.1f && s.decay <= 10.f) << c.what << ": decay " << s.decay;
    EXPECT_TRUE(s.shape == 0 || s.shape == 1) << c.what;
    EXPECT_TRUE(s.farCount >= 0 && s.farCount <= 6 && s.nearCount >= 0 && s.nearCount <= 6) << c.what;
    for (int i = 0; i < 6; ++i) {
      EXPECT_TRUE(s.farPeriods[i] == 0 || (s.farPeriods[i] >= 5 && s.farPeriods[i] <= 500)) << c.what;
      EXPECT_TRUE(s.nearPeriods[i] == 0 || (s.nearPeriods[i] >= 5 && s.nearPeriods[i] <= 500)) << c.what;
    }
    {
      auto u = Unit();
      u->ProcessMsg(UM_CB_TAKE_BARS, 0, 0);
      ASSERT_EQ(1, u->chips.hasData) << c.what;
      kvtest::MemDC mem(188, 560, RGB(1, 2, 3));
      CUnitPaintScope scope(&mem.dc);
      u->ProcessMsg(WM_PAINT, 0, 0);
      EXPECT_GT(u->chips.maxRow, 0.0) << c.what;
    }
    EXPECT_EQ(c.bytes, CbFileBytes(path)) << c.what << ": closing the panel rewrote the file";
  }
}

// A cbset.dat that cannot be read (mode 000, the user not root): the panel
// opens with the defaults and its close leaves the file as it was; OK in
// the settings dialog says the file is not saved.
TEST_F(CbUnitTest, AnUnreadableSettingsFileIsNeverReplaced) {
  const std::string path = g_CbSettingsPathForTests;
  cb_settings mine;
  mine.decay = 4.f;
  const std::string bytes(reinterpret_cast<const char*>(&mine), sizeof mine);
  CbWriteBytes(path, bytes);
  ::chmod(dir.c_str(), 0777);
  ::chmod(path.c_str(), 0);
  const std::string out = RunUnprivileged([&]() -> std::string {
    std::string told;
    SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
      told += t;
      return IDOK;
    });
    {
      auto u = Unit();
      if (u->chips.settings.decay != 1.f) return "the panel did not start from the defaults";
      u->chips.settings.decay = 2.f;   // as a dialog of this run changed them
    }
    CCostDistribDlg dlg(nullptr);
    CModalDialogHook hook([](CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    dlg.DoModal();
    if (told.find("cbset.dat") == std::string::npos) return "OK said nothing of the file: \"" + told + "\"";
    return "done";
  });
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ("done", out);
  EXPECT_EQ(bytes, CbFileBytes(path)) << "the unreadable file was written over";
}

// A write that fails (the folder cannot be made): OK tells the user, and the
// settings hold for the run.
TEST_F(CbUnitTest, AFailedSaveOfTheSettingsIsTold) {
  CbWriteBytes((dir / "blocker").string(), "x");
  g_CbSettingsPathForTests = (dir / "blocker" / "cbset.dat").string();
  std::string told;
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    told += t;
    return IDOK;
  });
  CCostDistribDlg dlg(nullptr);
  CModalDialogHook hook([](CDialog& d) {
    d.SetDlgItemText(CCostDistribDlg::IDC_DECAY, "3");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_FLOAT_EQ(3.f, dlg.block.decay);
  EXPECT_NE(std::string::npos, told.find("cbset.dat")) << "the failed write said nothing: \"" << told << "\"";
}

}  // namespace
