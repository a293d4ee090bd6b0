// The combined-index runs with their progress window and messages.
#include "controls/local_index_calc.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "controls/progress_wnd.h"
#include "data/combined_index.h"
#include "data/local_stock_store.h"
#include "platform/core/gbk.h"

namespace {

combined_index_work& Work() {
  static combined_index_work w;   // the calendar arrays are kept between runs
  return w;
}

int RunOne(int index, bool single) {
  local_index_record* rec = g_LocalStockStore ? g_LocalStockStore->IndexRecord(index) : nullptr;
  if (!rec) return 0;
  const std::string name = GbkToUtf8(FieldText(rec->name, sizeof rec->name));
  // The window the run started from gets the keyboard back afterwards. Under
  // a modal sheet the progress window belongs to the sheet (making it modal
  // over the main window would enable the main window behind the sheet).
  QPointer<QWidget> before = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  CProgressWnd progress;
  const std::string title = "正在计算" + name + "，请稍等...";
  CWnd* modalOwner = dynamic_cast<CWnd*>(QApplication::activeModalWidget());
  const bool shown = modalOwner ? progress.Create(modalOwner, title.c_str(), TRUE) != FALSE
                                : progress.GoModal(title.c_str()) != FALSE;
  const int result = ComputeCombinedIndex(*g_LocalStockStore, index, Work(), [&](int done, int total, const char* code) {
    if (!shown) return 0;
    if (done == 0) progress.SetRange(0, total, 1);
    progress.SetText("%s", code ? code : "");
    progress.StepIt();
    return done % 10 == 0 && progress.PeekAndPump() ? 1 : 0;
  });
  if (shown) progress.DestroyWindow();
  if (before) before->activateWindow();
  switch (result) {
    case kIndexDone: return 1;
    case kIndexCancelled: AppMessageBox(nullptr, "计算被取消！", MB_ICONINFORMATION); return 0;
    case kIndexNotWritten: AppMessageBox(nullptr, "不能写入指数数据文件!", MB_ICONERROR); return 0;
    default:
      if (single) AppMessageBox(nullptr, "计算失败,指定的股票样本错误,或者计算时间范围不合理!", MB_ICONERROR);
      return 0;
  }
}

}  // namespace

int ComputeIndexes(int index) {
  if (!g_LocalStockStore) return 0;
  int ok = 1;
  if (index >= 0 && index < g_LocalStockStore->GetIndexCount()) {
    ok = RunOne(index, true);
  } else {
    for (int i = 0; i < g_LocalStockStore->GetIndexCount(); ++i) ok &= RunOne(i, false);
  }
  g_LocalStockStore->SaveIndexes();
  return ok;
}

int AskRefresh(const char* code) {
  if (!g_LocalStockStore || !code) return 0;
  const local_index_record* recs = nullptr;
  const int n = g_LocalStockStore->GetIndexes(&recs);
  for (int i = 0; i < n; ++i) {
    if (std::strncmp(recs[i].code, code, 6) != 0 || recs[i].computed) continue;
    if (AppMessageBox(nullptr, "数据可能需要刷新,是否立即执行刷新操作?", MB_ICONQUESTION | MB_YESNO) != IDYES) return 0;
    return ComputeIndexes(i);
  }
  return 0;
}
