// The information module's pages as INFO_ShowFunc draws them into a window:
// the titles listed with their times, the selected one marked, the page
// following its window's size.
#include "libs/pomrane_ui/info_page_wnd.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class NoPageServer : public IInfoServer {
public:
  bool IsConnected() override { return true; }
  bool AskMineTitles(int, const std::string&, int, long, long, std::vector<ext_info_title>*) override { return false; }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return {}; }
};

ext_info_title Title(const char* text, int hhmmss) {
  ext_info_title t{};
  t.kind = 1;
  std::memcpy(reinterpret_cast<unsigned char*>(&t) + 14, &hhmmss, 4);
  std::strncpy(t.text, text, sizeof t.text - 1);
  return t;
}

class InfoPages : public ::testing::Test {
protected:
  void SetUp() override {
    INFO_SetServer(&server);
    InstallInfoPageWindows();
    pane.Create("pane", WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr);
  }
  void TearDown() override {
    INFO_SetPagePainter(nullptr);
    INFO_SetServer(nullptr);
  }
  NoPageServer server;
  CWnd pane;
};

TEST_F(InfoPages, TitlesAreListedWithTheSelectedOneMarked) {
  ext_info_title t[3] = {Title("A", 93000), Title("B", 101500), Title("C", 133000)};
  char code[] = "600000";
  ASSERT_EQ(1, INFO_ShowFunc(pane.GetSafeHwnd(), 1, 0, 0, 1, code, 3, t, nullptr, 1, 0));
  CInfoPageWnd* w = FindInfoPageWnd(pane.GetSafeHwnd());
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(w->Caption(), "信息地雷 600000");
  ASSERT_EQ(w->Page().titles.size(), 3u);
  RECT rc{};
  w->GetClientRect(&rc);
  EXPECT_EQ(rc.right, 400);
  EXPECT_EQ(rc.bottom, 200);
  const QImage& img = w->GetSurfaceImage();
  auto px = [&](int x, int y) {
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
  };
  const int row1 = w->RowTop(1), row0 = w->RowTop(0);
  ASSERT_EQ(row0, CInfoPageWnd::kHeaderHeight);
  ASSERT_EQ(row1, row0 + CInfoPageWnd::kRowHeight);
  // The selected row is filled across; the others keep the background.
  EXPECT_EQ(px(390, row1 + 1), CInfoPageWnd::kSelectedFill);
  EXPECT_EQ(px(390, row0 + 1), CInfoPageWnd::kBackground);
  // Each row starts with its time in the time colour (yellow, blended at the glyphs' edges).
  bool time = false;
  for (int y = row0; y < row0 + CInfoPageWnd::kRowHeight; ++y)
    for (int x = 0; x < 44; ++x) {
      const COLORREF c = px(x, y);
      time = time || (GetRValue(c) > 100 && GetRValue(c) == GetGValue(c) && GetBValue(c) < 40);
    }
  EXPECT_TRUE(time);

  // A second call reuses the page window; the page follows the window's size.
  ASSERT_EQ(1, INFO_ShowFunc(pane.GetSafeHwnd(), 2, 0, 0, 1, code, 0, nullptr, nullptr, -1, 0));
  EXPECT_EQ(FindInfoPageWnd(pane.GetSafeHwnd()), w);
  EXPECT_EQ(w->Caption(), "相关资讯 600000");
  pane.MoveWindow(0, 0, 300, 120);
  w->GetClientRect(&rc);
  EXPECT_EQ(rc.right, 300);
  EXPECT_EQ(rc.bottom, 120);
}

TEST_F(InfoPages, ASelectionBelowTheWindowScrollsIntoView) {
  std::vector<ext_info_title> t;
  for (int i = 0; i < 30; ++i) t.push_back(Title("T", 100000 + i * 100));
  char code[] = "000001";
  pane.MoveWindow(0, 0, 300, CInfoPageWnd::kHeaderHeight + 5 * CInfoPageWnd::kRowHeight);
  ASSERT_EQ(1, INFO_ShowFunc(pane.GetSafeHwnd(), 1, 0, 0, 0, code, 30, t.data(), nullptr, 20, 0));
  CInfoPageWnd* w = FindInfoPageWnd(pane.GetSafeHwnd());
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(w->RowTop(0), -1);
  EXPECT_EQ(w->RowTop(20), CInfoPageWnd::kHeaderHeight + 4 * CInfoPageWnd::kRowHeight);
  // A window the platform does not know gets no page.
  EXPECT_EQ(0, INFO_ShowFunc(reinterpret_cast<HWND>(0x7fff0001), 1, 0, 0, 0, code, 30, t.data(), nullptr, 20, 0));
}

}  // namespace
