// The status line's advance and decline field (market counts that arrive
// late or change with a reloaded table, the index moves and their variants)
// and the roll icon with its menu.
#include "controls/status_wnd.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "controls/resource.h"
#include "platform/core/module.h"
#include "platform/gui/menu_track.h"

namespace {

class Source : public IStatusSource {
public:
  void GetIndexSlot(int i, std::string* name, int* market, std::string* code) override {
    *name = "指数";
    *market = i == 0 ? 1 : 0;
    *code = i == 0 ? "999999" : "399001";
  }
  bool GetQuote(const std::string&, int, quote_record*, int*) override { return false; }
  bool GetQuoteAnyMarket(const std::string&, quote_record* out) override {
    *out = quote;
    return true;
  }
  int GetStockCount(int) override { return count; }
  bool IsOnline() override { return true; }
  bool IsAutoReconnecting() override { return false; }
  bool SupportStatusRoll() override { return roll; }
  bool IsStatusRollOn() override { return rollOn; }
  bool CanOpenStatusRoll() override { return canOpen; }
  bool HasStatusRollBar() override { return rollBar; }

  quote_record quote{};
  int count = 0;
  bool roll = false, rollOn = false, canOpen = false, rollBar = true;
};

class Recorder : public CMsgTarget {
public:
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
    if (m == WM_COMMAND) commands.push_back((UINT)wp);
    return 0;
  }
  std::vector<UINT> commands;
};

// A solid w x h BMP registered in the program's own resources under "#id".
void RegisterSolid(UINT id, int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "BMP");
  RegisterProgramResource(RT_BITMAP, ResourceIdName(id).c_str(), std::string_view(bytes.constData(), bytes.size()));
}

class StatusBreadth : public ::testing::Test {
protected:
  void SetUp() override {
    CMyStatusWnd::ResetBreadthState();
    w.SetSource(&src);
    w.SetCommandTarget(target.GetSafeHwnd());
    ASSERT_TRUE(w.Create("", WS_CHILD, RECT{0, 0, 1000, 20}, nullptr, CMyStatusWnd::kControlId));
    w.resize(1000, 20);
  }
  void TearDown() override { CMyStatusWnd::ResetBreadthState(); }
  const QImage& Paint() {
    w.Invalidate(FALSE);
    w.UpdateWindow();
    return w.GetSurfaceImage();
  }
  QRgb At(int x, int y) { return w.GetSurfaceImage().pixel(x, y) & 0xFFFFFF; }

  Source src;
  Recorder target;
  CMyStatusWnd w;
  // Field 1 starts at 634; the first box at 637, its centre at 662; fills in rows 3 to 8.
  static constexpr int kBox = 637, kCentre = 662, kRow = 5;
};

}  // namespace

TEST_F(StatusBreadth, BarsWaitForTheMarketCountAndFollowAReloadedTable) {
  src.quote.bid_volume[2] = 40;   // 40 of the count advancing
  src.quote.stamp = 1.0f;
  // No count yet: no bars, but the box and the move are drawn.
  Paint();
  for (int x = kBox + 1; x < kCentre; ++x) EXPECT_NE(At(x, kRow), 0xFF0000u) << x;
  EXPECT_EQ(CMyStatusWnd::MoveBitmap(0, 5), 276u);
  // The count arrives: 40 of 100 is 10 pixels left of the centre.
  src.count = 100;
  Paint();
  EXPECT_EQ(At(kCentre - 10, kRow), 0xFF0000u);
  EXPECT_EQ(At(kCentre - 1, kRow), 0xFF0000u);
  EXPECT_NE(At(kCentre - 11, kRow), 0xFF0000u);
  // A kept count stays until the table is reloaded.
  src.count = 200;
  Paint();
  EXPECT_EQ(At(kCentre - 10, kRow), 0xFF0000u);
  CMyStatusWnd::TakeMarketCountsAgain();
  Paint();
  EXPECT_NE(At(kCentre - 10, kRow), 0xFF0000u);
  EXPECT_EQ(At(kCentre - 5, kRow), 0xFF0000u);
}

