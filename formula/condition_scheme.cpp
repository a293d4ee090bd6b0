// Condition screening and the screening scheme files.
#include "formula/condition_scheme.h"

#include "common/text_util.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/globals.h"
#include "common/trading_time.h"
#include "formula/screen_data.h"
#include "formula/screen_runner.h"
#include "formula/select_engine.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

// The loaders set this one when the file cannot be read, and the next one when the bytes were read
// but fail the format checks.
const char* const kSchemeOpenError = "不能创建文件！";
const char* const kSchemeBadFile = "选股方案文件已损坏,不能引入!";

namespace {

constexpr std::size_t kMaxSchemeFile = 1 << 20;


// True when the last dot stands four characters from the end: "a.cos" has its dot at 1 and 1 + 4 =
// 5, the length. Any three characters after the dot pass, so the caller still compares the
// extension itself.
bool HasExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot + 4 == name.size();
}

// The heading of a failed save and the system's text of the file error:
// "文件创建错误:\n" for condition schemes (.cos), "文件创建错误!\n" for the
// custom and comprehensive ones (.cus, .czs).
constexpr const char* kCosCreateError = "文件创建错误:\n";
constexpr const char* kCreateError = "文件创建错误!\n";

// Must run straight after the failed write, while errno still belongs to it. The savers set errno
// to 0 beforehand, so a failure that sets no errno gives the heading alone, not the text of some
// older error.
std::string CreateError(const char* heading) {
  const std::string reason = errno ? std::strerror(errno) : "";
  return std::string(heading) + reason;
}

// Reads a file of two int32 (AND/OR flag, record count) followed by the records as raw bytes.
// Returns 1 on success and 0 on failure. The list is built locally and moved to the caller only
// after every record passes, so a failed load leaves *out as it was. The valid callback takes the
// record by reference because it may also repair it.
template <class Record, int Max>
int LoadFixedScheme(const std::string& path, xg_scheme_list<Record>* out, std::string* error,
                    bool (*valid)(Record&)) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxSchemeFile)) {
    if (error) *error = kSchemeOpenError;
    return 0;
  }
  std::int32_t head[2] = {0, 0};
  if (bytes.size() < sizeof head) {
    if (error) *error = kSchemeBadFile;
    return 0;
  }
  std::memcpy(head, bytes.data(), sizeof head);
  const std::int32_t n = head[1];
  // The count is bounded before it is multiplied, and the length must match exactly, so a
  // truncated file or one with trailing bytes is refused and the copies below stay inside the
  // buffer.
  if (n < 1 || n > Max || bytes.size() != sizeof head + (std::size_t)n * sizeof(Record)) {
    if (error) *error = kSchemeBadFile;
    return 0;
  }
  xg_scheme_list<Record> list;
  list.combineOr = head[0] != 0 ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    Record r;
    // Copied out because the records follow the 8-byte heading with no alignment guarantee.
    std::memcpy(&r, bytes.data() + sizeof head + (std::size_t)i * sizeof(Record), sizeof r);
    if (!valid(r)) {
      if (error) *error = kSchemeBadFile;
      return 0;
    }
    list.records.push_back(r);
  }
  *out = std::move(list);
  return 1;
}

// Writes the layout LoadFixedScheme reads. An empty list or more than Max records is refused here,
// since the loader would reject such a file; in that case the error is the heading without a
// system reason.
template <class Record, int Max>
int SaveFixedScheme(const std::string& path, const xg_scheme_list<Record>& list, const char* heading,
                    std::string* error) {
  if (path.empty() || list.records.empty() || list.records.size() > (std::size_t)Max) {
    if (error) *error = heading;
    return 0;
  }
  std::string bytes;
  const std::int32_t head[2] = {list.combineOr ? 1 : 0, (std::int32_t)list.records.size()};
  bytes.append(reinterpret_cast<const char*>(head), sizeof head);
  bytes.append(reinterpret_cast<const char*>(list.records.data()), list.records.size() * sizeof(Record));
  errno = 0;
  if (!WriteFileAtomic(path, bytes)) {
    if (error) *error = CreateError(heading);
    return 0;
  }
  return 1;
}

