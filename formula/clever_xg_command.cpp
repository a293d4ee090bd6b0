// The signal screening command.
#include "formula/clever_xg_command.h"

#include <memory>

#include "common/calc_engine.h"
#include "formula/clever_xg_dlg.h"
#include "formula/screen_progress.h"
#include "formula/screen_runner.h"
#include "net/batch_requester.h"

// Runs the signal engine on fresh quotes under a progress window, then passes the engine to a
// modeless result window, or returns null when the run or the window creation fails.
CWnd* OpenSignalScreening(CWnd* owner, const std::function<int(CWnd*, int)>& confirmLocalData) {
  if (!g_CalcInterface) return nullptr;
  auto engine = std::make_unique<CCleverXgEngine>();
  int ok = 0;
  {
    RefreshAllQuotesIfStale(600);
    // This inner block ends the busy guard and the progress window before the result window is
    // created.
    CCalcBusyGuard busy;
    CScreenProgress progress(owner, "正在计算，请稍等...", true);
    screen_run_options options;
    options.poll = progress.Poll();
    ok = engine->Run(*g_CalcInterface, options, [&]() { return confirmLocalData ? confirmLocalData(owner, 0) : 1; });
  }
  if (!ok) return nullptr;
  auto* dlg = new CCleverXgDlg(owner, std::move(engine));
  if (!dlg->CreateModeless(owner)) {
    delete dlg;
    return nullptr;
  }
  dlg->ShowWindow(SW_SHOW);
  return dlg;
}
