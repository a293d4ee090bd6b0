// Inside the formula engine: the compiled form of a formula, the evaluation
// context and the text helpers. Not part of the library's interface.
#pragma once
#include "libs/zeltar/calc_interface.h"
#include "platform/core/gbk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zeltar {

// ---- compiled formula ----
enum class Op : std::uint8_t {
  Const,   // value
  Param,   // index = parameter number
  Data,    // index = DataWord
  Neg, Not,
  Add, Sub, Mul, Div,
  Gt, Ge, Lt, Le, Eq, Ne,
  And, Or,
  Func,    // index = FuncId, args
};

enum DataWord : int {
  DW_OPEN, DW_HIGH, DW_LOW, DW_CLOSE, DW_VOL, DW_AMOUNT, DW_ADVANCE, DW_DECLINE,
  DW_DATE, DW_TIME, DW_YEAR, DW_MONTH, DW_DAY, DW_HOUR, DW_MINUTE, DW_WEEKDAY,
  DW_BARPOS, DW_CURRBARSCOUNT, DW_ISLASTBAR,
  DW_CAPITAL, DW_TOTALCAPITAL,
  DW_COLUMN_COUNT,   // the words above are per-bar columns
  DW_PERIOD = DW_COLUMN_COUNT, DW_TOTALBARSCOUNT,
};

enum FuncId : int {
  F_REF, F_REFX, F_MA, F_EMA, F_SMA, F_WMA, F_DMA, F_HHV, F_LLV, F_SUM, F_COUNT,
  F_CROSS, F_IF, F_ABS, F_MAX, F_MIN, F_STD, F_STDP, F_VAR, F_VARP, F_AVEDEV, F_SLOPE,
  F_BARSLAST, F_BARSCOUNT, F_EVERY, F_EXIST, F_FILTER, F_SAR, F_BACKSET,
  F_NOT, F_SQRT, F_POW, F_LN, F_LOG, F_EXP, F_INTPART, F_SIGN, F_MOD, F_BETWEEN, F_RANGE,
  F_HHVBARS, F_LLVBARS, F_LONGCROSS, F_CONST, F_DYNAINFO, F_FINANCE,
  // drawing functions (values with planes)
  F_STICKLINE, F_DRAWICON, F_DRAWTEXT, F_DRAWKLINE, F_DRAWBAND, F_POLYLINE, F_DRAWLINE,
  F_COUNT_OF_FUNCS
};

struct FuncInfo {
  const char* name;
  FuncId id;
  int minArgs, maxArgs;
  bool future;      // the value at a bar may change when later bars arrive
  int drawCode;     // non-zero: a drawing function with this code (0 for the line-like ones)
};
const FuncInfo* FindFunc(const std::string& upperName);
const FuncInfo& FuncById(FuncId id);
bool FindDataWord(const std::string& upperName, int* word);
bool FindColorWord(const std::string& upperName, std::uint32_t* color);

struct Node {
  Op op = Op::Const;
  int index = 0;           // Param, Data, Func
  float value = 0;         // Const
  int args[6] = {-1, -1, -1, -1, -1, -1};
  int argCount = 0;
  int line = 0, column = 0;
};

struct OutputDef {
  std::string name;        // UTF-8; empty for an unnamed output
  int node = -1;
  std::int32_t type = ZELTAR_LINE_PLAIN;
  std::int32_t color = ZELTAR_NO_COLOR;
  std::int32_t width = 1;
};

struct Program {
  std::vector<Node> nodes;       // in evaluation order: arguments come first
  std::vector<OutputDef> outputs;
  bool usesFuture = false;
  int drawNodes = 0;             // nodes whose value holds planes
};

struct CompileError {
  int line = 0, column = 0;
  std::string message;           // UTF-8
  std::string Text() const;      // "第L行第C列: message"
};

// Compiles a formula text against its parameter names. group decides the
// output rules (trading systems know ENTERLONG & co.). False with *err on failure.
bool Compile(const std::string& text, const std::vector<std::string>& paramNames, int group, Program* out,
             CompileError* err);

// ---- evaluation ----
inline float Nan() { return std::numeric_limits<float>::quiet_NaN(); }

struct Value {
  enum Kind : std::uint8_t { Scalar, Series, Planes } kind = Scalar;
  float s = 0;               // Scalar
  const float* p = nullptr;  // Series: n values; Planes: 5 x n values
  int drawCode = 0;          // Planes
};