// Checks a record and normalises it in place. The period must be 0..11, the range XgPeriodName
// covers, and at least one byte of name is needed. Parameter slots past paramCount are zeroed so
// that leftovers from the file do not travel on.
bool ValidCos(xg_cos_record& r) {
  r.name[sizeof r.name - 1] = 0;   // a name filling its field is cut at its last byte
  if (!r.name[0] || r.paramCount < 0 || r.paramCount > 16 || r.period < 0 || r.period > 11) return false;
  for (int k = r.paramCount; k < 16; ++k) r.params[k] = 0;
  return true;
}

bool ValidCus(xg_cus_record& r) {
  r.text[sizeof r.text - 1] = 0;
  return r.comparison >= 0 && r.comparison <= 2 && r.item >= 0 && r.item <= 65;
}

}  // namespace

const char* XgSchemeExtension(int kind) {
  switch (kind) {
    case XG_SCHEME_COS: return ".cos";
    case XG_SCHEME_CUS: return ".cus";
    case XG_SCHEME_CZS: return ".czs";
    default: return "";
  }
}

// Applies to the trimmed name, with the limit of 200 counted in bytes. Refusing separators, the
// colon and ".." keeps the scheme inside the private folder. The loop uses unsigned char so that
// bytes of Chinese text, negative in a signed char, are not taken for control characters.
bool IsValidSchemeName(const std::string& raw) {
  const std::string name = TrimmedCopy(raw);
  if (name.empty() || name.size() > 200) return false;
  if (name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|')
      return false;
  return true;
}

// Empty for an invalid name, which the save functions treat as a failure. The extension is added
// unless the name already ends in exactly that one: for .cos, "a.cos" stays as it is, while
// "a.txt" becomes "a.txt.cos". The comparison is case sensitive.
std::string SchemeFilePath(const std::string& raw, int kind) {
  if (!IsValidSchemeName(raw)) return {};
  std::string name = TrimmedCopy(raw);
  const std::string ext = XgSchemeExtension(kind);
  if (!HasExtension(name) || name.compare(name.size() - 4, 4, ext) != 0) name += ext;
  return g_PrivatePath + name;
}

std::vector<std::string> ListSchemeFiles(int kind) {
  std::vector<std::string> out;
  const std::string ext = XgSchemeExtension(kind);
  std::error_code ec;
  const std::string dir = ResolvePath(g_PrivatePath);
  // With the error code overload a folder that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    // The strict size test leaves out a file whose whole name is the extension.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int LoadCosScheme(const std::string& path, cos_scheme* out, std::string* error) {
  return LoadFixedScheme<xg_cos_record, kCosMaxConditions>(path, out, error, &ValidCos);
}
int SaveCosScheme(const std::string& path, const cos_scheme& list, std::string* error) {
  return SaveFixedScheme<xg_cos_record, kCosMaxConditions>(path, list, kCosCreateError, error);
}
int LoadCusScheme(const std::string& path, cus_scheme* out, std::string* error) {
  return LoadFixedScheme<xg_cus_record, kCusMaxConditions>(path, out, error, &ValidCus);
}
int SaveCusScheme(const std::string& path, const cus_scheme& list, std::string* error) {
  return SaveFixedScheme<xg_cus_record, kCusMaxConditions>(path, list, kCreateError, error);
}

int LoadCzsScheme(const std::string& path, CXgEngine* engine, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxSchemeFile)) {
    if (error) *error = kSchemeOpenError;
    return 0;
  }
  // Parsed into a scratch engine first, so that a damaged file does not cost the caller the
  // conditions already collected.
  CXgEngine read;
  if (!read.ReadScheme(bytes)) {
    if (error) *error = kSchemeBadFile;
    return 0;
  }
  engine->ClearConditions();
  for (const xg_condition& c : read.Conditions()) engine->AddCondition(c);
  return 1;
}

