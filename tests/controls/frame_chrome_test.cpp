// The frame chrome: the status window's fields, number texts, connection
// text and clicks; the caption bar's menu-button layout and system buttons;
// the tool bar's wrap and image lists; the status rows; the tabbed panes;
// the MDI child frame that stays maximised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMdiArea>
#include <QPointer>
#include <cstdlib>
#include <set>

#include "controls/caption_bar.h"
#include "controls/child_frame.h"
#include "controls/frame_bars.h"
#include "controls/resource.h"
#include "controls/status_wnd.h"

namespace {

// The answers come from public fields, so a test changes the state between two calls and the
// window sees it the next time it asks. With nothing set the window is offline and has no quote.
class Source : public IStatusSource {
public:
  // The index goes straight into arrays of three, so i must be 0 to 2. Only slot 0 is in market 1;
  // the other two are in market 0.
  void GetIndexSlot(int i, std::string* name, int* market, std::string* code) override {
    static const char* names[3] = {"上证", "深证", "中小"};
    static const char* codes[3] = {"999999", "399001", "399005"};
    *name = names[i];
    *market = i == 0 ? 1 : 0;
    *code = codes[i];
  }
  // The outputs are filled even when the answer is false, so a caller must go by the return value,
  // not by what it finds in the record.
  bool GetQuote(const std::string&, int, quote_record* out, int* decimals) override {
    *out = quote;
    *decimals = 2;
    return haveQuote;
  }
  bool GetQuoteAnyMarket(const std::string&, quote_record* out) override {
    *out = quote;
    return haveQuote;
  }
  int GetStockCount(int) override { return 100; }
  bool IsOnline() override { return online; }
  bool IsAutoReconnecting() override { return reconnecting; }
  std::string GetServerMessage() override { return message; }
  std::string GetServerMessageLink() override { return link; }
  std::string GetServerTitle() override { return "模拟主站"; }
  bool SupportStatusRoll() override { return roll; }
  bool IsRadarOn() override { return radar; }
  bool IsConditionAlertOn() override { return condition; }
  bool IsFeatureOn() override { return feature; }
  void OpenLink(const std::string& l) override { opened.push_back(l); }
  // Market and code are joined so that one comparison checks both: market 0 and code 399001 are
  // kept as "0399001".
  void OpenSecurity(const std::string& code, int market) override { shown.push_back(std::to_string(market) + code); }

  quote_record quote{};
  bool haveQuote = false, online = false, reconnecting = false, roll = false;
  bool radar = false, condition = false, feature = false;
  std::string message, link;
  std::vector<std::string> opened, shown;
};

// The receiving end of the status window's clicks: it keeps the commands in the order they arrive
// and answers 0 to every message, passing none on to the base class.
class Recorder : public CMsgTarget {
public:
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
    // The whole wParam is kept, not just its low word, so a notification code in the high word
    // would fail the comparison with the plain command id.
    if (m == WM_COMMAND) commands.push_back((UINT)wp);
    return 0;
  }
  std::vector<UINT> commands;
};