// What one evaluation reads: the bars and the host's data callback.
class EvalContext {
public:
  void SetInput(const calc_bar_record* bars, int n, int period, const std::string& code, int market);
  void SetDataIO(CalcDataIOFunc io) { m_io = io; }
  int Count() const { return m_n; }
  int Period() const { return m_period; }
  const float* Column(int word);           // per-bar column (computed once per input)
  // The room of a price or volume column that the caller fills for the
  // current input (TakeCloses for the close); Column then hands it out.
  float* ColumnRoom(int word);
  // Room for the closes of n bars ahead of the input that brings them (the
  // column is not yet known: ColumnRoom marks it so after SetInput).
  float* CloseRoomAhead(int n) {
    std::vector<float>& c = m_cols[DW_CLOSE];
    if (c.size() < (std::size_t)std::max(n, 1)) c.resize((std::size_t)std::max(n, 1));
    return c.data();
  }
  float QuoteValue(int item);              // DYNAINFO(item); NaN when unknown
  float FinanceValue(int item);            // FINANCE(item); NaN when unknown
  float* Scratch(std::size_t floats);      // arena for one evaluation
  void ResetScratch() {
    m_used = 0;
    ForgetPrefix();
  }
  // The prefix sums of the last series the window functions added up in
  // this evaluation (its values never change while the evaluation lasts):
  // those of x over n bars from bar *lead on, or null (*missing: they
  // cannot be used, so there are none).
  const double* KnownPrefix(const float* x, int n, bool* missing, int* lead) const {
    if (x != m_prefixOf || n != m_prefixN) return nullptr;
    *missing = m_prefixMissing;
    *lead = m_prefixLead;
    return m_prefixMissing ? nullptr : m_prefix.data();
  }
  double* PrefixRoom(int n) {
    m_prefixOf = nullptr;
    if (m_prefix.size() < (std::size_t)n + 1) m_prefix.resize((std::size_t)n + 1);
    return m_prefix.data();
  }
  void KeepPrefix(const float* x, int n, bool missing, int lead) {
    m_prefixOf = x;
    m_prefixN = n;
    m_prefixMissing = missing;
    m_prefixLead = lead;
  }
  void ForgetPrefix() { m_prefixOf = nullptr; }
  // Per node of the program being evaluated, all clear; kept between evaluations.
  std::vector<std::uint8_t>& EarlyMarks(std::size_t nodes) {
    m_early.assign(nodes, 0);
    return m_early;
  }

private:
  void LoadCapital();
  // The host's record of dataType (size bytes), asked for once per input.
  const std::vector<std::uint8_t>& HostRecord(int dataType, std::size_t size, bool& tried, std::vector<std::uint8_t>& rec);
  const calc_bar_record* m_bars = nullptr;
  int m_n = 0;
  int m_period = 4;
  std::string m_code;
  int m_market = 0;
  CalcDataIOFunc m_io = nullptr;
  std::vector<float> m_cols[DW_COLUMN_COUNT];
  bool m_have[DW_COLUMN_COUNT] = {};
  bool m_quoteTried = false, m_financeTried = false;
  std::vector<std::uint8_t> m_quote, m_finance;
  std::vector<std::vector<float>> m_blocks;   // scratch blocks, reused between evaluations
  std::size_t m_used = 0;                     // blocks handed out in this evaluation
  std::vector<double> m_prefix;
  std::vector<std::uint8_t> m_early;
  const float* m_prefixOf = nullptr;
  int m_prefixN = 0;
  bool m_prefixMissing = false;
  int m_prefixLead = 0;
};

// The closes of n bars as Column gives them (a value that is not finite is missing).
// On the bits, without a branch: all exponent bits set is infinite or NaN.
inline void TakeCloses(const calc_bar_record* bars, int n, float* out) {
  static_assert(std::numeric_limits<float>::is_iec559);
  const char* src = reinterpret_cast<const char*>(bars) + offsetof(calc_bar_record, close);
  const float nan = Nan();
  std::uint32_t nanBits;
  std::memcpy(&nanBits, &nan, 4);
  for (int i = 0; i < n; ++i, src += sizeof(calc_bar_record)) {
    std::uint32_t x;
    std::memcpy(&x, src, 4);
    x = (x & 0x7F800000u) == 0x7F800000u ? nanBits : x;
    std::memcpy(out + i, &x, 4);
  }
}