int SaveCzsScheme(const std::string& path, const CXgEngine& engine, int resetDates, std::string* error) {
  errno = 0;
  if (path.empty() || !WriteFileAtomic(path, engine.WriteScheme(resetDates))) {
    if (error) *error = CreateError(kCreateError);
    return 0;
  }
  return 1;
}

const char* XgPeriodName(int i) {
  static const char* const kNames[12] = {"1分钟", "5分钟", "15分钟", "30分钟", "60分钟", "日线",
                                         "周线",  "月线",  "多分钟", "多日线", "季线",   "年线"};
  return i >= 0 && i < 12 ? kNames[i] : "";
}

// The name, a space, the parameters in brackets if there are any, then the period. A record X
// without parameters and with period 5 gives "X 日线". The name is bounded by strnlen because it may
// fill its field without a terminating zero.
std::string CosConditionText(const xg_cos_record& r) {
  std::string t = GbkToUtf8(std::string(r.name, strnlen(r.name, sizeof r.name))) + " ";
  if (r.paramCount > 0) {
    t += "(";
    for (int k = 0; k < r.paramCount && k < 16; ++k) {
      if (k) t += ",";
      t += std::to_string(r.params[k]);
    }
    t += ") ";
  }
  return t + XgPeriodName(r.period);
}

// The sign does not matter: -1 counts as true, while 0.05 and a missing value count as false.
bool IsConditionTrue(float v) { return !IsZeltarMissing(v) && std::fabs(v) > 0.1f; }

namespace {

// Builds a number that compares in date order, in the form startDate and endDate must have: 5
// March 2024 gives 20240305.
int DateOfBar(const calc_bar_record& b) { return b.year * 10000 + b.month * 100 + b.day; }

// Writes a condition's values into the slot of a period list index of its formula.
void WriteParams(tag_INDEXINFO* info, const xg_cos_record& r, int slot) {
  // Writes only as many values as both sides have; further parameters of the formula keep what
  // they held. Each parameter goes through a local copy by memcpy, so no reference is bound to a
  // possibly unaligned field.
  if (!info || slot < 0 || slot > 11) return;
  const int own = r.paramCount, theirs = info->paramCount;
  const int k = std::min(std::min(own, 16), theirs);
  for (int i = 0; i < k; ++i) {
    tag_INDEXPARAM p;
    std::memcpy(&p, &info->params[i], sizeof p);
    p.value[slot] = (float)r.params[i];
    std::memcpy(&info->params[i], &p, sizeof p);
  }
}

}  // namespace

// The tests run in a fixed order and the first failure sets the message. On success formulas holds
// one index per condition, in list order, which RunConditionScreen relies on. It also has a side
// effect: the conditions' parameters are written into the library's own formulas.
int CheckConditionScreen(CalcInterface& library, const cos_scheme& list, const cos_run_settings& st, int scopeCount,
                         std::string* message, std::vector<long>* formulas) {
  auto refuse = [&](const char* text, int status) {
    if (message) *message = text;
    return status;
  };
  if (list.records.empty()) return refuse("请加入选股条件!", COS_RUN_REFUSED);
  if (st.history && st.endDate < st.startDate) return refuse("起始日期应在终至日期之前!", COS_RUN_REFUSED);
  if (st.periodIndex == 0 || st.periodIndex == 8) return refuse("暂不支持此周期,请选择其它周期!", COS_RUN_REFUSED);
  // Every formula by its exact name among the condition formulas.
  const int nConditions = std::min<int>((int)list.records.size(), kCosMaxConditions);
  std::vector<long> formula((std::size_t)nConditions, -1);
  const long nf = library.GetIndexNum(ZELTAR_GROUP_CONDITION);
  tag_INDEXINFO* group = library[ZELTAR_GROUP_CONDITION];
  for (int i = 0; i < nConditions; ++i) {
    const xg_cos_record& r = list.records[(std::size_t)i];
    const std::string name(r.name, strnlen(r.name, sizeof r.name));
    // Deleted formulas are passed over, and the first exact match wins.
    for (long k = 0; group && k < nf; ++k) {
      if (group[k].state & ZELTAR_STATE_DELETED) continue;
      if (std::string(group[k].name, strnlen(group[k].name, sizeof group[k].name)) == name) {
        formula[(std::size_t)i] = k;
        break;
      }
    }
    if (formula[(std::size_t)i] < 0) return refuse("组合条件中有不存在的条件!", COS_RUN_UNKNOWN_FORMULA);
    WriteParams(library.GetIndexInfo(ZELTAR_GROUP_CONDITION, formula[(std::size_t)i]), r, st.periodIndex);
  }
  if (scopeCount <= 0) return refuse("请选定选股范围!或选股范围中没有股票!", COS_RUN_REFUSED);
  if (formulas) *formulas = std::move(formula);
  return COS_RUN_DONE;
}