// At width 1000 field 1 is 108 wide, the icon fields 18 each and field 2 takes what is left, up to
// 918. With roll on, field 0 grows by 17 (634 to 651) and field 2 starts 17 later but ends at the
// same place. At width 700 the icons would start at 618, left of the end of field 1 at 742, so
// field 2 collapses there.
TEST(StatusWnd, FieldsFromLeftToRight) {
  struct Case {
    int width;
    bool roll;
    int field;
    RECT expect;
  };
  const Case cases[] = {
      {1000, false, 0, {0, 0, 634, 20}},   {1000, false, 1, {634, 0, 742, 20}},
      {1000, false, 2, {742, 0, 918, 20}}, {1000, false, 3, {918, 0, 936, 20}},
      {1000, false, 6, {972, 0, 990, 20}}, {1000, false, 7, {990, 0, 1000, 20}},
      {1000, true, 0, {0, 0, 651, 20}},    {1000, true, 2, {759, 0, 918, 20}},
      // Narrower than F0 + 190: field 2 has no width and the icons follow field 1.
      {700, false, 2, {742, 0, 742, 20}},  {700, false, 3, {742, 0, 760, 20}},
      {1000, false, 8, {0, 0, 0, 0}},      {1000, false, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RECT r = CMyStatusWnd::FieldRect(c.field, c.width, 20, c.roll);
    EXPECT_EQ(c.expect.left, r.left) << c.width << " " << c.field;
    EXPECT_EQ(c.expect.right, r.right) << c.width << " " << c.field;
    // The bottom tells a field without width from an unknown one: field 2 at width 700 still has
    // bottom 20, while fields 8 and -1 give an all-zero rectangle.
    EXPECT_EQ(c.expect.bottom, r.bottom);
  }
}

// Amounts lose decimals as they grow: 123456789 is 1.23 hundred millions, 5e10 is 500.0 and 5e11
// is 5000. Below 10000 the number is written whole and padded to four characters, hence the two
// blanks before 12.
TEST(StatusWnd, NumberTexts) {
  EXPECT_EQ("1.23亿", CMyStatusWnd::FormatAmount(123456789));
  EXPECT_EQ("6万", CMyStatusWnd::FormatAmount(56789));
  EXPECT_EQ("9999", CMyStatusWnd::FormatAmount(9999));
  EXPECT_EQ("  12", CMyStatusWnd::FormatAmount(12));
  EXPECT_EQ("500.0亿", CMyStatusWnd::FormatAmount(5e10));
  EXPECT_EQ("5000亿", CMyStatusWnd::FormatAmount(5e11));
  EXPECT_EQ("1.50兆", CMyStatusWnd::FormatAmount(1.5e12));
  // Prices fill seven characters. 10500.24 with two decimals would need eight, so it is cut to one
  // decimal, and 12000 with three decimals becomes "12000.0" for the same reason.
  EXPECT_EQ("  12.35", CMyStatusWnd::FormatPrice(12.345, 2));
  EXPECT_EQ("10500.2", CMyStatusWnd::FormatPrice(10500.24, 2));
  EXPECT_EQ("  2.500", CMyStatusWnd::FormatPrice(2.5, 3));
  EXPECT_EQ("12000.0", CMyStatusWnd::FormatPrice(12000, 3));
  EXPECT_EQ("    2.5", CMyStatusWnd::FormatPrice(2.5, 1));
  EXPECT_EQ("      3", CMyStatusWnd::FormatPrice(3.2, 0));
  EXPECT_EQ("-0.25%", CMyStatusWnd::FormatPercent(-0.25));
  // The second argument is the reference: above it red, below it green, equal black.
  EXPECT_EQ(RGB(255, 0, 0), CMyStatusWnd::ValueColor(10.1, 10));
  EXPECT_EQ(RGB(0, 128, 0), CMyStatusWnd::ValueColor(9.9, 10));
  EXPECT_EQ(RGB(0, 0, 0), CMyStatusWnd::ValueColor(10, 10));
}

// The source changes step by step and the text is asked for again each time, so the order of
// precedence shows: offline text, reconnecting text, server title, and a server message in place
// of the title.
TEST(StatusWnd, ConnectionTextAndClicks) {
  Source src;
  Recorder target;
  CMyStatusWnd w;
  w.SetSource(&src);
  w.SetCommandTarget(target.GetSafeHwnd());
  ASSERT_TRUE(w.Create("", WS_CHILD, RECT{0, 0, 1000, 20}, nullptr, CMyStatusWnd::kControlId));
  w.resize(1000, 20);
  EXPECT_EQ("已断开,点击此处连接行情主站", w.GetStateText());
  src.reconnecting = true;
  EXPECT_EQ("系统正在自动重连...", w.GetStateText());
  // x = 800 lies in field 2, which runs from 742 to 918 at width 1000 with roll off.
  const LPARAM inState = MAKELPARAM(800, 5);
  w.SendMessage(WM_LBUTTONDOWN, 0, inState);   // offline: connect
  ASSERT_EQ(1u, target.commands.size());
  EXPECT_EQ((UINT)ID_STATUS_CONNECT, target.commands[0]);
  src.online = true;
  EXPECT_EQ("模拟主站", w.GetStateText());
  src.message = "今日系统维护";
  src.link = "http://example.invalid/notice";
  EXPECT_EQ("今日系统维护", w.GetStateText());
  w.SendMessage(WM_LBUTTONDOWN, 0, inState);   // online with a linked message: the link opens
  // Still the one command from the offline click: an online click on a linked message goes to the
  // source's OpenLink and sends nothing to the command target.
  EXPECT_EQ(1u, target.commands.size());
  ASSERT_EQ(1u, src.opened.size());
  // Fields 4, 5 and 6 start at 936, 954 and 972, so these clicks land two pixels inside them; 992
  // is in field 7, which starts at 990.
  const struct {
    int x;
    UINT command;
  } icons[] = {{920 + 18, ID_STATUS_FEATURE}, {920 + 36, ID_STATUS_RADAR_LIST}, {920 + 54, ID_STATUS_CONDITION_LIST},
               {992, ID_STATUS_SYSTEM}};
  for (const auto& c : icons) {
    // Emptied for each icon, so that a count of one proves that this click sent exactly one
    // command.
    target.commands.clear();
    w.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(c.x, 5));
    ASSERT_EQ(1u, target.commands.size()) << c.x;
    EXPECT_EQ(c.command, target.commands[0]);
  }
  // A double click on a slot opens its index.
  w.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 5));
  // The second slot runs from 211 to 422, so x = 300 is slot 1: market 0, code 399001.
  ASSERT_EQ(1u, src.shown.size());
  EXPECT_EQ("0399001", src.shown[0]);
}

