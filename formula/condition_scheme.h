// Condition screening (a list of up to 30 condition formulas of group 1,
// each with its parameter values and its period, combined with AND or OR,
// decided on the last bar or anywhere in a history period) and the scheme
// files of the three screening kinds: .cos (condition), .cus (custom) and
// .czs (comprehensive), all in the per-user folder. Scheme files are outside
// input: their counts, lengths and fields are checked before anything of
// the user's list is replaced.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "libs/zeltar/calc_interface.h"

class CXgEngine;
struct screen_run_options;

#pragma pack(push, 1)
// One condition of condition screening (86 bytes, in memory and in the file).
struct xg_cos_record {
  char name[14];                // GBK formula name, NUL-terminated
  std::int32_t paramCount;      // at most 16
  std::int32_t params[16];
  std::int32_t period;          // period list index 0..11
};
// One condition of custom screening (60 bytes, in memory and in the file).
struct xg_cus_record {
  std::int16_t item;
  std::int32_t comparison;      // 0 greater, 1 equal, 2 less
  std::uint8_t threshold[4];    // float32 or int32 by the item's value kind
  char text[50];                // GBK, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(xg_cos_record) == 86);
static_assert(sizeof(xg_cus_record) == 60);

constexpr int kCosMaxConditions = 30;
constexpr int kCusMaxConditions = 50;

// A scheme list as the dialogs keep it: the combination mode and the records.
template <class Record>
struct xg_scheme_list {
  int combineOr = 0;
  std::vector<Record> records;
};
using cos_scheme = xg_scheme_list<xg_cos_record>;
using cus_scheme = xg_scheme_list<xg_cus_record>;

// The scheme kinds of the file chooser and their extensions.
enum XgSchemeKind : int { XG_SCHEME_COS = 0, XG_SCHEME_CUS = 1, XG_SCHEME_CZS = 2 };
const char* XgSchemeExtension(int kind);   // ".cos", ".cus", ".czs"

// A name typed by the user or picked in the chooser, trimmed: not empty, no
// "\", "/", ":", "..", control characters or wildcards, so that the file
// stays in the per-user folder.
bool IsValidSchemeName(const std::string& name);
// g_PrivatePath + name (+ the kind's extension when name has none); "" for
// an invalid name.
std::string SchemeFilePath(const std::string& name, int kind);
// The scheme files of a kind in the per-user folder, names with extension,
// sorted.
std::vector<std::string> ListSchemeFiles(int kind);

// The texts the dialogs show.
extern const char* const kSchemeOpenError;       // "不能创建文件！" (a scheme file that cannot be opened)
extern const char* const kSchemeBadFile;         // a file that is not a scheme of its kind

// Reading and writing. A load fills *out only when the whole file is sound
// (the caller's list stays as it was otherwise) and returns 1; 0 with the
// message in *error. A save writes the file atomically: 1, or 0 with
// "文件创建错误:\n" (.cos) or "文件创建错误!\n" (.cus, .czs) and the
// system's text of the file error.
int LoadCosScheme(const std::string& path, cos_scheme* out, std::string* error);
int SaveCosScheme(const std::string& path, const cos_scheme& list, std::string* error);
int LoadCusScheme(const std::string& path, cus_scheme* out, std::string* error);
int SaveCusScheme(const std::string& path, const cus_scheme& list, std::string* error);
// The engine's list is replaced by the file's conditions only when the file
// reads whole.
int LoadCzsScheme(const std::string& path, CXgEngine* engine, std::string* error);
int SaveCzsScheme(const std::string& path, const CXgEngine& engine, int resetDates, std::string* error);

// The list line of a loaded .cos condition: name, a blank, "(values) " when
// it has values, and the period's name.
std::string CosConditionText(const xg_cos_record& r);
const char* XgPeriodName(int periodIndex);   // "1分钟" .. "年线"; "" out of range

// The settings of a condition-screening run.
struct cos_run_settings {
  int combineOr = 0;
  int exactAdjust = 1;
  int riseFallPeriod = 0;   // "使用涨跌不定周期": the provider merges runs of rising and falling closes
  int history = 0;          // "历史阶段选股"
  int startDate = 0, endDate = 0;   // YYYYMMDD, history mode
  int periodIndex = 5;      // the dialog's period
};

// Result of RunConditionScreen.
enum CosRunStatus : int {
  COS_RUN_DONE = 1,
  COS_RUN_STOPPED = 0,
  COS_RUN_REFUSED = -1,        // a check failed: message set, nothing ran
  COS_RUN_UNKNOWN_FORMULA = -2 // a condition names a formula the engine does not have
};

// Condition screening over a scope. The checks of the dialog come first in
// its order ("请加入选股条件!", "起始日期应在终至日期之前!", "暂不支持此周期,
// 请选择其它周期!"), then every condition's formula is looked up by exact
// name among the condition formulas and its parameter values are written
// into library (the engine the workers copy). The selected stock numbers go
// into selected, in scope order.
int RunConditionScreen(CalcInterface& library, const cos_scheme& list, const cos_run_settings& settings,
                       const std::int16_t* scope, int count, std::vector<std::int16_t>* selected,
                       const screen_run_options& options, std::string* message);
// The checks of a run alone, in the same order, ending with the scope
// ("请选定选股范围!或选股范围中没有股票!" when it holds no security):
// COS_RUN_DONE when the run may begin (the formulas' parameter values are
// then written into library), else the refusal with its message. The dialog
// makes them before it changes its controls for the run.
int CheckConditionScreen(CalcInterface& library, const cos_scheme& list, const cos_run_settings& settings,
                         int scopeCount, std::string* message, std::vector<long>* formulas = nullptr);

// True when a value of a condition formula counts as true: not the missing
// value and its absolute value above 0.1.
bool IsConditionTrue(float v);
