// The coloured label, the hyperlink (target and text, clicks that open or
// notify, the refused targets and the error box, the HTML handler's command
// line), the tooltip (texts by style, delays, showing and drawing) and the
// mark tips over hot areas.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "common/app_msgbox.h"
#include "controls/color_label.h"
#include "controls/hyperlink.h"
#include "controls/tip_ctrl.h"
#include "controls/tool_tip_helper.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"

namespace {

// A plain window that records the messages posted to it.
class Sink : public CWnd {
public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    // Messages below WM_USER (1024), such as painting, stay out of the list, so a test can compare
    // it with the exact set it expects.
    if (m >= WM_USER) got.push_back(m);
    // WM_COMMAND lies below WM_USER and would not reach got, so its wParam goes into a list of its
    // own.
    if (m == WM_COMMAND) commands.push_back(w);
    return CWnd::WindowProc(m, w, l);
  }
  std::vector<UINT> got;
  std::vector<WPARAM> commands;
};

std::vector<std::string> g_opened;
// By the ShellExecute convention a result above 32 means success, so 42 makes the link believe
// that its target was opened.
int RecordingOpener(const std::string& target) {
  g_opened.push_back(target);
  return 42;
}
// SE_ERR_FNF is 2, not above 32, so the link sees a failed open and goes on to its fallback.
int FailingOpener(const std::string& target) {
  g_opened.push_back(target);
  return SE_ERR_FNF;
}
std::vector<std::vector<std::string>> g_launched;
// Keeps the argument vector and starts no process. The tests that get this result expect the open
// to count as a success.
long RecordingLauncher(const std::vector<std::string>& argv, const std::string&) {
  g_launched.push_back(argv);
  return 4242;
}
std::vector<UINT> g_beeps;
void RecordingBeep(UINT type) { g_beeps.push_back(type); }

// Collects message boxes for as long as the object lives and answers each with IDOK. The backend
// holds a pointer to this object, so it must not be copied or moved while installed. Entry i of
// texts and entry i of types belong to the same box.
struct Boxes {
  Boxes() {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
      texts.push_back(text);
      types.push_back(type);
      return IDOK;
    });
  }
  // Runs before the two vectors are destroyed, so no later box can reach them through the captured
  // pointer.
  ~Boxes() { SetMessageBoxBackend(nullptr); }
  std::vector<std::string> texts;
  std::vector<UINT> types;
};

// Posted messages wait in the queue until Qt processes its events; sent ones arrive at once and
// need no pump.
void Pump() { QCoreApplication::processEvents(); }

// Reads the surface as last painted, so call Invalidate and UpdateWindow first if something
// changed. The point must lie inside the image.
COLORREF At(const CWnd& w, int x, int y) { return PixelToColor(w.GetSurfaceImage().pixel(x, y)); }

}  // namespace

TEST(ColorLabel, PaintsItsColoursAndChains) {
  Sink parent;
  parent.Create("", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr);
  CColorLabel label;
  label.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &parent, 1224);
  // The setters return the label, which lets them chain. Full block characters give solid areas,
  // so many pixels have exactly the text colour and are not blended at glyph edges.
  label.SetText("████").SetBkColor(RGB(0, 0, 160)).SetTextColor(RGB(255, 0, 0)).SetFontBold(TRUE);
  EXPECT_TRUE(label.IsFontBold());
  EXPECT_EQ(label.GetWindowText(), "████");
  // Both calls are needed: the first marks the label as dirty, the second paints it now instead of
  // when the event queue runs.
  label.Invalidate();
  label.UpdateWindow();
  EXPECT_EQ(At(label, 95, 25), RGB(0, 0, 160));   // the background brush beyond the text
  int red = 0;
  // Covers the left 40 columns over the label's full height of 30. The exact count depends on the
  // font, hence a lower bound and no fixed number.
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 30; ++y) red += At(label, x, y) == RGB(255, 0, 0);
  EXPECT_GT(red, 20);   // the text in its colour
  label.SetFontBold(FALSE);
  EXPECT_FALSE(label.IsFontBold());
}

