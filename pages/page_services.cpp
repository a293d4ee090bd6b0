// The pages' program-wide settings and the defaults of their service hooks.
#include "pages/page_services.h"

#include <cstring>

#include "common/app_msgbox.h"
#include "common/trading_time.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "net/services/server_state.h"

// Holds the settings shared by the pages, with the values that apply until something overwrites
// them, and the one table of service hooks. The wrappers below test their hook at each call and
// fall back to a default when it is empty, so a hook may be installed at any time.
int g_FixedWidth = 188;
int g_L2PanelWidth = 204;
int g_PanelsLeft = 0;
int g_Hq10Bottom = 0;
int g_QuotePanelShown = 1;
int g_PinAssistPad = 1;
int g_Tick2Priority = 1;
int g_DefPeriod = 4;
int g_AutoPageTime = 8;
int g_AdjustMode = 0;
int g_FixedPointBackward = 0;
int g_MultiNumSetting = 9;
int g_BarStyle = 0;
int g_ShowKGap = 0;
int g_SolidUpCandles = 0;
int g_AxisMode = 0;
int g_InfoHostOn = 0;
int g_HasRightE = 0;
int g_DsAutoStopTicks = 0;
int g_MultiNum = 9;
int g_L2OnIntraday = 1;
int g_L2OnAnalysis = 1;
int g_WideL2 = 0;
int g_LightningMode = 0;
int g_PageTopLine = 0;
int g_LockInfo = 0;
int g_LimitAxis = 0;
int g_MultiDayOn = 0;
int g_MultiDayCount = 1;
int g_TickChartMultiDay = 0;
int g_TickChartDays = 1;
std::uint8_t g_AutoOverlay[2] = {0, 0};
int g_KlistRequest = 0;
int g_IndicatorPeriod = 4;
std::string g_OftenUseZb[22] = {"MACD", "DMI", "DMA",  "FSL", "TRIX", "BRAR", "CR",  "VR",
                                "OBV",  "ASI", "EMV",  "VOL-KIV", "RSI", "WR", "SAR", "KDJ",
                                "CCI",  "ROC", "MTM",  "BOLL", "PSY", "MCST"};
int g_OftenUseZbCount = 22;
char g_CurrentFunctionName[11] = {};

namespace {
constexpr UINT kToolbarSet = 5137;   // UM_TOOLBAR_SET of the main frame
}

// Not a clamp: 178 and 300 pass, but 301 gives 188, not 300.
int NormaliseFixedWidth(int w) { return (w < 178 || w > 300) ? 188 : w; }

int NormaliseMultiNum(int n) {
  switch (n) {
    case 6: case 9: case 12: case 16: case 20: case 25: return n;
    default: return 4;
  }
}

page_services& PageServices() {
  // Built on first use, so hooks can be set even during static initialisation.
  static page_services s;
  return s;
}

int CheckQuoteConnection(int* reset, HWND owner) {
  int dummy = 0;
  // A caller that passes null gets a local target, so the writes below need no test.
  if (!reset) reset = &dummy;
  *reset = 0;
  const auto& connect = PageServices().connectDsMarket;
  // In this mode the answer is 1 whatever the hook returns; its result shows only in *reset.
  if (g_DsAutoStopTicks > 0) {
    *reset = connect ? connect(1) : 0;
    return 1;
  }
  // The link is already up: *reset stays 0 and no lists start afresh.
  if (g_DsConnected) return 1;
  if (!g_Online) {
    AppMessageBox(owner, "请先连接到行情主站!", MB_ICONWARNING);
    return 0;
  }
  if (!connect || !connect(0)) return 0;
  *reset = 1;
  return 1;
}

int PageIsDownloading() { return PageServices().isDownloading ? PageServices().isDownloading() : 0; }

int PageConfirmAutoPage() {
  if (PageServices().confirmAutoPage) return PageServices().confirmAutoPage();
  return AppMessageBox(nullptr, "您确认自动换页吗?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK ? 1 : 0;
}

void PageToolbarSet(int kind) {
  if (PageServices().toolbarSet) {
    PageServices().toolbarSet(kind);
    return;
  }
  // Posted, so the call returns before the frame handles it; without a main window nothing
  // happens.
  if (HWND main = GetMainWindowHandle()) PostMessage(main, kToolbarSet, (WPARAM)kind, 0);
}

void PageSetCurrentFunctionName(const char* name) {
  if (PageServices().setCurrentFunctionName) {
    PageServices().setCurrentFunctionName(name);
    return;
  }
  // Clearing all 11 bytes and copying at most 10 keeps the terminator; a null name leaves the text
  // empty.
  std::memset(g_CurrentFunctionName, 0, sizeof g_CurrentFunctionName);
  if (name) std::strncpy(g_CurrentFunctionName, name, 10);
}

int IsOutsideTradingHours() { return IsQuietOffHours(); }