TEST_F(StatusBreadth, MovesAreDrawnAsTheirBitmapsWithTheNegativeVariants) {
  const std::map<UINT, QRgb> colours = {{273, 0xFF2020}, {274, 0xA00000}, {275, 0x20C020},
                                        {269, 0x006000}, {276, 0x4040FF}, {277, 0x000080}};
  for (const auto& [id, c] : colours) RegisterSolid(id, 6, 7, c);
  src.count = 100;
  // level, up, down, down below 0, up below 0, level below 0
  const float stamps[] = {1.0f, 2.0f, 1.5f, -1.0f, -0.5f, -0.5f};
  const UINT expect[] = {276, 273, 275, 269, 274, 277};
  for (float s : stamps) {
    src.quote.stamp = s;
    Paint();
  }
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(CMyStatusWnd::MoveBitmap(0, k), expect[k]);
    EXPECT_EQ(CMyStatusWnd::MoveBitmap(1, k), expect[k]);
    // Under each box, oldest first, 8 pixels apart, from row 9.
    for (int box : {kBox, kBox + 52}) {
      EXPECT_EQ(At(box + 4 + 8 * k, 9), colours.at(expect[k]) & 0xFFFFFF);
      EXPECT_EQ(At(box + 4 + 8 * k + 5, 15), colours.at(expect[k]) & 0xFFFFFF);
    }
  }
  // A seventh paint drops the oldest.
  Paint();
  EXPECT_EQ(CMyStatusWnd::MoveBitmap(0, 0), 273u);
  EXPECT_EQ(CMyStatusWnd::MoveBitmap(0, 5), 277u);
}

TEST_F(StatusBreadth, RollIconAndItsMenu) {
  RegisterSolid(409, 16, 16, 0xFFA000);
  RegisterSolid(411, 16, 16, 0x606060);
  InstallQtMenuTracker();
  src.roll = true;
  Paint();
  EXPECT_EQ(At(8, 8), 0x606060u);
  // Off: a click on the icon asks for the scrolling information window.
  w.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  QCoreApplication::processEvents();
  ASSERT_EQ(target.commands.size(), 1u);
  EXPECT_EQ(target.commands[0], (UINT)ID_STATUS_ROLL_WINDOW);
  // On: the menu above the field, its command to the main window.
  src.rollOn = true;
  Paint();
  EXPECT_EQ(At(8, 8), 0xFFA000u);
  for (bool canOpen : {false, true}) {
    SCOPED_TRACE(canOpen);
    src.canOpen = canOpen;
    target.commands.clear();
    CMenuScript script;
    script.Choose(ID_STATUS_ROLL_CLOSE);
    w.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    ASSERT_EQ(script.Tracked().size(), 1u);
    const tracked_menu_info& m = script.Tracked()[0];
    ASSERT_EQ(m.items.size(), canOpen ? 3u : 2u);
    EXPECT_EQ(m.items[0].id, (UINT)ID_STATUS_ROLL_SETTINGS);
    EXPECT_EQ(m.items[0].text, "滚动资讯设置");
    if (canOpen) {
      EXPECT_EQ(m.items[1].text, "打开滚动资讯");
    }
    EXPECT_EQ(m.items.back().id, (UINT)ID_STATUS_ROLL_CLOSE);
    EXPECT_EQ(m.items.back().text, "关闭滚动资讯");
    EXPECT_TRUE(m.flags & TPM_BOTTOMALIGN);
    EXPECT_EQ(m.owner, target.GetSafeHwnd());
    POINT corner{0, 0};
    w.ClientToScreen(&corner);
    EXPECT_EQ(m.pt.x, corner.x);
    EXPECT_EQ(m.pt.y, corner.y);
    QCoreApplication::processEvents();
    ASSERT_EQ(target.commands.size(), 1u);
    EXPECT_EQ(target.commands[0], (UINT)ID_STATUS_ROLL_CLOSE);
  }
}

