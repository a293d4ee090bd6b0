// Snapshots of the information pop-up library's windows: the rating and
// diagnosis dialog over the fixture market's ratings, and a pop-up notice.
#include <QImage>
#include <QTreeWidget>
#include <QWidget>
#include <cstring>

#include "common/blowfish.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "popup/popup_wnd.h"
#include "popup/rating_dialog.h"
#include "platform/core/gbk.h"

namespace {

// The terminal's data callback as the library calls it.
int SnapData(const char* code, short market, short type, void* buf, short count, std::uint64_t, std::uint64_t, char,
             std::uint32_t stockNo) {
  // The code may fill its field without a terminating zero. At most six characters go into a
  // zeroed buffer of seven, so the copy always ends, and a null code is passed on as null.
  char code6[7] = {};
  if (code) std::memcpy(code6, code, strnlen(code, 6));
  // The two time arguments and the flag of the caller are dropped; empty times and 0 go on
  // instead.
  return CalcDataIO(code ? code6 : nullptr, market, type, buf, count, tag_NTime{}, tag_NTime{}, 0, stockNo);
}

}  // namespace

QImage NuvikRatingPage(int tab) {
  CRatingStore store(g_PrivatePath, 20240105, kRatingBuiltinKey);
  nuvik_host host;
  host.data = SnapData;
  CRatingDialog dlg(&store, &host);
  dlg.show();
  const int first = g_StockTable ? g_StockTable->FindIndexAnyMarket("600000") : -1;
  if (tab == CRatingDialog::kTabSecurity) {
    // Without a stock table the index passed here is -1.
    dlg.OnJgShow(first, 1);
  } else {
    dlg.SelectTab(tab);
    // An empty list has no first item, so the count is checked before the selection.
    if (QTreeWidget* list = dlg.ActiveList(); list && list->topLevelItemCount() > 0)
      list->setCurrentItem(list->topLevelItem(0));
  }
  return dlg.grab().toImage();
}

QImage NuvikPopupPage(bool web) {
  QWidget parent;
  parent.setGeometry(0, 0, 640, 420);
  popup_style s{};
  s.gradientFrom = 0xF5EADC;   // RGB(220, 234, 245) as a COLORREF
  // COLORREF holds blue in the high byte and red in the low one: 0xDCDAC2 is RGB(194, 218, 220).
  s.gradientTo = 0xDCDAC2;
  s.textBack = 0xE6DCD2;
  // By the same order this is RGB(0, 0, 200), a blue.
  s.textColor = 0xC80000;
  s.width = 300;
  s.height = 200;
  s.closeSeconds = 0;
  s.icon = web ? 0 : 1;
  s.secondLink = 1;
  std::strcpy(s.secondLinkText, Utf8ToGbk("[不再提示]").c_str());
  CPopUpWnd w(&parent, s, Utf8ToGbk("服务器通告"),
              web ? "http://127.0.0.1/notice.html" : Utf8ToGbk("今日收盘后系统维护,预计 20:00 恢复.\n详见 https://example.com/notice"),
              "https://example.com/details");
  w.show();
  w.ShowContent();
  return w.grab().toImage();
}
