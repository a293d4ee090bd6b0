// Order prompts of the fast-trading login: the day's fills and holdings as
// the trading module reports them, the follow orders offered after a complete
// fill ("买卖跟随策略"), the stop-loss and take-profit orders offered for held
// warrants ("止损止赢策略"), the prompt dialog "盘面下单提示" that asks for
// each of them, and the queries with which the intraday chart shows and
// cancels the day's orders. All records come from the trading module through
// TC_DoRevuvGN and are untrusted: every length it returns is bounded by the
// buffer it was given. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// Record sizes and list capacities of the trading module's answers.
enum : int {
  kTradeRecordSize = 140,
  kTradeRecordMax = 3000,
  kHoldingRecordSize = 91,
  kHoldingRecordMax = 500,
  kTradeFunc1RecordSize = 56,
  kTradeFunc1RecordMax = 200,
  kStrategySettingsSize = 37,
  kPromptedContractMax = 3000,
};

// The strategy settings (function 0), decoded; raw keeps the 37 bytes for the
// assistant pane and the intraday chart.
struct trade_strategy_settings {
  unsigned char raw[kStrategySettingsSize] = {};
  bool valid = false;
  int followAfterBuy = 0;
  float markUpPercent = 0;
  int followAfterSell = 0;
  float markDownPercent = 0;
  int stopOn = 0;
  float stopLossPercent = 0;
  float takeProfitPercent = 0;
};
extern trade_strategy_settings g_TradeStrategy;

// Decodes the 37 bytes of function 0 (the caller guarantees the size).
trade_strategy_settings DecodeStrategySettings(const unsigned char* raw37);
// Asks the trading module for its strategy settings (function 0); 1 when it
// answered with 37 bytes, else 0 and g_TradeStrategy keeps what it held.
int FetchTradeStrategySettings();

// One trade record (140 bytes) as fields. Texts are GBK, cut at their width.
struct trade_record {
  std::string key0, fundAccount, key37, contract;   // the four key texts at 0, 6, 37, 68
  int market = 0;
  std::string code;
  int direction = 0;      // 0 buy, 1 sell, -1 a merged order with a negative fill
  int time = 0;
  float orderPrice = 0, fillPrice = 0;
  int filled = 0, quantity = 0;
};
trade_record ParseTradeRecord(const unsigned char* rec140);
void StoreTradeRecord(const trade_record& r, unsigned char* rec140);
// True when the four key texts of two records are equal (a fill of the order).
bool SameTradeKeys(const unsigned char* a140, const unsigned char* b140);

// 1 when the fast-trading login is on, TC_DoRevuvGN is bound and the trading
// module reports its login (TC_GetJyStatus bit 0).
int TradeQueriesAllowed();

// The queries. Lists are resized to count x record size. Each returns 1 on
// success, 0 with count 0 when the queries are not allowed or the module
// failed.
int QueryTradeOrders(int market, const char* code, int* count, std::vector<unsigned char>* list);
int QueryTradeHoldings(int* count, std::vector<unsigned char>* list);
int QueryTradeRecords(const char* code, int* count, std::vector<unsigned char>* list);
int QueryTradeFills(int* count, std::vector<unsigned char>* list);
// Cancels the order of the 140-byte record (function 2); a non-empty answer
// text of the module is shown to the user. 1 when the module took it.
int CancelTradeOrder(HWND owner, const unsigned char* rec140);

// The prompt dialog (dialog 10060): a caption, the question and its kind
// (1 a buy order is proposed, 2 a sell order); IDOK confirms.
class CPromptDlg : public CDialog {
public:
  enum : UINT { IDD = 10060, IDC_TEXT = 1001, IDC_KIND = 1002 };
  explicit CPromptDlg(CWnd* parent = nullptr);
  std::string caption = "提示";
  std::string text;   // UTF-8
  int kind = 0;
  BOOL OnInitDialog() override;
  std::string ShownText() const { return m_text.GetText(); }

private:
  CStatic m_kind;
  CEdit m_text;
  CButton m_ok, m_cancel;
};

// Runs the prompt dialog with the caption "盘面下单提示"; 1 on OK.
int AskOrderPrompt(HWND owner, const std::string& textUtf8, int kind);

// What the check calls besides the trading module; tests replace them.
struct order_prompt_hooks {
  // Default: AskOrderPrompt.
  std::function<int(HWND owner, const std::string& textUtf8, int kind)> ask;
  // Default: the security in the chart page.
  std::function<void(const char* code, int market)> openSecurity;
  // Default: VI_DiZazavIz of the trading module.
  std::function<int(int direction, int market, const char* code, const char* name, const std::string& price,
                    const std::string& quantity, int orderKind)>
      placeOrder;
};
order_prompt_hooks& OrderPromptHooks();

// The check of timer 30: the follow orders of new complete fills and the stop
// orders of held warrants. Does nothing without the fast-trading login, the
// entry point or while a check is running (a prompt is open).
void CheckOrderStrategies(HWND owner);
// Frees the kept fill list and the prompted contracts (the exit routine, and tests).
void FreeOrderStrategyState();
// The contracts already prompted for stop orders (tests).
int PromptedContractCount();
// 1 when a warrant: class 1 or 12 of the code rules.
int IsWarrantSecurity(int market, const char* code);
