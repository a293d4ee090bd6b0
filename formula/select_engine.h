// CXgEngine: comprehensive screening. A list of up to 30 conditions of mixed
// kinds (technical indicator lines compared with prices, lines or constants;
// condition formulas; K-line formulas; financial and quote data items;
// candlestick patterns), each decided on the last bar of the security on or
// before its own date, combined with AND or OR, then the ranking conditions
// ("排名前" and the like) applied over all securities of the scope.
// The list and settings belong to the user-interface thread; a run computes
// the securities on worker threads (RunScreenWorkers) and merges them in the
// scope's order, so the result is that of one thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/records.h"
#include "libs/zeltar/calc_interface.h"

class CScreenContext;
class CScreenSnapshot;
struct screen_security;
struct screen_run_options;

#pragma pack(push, 1)
// One operand of a condition (8 bytes, in memory and in the scheme file).
struct xg_param {
  std::int16_t source;     // 0 price, 1 formula line, 2 data item, 3 pattern, 4 constant
  std::int16_t selector;   // price 0 high 1 open 2 low 3 close; formula line index
  std::int32_t value;      // constant: the bits of a float
};
#pragma pack(pop)
static_assert(sizeof(xg_param) == 8);

enum XgConditionKind : int { XG_INDICATOR = 0, XG_CONDITION = 1, XG_DATA_ITEM = 2, XG_KLINE = 3, XG_PATTERN = 4 };
enum XgOperator : int {
  XG_EQUAL = 0, XG_GREATER, XG_LESS, XG_RANK_IS, XG_RANK_TOP, XG_RANK_BOTTOM, XG_CROSS_UP, XG_CROSS_DOWN,
  XG_RISE, XG_FALL, XG_TURN_UP, XG_TURN_DOWN
};
constexpr int kXgMaxConditions = 30;
constexpr int kXgRankResult = -888888;

struct xg_condition {
  std::int32_t kind = 0;
  std::int32_t index = 0;      // formula number; data item code; pattern code
  std::int16_t op = -1;
  xg_param left{};
  std::vector<xg_param> right;
  std::int32_t date = 0;       // YYYYMMDD
  std::string text;            // UTF-8, "%y-%m-%d " and the description
};

xg_param XgConstant(float v);
float XgConstantValue(const xg_param& p);

class CXgEngine {
public:
  CXgEngine();
  virtual ~CXgEngine();

  // --- the list (user-interface thread) ---
  void AddCondition(const xg_condition& c);
  // Empties the list and its rank registrations.
  void ClearConditions();
  void RemoveCondition(int index);
  void AddRankList(int conditionIndex);
  int HasRankConditions() const { return m_hasRanking ? 1 : 0; }
  int RegisterRankConditions();
  int HasCondition(const std::string& text) const;
  int GetConditionTexts(std::vector<std::string>* out) const;
  int CountPlainConditions() const { return (int)m_conditions.size() - (int)m_ranks.size(); }
  const std::vector<xg_condition>& Conditions() const { return m_conditions; }
  void SetCombineMode(int mode) { m_combineOr = mode != 0; }
  void SetExactAdjust(int flag) { m_exactAdjust = flag != 0; }
  // Period index 0..11 of the period list; days as YYYYMMDD.
  void SetRange(int firstDay, int lastDay, int periodIndex);
  // YYYYMMDD of the largest condition date that is not negative; today when none.
  int LatestConditionDate() const;

  // The scheme archive. Write: the bytes of the list (dates -1 with
  // resetDates). Read: appends the conditions of bytes to the list; a
  // malformed archive (counts or lengths out of bounds, short data, more
  // conditions than the list holds) adds nothing and returns 0.
  std::string WriteScheme(int resetDates) const;
  int ReadScheme(const std::string& bytes);

  // --- a run (user-interface thread; the workers compute) ---
  // Screens the scope; the selected stock numbers in result (ranking order
  // when ranking conditions exist, else scope order). 1 when done, 0 when
  // stopped through the poll (result left empty).
  int Run(const CalcInterface& library, const std::int16_t* scope, int count, std::vector<std::int16_t>* result,
          const screen_run_options& options);

  // Pieces of a run, public for the tests.
  struct run_state;
  struct security_result {
    int combined = 0;                 // 1 selected
    std::vector<float> rankValues;    // per rank list; the missing value when it has none
    bool loaded = false;
  };
  static int Combine(int running, int c, bool useOr);
  // The data of one security for its evaluation: its bars of the range as the
  // formula engine of ctx holds them and, with a pattern condition, its day
  // bars adjusted forward (the range and the days after it). False when the
  // security is skipped: no condition, no bar data or fewer than 4 bars.
  struct security_data {
    const calc_bar_record* bars = nullptr;
    int count = 0;
    std::vector<bar_record> days;
    int dayCount = 0;
  };
  bool LoadSecurityData(CScreenContext& ctx, const screen_security& s, security_data* out) const;
  // One security on a context (any thread). The security's result.
  security_result EvaluateSecurity(CScreenContext& ctx, const screen_security& s) const;
  // The price context of a pattern condition over the day bars up to the
  // decision bar w (of count): "ZXNH" computed with engine, the levels of
  // comprehensive screening. Non-zero when the context code holds.
  static int MatchContext(CalcInterface* engine, const security_record& s, const bar_record* bars, int count, int w,
                          int context);

private:
  struct rank_list {
    int condition = 0;
    std::vector<std::pair<float, std::int16_t>> entries;   // insertion order
  };
  float DataItem(const xg_condition& c, const screen_security& s, const calc_bar_record* bars, int n, int b,
                 bool live) const;
  void ApplyRankConditions(int count, const std::int16_t* scope, std::vector<std::int16_t>* list) const;

  std::vector<xg_condition> m_conditions;
  std::vector<rank_list> m_ranks;
  bool m_hasRanking = false;
  bool m_combineOr = false;
  bool m_exactAdjust = false;
  int m_periodIndex = 5;
  int m_firstDay = 0, m_lastDay = 0;
  int m_daysAfterRange = 0;
  int m_tradeMinutes[2] = {0, 0};   // elapsed trading minutes of both exchanges at the run's start
  bool m_kindPresent[5] = {};
  std::string m_title;
};
