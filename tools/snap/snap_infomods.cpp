// Snapshots of the hot-sector report in a custom layout, and of the
// multi-information unit in a custom layout beside the quote panel: the list of 600000's information titles and the market news,
// and the text of one title. No server stands behind the snapshot: the
// unit's requests are taken here and answered as the simulator would.
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "pages/com_view2.h"
#include "pages/module_unit.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "pages/unit_factory.h"
#include "shell/mulinfo_module.h"
#include "shell/rmreport_module.h"
#include "shell/user_settings.h"
#include "units/panels/hq_unit.h"

namespace {

// Appends one title entry to the buffer. The category goes into bytes 0 and 1 and the time into
// bytes 4 and 5, low byte first: 1500 is 0x05DC, stored as DC 05. The item number has a single
// byte, so it must stay below 256. The title follows from byte 6.
void MulinfoTitleEntry(std::vector<unsigned char>& t, int category, int item, int hhmm, const char* title) {
  const std::size_t at = t.size();
  // Growing with zeros leaves the unused bytes and the rest of the title field zero. The pointer
  // is taken only afterwards, because resize may move the buffer.
  t.resize(at + MI_TITLE_ENTRY_SIZE, 0);
  unsigned char* e = t.data() + at;
  e[0] = (unsigned char)category;
  e[1] = (unsigned char)(category >> 8);
  e[2] = (unsigned char)item;
  e[4] = (unsigned char)(hhmm & 0xFF);
  e[5] = (unsigned char)(hhmm >> 8);
  const std::string g = Utf8ToGbk(title);
  // The limit of 17 counts GBK bytes, not characters. A Chinese character takes two, so eight fit
  // whole and a ninth would be cut in half; the longest titles used here have seven, which is 14
  // bytes.
  std::memcpy(e + 6, g.data(), std::min<std::size_t>(g.size(), 17));
}

// Returns the first such module in the layout, or null when there is none. A null unit or module
// simply fails its cast and is passed over. The module belongs to the view's layout, so the
// pointer must not be used after the view is gone.
CMulinfoModule* MulinfoModuleOf(CComView2& view) {
  for (int i = 0; i < view.table.unitCount; ++i)
    if (auto* u = dynamic_cast<CModuleUnit*>(view.table.units[i]))
      if (auto* m = dynamic_cast<CMulinfoModule*>(u->module)) return m;
  return nullptr;
}

}  // namespace