// A last price of 0 stands for no trade yet. The test counts dark pixels in two column ranges of
// the first slot, one for the price and one for the percentage and amount.
TEST(StatusWnd, APriceOfZeroShowsThePreviousCloseOnly) {
  Source src;
  src.haveQuote = true;
  src.online = true;
  src.quote.prev_close = 3200;
  src.quote.last = 0;
  CMyStatusWnd w;
  w.SetSource(&src);
  ASSERT_TRUE(w.Create("", WS_CHILD, RECT{0, 0, 1000, 20}, nullptr, CMyStatusWnd::kControlId));
  w.resize(1000, 20);
  w.Invalidate(FALSE);
  w.UpdateWindow();
  // Counts pixels whose red or green is low. Green is tested too because pure red text has a red
  // of 255. The separator's grey 0x80 would also count as ink, so the ranges passed in must stop
  // before column 209.
  auto inked = [&](int x0, int x1) {
    // The image is fetched at every call, so the count after the second paint is taken from the
    // new picture.
    const QImage& img = w.GetSurfaceImage();
    int n = 0;
    for (int x = x0; x < x1 && x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y) n += qRed(img.pixel(x, y)) < 0x90 || qGreen(img.pixel(x, y)) < 0x90;
    return n;
  };
  EXPECT_GT(inked(25, 70), 0);    // the price (the previous close)
  EXPECT_EQ(0, inked(118, 205));   // no percentage, no amount
  // 3210 against 3200 is a rise of about 0.31 percent, so the columns that were empty before now
  // hold text.
  src.quote.last = 3210;
  w.Invalidate(FALSE);
  w.UpdateWindow();
  EXPECT_GT(inked(118, 205), 0);
}

// The status line painted at 1000 x 20 with the skin library loaded.
struct PaintedStatus {
  // Declared before the window, so it is destroyed after it: the window holds a pointer to this
  // source.
  Source src;
  CMyStatusWnd w;
  // Takes the global module before the constructor body replaces it. The destructor puts it back,
  // also when a failed ASSERT leaves the test early.
  HMODULE saved = g_SkinModule;
  PaintedStatus() {
    // Static, so the library is loaded once and shared by each test that builds this struct.
    static HMODULE skin = LoadModuleFrom(std::string(std::getenv("KIVW_BIN_DIR")) + "/", "res_vop.dll");
    g_SkinModule = skin;
    // The radar switch counts only while connected, so the fixture starts online.
    src.online = true;
    w.SetSource(&src);
    w.Create("", WS_CHILD, RECT{0, 0, 1000, 20}, nullptr, CMyStatusWnd::kControlId);
    w.resize(1000, 20);
  }
  ~PaintedStatus() { g_SkinModule = saved; }
  // UpdateWindow paints at once instead of waiting for the message loop, so the image shows the
  // source's fields as they are at this call.
  const QImage& Paint() {
    w.Invalidate(FALSE);
    w.UpdateWindow();
    return w.GetSurfaceImage();
  }
  // The distinct colours of a block of the painted line.
  std::set<QRgb> Colours(int x0, int x1, int y0, int y1) {
    const QImage& img = Paint();
    // The alpha byte is masked off so that entries compare with plain values such as 0xC0C0C0. As
    // a set it also tells a flat block, which has size 1, from a picture.
    std::set<QRgb> c;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1 && x < img.width(); ++x) c.insert(img.pixel(x, y) & 0xFFFFFF);
    return c;
  }
};

