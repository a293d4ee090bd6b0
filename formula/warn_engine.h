// The alert engine CWarnEngine: market-radar alerts (big orders on the book,
// big trades, band breaks, limit moves, new highs and lows ...) and the
// condition alerts of the user's condition stocks (break prices, turnover,
// ETF premium, the intraday price crossing its average, condition formulas
// of the formula engine), raised from the watch-list quotes the main frame
// requests on its timer 7. The records below are stored as they are in the
// alert settings files of the per-user folder. UI thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/trading_time.h"
#include "data/records.h"
#include "platform/core/win_types.h"

class CWnd;
class CWarnGPDlg;

#pragma pack(push, 1)
// One alert (32 bytes).
struct warn_event {
  SYSTEMTIME time;          // local time corrected to the server clock
  std::int16_t stock;       // stock number
  float price;              // last price of the quote that raised it
  std::uint32_t volume;     // last-trade volume, lots
  std::int16_t direction;   // last-trade side: 0 buy, 1 sell, 2/3 neither
  std::int16_t kind;        // 0..31, or 100 + formula number
  std::int16_t subKind;     // radar 0; condition 1, 2..5 for break events with a trade prompt
};
// One condition stock (24 bytes).
struct warn_condition_stock {
  char code[7];
  std::uint8_t market;
  float upperPrice;         // 0 = not used
  float lowerPrice;
  std::uint8_t upperPrompt; // 0 none, 1 buy, 2 sell
  std::uint8_t lowerPrompt;
  std::uint8_t crossing;    // 1 = test the price crossing its day average
  std::uint8_t unused;
  std::uint16_t premium;    // ETF premium/discount, 1/100 %; 0 = not used
  std::uint16_t turnover;   // turnover, 1/100 %; 0 = not used
};
// One formula condition (126 bytes).
struct formula_condition_slot {
  std::int32_t number;      // formula number in the condition group; -1 = free
  std::int32_t enabled;
  char name[50];            // GBK, the slot is matched to the formula by it
  float params[16];
  std::int32_t period;      // period command index; a free slot holds 5
};
// Thresholds and switches of the radar (180 bytes).
struct radar_options {
  std::int32_t unused0;
  std::int32_t unused1;
  float upRatio;            // kind 3 band: (1 + X) x previous close
  std::int32_t upOn;
  float downRatio;          // kind 4 band
  std::int32_t downOn;
  float bigAmount;          // kind 6, yuan
  std::int32_t bigAmountOn;
  float singleRatio;        // kinds 7, 8
  std::int32_t singleOn;
  float bigVolumeShare;     // kind 5 (and the big-order size of kinds 0, 1)
  std::int32_t bigVolumeOn;
  std::int32_t lowOpenOn;   // kind 9
  std::int32_t highOpenOn;  // kind 10
  std::int32_t limitOn;     // kinds 17-22
  std::int32_t unused60;
  std::int32_t newHighOn;   // kind 11
  std::int32_t newLowOn;    // kind 12
  std::int32_t bigBuyOn;    // kind 0
  std::int32_t bigSellOn;   // kind 1
  std::int32_t popup;       // open the radar list on an alert
  std::int32_t repeatOn;    // kind 23
  std::int32_t repeatWindow;   // minutes
  std::int32_t repeatCount;
  std::int32_t sound;       // 0 none, 1 beep, 2 wave file
  char wave[80];
};
// Pop-up and sound of the condition alerts (188 bytes).
struct condition_alert_options {
  std::int32_t popup;
  std::int32_t sound;
  char wave[80];
  std::uint8_t scope;       // the radar scope g_WarnScope
  std::uint8_t unused[99];
};
// One entry of the radar's own list (24 bytes); market 255 and an empty code: deleted.
struct radar_code_record {
  char code[7];
  std::uint8_t market;
  std::uint8_t zero[16];
};
// Per stock number: the minute each formula slot was last computed, and the
// first 150 bytes of the quote as they were then (190 bytes).
struct formula_eval_state {
  std::int16_t minute[20];
  std::uint8_t quote[150];
};
#pragma pack(pop)
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(warn_event) == 32);
static_assert(sizeof(warn_condition_stock) == 24);
static_assert(sizeof(formula_condition_slot) == 126);
static_assert(sizeof(radar_options) == 180);
static_assert(sizeof(condition_alert_options) == 188);
static_assert(sizeof(radar_code_record) == 24);
static_assert(sizeof(formula_eval_state) == 190);
static_assert(sizeof(quote_record) >= 150);

constexpr int kWarnLogSize = 2000;
constexpr int kWatchListSize = 6000;
constexpr int kConditionStockMax = 2000;
constexpr int kFormulaSlots = 20;
constexpr int kFormulaKindBase = 100;

// The logs, oldest first. The radar log keeps its newest 2000; the condition
// log takes at most 1999.
extern warn_event g_RadarEventLog[kWarnLogSize];
extern int g_RadarEventCount;
extern warn_event g_ConditionEventLog[kWarnLogSize];
extern int g_ConditionEventCount;
// The stock numbers whose quotes the main frame requests; free entries -1.
extern std::int16_t g_WatchList[kWatchListSize];
extern int g_WatchCount;
extern std::uint8_t g_WarnScope;   // 0 all A shares, 1 favourites, 2 the radar's own list
extern std::vector<radar_code_record> g_RadarCustomList;
extern warn_condition_stock g_ConditionStocks[kConditionStockMax];
extern int g_ConditionStockCount;
extern formula_condition_slot g_FormulaConditions[kFormulaSlots];
extern radar_options g_RadarOptions;
extern condition_alert_options g_ConditionAlertOptions;
extern int g_RadarUnitCount;
extern std::deque<warn_event> g_RecentBigVolumes;
extern int g_BigVolumeRetention;   // minutes; starts at 5, never below the kind-23 window

