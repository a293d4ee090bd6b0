// The clipboard watch.
#include "shell/clipboard_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

#include "data/stock_text_parser.h"
#include "grid/batch_operate_dlg.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"

namespace {
// While the watch is on, each clipboard change passes its text through the parser and opens the
// batch dialog if securities were found. The switch, the busy flag, the owner and the signal
// connection are shared here without locks, so all calls belong on the UI thread. The owner
// pointer turns null by itself when that window is destroyed.
int g_on = 0;
int g_busy = 0;
QPointer<CWnd> g_owner;
QMetaObject::Connection g_link;
constexpr std::size_t kMaxText = 1 << 20;
}  // namespace

std::vector<std::int16_t> FindSecuritiesInText(const std::string& utf8) {
  std::vector<std::int16_t> out;
  CStockTextParser* p = GetStockTextParser();
  if (!p || utf8.empty()) return out;
  const std::string gbk = Utf8ToGbk(utf8.substr(0, kMaxText));
  if (gbk.empty()) return out;
  p->Clear();
  const char* pos = gbk.data();
  // Points at the last byte, not past it, which is why empty text has to return earlier.
  const char* last = gbk.data() + gbk.size() - 1;
  while (pos && pos <= last) pos = p->Parse(3, pos, last);
  for (const CStockTextParser::found_entry& e : p->found)
    if (e.stockNumber >= 0 && e.stockNumber < 32768 && out.size() < 6000) out.push_back((std::int16_t)e.stockNumber);
  return out;
}

void OnClipboardText(const std::string& utf8) {
  if (!g_on || g_busy) return;
  // DoModal keeps handling events, so a clipboard change can arrive while the dialog is open; it
  // is dropped, not queued.
  g_busy = 1;
  const std::vector<std::int16_t> found = FindSecuritiesInText(utf8);
  if (!found.empty()) {
    CBatchOperateDlg dlg(g_owner.data());
    dlg.mode = 1;
    dlg.stocks = found;
    dlg.DoModal();
  }
  g_busy = 0;
}

void SetClipboardWatch(CWnd* owner, int on) {
  // Stored before the early return, so a call with an unchanged state can still change the owner.
  g_owner = owner;
  if (on == g_on) return;
  g_on = on ? 1 : 0;
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  if (g_on) {
    GetStockTextParser();   // made and filled the first time
    g_link = QObject::connect(cb, &QClipboard::dataChanged, [] {
      if (QClipboard* c = QGuiApplication::clipboard()) OnClipboardText(c->text().toStdString());
    });
  } else {
    QObject::disconnect(g_link);
  }
}

int IsClipboardWatchOn() { return g_on; }