// Each icon is checked twice, by the id the window chooses and by the pixels it paints, so a right
// id with a bitmap that fails to load is noticed as well.
TEST(StatusWnd, StateIconsAreSkinPictures) {
  PaintedStatus p;
  ASSERT_NE(nullptr, g_SkinModule);
  const struct {
    int field;
    bool* flag;
    UINT off, on;
  } cases[] = {{4, &p.src.feature, 465, 813}, {5, &p.src.radar, 657, 658}, {6, &p.src.condition, 595, 590},
               {7, nullptr, 385, 385}};
  for (const auto& c : cases) {
    const RECT f = p.w.GetFieldRect(c.field);
    // Icons are sampled 16 pixels wide, but field 7 is only 10 wide (990 to 1000), so the block is
    // cut to the field.
    const int w = std::min<int>(16, f.right - f.left);
    EXPECT_EQ(c.off, p.w.IconId(c.field));
    const std::set<QRgb> off = p.Colours(f.left, f.left + w, 0, 16);
    EXPECT_GE(off.size(), 4u) << c.field;   // a picture, not a flat square on the face
    EXPECT_EQ(0u, off.count(0xC0C0C0)) << c.field;   // the mask grey is left out
    // Field 7 has no flag and the same id for both states, so there is no second picture to
    // compare.
    if (!c.flag) continue;
    *c.flag = true;
    EXPECT_EQ(c.on, p.w.IconId(c.field));
    EXPECT_NE(off, p.Colours(f.left, f.left + w, 0, 16)) << c.field;
  }
  EXPECT_EQ(0u, p.w.IconId(3));   // no company link, no link icon
  // One colour over the whole field means only the face was painted.
  EXPECT_EQ(1u, p.Colours(p.w.GetFieldRect(3).left, p.w.GetFieldRect(3).right, 0, 20).size());
  // The radar flag is still true from the loop above, so it is the lost connection alone that
  // brings back the off picture.
  p.src.online = false;
  EXPECT_EQ(657u, p.w.IconId(5));   // the radar switch counts only while connected
}

TEST(StatusWnd, LongAmountsStopBeforeTheNextSeparator) {
  PaintedStatus p;
  p.src.haveQuote = true;
  p.src.quote.prev_close = 3200;
  p.src.quote.last = 3210.55f;
  // 987.65 hundred millions keep one decimal and 1234.57 keep none, so the smaller amount has the
  // longer text.
  for (float amount : {98765432100.0f, 123456789012.0f}) {   // "987.7亿" (the widest text), "1235亿"
    p.src.quote.amount = amount;
    const QImage& img = p.Paint();
    for (int sep : {209, 420}) {   // slots start at 211 and 422, their lines 2 pixels before
      for (int y = 0; y < img.height(); ++y) {
        EXPECT_EQ(0x808080u, img.pixel(sep, y) & 0xFFFFFF) << amount << " " << sep << "," << y;
        EXPECT_EQ(0xF0F0F0u, img.pixel(sep + 1, y) & 0xFFFFFF) << amount << " " << sep << "," << y;
        // The amount moved left to stay whole: the column before the line is clear.
        EXPECT_EQ(0xF0F0F0u, img.pixel(sep - 1, y) & 0xFFFFFF) << amount << " " << sep << "," << y;
      }
      int ink = 0;   // the amount itself is there, up to the line
      // The scan stops before the line itself, whose red of 0x80 is under the limit and would
      // count as ink even with no amount painted.
      for (int x = sep - 30; x < sep; ++x)
        for (int y = 0; y < img.height(); ++y) ink += qRed(img.pixel(x, y)) < 0x90;
      EXPECT_GT(ink, 0) << amount << " " << sep;
    }
  }
}