// Built-in settings: radar options, condition options (scope 0), no
// condition stocks, every formula slot free, an empty radar list.
void SetDefaultWarnSettings();
radar_options DefaultRadarOptions();
// Frees a slot: number -1, period 5, every other byte 0.
void FreeFormulaSlot(formula_condition_slot* slot);
// Raises g_BigVolumeRetention to the kind-23 window when that is larger.
void RaiseBigVolumeRetention(int window);
// What a data reload does to the alerts: both logs and the queue of recent
// big volumes emptied.
void ClearWarnLogs();

// The kind's name ("大买挂盘" ...); "" outside 0..31.
const char* GetWarnKindName(int kind);
// Colour class of an event: 0 rise, 1 fall, 2 neutral.
int GetWarnKindDirection(int kind, int direction);
// The text of column 4 of the alert lists: the kind's name, or for kinds from
// 100 the condition formula's description (its name when the description is
// shorter than 2 characters), UTF-8; a formula number beyond the engine's
// condition group shows as the number.
std::string WarnEventText(int kind);
// The first condition stock with this market byte and the same six code
// characters; -1 when none.
int FindConditionStockByCode(const char* code, int market);

// 1 when the stock number is in the favourites (read at the last watch-list
// build, or now when never read).
int IsFavouriteStock(int stockNumber);
// Forgets the favourites read, so the next test reads them again.
void ForgetFavourites();

// The sound of an alert: 1 beep, 2 the wave file (silent where no audio
// device exists), 0 nothing.
void PlayWarnSound(int sound, const char* wave);

class CWarnEngine {
public:
  CWarnEngine();
  virtual ~CWarnEngine();
  CWarnEngine(const CWarnEngine&) = delete;
  CWarnEngine& operator=(const CWarnEngine&) = delete;

  // The owner of the lists; returns 1.
  int SetMainFrame(CWnd* frame);
  CWnd* MainFrame() const { return m_frame; }
  // The radar path of one updated security.
  void OnQuote(security_record* s);
  // The condition path of one updated security.
  void OnConditionQuote(security_record* s);
  // Rebuilds g_WatchList (and returns its stock numbers).
  std::vector<int> BuildWatchList();
  // Shows, restores or creates the list of the mode.
  void ShowRadarList();
  void ShowConditionList();
  void NotifyRadarList();
  void NotifyConditionList();
  // Forgets the dialog when it is one of the two lists.
  void OnListClosed(CWnd* dialog);
  CWarnGPDlg* RadarList() const { return m_radarList; }
  CWarnGPDlg* ConditionList() const { return m_conditionList; }

  // Formula passes that waited for a long computation, run once the engine
  // is free again (the next condition update does it too). Returns the
  // number of stocks computed.
  int RunDeferred();
  // The data reload: the per-stock formula states and the waiting passes dropped.
  void ResetStockStates();
  int DeferredCount() const { return (int)m_deferred.size(); }

  // Steps, public for the tests.
  int TestRadar(int stockNumber, warn_event* e);
  // s: the security of that number when the caller has it (null: looked up).
  int AddRadarEvent(int stockNumber, warn_event* e, security_record* s = nullptr);
  int DetectContinuousVolume(warn_event* e);
  void CheckPriceConditions(security_record* s, const quote_record& q, int i);
  void EvaluateFormulaConditions(security_record* s, int i);
  int ShouldEvaluateFormula(int slot, int stockNumber, const quote_record& q);
  void AddConditionEvent(security_record* s, int kind, int i);
  int FindConditionStock(int stockNumber);

  // Creates a list window of the mode (0 radar, 1 condition) and shows it;
  // the default builds a CWarnGPDlg. Tests replace it.
  std::function<CWarnGPDlg*(CWarnEngine& engine, int mode)> createList;
  // True while createList runs for an alert that arrived (the list opens by
  // itself, not at the user's asking): the list leaves the keyboard where it
  // is and keeps off the main window.
  bool openingByItself = false;
  // Runs after every announced alert (the frame repaints its status window).
  std::function<void()> onAnnounced;
  // The minute of the day the formula slots are stamped with (the local clock).
  std::function<int()> clockMinute;

private:
  // TestRadar on the security of that number, already looked up (null: none).
  int TestRadarOf(int stockNumber, security_record* s, warn_event* e);
  void PopList(int mode, int subKind);
  int Duplicate(const warn_event& e) const;
  void Rearm(int stockNumber, int from, int to);

  formula_eval_state* m_eval = nullptr;
  int m_evalCount = 0;
  CWnd* m_frame = nullptr;
  CWarnGPDlg* m_radarList = nullptr;
  CWarnGPDlg* m_conditionList = nullptr;
  std::vector<std::int16_t> m_deferred;   // stock numbers whose formula pass waits
  int m_inFormulaPass = 0;
};

// The main frame's engine (null while there is no main frame).
extern CWarnEngine* g_WarnEngine;
// The stock numbers of the securities table moved (local instruments
// appended again): the events of both logs take their security's new number
// (renumber: old -> new, -1 for a row that is gone; those events are
// dropped), and the engine's per-stock states start again. UI thread.
void RenumberWarnEvents(const std::function<int(int)>& renumber);
