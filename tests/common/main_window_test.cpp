// The main frame's state as the lower layers read it: the window-switch flag
// and the name of the function last opened.
#include "common/state/main_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MainWindowState, TheCurrentAccountKeepsTenCharactersAndNoHalfCharacter) {
  const struct {
    const char* text;
    std::string kept;
  } kCases[] = {
      {"闪电委托", "闪电委托"},
      {"财经资讯", "财经资讯"},
      {"0123456789abc", "0123456789"},
      {"一二三四五六七八九十百", "一二三四五六七八九十"},
      {"ab一二三四五六七八九", "ab一二三四五六七八"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SetCurrentAccount(c.text);
    EXPECT_EQ(c.kept, CurrentAccount()) << c.text;
  }
  SetCurrentAccount(nullptr);
  EXPECT_EQ("", CurrentAccount());
}

TEST(MainWindowState, TheWindowSwitchFlagReadsZeroWithoutAMainWindow) {
  SetMainWindowHandle(nullptr);
  SetMainFrameFlag(1);
  EXPECT_EQ(0, MainFrameFlag());
  SetMainFrameFlag(0);
}

}  // namespace