// Four bytes take 28 pixels at width 899, which is 7 a byte, and 24 pixels, or 6 a byte, when the
// last argument is true. Width 900 is the first with the wider buttons.
TEST(CaptionBar, MenuButtonWidthsFollowTheBarWidth) {
  const std::vector<std::string> four = {"系统", "功能"};   // four GBK bytes each
  auto at899 = CCaptionBar::LayoutMenuButtons(four, 899, 18, 800, 0, false);
  EXPECT_EQ(28, at899[0].right - at899[0].left);
  EXPECT_EQ(at899[0].right + 1, at899[1].left);
  auto rebuilt = CCaptionBar::LayoutMenuButtons(four, 899, 20, 800, 0, true);
  EXPECT_EQ(24, rebuilt[0].right - rebuilt[0].left);
  // The third argument is the left edge of the first button; the following ones keep a gap of one
  // pixel.
  EXPECT_EQ(20, rebuilt[0].left);
  auto at900 = CCaptionBar::LayoutMenuButtons(four, 900, 18, 800, 0, false);
  EXPECT_EQ(31, at900[0].right - at900[0].left);
  auto edition12 = CCaptionBar::LayoutMenuButtons(four, 900, 18, 800, 12, false);
  EXPECT_EQ(31, edition12[0].right - edition12[0].left);   // 31.2 truncated
  // The row ends where the next slot would pass the title limit.
  const std::vector<std::string> many(10, "系统");
  // From 18, with 28 pixels and a gap of 1, the buttons span 18 to 46, 47 to 75 and 76 to 104. The
  // fourth would end at 133, past the limit of 120.
  auto cut = CCaptionBar::LayoutMenuButtons(many, 899, 18, 120, 0, false);
  int shown = 0;
  for (const RECT& r : cut) shown += r.right > r.left;
  EXPECT_EQ(3, shown);
  // Buttons that do not fit keep their place in the result with an empty rectangle, so indexes
  // still match the names.
  EXPECT_EQ(0, cut[5].right - cut[5].left);
}

TEST(CaptionBar, TerminalModeKeepsOnlyTheCloseButton) {
  CCaptionBar bar;
  bar.SetTerminalMode(true);
  ASSERT_TRUE(bar.Create("", WS_CHILD, RECT{0, 0, 800, 24}, nullptr, CCaptionBar::kBarId));
  // The size message is sent by hand to have the buttons laid out for 800 pixels; the close button
  // then ends 5 pixels before the right edge.
  bar.SendMessage(WM_SIZE, 0, MAKELPARAM(800, 24));
  const RECT close = bar.GetSystemRect(0);
  EXPECT_EQ(795, close.right);
  EXPECT_GT(close.right, close.left);
  // The other two buttons are hidden by a rectangle without width, so their indexes stay valid.
  EXPECT_EQ(bar.GetSystemRect(1).right, bar.GetSystemRect(1).left);
  EXPECT_EQ(bar.GetSystemRect(2).right, bar.GetSystemRect(2).left);
  bar.RebuildButtons(128);   // before the first paint: only recorded
  EXPECT_EQ(128u, bar.GetPendingMenu());
  bar.SetTitle("交易未登录");
  EXPECT_EQ("交易未登录", bar.GetTitle());
}

TEST(CaptionBar, SystemButtonsAndDoubleClickPostToTheFrame) {
  // Records the system commands and still passes each message on to CWnd.
  struct Frame : public CWnd {
    LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
      if (m == WM_SYSCOMMAND) commands.push_back(wp);
      return CWnd::WindowProc(m, wp, lp);
    }
    std::vector<WPARAM> commands;
  } frame;
  ManualDispatcher ui;
  // Must be in place before the clicks: posted messages then wait in this dispatcher until Pump
  // delivers them.
  SetUiDispatcher(&ui);
  CCaptionBar bar;
  bar.SetFrame(&frame);
  ASSERT_TRUE(bar.Create("", WS_CHILD, RECT{0, 0, 800, 24}, nullptr, CCaptionBar::kBarId));
  bar.SendMessage(WM_SIZE, 0, MAKELPARAM(800, 24));
  const RECT close = bar.GetSystemRect(0);
  const LPARAM at = MAKELPARAM(close.left + 3, close.top + 3);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  bar.SendMessage(WM_LBUTTONUP, 0, at);
  // x = 400 is clear of the system buttons on the right, so this double click falls on the bar
  // itself.
  bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(400, 10));
  ui.Pump();
  // Both commands arrive in one Pump, in the order of the clicks.
  EXPECT_EQ((std::vector<WPARAM>{SC_CLOSE, SC_MAXIMIZE}), frame.commands);
  // The dispatcher is a local object, so the global pointer to it has to be cleared before the
  // test returns.
  SetUiDispatcher(nullptr);
}

