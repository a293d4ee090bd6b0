// The keyboard spirit on the road: codes and pinyin initials typed into
// whatever has the focus (the grid, the analysis chart, the intraday chart),
// at full speed and at a person's pace, as sent key events and through the
// window system, then Enter: the page of that security opens every time.
#include <gtest/gtest.h>

#include "pages/com_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

enum class From { grid, analysis, intraday };

const char* Name(From f) { return f == From::grid ? "grid" : f == From::analysis ? "analysis chart" : "intraday chart"; }

class RoadSpiritTest : public RoadTest {
protected:
  // Puts the user on the view: the grid, or the page of 000001 in its chart.
  void GoTo(From from) {
    if (ActiveKind() != "Grid") {
      Key(Qt::Key_Escape);
      ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the grid";
    }
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    if (from == From::grid) return;
    Key(Qt::Key_Home);
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "000001"; }))
        << "Enter on the first row opened no page of 000001; active " << ActiveKind() << " " << ActiveCode();
    if (from == From::intraday) {
      if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
      ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 opened no intraday chart";
    } else {
      ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_ANALYSIS; })) << "the page is no analysis chart";
    }
  }
};

struct Entry {
  const char* typed;
  const char* code;
};
const Entry kEntries[] = {{"600000", "600000"}, {"000002", "000002"}, {"PFYH", "600000"}};

// A user who waits for the spirit to show after the first key, then types on.
TEST_F(RoadSpiritTest, CodesAndPinyinOpenTheirPageFromEveryView) {
  for (From from : {From::grid, From::analysis, From::intraday})
    for (const Entry& e : kEntries) {
      SCOPED_TRACE(std::string("typed \"") + e.typed + "\" from the " + Name(from));
      ASSERT_NO_FATAL_FAILURE(GoTo(from));
      Type(QString(e.typed).left(1));
      AwaitSpirit();
      Type(QString(e.typed).mid(1));
      std::string shown;
      Then([&] { shown = SpiritText(); });
      Key(Qt::Key_Return);
      ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == e.code; }))
          << "the spirit showed \"" << shown << "\"; active " << ActiveKind() << " " << ActiveCode();
      EXPECT_EQ(e.typed, shown) << "the spirit's text is not what was typed";
      EXPECT_EQ(nullptr, OpenSpirit());
    }
}

// Typed without a pause, the keys that come while the spirit opens must
// reach it too.
TEST_F(RoadSpiritTest, CodesAndPinyinTypedAtFullSpeedOpenTheirPage) {
  for (From from : {From::grid, From::analysis, From::intraday})
    for (const Entry& e : kEntries)
      for (int delay : {0, 30}) {
        SCOPED_TRACE(std::string("typed \"") + e.typed + "\" from the " + Name(from) + " at " + std::to_string(delay) +
                     " ms a key");
        ASSERT_NO_FATAL_FAILURE(GoTo(from));
        Type(e.typed, delay);
        std::string shown;
        Then([&] { shown = SpiritText(); });
        Key(Qt::Key_Return, Qt::NoModifier, delay);
        ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == e.code; }))
            << "the spirit showed \"" << shown << "\"; active " << ActiveKind() << " " << ActiveCode();
        EXPECT_EQ(e.typed, shown) << "the spirit's text is not what was typed";
        EXPECT_EQ(nullptr, OpenSpirit());
      }
}

// The same keys through the window system (to the focus window, as a
// keyboard sends them).
TEST_F(RoadSpiritTest, KeysFromTheWindowSystemReachTheSpiritAtFullSpeed) {
  for (From from : {From::grid, From::analysis})
    for (const Entry& e : kEntries) {
      SCOPED_TRACE(std::string("typed \"") + e.typed + "\" from the " + Name(from));
      ASSERT_NO_FATAL_FAILURE(GoTo(from));
      TypeAsKeyboard(e.typed);
      std::string shown;
      Then([&] { shown = SpiritText(); });
      KeyAsKeyboard(Qt::Key_Return);
      ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == e.code; }))
          << "the spirit showed \"" << shown << "\"; active " << ActiveKind() << " " << ActiveCode();
      EXPECT_EQ(e.typed, shown);
    }
}

// The spirit lists the security (its initials and name) first while it is open,
// and Escape closes it with nothing opened.
TEST_F(RoadSpiritTest, TheSpiritShowsItsCandidatesAndEscapeClosesIt) {
  ASSERT_NO_FATAL_FAILURE(GoTo(From::grid));
  Type("P");
  AwaitSpirit();
  Type("FYH");
  std::vector<std::string> lines;
  Then([&] { lines = SpiritLines(); });
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return OpenSpirit() == nullptr; })) << "Escape left the spirit open";
  ASSERT_FALSE(lines.empty()) << "the spirit listed nothing for PFYH";
  EXPECT_EQ(0u, lines[0].find("PFYH")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("浦发银行")) << lines[0];
  EXPECT_EQ("Grid", ActiveKind());
}

}  // namespace