QImage MulinfoLayoutPage(int width, int height, int showText) {
  const mulinfo_module_lib* lib = MulinfoLibrary();
  // The factories are set before the layout is switched in, since that is when its units are
  // needed.
  SetBuiltinModuleFactory(CreateBuiltinUnitModule);
  RegisterUnitCreator(HQ_UNIT, CreateHqUnit);
  // Takes the unit's requests and reports success without sending anything; the answers are fed in
  // by hand further down.
  g_MulinfoSender = [](int, const char*, int, int, int) { return 1; };
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  MakeDirs(g_PrivatePath + "pad\\");
  const std::string path = g_PrivatePath + "pad\\snap.sp";
  // The layout goes through a real page file: it is written, loaded with LoadPadPages and then
  // found by its name "snap". UnitNum must agree with the number of STEP sections.
  WriteFileAtomic(path, "[DEAFULTGP]\r\nName=snap\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
                        "[STEP0]\r\nUnitType=MULINFO_UNIT\r\n"
                        "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=35\r\nUnitType=HQ_UNIT\r\n");
  LoadPadPages();
  auto view = std::make_unique<CComView2>();
  view->resize(width, height);
  view->Create("定制版面", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->OnInitialUpdate();
  const int n = FindPadPage("snap");
  if (n >= 0) view->SwitchLayout(n, 1);
  view->show();
  CMulinfoModule* m = MulinfoModuleOf(*view);
  if (lib && m && m->Panel()) {
    std::vector<unsigned char> titles;
    const char* const names[] = {"业绩预告", "董事会决议公告", "股东大会通知", "分红派息实施", "重大合同公告", "投资者关系活动"};
    // Whole hours going down from 1500 to 1000, so each value is a valid hhmm time.
    for (int i = 0; i < 6; ++i) MulinfoTitleEntry(titles, 61, i, 1500 - 100 * i, names[i]);
    lib->MI_OnTitles(m->Panel(), titles.data(), 6, MI_TITLE_ENTRY_SIZE);
    const std::string news = Utf8ToGbk(
        "0|14:00|两市成交额回升\r\n1|14:30|央行开展逆回购\r\n2|13:00|新股申购提示\r\n3|13:30|板块资金流向\r\n");
    // The 4 must equal the number of lines in the news text above.
    lib->MI_OnNewsList(m->Panel(), 4, news.data(), (int)news.size());
    if (showText) {
      auto* list = view->findChild<QListWidget*>("mulinfo_list");
      // Row 2 is opened, so the list needs at least three rows.
      if (list && list->count() > 2) {
        list->setCurrentRow(2);
        const QPointF at = list->visualItemRect(list->item(2)).center();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        // sendEvent delivers the double click at once, so the unit has handled it before the text
        // is handed over below.
        QCoreApplication::sendEvent(list->viewport(), &dbl);
      }
      std::string text = Utf8ToGbk("【股东大会通知】600000 浦发银行\r\n");
      text += Utf8ToGbk("详情: ") + "http://www.example.com/info/61/2.html\r\n";
      for (int i = 0; i < 8; ++i)
        text += Utf8ToGbk("    本公司及董事会全体成员保证信息披露的内容真实、准确、完整,没有虚假记载、误导性陈述或重大遗漏。\r\n");
      // The total length is announced first, then the text follows in pieces of up to 2048 bytes;
      // 5000 bytes would go as 2048, 2048 and 904. The cuts are by byte, so a two-byte character
      // may be split between two pieces.
      lib->MI_OnTextHead(m->Panel(), (int)text.size());
      for (std::size_t at = 0; at < text.size(); at += 2048) {
        const std::string part = text.substr(at, 2048);
        lib->MI_OnTextPart(m->Panel(), part.data(), (int)part.size());
      }
    }
  }
  // Gives queued events, such as layout and paint work, a chance to run before the picture is
  // taken.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  view->Invalidate();
  view->UpdateWindow();
  QImage img = view->grab().toImage();
  // The view goes first, while the sender is still in place. Deleting the file and loading the
  // pages again then takes the temporary layout out of the list.
  view.reset();
  g_MulinfoSender = nullptr;
  RemoveFile(path);
  LoadPadPages();
  return img;
}

QImage RmreportLayoutPage(int width, int height, int kind) {
  SetBuiltinModuleFactory(CreateBuiltinUnitModule);
  // The snapshot market's stocks get regions and industries for the page
  // (its base data has none), as the simulator's base data gives them.
  std::vector<std::pair<security_record*, std::pair<std::int16_t, std::int16_t>>> kept;
  // Each stock's own region and industry are kept before being overwritten. Regions cycle through
  // 1 to 12, and industries step by 7 through 1 to 20: index 3 gets region 4 and industry 1 + 21 %
  // 20 = 2. Empty indexes are skipped.
  for (int i = 0; g_StockTable && i < 10000; ++i)
    if (security_record* s = g_StockTable->GetStockByIndex(i)) {
      kept.push_back({s, {s->region, s->industry}});
      s->region = (std::int16_t)(1 + i % 12);
      s->industry = (std::int16_t)(1 + (i * 7) % 20);
    }
  const int keptKind = g_UserSettings.CurBlockFlag;
  // The kind is passed through the user settings, so it has to be set before the view is built.
  g_UserSettings.CurBlockFlag = kind;
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  MakeDirs(g_PrivatePath + "pad\\");
  const std::string path = g_PrivatePath + "pad\\snap.sp";
  WriteFileAtomic(path, "[DEAFULTGP]\r\nName=snap\r\nUnitNum=1\r\nGPSetCode_Code1=1_600000\r\n"
                        "[STEP0]\r\nUnitType=RMREPORT_UNIT\r\n");
  LoadPadPages();
  auto view = std::make_unique<CComView2>();
  view->resize(width, height);
  view->Create("定制版面", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->OnInitialUpdate();
  const int n = FindPadPage("snap");
  if (n >= 0) view->SwitchLayout(n, 1);
  view->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  view->Invalidate();
  view->UpdateWindow();
  QImage img = view->grab().toImage();
  view.reset();
  g_UserSettings.CurBlockFlag = keptKind;
  // Written back through the kept record pointers, which holds only as long as the stock table is
  // not reloaded in between.
  for (auto& [s, v] : kept) {
    s->region = v.first;
    s->industry = v.second;
  }
  RemoveFile(path);
  LoadPadPages();
  return img;
}