// The wrap flag sits on the last button of a full row, here indexes 2 and 5. Button 6 is alone in
// the third row and carries no flag.
TEST(ToolBar, ColumnsWrapAfterEveryNthButton) {
  CMyToolBar bar;
  bar.SetButtons({1, 2, 3, 4, 5, 6, 7});
  bar.SetColumns(3);
  std::vector<bool> wrapped;
  for (const tool_button& b : bar.GetButtons()) wrapped.push_back(b.wrapped);
  EXPECT_EQ((std::vector<bool>{false, false, true, false, false, true, false}), wrapped);
  // Three rows: the fourth button starts the second row.
  EXPECT_EQ(bar.GetButtonRect(0).left, bar.GetButtonRect(3).left);
  EXPECT_GT(bar.GetButtonRect(3).top, bar.GetButtonRect(0).top);
  EXPECT_EQ(bar.GetButtonRect(6).left, bar.GetButtonRect(0).left);
}

TEST(ToolBar, ImageListsFromTheBitmaps) {
  // 48 by 16 pixels at an image width of 16 makes a strip of three images.
  QImage img(48, 16, QImage::Format_RGB32);
  img.fill(QColor(0, 255, 0));
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  RegisterProgramResource(RT_BITMAP, ResourceIdName(12801).c_str(), std::string_view(png.constData(), (size_t)png.size()));
  CImageToolBar bar;
  EXPECT_EQ(1, bar.SetImageLists(16, 12801, 12801, 0));   // no disabled list: still 1
  EXPECT_TRUE(bar.HasImages(0));
  EXPECT_TRUE(bar.HasImages(1));
  EXPECT_FALSE(bar.HasImages(2));
  CImageToolBar missing;
  // Unlike the disabled list, the first one is required: an id without a bitmap gives 0 and no
  // images.
  EXPECT_EQ(0, missing.SetImageLists(16, 12899, 0, 0));
  EXPECT_FALSE(missing.HasImages(0));
}

TEST(StatusRows, HeightAndSettings) {
  // The rows are one global record that the functions read and write, so it is copied here and put
  // back at the end.
  const status_rows saved = g_StatusRows;
  g_StatusRows = status_rows{};
  g_StatusRows.row1Shown = 1;
  g_StatusRows.row2Shown = 1;
  EXPECT_EQ(24, GetStatusBarsHeight());   // row 2 not supported
  g_StatusRows.row1Shown = 0;
  EXPECT_EQ(0, GetStatusBarsHeight());
  // row2Shown has been 1 since the start; it adds its 24 pixels only now that the row is
  // supported.
  g_StatusRows.row2Supported = 1;
  EXPECT_EQ(24, GetStatusBarsHeight());
  // Apply carries the setting to the rows, here showing both (2 x 24 = 48); Sync goes the other
  // way and derives the setting from the rows.
  g_StatusRows.setting = 1;
  ApplyStatusBarSetting();
  EXPECT_EQ(48, GetStatusBarsHeight());
  g_StatusRows.row1Shown = g_StatusRows.row2Shown = 0;
  SyncStatusBarSetting();
  EXPECT_EQ(0, g_StatusRows.setting);
  g_StatusRows.locked = 1;   // locked rows: neither function changes anything
  g_StatusRows.setting = 1;
  ApplyStatusBarSetting();
  // Unlocked, the same setting showed both rows above; locked, row 1 stays hidden.
  EXPECT_EQ(0, g_StatusRows.row1Shown);
  g_StatusRows.row1Shown = 1;
  SyncStatusBarSetting();
  EXPECT_EQ(1, g_StatusRows.setting);
  g_StatusRows = saved;
}

