// The clipboard watch: the securities named in copied text, offered ticked
// in the batch dialog; nothing when the text names none; the switch.
#include "shell/clipboard_watch.h"

#include <gtest/gtest.h>

#include "data/stock_text_parser.h"
#include "grid/batch_operate_dlg.h"
#include "platform/gui/dialog.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// Parses copied text against a small sample market, then hands two texts to the watch while a
// modal hook plays the user, notes the dialog's caption and ticks, and cancels it. The parser is
// reset at both ends and the switch is toggled back to off, so other tests meet the same global
// state.
TEST(ClipboardWatch, CopiedCodesAndNamesAreOfferedInTheBatchDialog) {
  InstallQtDispatcher();
  kvtest::SampleMarket market;
  ResetStockTextParser();
  const int pf = market.Number("600000", 1), lz = market.Number("000568", 0);
  // 600000 stands twice in the text but comes back once, and the result follows the order of first
  // mention.
  EXPECT_EQ((std::vector<std::int16_t>{(std::int16_t)pf, (std::int16_t)lz}),
            FindStocksInText("关注 600000 与 泸州老窖, 600000 再说"));
  std::string caption;
  int ticked = -1;
  {
    CModalDialogHook hook([&](CDialog& d) {
      caption = d.GetWindowText();
      if (auto* b = dynamic_cast<CBatchOperateDlg*>(&d)) ticked = (int)b->Ticked().size();
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(2, OnClipboardText("600000 泸州老窖"));
    EXPECT_EQ(0, OnClipboardText("nothing here 12"));
  }
  EXPECT_EQ("从剪贴板监控到2只股票信息", caption);
  EXPECT_EQ(2, ticked);
  EXPECT_FALSE(ClipboardWatchOn());
  ToggleClipboardWatch();
  EXPECT_TRUE(ClipboardWatchOn());
  ToggleClipboardWatch();
  EXPECT_FALSE(ClipboardWatchOn());
  ResetStockTextParser();
}

}  // namespace