// Without the scrolling information rows the menu's items are there, greyed.
TEST_F(StatusBreadth, RollMenuIsGreyWithoutTheScrollingRows) {
  InstallQtMenuTracker();
  src.roll = src.rollOn = src.canOpen = true;
  src.rollBar = false;
  CMenuScript script;
  w.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(script.Tracked().size(), 1u);
  const tracked_menu_info& m = script.Tracked()[0];
  for (UINT id : {(UINT)ID_STATUS_ROLL_SETTINGS, (UINT)ID_STATUS_ROLL_OPEN, (UINT)ID_STATUS_ROLL_CLOSE}) {
    EXPECT_TRUE(m.Has(id)) << id;
    EXPECT_FALSE(m.IsEnabled(id)) << id;
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(target.commands.empty());
}

TEST(StatusSkin, MoveAndRollBitmapsComeWithTheSkin) {
  const char* bin = std::getenv("KIVW_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const HMODULE skin = LoadModuleFrom(std::string(bin) + "/", "res_vop.dll");
  ASSERT_NE(skin, nullptr);
  CResourceScope scope(skin);
  const struct {
    UINT plain, variant;
  } moves[] = {{273, 274}, {275, 269}, {276, 277}};
  for (const auto& m : moves) {
    for (UINT id : {m.plain, m.variant}) {
      CBitmap b;
      ASSERT_TRUE(LoadBitmapResource(&b, id)) << id;
      EXPECT_EQ(b.GetBitmapSize().cx, 6) << id;
      EXPECT_EQ(b.GetBitmapSize().cy, 7) << id;
    }
    EXPECT_NE(FindResourceData(skin, ResourceIdName(m.plain).c_str(), RT_BITMAP),
              FindResourceData(skin, ResourceIdName(m.variant).c_str(), RT_BITMAP));
  }
  for (UINT id : {409u, 411u}) {
    CBitmap b;
    ASSERT_TRUE(LoadBitmapResource(&b, id)) << id;
    EXPECT_EQ(b.GetBitmapSize().cx, 16) << id;
  }
}

namespace {

// The large figures of the index slots: a price wider than its place (here
// eight figures; an index above 10,000 in a wider font) leaves the change
// and the amount after it their room.
class BigSource : public Source {
public:
  bool BigStatusBar() override { return true; }
  bool GetQuote(const std::string&, int, quote_record* out, int* decimals) override {
    *out = slotQuote;
    *decimals = 2;
    return true;
  }
  quote_record slotQuote{};
};

TEST(StatusBigFigures, AWidePriceKeepsItsRoomFromTheChangeAndTheAmount) {
  BigSource src;
  src.slotQuote.prev_close = 123619.2f;
  src.slotQuote.last = 123456.7f;
  src.slotQuote.amount = 2.829e10f;
  CMyStatusWnd w;
  w.SetSource(&src);
  ASSERT_TRUE(w.Create("", WS_CHILD, RECT{0, 0, 1000, 20}, nullptr, CMyStatusWnd::kControlId));
  w.resize(1000, 20);
  w.Invalidate(FALSE);
  w.UpdateWindow();
  const QImage& img = w.GetSurfaceImage();
  // The first slot is a third of the 634-pixel field; its figures start 35 in.
  const int from = 35, to = 634 / 3 - 2;
  const QRgb back = img.pixel(from - 2, 1) & 0xFFFFFF;
  std::vector<std::pair<int, int>> runs;   // ink columns, split where 4 blank ones part them
  int blank = 99;
  for (int x = from; x < to; ++x) {
    bool ink = false;
    for (int y = 1; y < 19 && !ink; ++y) ink = (img.pixel(x, y) & 0xFFFFFF) != back;
    if (!ink) {
      ++blank;
      continue;
    }
    if (blank >= 4 || runs.empty()) runs.push_back({x, x});
    runs.back().second = x;
    blank = 0;
  }
  ASSERT_EQ(3u, runs.size()) << "the price, change and amount run together";
}

}  // namespace