// How many bars before the last one node's value on the last bar depends on,
// with the parameter values: 0 when it depends on the last bar alone, -1 when
// it may depend on any bar (a recursive average, a running total, the bar's
// position, a future function, a window that is not a plain number). On the
// newest count bars of a longer input, count above this, the node's value on
// the last bar is the one the whole input gives, to the bit.
int LastBarLookBack(const Program& prog, int node, const float* params, int paramCount);

// Evaluates the program with the parameter values; values[i] is node i's value.
void Evaluate(const Program& prog, const float* params, int paramCount, EvalContext& ctx, std::vector<Value>* values);

// Series functions over plain arrays (NaN = missing). Exposed for the tests
// of the engine itself.
void SeriesMA(const float* x, int n, int w, float* out);
// SUM(x, w): moving sums over w bars (the first bars over the bars so far),
// the running total for w <= 0; missing where the window holds a missing value.
void SeriesSum(const float* x, int n, int w, float* out);
void SeriesEMA(const float* x, int n, double w, float* out);

// ---- text and files ----
// GBK <-> UTF-8 through the platform layer (bytes that do not convert become '?').
inline std::string ToGbk(const std::string& utf8) { return Utf8ToGbk(utf8); }
inline std::string FromGbk(const std::string& gbk) { return GbkToUtf8(gbk); }
std::string UpperAscii(std::string s);
bool EqualNoCase(const std::string& a, const std::string& b);
// dir (a host path, "\" allowed, any case) joined with name, as a real path.
std::string JoinUserPath(const std::string& dir, const std::string& name);
// Numbers in texts, independent of the process locale (the host's GUI may set one).
bool ParseNumber(const char* first, const char* last, double* out, const char** end);
std::string FormatNumber(float v);   // shortest text that reads back as v

// ---- the library of formulas ----
// The library file format (UTF-8 in memory; the user's file is GBK on disk).
struct LibraryEntry {
  ZeltarFormula f;
  float values[16][12];          // per parameter, per period slot
  bool haveValues[16] = {};
  int state = 0;                 // deleted / disabled bits as stored
};

// ---- the folder tree ----
// The folders of groups 0 and 1, each group's in file order (parents first).
struct FolderTree {
  std::vector<ZeltarFolder> groups[2];
  std::vector<ZeltarFolder>* Of(int group) { return ZeltarGroupHasFolders(group) ? &groups[group] : nullptr; }
  const std::vector<ZeltarFolder>* Of(int group) const {
    return ZeltarGroupHasFolders(group) ? &groups[group] : nullptr;
  }
  const ZeltarFolder* Find(int group, int id) const;
  bool Has(int group, int id) const { return Find(group, id) != nullptr; }
  // Appends a folder after checking it: group 0 or 1, id 2..255 and not yet
  // taken, parent the group number or an existing folder, a name of 1..35
  // GBK bytes without control characters or line breaks, not the name of a
  // sibling. False with *why otherwise (nothing added).
  bool Add(int group, const ZeltarFolder& f, std::string* why);
};
// Library lines "#FOLDER <group> <id> <parent> <name>" (outside the formulas)
// and "#INFOLDER <id>" (inside one). The parser reads both into the tree and
// the entries and refuses the file when a folder or a formula's folder does
// not check out (ParseLibrary returns false with the line).
bool ParseFolderLine(const std::string& rest, FolderTree* tree, std::string* why);
bool ParseFolderId(const std::string& rest, int* id);
// Every formula's folder is 0 or a folder of its own group.
bool CheckFormulaFolders(const FolderTree& tree, const std::vector<LibraryEntry>& entries, std::string* why);
std::string WriteFolders(const FolderTree& tree);
// The built-in folders that the user's tree lacks join it (when their parent is there).
void MergeFolders(FolderTree* into, const FolderTree& builtin);

bool ParseLibrary(const std::string& text, std::vector<LibraryEntry>* out, std::string* error,
                  FolderTree* folders = nullptr);
std::string WriteLibrary(const std::vector<LibraryEntry>& entries, const FolderTree* folders = nullptr);
const std::string& BuiltinLibraryText();
const char* const* FormulaTypeNames(int* count);

}  // namespace zeltar
