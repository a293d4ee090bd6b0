// Nuvik's exports: the folders and callbacks from the host, the rating data
// question, the rating dialog and the pop-up notice. One set of state per
// process, used on the host's user-interface thread only.
#include <QApplication>
#include <QPointer>
#include <ctime>
#include <memory>
#include <string>

#include "common/blowfish.h"
#include "popup/nuvik_api.h"
#include "popup/popup_wnd.h"
#include "popup/rating_dialog.h"
#include "popup/rating_store.h"

#define NUVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct nuvik_state {
  std::unique_ptr<CRatingStore> store;
  // The store an open dialog was made with, kept while the dialog lives
  // after a new I_Init_Environment replaced it (the dialog reads its tables).
  std::unique_ptr<CRatingStore> dialogStore;
  int today = 0;
  std::string dataFolder;
  nuvik_host host;
  CRatingDialog* dialog = nullptr;
  QPointer<CPopUpWnd> popup;
  // At unload: the dialog goes only while its application is still there.
  ~nuvik_state() {
    if (QCoreApplication::instance()) delete dialog;
    dialog = nullptr;
  }
};
nuvik_state g_nuvik;

int LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void DestroyDialog() {
  delete g_nuvik.dialog;
  g_nuvik.dialog = nullptr;
  g_nuvik.dialogStore.reset();
}

}  // namespace

NUVIK_EXPORT int I_Init_Environment(const char* /*homeFolder*/, const char* dataFolder, const char* configFile) {
  // A dialog that is open keeps the store it was made with (the first one it
  // was made with, when the environment changes more than once).
  if (g_nuvik.dialog && !g_nuvik.dialogStore) g_nuvik.dialogStore = std::move(g_nuvik.store);
  g_nuvik.store.reset();
  g_nuvik.today = LocalToday();
  g_nuvik.dataFolder = dataFolder ? dataFolder : "";
  // The cipher key of the rating files may be replaced in the configuration.
  SetCipherKeyFile(configFile ? configFile : "");
  g_nuvik.store = std::make_unique<CRatingStore>(g_nuvik.dataFolder, g_nuvik.today,
                                                 GetCipherKey(kRatingKeyRole, kRatingBuiltinKey));
  return 1;
}

NUVIK_EXPORT void I_RegisterCallBack(NUVIK_DATA_CALLBACK data, NUVIK_COMMAND_CALLBACK command) {
  g_nuvik.host.data = data;
  g_nuvik.host.command = command;
}

NUVIK_EXPORT int I_HasJGData(const char* code) {
  if (!g_nuvik.store || !code) return 0;
  static rating_record found[100];
  return g_nuvik.store->FindRatings(code, found, 100) > 0 ? 1 : 0;
}

NUVIK_EXPORT void I_ShowJGDialog(int stockNo) {
  if (!g_nuvik.dialog) {
    if (!HaveWidgets()) return;
    g_nuvik.dialog = new CRatingDialog(g_nuvik.store.get(), &g_nuvik.host);
  }
  CRatingDialog* d = g_nuvik.dialog;
  d->showNormal();
  d->raise();
  // Shown again after it was closed, it takes the keyboard as it did when it was made.
  d->activateWindow();
  QMetaObject::invokeMethod(
      d, [stockNo] { if (g_nuvik.dialog) g_nuvik.dialog->OnJgShow(stockNo, 1); }, Qt::QueuedConnection);
}

NUVIK_EXPORT void I_ShowFunc(void) {}

NUVIK_EXPORT int I_ProcessMsg(void*, int type) {
  if (type == 2 || type == 16) DestroyDialog();
  return 1;
}

NUVIK_EXPORT int I_Exit(void) {
  DestroyDialog();
  return 1;
}

NUVIK_EXPORT void I_PopupWnd(QWidget* parent, popup_style style, const char* title, const char* content,
                             const char* detailAddress) {
  if (!parent || !title || !content || g_nuvik.popup || !HaveWidgets()) return;
  auto* w = new CPopUpWnd(parent, style, title, content, detailAddress ? detailAddress : "");
  g_nuvik.popup = w;
  w->show();
  w->raise();
  QMetaObject::invokeMethod(w, [w] { w->ShowContent(); }, Qt::QueuedConnection);
}

// For the host's tests and snapshots: the library's open windows.
NUVIK_EXPORT CRatingDialog* I_KvRatingDialog(void) { return g_nuvik.dialog; }
NUVIK_EXPORT CPopUpWnd* I_KvPopupWindow(void) { return g_nuvik.popup.data(); }
