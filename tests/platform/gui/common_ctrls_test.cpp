// Spin with its buddy and notifications, slider, date picker range and
// dates, progress steps, coloured rich text, and a property sheet whose
// page refuses to be left with a bad value.
#include "platform/gui/common_ctrls.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/ui_dispatcher.h"

namespace {

// Parent window for the controls: keeps the codes of their notifications and the positions of
// their scroll messages, so a test can see what was sent up.
class Host : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      codes.push_back(h->code);
      // For UDN_DELTAPOS a non-zero result forbids the step, so setting refuseStep to 1 makes the
      // host veto it.
      if (h->code == UDN_DELTAPOS) return refuseStep;
      return 0;
    }
    if (message == WM_VSCROLL || message == WM_HSCROLL) scrolls.push_back((int)HIWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> codes;
  std::vector<int> scrolls;
  LRESULT refuseStep = 0;
};

struct Fixture : ::testing::Test {
  void SetUp() override {
    InstallQtDispatcher();
    host.Create("h", WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr);
  }
  Host host;
};

TEST_F(Fixture, SpinStepsWithinItsRangeAndWritesTheBuddy) {
  CEdit buddy;
  buddy.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 22}, &host, 1724);
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, RECT{60, 0, 76, 22}, &host, 1725));
  spin.SetBuddy(&buddy);
  spin.SetRange32(1, 3);
  spin.SetPos32(2);
  EXPECT_EQ(buddy.GetText(), "2");
  EXPECT_TRUE(spin.Step(+1));
  EXPECT_EQ(spin.GetPos32(), 3);
  EXPECT_EQ(buddy.GetText(), "3");
  EXPECT_FALSE(spin.Step(+1));   // at the end, no wrap
  // The accepted step alone reached the host, with position 3; the step refused at the end sent no
  // scroll message, nor did SetPos32.
  EXPECT_EQ(host.scrolls, std::vector<int>{3});
  host.refuseStep = 1;
  EXPECT_FALSE(spin.Step(-1));
  EXPECT_EQ(spin.GetPos32(), 3);
  host.refuseStep = 0;
  buddy.SetText("1");   // typed into the buddy
  EXPECT_EQ(spin.GetPos32(), 1);
  // SetPos32 returns the position it replaces, the 1 just typed, and then pulls 99 back to the
  // upper limit 3.
  EXPECT_EQ(spin.SetPos32(99), 1);
  EXPECT_EQ(spin.GetPos32(), 3);   // clamped
}

TEST_F(Fixture, SliderProgressAndDates) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 200, 60}, &host, 1800));
  slider.SetRange(1, 600);
  slider.SetPos(700);
  EXPECT_EQ(slider.GetPos(), 600);
  EXPECT_EQ(slider.GetRangeMin(), 1);
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, RECT{0, 60, 200, 80}, &host, 501));
  progress.SetRange32(0, 20);
  progress.SetStep(8);
  // StepIt and SetPos return the old position: 0, then 8, leaving 16, and the jump to 50 returns
  // 16 and stops at the limit 20.
  EXPECT_EQ(progress.StepIt(), 0);
  EXPECT_EQ(progress.StepIt(), 8);
  EXPECT_EQ(progress.GetPos(), 16);
  EXPECT_EQ(progress.SetPos(50), 16);
  EXPECT_EQ(progress.GetPos(), 20);
  CDateTimeCtrl date;
  ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, RECT{0, 90, 120, 112}, &host, 1400));
  ASSERT_TRUE(date.SetDate(20240105));
  EXPECT_EQ(date.GetDate(), 20240105);
  // Midnight in local time, because a QDateTime built without a zone is local; the range then
  // reaches ten days of 86400 seconds either way.
  std::time_t t = (std::time_t)QDateTime(QDate(2024, 1, 5), QTime(0, 0)).toSecsSinceEpoch();
  ASSERT_TRUE(date.SetRange(t - 86400 * 10, t + 86400 * 10));
  EXPECT_FALSE(date.SetTime(t + 86400 * 20));   // outside: nothing changes
  EXPECT_EQ(date.GetDate(), 20240105);
  EXPECT_FALSE(date.SetDate(20241332));
}

TEST_F(Fixture, RichEditKeepsColouredRuns) {
  CRichEditCtrl text;
  ASSERT_TRUE(text.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, RECT{0, 0, 200, 100}, &host, 141));
  text.SetDefaultColor(RGB(192, 192, 192));
  text.AppendText("现价 ");
  text.AppendText("10.50", RGB(255, 0, 0), true);
  text.AppendText("\r\n第二行");
  EXPECT_EQ(text.GetText(), "现价 10.50\n第二行");
  EXPECT_EQ(text.GetCharColor(0), RGB(192, 192, 192));
  // Positions count characters, not bytes: the two Chinese characters and the space are 0 to 2, so
  // 3 is the first digit, and the selection from 3 to 8 leaves out its end.
  EXPECT_EQ(text.GetCharColor(3), RGB(255, 0, 0));
  EXPECT_EQ(text.GetLineCount(), 2);
  EXPECT_EQ(text.GetCharColor(999), CLR_DEFAULT);
  text.SetSel(3, 8);
  EXPECT_EQ(text.GetSelText(), "10.50");
}

// Page with one number field. DDX_Text moves the text into m_value and DDV_MinMaxInt then checks
// it, so the order in DoDataExchange matters.
class NumberPage : public CPropertyPage {
public:
  NumberPage(const char* caption) : CPropertyPage(0, caption) {}
  BOOL OnInitDialog() override {
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 100, 32}, this, 100);
    return CPropertyPage::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 100, m_value);
    DDV_MinMaxInt(dx, m_value, 1, 99);
  }
  void OnOK() override { ++oks; }
  int m_value = 5;
  int oks = 0;
  CEdit m_edit;
};

TEST_F(Fixture, PropertySheetPagesAndTheirChecks) {
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    boxes.push_back(t);
    return IDOK;
  });
  NumberPage colors("颜色"), tabs("标签");
  CPropertySheet sheet("系统设置");
  sheet.AddPage(&colors);
  sheet.AddPage(&tabs);
  sheet.SetActivePage(1);   // the tabs page first
  // Runs while DoModal is active and plays the user: a bad value keeps the tabs page, a good one
  // lets it go, and OK closes the sheet.
  CModalDialogHook hook([&](CDialog&) {
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.GetActivePage(), &tabs);
    tabs.m_edit.SetText("500");
    EXPECT_FALSE(sheet.SetActivePage(0));   // refused: out of range
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    tabs.m_edit.SetText("42");
    EXPECT_TRUE(sheet.SetActivePage(0));
    colors.m_edit.SetText("7");
    sheet.PressButton(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(tabs.m_value, 42);
  EXPECT_EQ(colors.m_value, 7);
  // One OnOK for each page, although tabs was no longer the active one when OK was pressed.
  EXPECT_EQ(tabs.oks, 1);
  EXPECT_EQ(colors.oks, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "请输入一个在 1 和 99 之间的整数。");
  // The backend refers to the local boxes and has to go before they do.
  SetMessageBoxBackend(nullptr);
}

}  // namespace