TEST(HyperLink, TargetAndTextFillEachOther) {
  Sink parent;
  parent.Create("", 0, RECT{0, 0, 300, 100}, nullptr);
  CHyperLink byText;
  // No target was set, so the window text has to become the target as well.
  byText.Create("https://example.com/a", WS_CHILD, RECT{0, 0, 280, 40}, &parent, 1);
  EXPECT_EQ(byText.GetURL(), "https://example.com/a");
  // Create was given WS_CHILD alone, so the control has to add this style itself. A Win32 static
  // without it lets mouse hits pass through to its parent.
  EXPECT_TRUE(byText.GetStyle() & SS_NOTIFY);
  EXPECT_EQ(byText.GetToolTip().GetBody(), "https://example.com/a");   // the tooltip shows the target
  EXPECT_TRUE(byText.GetToolTip().IsActive());
  CHyperLink byTarget;
  // The other direction: the target is known before the window exists, and Create has to turn it
  // into the window text.
  byTarget.SetURL("http://example.com/b");
  byTarget.Create("", WS_CHILD, RECT{0, 50, 280, 90}, &parent, 2);
  EXPECT_EQ(byTarget.GetWindowText(), "http://example.com/b");
  // Fitted to the text: as high as the text, narrower than the slot.
  RECT r;
  byTarget.GetClientRect(&r);
  EXPECT_LT(r.right, 280);
  EXPECT_LT(r.bottom, 40);
  // The upper bounds alone would also accept a link shrunk to nothing.
  EXPECT_GT(r.right, 0);
}

TEST(HyperLink, ClickOpensTheTargetAndTurnsVisited) {
  Sink parent;
  parent.Create("", WS_VISIBLE, RECT{0, 0, 300, 60}, nullptr);
  CHyperLink link;
  link.SetColours(RGB(0, 0, 255), RGB(255, 0, 255));
  link.Create("http://example.com/help", WS_CHILD | WS_VISIBLE, RECT{0, 0, 280, 30}, &parent, 3);
  // A white background keeps both link colours distinct from everything else that is painted,
  // which the pixel counts below rely on.
  link.SetBackgroundColor(RGB(255, 255, 255));
  g_opened.clear();
  // SendMessage returns after the click has been handled, so the recorder has to be in place for
  // that one call and can be taken out directly after it.
  SetHyperLinkOpener(&RecordingOpener);
  link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SetHyperLinkOpener(nullptr);
  ASSERT_EQ(g_opened, std::vector<std::string>{"http://example.com/help"});
  EXPECT_TRUE(link.GetVisited());
  EXPECT_TRUE(parent.commands.empty());   // the link handles its own click
  link.Invalidate();
  link.UpdateWindow();
  int visited = 0, link_ = 0;
  // Taken after UpdateWindow, so width and height belong to the image that was just painted, and
  // the loops stay within it.
  const QImage& img = link.GetSurfaceImage();
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y) {
      visited += At(link, x, y) == RGB(255, 0, 255);
      link_ += At(link, x, y) == RGB(0, 0, 255);
    }
  EXPECT_GT(visited, 10);
  // Not one pixel of the unvisited colour may remain: the visited colour replaces it and is not
  // drawn over part of it.
  EXPECT_EQ(link_, 0);
}

TEST(HyperLink, DefaultOpenerHandsOnlyWebAddressesToTheDesktop) {
  g_launched.clear();
  // The real default opener runs here; just the last step, starting a process, is replaced by the
  // recorder.
  SetProcessLauncher(&RecordingLauncher);
  EXPECT_GT(OpenLinkTarget("https://example.com/x?a=1"), 32);
  EXPECT_GT(OpenLinkTarget("www.example.com"), 32);
  // Refused are plain paths, file and script addresses, program names and an address with a line
  // break inside. SE_ERR_NOASSOC is 31, so callers that test for more than 32 see a failure.
  for (const char* refused : {"/etc/passwd", "file:///etc/passwd", "calc.exe", "javascript:alert(1)", "", "http://a\nb"})
    EXPECT_EQ(OpenLinkTarget(refused), SE_ERR_NOASSOC) << refused;
  SetProcessLauncher(nullptr);
  // Two launches for the two accepted addresses also prove that no refused target got as far as
  // the launcher.
  ASSERT_EQ(g_launched.size(), 2u);
  // The address is the last argument. What stands before it, the program that opens it, is left
  // unchecked.
  EXPECT_EQ(g_launched[0].back(), "https://example.com/x?a=1");
  EXPECT_EQ(g_launched[1].back(), "http://www.example.com");
}

