// The clipboard watch and its batch dialog.
#include "shell/clipboard_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>

#include "data/stock_text_parser.h"
#include "grid/batch_operate_dlg.h"
#include "platform/core/gbk.h"

namespace {
bool g_watchOn = false;
bool g_busy = false;   // a change handled now (the dialog may copy text itself)
QMetaObject::Connection g_connection;

void OnChanged() {
  if (!g_watchOn || g_busy) return;
  const QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  const QString text = cb->text();
  if (text.isEmpty()) return;
  OnClipboardText(text.toStdString());
}
}  // namespace

std::vector<std::int16_t> FindStocksInText(const std::string& textUtf8) {
  std::vector<std::int16_t> out;
  CStockTextParser* parser = GetStockTextParser();
  if (!parser || textUtf8.empty()) return out;
  const std::string gbk = Utf8ToGbk(textUtf8);
  if (gbk.empty()) return out;
  parser->Clear();
  const char* p = gbk.data();
  const char* last = p + gbk.size() - 1;
  while (p && p <= last) p = parser->Parse(3, p, last);
  for (const CStockTextParser::found_entry& f : parser->found)
    if (f.stockNumber >= 0 && f.stockNumber <= 32767) out.push_back((std::int16_t)f.stockNumber);
  return out;
}

int OnClipboardText(const std::string& textUtf8) {
  if (g_busy) return 0;
  g_busy = true;
  const std::vector<std::int16_t> found = FindStocksInText(textUtf8);
  if (!found.empty()) {
    CBatchOperateDlg dlg;
    dlg.mode = 1;
    dlg.stocks = found;
    dlg.topMost = 1;
    dlg.DoModal();
  }
  g_busy = false;
  return (int)found.size();
}

void ToggleClipboardWatch() {
  QClipboard* cb = QGuiApplication::clipboard();
  if (g_watchOn) {
    QObject::disconnect(g_connection);
    g_watchOn = false;
    return;
  }
  if (!cb) return;
  GetStockTextParser();   // filled with every security the first time
  g_connection = QObject::connect(cb, &QClipboard::dataChanged, cb, [] { OnChanged(); }, Qt::QueuedConnection);
  g_watchOn = true;
}

bool ClipboardWatchOn() { return g_watchOn; }
