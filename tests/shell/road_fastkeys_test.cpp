// A trader who types faster than the screen: the keys after the spirit's
// Enter come in one burst with it, as a keyboard's queue delivers them when
// the program is busy, and each must reach the page the choice shows (F5,
// the next code, Escape), and a key right after the one that closes a
// dialog reaches the page under it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <functional>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "common/state/view_registry.h"
#include "pages/com_view.h"
#include "controls/select_block_dlg.h"
#include "platform/gui/dialog.h"
#include "shell/view_list.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// One key of a burst: its code and the text it types.
struct FastKey {
  Qt::Key key;
  QString text;
};

std::vector<FastKey> FastKeysOf(const char* typed) {
  std::vector<FastKey> out;
  for (const char* p = typed; *p; ++p) {
    if (*p == '\r') out.push_back({Qt::Key_Return, "\r"});
    else if (*p >= '0' && *p <= '9') out.push_back({(Qt::Key)(Qt::Key_0 + (*p - '0')), QString(QChar(*p))});
    else if (*p >= 'A' && *p <= 'Z') out.push_back({(Qt::Key)(Qt::Key_A + (*p - 'A')), QString(QChar(*p))});
  }
  return out;
}

class RoadFastKeysTest : public RoadTest {
protected:
  // Queues the keys so that they all wait in the window system's queue at
  // once: the program takes them one after the other without drawing in
  // between, each going to whatever has the keyboard when it is taken.
  void Burst(std::vector<FastKey> keys, std::function<QWidget*()> to = nullptr) {
    Then([this, keys, to] {
      QWindow* w = to && to() ? to()->windowHandle() : QGuiApplication::focusWindow();
      if (!w && FocusWidget()) w = FocusWidget()->window()->windowHandle();
      if (!w) return;
      for (const FastKey& k : keys) {
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, k.key, Qt::NoModifier, k.text));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text));
      }
    });
  }
  void GoToGrid() {
    if (ActiveKind() != "Grid") {
      Key(Qt::Key_Escape);
      ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the grid";
    }
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  }
};

struct BurstCase {
  const char* what;
  const char* typedFirst;   // typed before, the spirit awaited (may be empty)
  const char* burst;        // then at once, with the named key after it
  Qt::Key after;            // Qt::Key_unknown: none
  const char* code;         // the page that must show
  int mode;                 // 0: the page's mode as it was
};

const BurstCase kBursts[] = {
    {"a code, Enter and F5", "", "600000\r", Qt::Key_F5, "600000", PAGE_INTRADAY},
    {"two codes, each with Enter", "", "600000\r000002\r", Qt::Key_unknown, "000002", 0},
    {"the rest of a code, Enter and F5 into the shown spirit", "6", "00000\r", Qt::Key_F5, "600000", PAGE_INTRADAY},
    {"the rest of a code and Enter into the shown spirit, then the next code", "6", "00000\r000002\r", Qt::Key_unknown,
     "000002", 0},
    {"pinyin initials, Enter and F5", "", "PFYH\r", Qt::Key_F5, "600000", PAGE_INTRADAY},
};

TEST_F(RoadFastKeysTest, KeysRightAfterTheSpiritsEnterReachThePageItOpens) {
  for (const BurstCase& c : kBursts) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(GoToGrid());
    if (*c.typedFirst) {
      Type(c.typedFirst);
      AwaitSpirit();
    }
    std::vector<FastKey> keys = FastKeysOf(c.burst);
    if (c.after != Qt::Key_unknown) keys.push_back({c.after, QString()});
    Burst(keys);
    EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == c.code && (!c.mode || ActivePageMode() == c.mode); }))
        << "shown: " << ActiveKind() << " " << ActiveCode() << " mode " << ActivePageMode() << "; wanted " << c.code
        << " mode " << c.mode;
    ASSERT_TRUE(WaitFor([&] { return OpenSpirit() == nullptr; })) << "the spirit stayed open with \"" << SpiritText() << "\"";
  }
}

// A code, Enter and Escape at once: the Escape leaves the page the code
// opened (it did not reach the closing spirit either).
TEST_F(RoadFastKeysTest, EscapeRightAfterACodesEnterGoesBackToTheGrid) {
  ASSERT_NO_FATAL_FAILURE(GoToGrid());
  const std::vector<std::string> before = ActiveList();
  std::vector<FastKey> keys = FastKeysOf("600000\r");
  keys.push_back({Qt::Key_Escape, QString(QChar(27))});
  Burst(keys);
  // The chart page of 600000 came and went within the burst.
  const auto chartOf600000 = [&] {
    for (int i = 0; i < g_Views.GetViewCount(); ++i)
      if (IOpenView* v = g_Views.GetViewAt(i); v && v->IsKindOf("Com") && CodeOf(v->GetCurrentStock()) == "600000")
        return true;
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return OpenSpirit() == nullptr && chartOf600000() && ActiveKind() == "Grid"; }))
      << "the grid is not back: " << ActiveKind() << " " << ActiveCode();
  EXPECT_EQ(before, ActiveList());
}

// Two Escapes at once in the sector chooser of Ctrl+Z on a chart page: the
// first closes the chooser, the second leaves the page (it went to the
// closing window and was lost).
TEST_F(RoadFastKeysTest, EscapeAfterTheEscapeThatClosesADialogLeavesThePage) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  ASSERT_TRUE(Idle());
  OnNextDialog([this](CDialog& d) {
    QPointer<CDialog> dlg(&d);
    Burst({{Qt::Key_Escape, QString(QChar(27))}, {Qt::Key_Escape, QString(QChar(27))}},
          [dlg]() -> QWidget* { return dlg.data(); });
  });
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CSelectBlockDlg>() && ActiveKind() == "Grid"; }))
      << DialogsSeen() << " dialogs; shown: " << ActiveKind() << " " << ActiveCode();
}

}  // namespace