TEST(HyperLink, FailureBeepsAndShowsTheErrorBox) {
  Sink parent;
  parent.Create("", 0, RECT{0, 0, 300, 60}, nullptr);
  CHyperLink link;
  // No opener is installed in this test, so the click goes through the default one, which refuses
  // a program path with SE_ERR_NOASSOC (31). That code selects the text expected below.
  link.Create("C:\\tools\\run.exe", WS_CHILD, RECT{0, 0, 280, 30}, &parent, 4);
  Boxes boxes;
  g_beeps.clear();
  SetBeepBackend(&RecordingBeep);
  g_launched.clear();
  SetProcessLauncher(&RecordingLauncher);
  // Calls the click action directly; the window is not visible and no mouse message is needed.
  link.Click();
  SetProcessLauncher(nullptr);
  SetBeepBackend(nullptr);
  // Covers both routes: neither the opener nor the fallback to the HTML handler may start the
  // program.
  EXPECT_TRUE(g_launched.empty());
  EXPECT_FALSE(link.GetVisited());
  EXPECT_EQ(g_beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
  EXPECT_EQ(boxes.types[0], (UINT)MB_ICONEXCLAMATION);
}

// When the opener fails, the link reads the HTML handler's command line, puts its address in and
// launches the result itself.
TEST(HyperLink, HtmlHandlerFallBack) {
  Sink parent;
  parent.Create("", 0, RECT{0, 0, 300, 60}, nullptr);
  CHyperLink link;
  // The blank in the address is deliberate: it shows whether the address survives as one argument.
  link.Create("http://example.com/a b", WS_CHILD, RECT{0, 0, 280, 30}, &parent, 5);
  SetHyperLinkOpener(&FailingOpener);
  // Supplies a command line with a blank in the quoted program path and a quoted %1. Returning
  // true tells the link that a handler was found.
  SetHtmlHandlerReader([](std::string* line) {
    *line = "\"/opt/web browser/run\" -new \"%1\"";
    return true;
  });
  g_launched.clear();
  SetProcessLauncher(&RecordingLauncher);
  link.Click();
  // The hooks are global and would carry over into the next test, so each one is put back before
  // the first check that can end this test.
  SetProcessLauncher(nullptr);
  SetHtmlHandlerReader(nullptr);
  SetHyperLinkOpener(nullptr);
  ASSERT_EQ(g_launched.size(), 1u);
  // Three arguments: the quotes hold the program path together and are then dropped, and %1 gives
  // way to the whole address, blank included.
  EXPECT_EQ(g_launched[0], (std::vector<std::string>{"/opt/web browser/run", "-new", "http://example.com/a b"}));
  // A successful fallback counts as an opened link, although the first opener failed.
  EXPECT_TRUE(link.GetVisited());
}

TEST(HyperLink, HandlerCommandAndErrorTexts) {
  // The line is cut at the quoted %1, which leaves a trailing blank after -nohome. The address is
  // then appended with a blank of its own, hence two blanks and no quotes.
  EXPECT_EQ(HtmlHandlerCommand("\"C:\\ie.exe\" -nohome \"%1\"", "http://x"), "\"C:\\ie.exe\" -nohome  http://x");
  // Whatever follows the placeholder is lost with it: -x does not appear in the result.
  EXPECT_EQ(HtmlHandlerCommand("C:\\ie.exe %1 -x", "http://x"), "C:\\ie.exe  http://x");
  // Without a placeholder the address goes to the end of the line after a single blank.
  EXPECT_EQ(HtmlHandlerCommand("C:\\ie.exe", "http://x"), "C:\\ie.exe http://x");
  // The codes are the ShellExecute results up to 32, plus 77 as one without a text of its own,
  // which is reported by its number.
  struct {
    int code;
    const char* text;
  } const table[] = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {26, "A sharing violation occurred. "},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {77, "Unknown Error (77) occurred."},
  };
  for (const auto& c : table) EXPECT_EQ(HyperLinkErrorText(c.code), c.text) << c.code;
}