// AddPage returns the new tab's index, and TabOfKind finds it again by the kind given there, or
// gives -1 when no tab has that kind. The first page becomes active and later ones do not take
// over.
TEST(TabControlBar, TabTableAndActiveTab) {
  CTabControlBar pane;
  EXPECT_EQ(-1, pane.GetActiveTab());
  EXPECT_EQ(-1, pane.TabOfKind(0));
  EXPECT_EQ(0, pane.AddPage("功能", nullptr, 0));
  EXPECT_EQ(1, pane.AddPage("资讯", nullptr, 4, true));
  EXPECT_EQ(2, pane.AddPage("网页", nullptr, -1));
  EXPECT_EQ(0, pane.TabOfKind(0));
  EXPECT_EQ(1, pane.TabOfKind(4));
  EXPECT_EQ(-1, pane.TabOfKind(1));
  EXPECT_EQ(-1, pane.TabOfKind(25));
  EXPECT_TRUE(pane.IsFlagged(1));
  EXPECT_EQ(0, pane.GetActiveTab());
  // An index past the end is brought back to the last tab, here from 9 to 2.
  pane.SetActiveTab(9);
  EXPECT_EQ(2, pane.GetActiveTab());
  EXPECT_EQ("资讯", pane.GetPageTitle(1));
}

TEST(ChildFrame, StaysMaximisedAndPermanentFramesStayOpen) {
  QMdiArea area;
  area.resize(600, 400);
  area.show();
  // QPointer turns null when its object is destroyed, which is how the closing of a frame is seen
  // below.
  QPointer<CChildFrame> page = new CChildFrame(&area, new QWidget, "行情图");
  QPointer<CChildFrame> other = new CChildFrame(&area, new QWidget, "报价");
  page->SetPermanent(true);
  // Lets the pending activation run first; the frame created last is then in front.
  QApplication::processEvents();
  // The one in front is maximized; the one behind it is again when it comes
  // back to the front, and it does not take the front back by itself.
  EXPECT_EQ(area.activeSubWindow(), other.data());
  EXPECT_TRUE(other->windowState() & Qt::WindowMaximized) << (int)other->windowState();
  area.setActiveSubWindow(page);
  QApplication::processEvents();
  EXPECT_EQ(area.activeSubWindow(), page.data());
  EXPECT_TRUE(page->windowState() & Qt::WindowMaximized) << (int)page->windowState();
  ::SendMessage(page->GetSafeHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ::SendMessage(page->GetSafeHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(page->isMinimized());
  ::SendMessage(page->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  QApplication::processEvents();
  // SC_CLOSE on a permanent frame is refused, while the same command destroys the other frame
  // below.
  EXPECT_FALSE(page.isNull());
  ::SendMessage(other->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  QApplication::processEvents();
  // processEvents leaves deferred deletions waiting, so they are sent explicitly before the
  // pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(other.isNull());
  // WM_CLOSE closes any frame (the shutdown).
  ::SendMessage(page->GetSafeHwnd(), WM_CLOSE, 0, 0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page.isNull());
}

}  // namespace

namespace {
TEST(ChildFrame, MaximisedSizeFromTheDockedBarSize) {
  QMdiArea area;
  area.resize(600, 400);
  area.show();
  QPointer<CChildFrame> page = new CChildFrame(&area, new QWidget, "行情图");
  MINMAXINFO mmi{};
  ::SendMessage(page->GetSafeHwnd(), WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  EXPECT_GT(mmi.ptMaxSize.x, 0);   // without a docked size: the whole area
  bool simple = false;
  // The source is static and serves every child frame: the first callback fills in the size and
  // returns 1, the second tells whether the simple mode is on.
  CChildFrame::SetDockedBarSizeSource(
      [](SIZE* s) {
        *s = SIZE{500, 300};
        return 1;
      },
      [&] { return simple; });
  ::SendMessage(page->GetSafeHwnd(), WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  EXPECT_EQ(mmi.ptMaxSize.x, 500);
  EXPECT_EQ(mmi.ptMaxSize.y, 300);
  EXPECT_EQ(mmi.ptMaxTrackSize.y, 300);
  // The callback holds this variable by reference, so the next query sees the change: the height
  // drops by 20, from 300 to 280, and the width stays.
  simple = true;
  ::SendMessage(page->GetSafeHwnd(), WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  EXPECT_EQ(mmi.ptMaxSize.y, 280);
  EXPECT_EQ(mmi.ptMaxTrackSize.x, 500);
  // The second callback refers to a local variable, so the static source must be cleared before
  // the test returns.
  CChildFrame::SetDockedBarSizeSource(nullptr, nullptr);
  delete page;
}
}  // namespace