// Fills selected only when the run completes; after a refusal or a stop it is empty. A null scope
// is passed to the check as a count of 0 and refused there.
int RunConditionScreen(CalcInterface& library, const cos_scheme& list, const cos_run_settings& st,
                       const std::int16_t* scope, int count, std::vector<std::int16_t>* selected,
                       const screen_run_options& options, std::string* message) {
  selected->clear();
  std::vector<long> formula;
  const int checked = CheckConditionScreen(library, list, st, scope ? count : 0, message, &formula);
  if (checked != COS_RUN_DONE) return checked;
  const int nConditions = (int)formula.size();
  count = std::min(count, 6000);
  CScreenSnapshot snap;
  snap.Take(scope, count);
  // One byte per scope position, so workers on different positions never write the same element;
  // vector<bool> would pack neighbours into shared bytes.
  std::vector<unsigned char> chosen((std::size_t)count, 0);
  // The bar fields each condition reads; history mode reads the dates too.
  std::vector<std::uint32_t> fields((std::size_t)nConditions);
  for (int i = 0; i < nConditions; ++i)
    fields[(std::size_t)i] = library.BarFieldsRead(ZELTAR_GROUP_CONDITION, formula[(std::size_t)i]) |
                             (st.history ? ZELTAR_FIELD_TIME : 0u);
  // On the newest bar alone, day bars (plain or adjusted forward): the newest
  // bars that decide each condition's value there (a moving average's window
  // and the bar before it for a cross), which give the same value as the
  // whole file; -1 where the whole history counts. The same for every security.
  std::vector<int> newest((std::size_t)nConditions, -1);
  for (int i = 0; i < nConditions && !st.history && !st.riseFallPeriod; ++i) {
    const xg_cos_record& r = list.records[(std::size_t)i];
    const int code = PeriodFromCommandIndex(r.period);
    if (code != 4) continue;
    float params[16];
    const int own = r.paramCount;   // packed record: read by value
    const int k = std::clamp(own, 0, 16);
    for (int j = 0; j < k; ++j) params[j] = (float)r.params[j];
    newest[(std::size_t)i] = library.BarsForLastValue(ZELTAR_GROUP_CONDITION, formula[(std::size_t)i], code, params, k);
  }
  // Decides one security, and sets its flag only if it is chosen. The test on prev_close is
  // written as a negation so that NaN is rejected too.
  auto work = [&](CScreenContext& ctx, int pos) {
    const screen_security* ss = snap.Find(scope[pos]);
    if (!ss || !(ss->sec.prev_close > 0.0001f)) return;
    CalcInterface* eng = ctx.Engine();
    const security_record& s = ss->sec;
    int evaluated = 0, held = 0;
    bool decided = false, result = false;
    // Neighbouring conditions of the same period share one load of bars. Periods 5, 5, 6, 5 take
    // three loads, since only consecutive ones are joined. The loop advances by g = end at the
    // bottom.
    for (int g = 0; g < nConditions && !decided;) {
      const int period = list.records[(std::size_t)g].period;
      int end = g;
      while (end < nConditions && list.records[(std::size_t)end].period == period) ++end;
      const int code = PeriodFromCommandIndex(period);
      std::uint32_t read = 0;
      for (int i = g; i < end; ++i) read |= fields[(std::size_t)i];
      // Only the newest bars all the period's conditions look at, when each has a bound.
      int want = 0;
      // The largest bound serves the whole run: 20 and 61 give 61. A single condition without a
      // bound makes it -1, the whole history.
      for (int i = g; i < end && want >= 0; ++i)
        want = newest[(std::size_t)i] < 1 ? -1 : std::max(want, newest[(std::size_t)i]);
      // The value is passed as a short, so larger bounds fall back to the whole history rather
      // than overflow.
      if (want < 1 || want > 32000) want = -1;
      SetThreadScreenFields(read);
      const int N = (int)eng->InputDataInfo(s.code, s.market, (short)code, (short)want, st.exactAdjust ? 1 : 0,
                                            st.riseFallPeriod ? 100 : 0);
      // The field selection belongs to the thread, so it is put back at once and later loads on
      // this thread are not limited to these fields.
      SetThreadScreenFields(ZELTAR_FIELD_ALL);
      // The dates of history mode are those of the bars the engine holds
      // (with merged rise and fall runs they are not the file's bars).
      const calc_bar_record* bars = eng->GetData();
      // Without bars for one of its periods the security is dropped, under OR as well, unless an
      // earlier condition had already decided it.
      if (N <= 0 || !bars) {
        decided = true;
        result = false;
        break;
      }
      for (int i = g; i < end && !decided; ++i) {
        const xg_cos_record& r = list.records[(std::size_t)i];
        tag_INDEXINFO* info = eng->GetIndexInfo(ZELTAR_GROUP_CONDITION, formula[(std::size_t)i]);
        if (!info || info->lineCount < 1) continue;
        // Written again before each calculation because two conditions may use the same formula
        // with different parameters, and the formula holds one set per slot.
        WriteParams(info, r, st.periodIndex);
        // The engine reads the slot of the input's period: the condition's own values there too.
        WriteParams(info, r, ZeltarPeriodSlot(code));
        float** slots = ctx.Lines(1, N);   // only the first line is read
        if (eng->Calc(ZELTAR_GROUP_CONDITION, formula[(std::size_t)i], slots) == -1) continue;
        ++evaluated;
        const float* v = slots[0];
        if (!st.history) {
          const bool t = IsConditionTrue(v[N - 1]);
          // Stops at the first condition that settles the result: a false one under AND, a true
          // one under OR.
          if (!list.combineOr && !t) decided = true, result = false;
          else if (list.combineOr && t) decided = true, result = true;
          if (t) ++held;
        } else {
          bool any = false;
          // One true bar between the two dates, both included, is enough. Under AND the conditions
          // may therefore hold on different days.
          for (int k = 0; k < N && !any; ++k) {
            const int date = DateOfBar(bars[k]);
            any = date >= st.startDate && date <= st.endDate && IsConditionTrue(v[k]);
          }
          if (any) ++held;
          if (list.combineOr && any) decided = true, result = true;
          else if (!list.combineOr && !any) decided = true, result = false;
        }
      }
      g = end;
    }
    // Still undecided under OR means no condition held, so the security is not chosen. Under AND
    // none failed, and history mode also wants at least one that held.
    if (!decided) result = !list.combineOr && (!st.history || held > 0);
    (void)evaluated;
    if (result) chosen[(std::size_t)pos] = 1;
  };
  screen_run_options noPatterns = options;   // condition formulas decide no candlestick pattern
  noPatterns.patterns = false;
  const int done = RunScreenWorkers(library, snap, count, work, noPatterns);
  if (done < count) return COS_RUN_STOPPED;
  // Collected after the workers finish, so the result follows the order of the scope and not the
  // order in which threads completed.
  for (int i = 0; i < count; ++i)
    if (chosen[(std::size_t)i]) selected->push_back(scope[i]);
  return COS_RUN_DONE;
}