TEST(HyperLink, NotifyPostsAndNeverOpens) {
  Sink parent;
  parent.Create("", 0, RECT{0, 0, 300, 60}, nullptr);
  CHyperLink link;
  link.Create("http://example.com", WS_CHILD, RECT{0, 0, 280, 30}, &parent, 6);
  // From here on a click posts message 6468 to the parent in place of opening the target.
  link.SetNotify(parent.GetSafeHwnd(), 6468);
  g_opened.clear();
  SetHyperLinkOpener(&RecordingOpener);
  link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SetHyperLinkOpener(nullptr);
  // The notification is posted, not sent, so the parent has recorded nothing until the queue has
  // run.
  Pump();
  EXPECT_TRUE(g_opened.empty());
  EXPECT_FALSE(link.GetVisited());
  // Exact equality also rules out a second notification for the same click.
  EXPECT_EQ(parent.got, std::vector<UINT>{6468});
}

TEST(TipCtrl, TextsByStyleAndDelays) {
  Sink owner;
  owner.Create("", 0, RECT{0, 0, 100, 100}, nullptr);
  CTipCtrl tip;
  EXPECT_FALSE(tip.Create(nullptr, 1));
  ASSERT_TRUE(tip.Create(&owner, 1));
  EXPECT_FALSE(tip.IsActive());
  EXPECT_EQ(tip.GetMaxTipWidth(), 500);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 150);
  // In the titled style the text up to the first line break becomes the title and the rest the
  // body.
  tip.SetTipText("标题\r\n正文");
  EXPECT_EQ(tip.GetTitle(), "标题");
  EXPECT_EQ(tip.GetBody(), "正文");
  tip.SetTipText("no title");
  EXPECT_EQ(tip.GetTitle(), "");
  EXPECT_EQ(tip.GetBody(), "no title");
  tip.SetStyle(5);   // above 1 counts as the plain tip
  EXPECT_EQ(tip.GetTipStyle(), 0);
  // The plain style does not split: both lines stay in the body, with the CR LF pair reduced to
  // one LF.
  tip.SetTipText("a\r\nb");
  EXPECT_EQ(tip.GetTitle(), "");
  EXPECT_EQ(tip.GetBody(), "a\nb");
  // The result is the delay that was in force before, here the initial 150, and not the new one.
  EXPECT_EQ(tip.SetDelayTime(TTDT_INITIAL, 300), 150);
  // Neither TTDT_AUTOMATIC nor 4, one above TTDT_INITIAL, names a single delay that can be set;
  // both return -1.
  EXPECT_EQ(tip.SetDelayTime(TTDT_AUTOMATIC, 300), -1);
  EXPECT_EQ(tip.SetDelayTime(4, 300), -1);
  tip.ShowTip(&owner, "x");
  EXPECT_TRUE(tip.IsActive());
  tip.ShowTip(&owner, "");
  EXPECT_FALSE(tip.IsActive());
  EXPECT_TRUE(tip.RemoveTool(&owner));
  EXPECT_FALSE(tip.RemoveTool(nullptr));
}

TEST(TipCtrl, ShowsItsTextAfterTheDelayAndDrawsTwoParts) {
  Sink owner;
  owner.Create("", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr);
  CTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner, 1));
  RECT area{10, 10, 60, 60};
  // A bare line feed separates title and body just as CR LF does.
  tip.AddToolAndActivate(&owner, "行情提示\n今日停牌", &area, 1);
  tip.RelayEvent(&owner, WM_MOUSEMOVE, 0, MAKELPARAM(100, 80));   // outside the tool
  // Sending the timer message by hand stands for the delay running out, so the test does not have
  // to wait. After a move outside the area it must show nothing.
  tip.SendMessage(WM_TIMER, 1, 0);
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.RelayEvent(&owner, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  EXPECT_FALSE(tip.IsWindowVisible());   // waits for the initial delay
  tip.SendMessage(WM_TIMER, 1, 0);
  ASSERT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(tip.GetTitle(), "行情提示");
  EXPECT_EQ(tip.GetBody(), "今日停牌");
  RECT rc;
  tip.GetClientRect(&rc);
  // The right edge is exclusive, so right - 1 is the last column. The samples are taken there to
  // stay clear of the text, one in the title part and one in the body part.
  EXPECT_EQ(At(tip, rc.right - 1, 0), tip.m_titleTop);
  EXPECT_EQ(At(tip, rc.right - 1, rc.bottom - 3), tip.m_bodyColor);
  int dark = 0;
  for (int x = 0; x < rc.right; ++x)
    for (int y = 0; y < rc.bottom; ++y) dark += (At(tip, x, y) & 0xFFFFFF) < 0x404040;
  EXPECT_GT(dark, 10);   // both texts are drawn
  tip.RelayEvent(&owner, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(tip.IsWindowVisible());
}

namespace {
// Compares the address and does not read the record, so the test can pass made-up pointers.
std::string MarkText(const security_record* s) {
  return reinterpret_cast<std::uintptr_t>(s) == 0x20 ? "重要公告\n明日复牌" : "";
}
}  // namespace

TEST(ToolTipHelper, HotAreasShowTheMarkText) {
  EXPECT_FALSE(CToolTipHelper(nullptr).Create());
  Sink owner, view, other;
  owner.Create("", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr);
  view.Create("", 0, RECT{0, 0, 300, 200}, &owner);
  other.Create("", 0, RECT{0, 0, 300, 200}, &owner);
  CToolTipHelper tips(&owner);
  ASSERT_TRUE(tips.Create());
  // The helper sets its own values here; a bare CTipCtrl starts with a width of 500 and an initial
  // delay of 150.
  EXPECT_EQ(tips.GetTip().GetMaxTipWidth(), 440);
  EXPECT_EQ(tips.GetTip().GetTipStyle(), 1);
  EXPECT_EQ(tips.GetTip().GetDelayTime(TTDT_INITIAL), 500);
  SetStockMarkTextSource(&MarkText);
  // These addresses point to no record and must not be dereferenced; they merely tell the two
  // cases apart in MarkText.
  const auto* noText = reinterpret_cast<const security_record*>(0x10);
  const auto* withText = reinterpret_cast<const security_record*>(0x20);
  tips.AddHotArea(RECT{0, 0, 50, 50}, noText, &view);          // first, but without a text
  tips.AddHotArea(RECT{10, 10, 60, 60}, withText, &view);
  tips.AddHotArea(RECT{0, 0, 50, 50}, nullptr, &view);         // adds nothing
  // An area without a window answers to moves over whichever window reports them.
  tips.AddHotArea(RECT{100, 100, 120, 120}, withText, nullptr);
  EXPECT_EQ(tips.GetHotAreaCount(), 3);

  // The point (20, 20) lies in both of the view's areas. The first one yields no text, so the
  // search must go on to the second.
  tips.OnMouseMove(POINT{20, 20}, &view);
  EXPECT_TRUE(tips.GetTip().IsActive());
  EXPECT_EQ(tips.GetTip().GetTitle(), "重要公告");
  EXPECT_EQ(tips.GetTip().GetBody(), "明日复牌");
  tips.OnMouseMove(POINT{24, 24}, &other);   // under 5 pixels: unchanged
  EXPECT_EQ(tips.GetTip().GetBody(), "明日复牌");
  // Ten pixels below the last handled point, so the move counts. The view's areas do not apply to
  // another window, and the area without a window starts at 100, so the text is cleared.
  tips.OnMouseMove(POINT{20, 30}, &other);   // no area of that window
  EXPECT_EQ(tips.GetTip().GetBody(), "");
  EXPECT_FALSE(tips.GetTip().IsWindowVisible());
  tips.OnMouseMove(POINT{110, 110}, &other);   // an area of any window
  EXPECT_EQ(tips.GetTip().GetBody(), "明日复牌");

  tips.RemoveHotAreas(&view);
  EXPECT_EQ(tips.GetHotAreaCount(), 0);   // the view's and the window-less one
  // The source is a global function pointer and would otherwise stay in place for later tests.
  SetStockMarkTextSource(nullptr);
}
