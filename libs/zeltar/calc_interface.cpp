// CalcInterface: the formula library (built-ins plus the user's file), the
// records handed to the host, data input, float buffers and Calc.
#include "libs/zeltar/calc_interface.h"

#include "libs/zeltar/zeltar_internal.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

using namespace zeltar;

namespace {

// Keeps a library of formulas per group, compiles them and evaluates them over the current bars
// into float buffers. Each formula lives twice, at the same index: a slot with its source and
// program, and a flat record that hosts read and write directly. Init loads and merges the
// library, InputData or InputDataInfo sets the bars, and Calc fills buffers obtained from
// Allocfloat. Parameter values and state bits are taken from the records, both when calculating
// and when saving. Edits go through SetFormula, which recompiles the slot, rebuilds the record and
// saves.
constexpr std::size_t kMaxFormulasPerGroup = 1000;
constexpr const char* kLibraryFile = "zeltar.fml";

// One hook serves all instances in the process.
ZeltarEditorHook g_editorHook = nullptr;

void CopyField(char* field, std::size_t size, const std::string& gbk) { CopyGbkField(field, size, gbk); }

// Works on UTF-8 bytes: control characters, blanks and the listed ASCII punctuation are refused,
// while bytes from 0x80 up pass, so Chinese names are allowed.
bool ValidName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c == '#' || c == ';' || c == ',' || c == '(' || c == ')' || c == ':') return false;
  return true;
}

// Stricter than ValidName, because parameter names are used inside formula text: no digit in
// front, then just letters, digits, underscores and bytes of non-ASCII characters.
bool ValidIdentifier(const std::string& s) {
  if (s.empty()) return false;
  unsigned char c0 = (unsigned char)s[0];
  if (!(std::isalpha(c0) || c0 == '_' || c0 >= 0x80)) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_' || c >= 0x80)) return false;
  return true;
}

}  // namespace

// The value is defined by its bit pattern, so it is copied bytewise rather than converted from the
// integer.
float ZeltarMissing() {
  float f;
  std::uint32_t bits = ZELTAR_MISSING_BITS;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Compares bits, not values: another NaN or an infinity does not count as missing.
bool IsZeltarMissing(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits == ZELTAR_MISSING_BITS;
}

// Turns a period code into the column of a parameter's twelve per-period values. Code 7 gives
// column 0, codes 0 to 6 give 1 to 7, and 8 to 11 stay as they are. An unknown code shares column
// 5 with code 4, so the result is a valid index for whatever code comes in.
int ZeltarPeriodSlot(int periodCode) {
  switch (periodCode) {
    case 7: return 0;
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: case 9: case 10: case 11: return periodCode;
    default: return 5;
  }
}

// The engine's own copy of the bars. Its room is placed so that the copy
// of a caller's bars into it never has its stores at the loads' offsets
// within a page: copies between two allocations that both start just past
// a page boundary (the large ones do) ran at half speed, or not, depending
// on where the process's allocations happened to fall.
class BarStore {
public:
  // Room for n records, away from source's offsets (null: no source).
  calc_bar_record* Room(std::size_t n, const void* source) {
    // The extra bytes cover the worst case of both adjustments below: up to 63 for rounding to 64
    // and up to 4095 for the shift within a page.
    const std::size_t bytes = n * sizeof(calc_bar_record) + kPage + 64;
    if (bytes > m_bytes) {
      // Growing drops the old bars and makes earlier pointers from Room invalid; callers fill the
      // store anew after each call.
      m_mem.reset(new unsigned char[bytes]);
      m_bytes = bytes;
    }
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(m_mem.get()) + 63) & ~(std::uintptr_t)63;
    std::uintptr_t at = start;
    // Makes the store start half a page away from the source's offset. If start lies 100 bytes
    // past the source's offset, the shift is 2048 - 100 = 1948 and the distance becomes 2048. The
    // mask turns a negative shift into the matching positive one.
    if (source) at += (kPage / 2 - (start - reinterpret_cast<std::uintptr_t>(source))) & (kPage - 1);
    m_bars = reinterpret_cast<calc_bar_record*>(at);
    return m_bars;
  }
  calc_bar_record* Bars() const { return m_bars; }

private:
  static constexpr std::size_t kPage = 4096;
  std::unique_ptr<unsigned char[]> m_mem;
  std::size_t m_bytes = 0;
  calc_bar_record* m_bars = nullptr;
};

// The record's paramText and note point into the two GBK strings here. Slots are therefore held by
// pointer: the slots vector may move its pointers, but the strings stay where they are.
struct FormulaSlot {
  ZeltarFormula f;
  std::string paramTextGbk, noteGbk;
  std::shared_ptr<Program> prog;   // null: did not compile (or a special chart)
  std::string error;
};

// Both vectors must grow together, since a formula's number indexes either one. Deleting only
// marks the record, so numbers stay stable during a run.
struct GroupData {
  std::vector<tag_INDEXINFO> rec;                    // capacity reserved once: records never move
  std::vector<std::unique_ptr<FormulaSlot>> slots;   // same order as rec
};

struct CalcInterface::Impl {
  GroupData groups[ZELTAR_GROUP_COUNT];
  // Kept after the first load, because Init adds those the user's file lacks and RestoreBuiltins
  // copies from them.
  std::vector<LibraryEntry> builtins;
  FolderTree builtinFolders;
  FolderTree folders;
  std::string homePath, userPath;
  bool inited = false;
  long listDate = 0;
  CalcDataIOFunc io = nullptr;
  EvalContext ctx;
  BarStore bars;
  std::string code;
  int market = 0, period = 4;
  // What Calc wrote into a buffer since it was all missing: the floats before
  // front and the one at mark (a line's drawing code behind its planes).
  struct Alloc {
    std::size_t cap = 0;   // floats
    std::size_t front = 0;
    std::size_t mark = kNoMark;
    static constexpr std::size_t kNoMark = ~std::size_t{0};
    // Takes note of one write: floats before end, and one float at at. After a plain series of 100
    // bars in a 601-float buffer, front is 100 and mark is 600, so Reusefloat need not touch the
    // gap between them.
    void Wrote(std::size_t end, std::size_t at) {
      front = std::max(front, end);
      if (at == kNoMark || at < front || at == mark) return;
      // There is room for one mark only. When a second place is written, front is stretched over
      // the old mark: with mark 600 and a new at of 300, front becomes 601, which covers both, and
      // no mark is left.
      if (mark != kNoMark) front = std::max(front, mark + 1);
      mark = at < front ? kNoMark : at;
    }
  };
  std::unordered_map<float*, Alloc> allocs;
  std::vector<Value> values;
  std::vector<std::string> typeNames;                // GBK
  std::string lastSaved;
  // The user's library is there but could not be read: it is never written
  // during this run (the formulas of the run are the built-ins).
  bool keepFile = false;
  // The last write of the library failed: the file keeps its old bytes and
  // the changes live on in memory until a later write takes them.
  bool saveFailed = false;
  // A worker's copy (CloneForWorker): formulas are not added, changed or removed.
  bool readOnly = false;
  // The name the damaged library of this start was moved to (empty: none).
  std::string movedAside;

  GroupData* Group(int g) { return (g >= 0 && g < ZELTAR_GROUP_COUNT) ? &groups[g] : nullptr; }
  const GroupData* Group(int g) const { return (g >= 0 && g < ZELTAR_GROUP_COUNT) ? &groups[g] : nullptr; }

  bool IsBuiltinName(int g, const std::string& name) const {
    for (const LibraryEntry& b : builtins)
      if (b.f.group == g && EqualNoCase(b.f.name, name)) return true;
    return false;
  }

  // Leaves a program on success or an error text on failure, and neither for a special chart. It
  // must run before BuildRecord, which takes output lines and state bits from the program.
  void Compile(FormulaSlot& s) {
    s.prog.reset();
    s.error.clear();
    if (s.f.flags & ZELTAR_FLAG_SPECIAL) return;   // drawn by the host; no text
    std::vector<std::string> names;
    for (const ZeltarParam& p : s.f.params) names.push_back(p.name);
    auto prog = std::make_shared<Program>();
    CompileError err;
    if (zeltar::Compile(s.f.text, names, s.f.group, prog.get(), &err)) s.prog = prog;
    else s.error = err.Text();
  }

  // Fills rec from the slot; values (16 x 12) are the per-period parameter values.
  void BuildRecord(tag_INDEXINFO& rec, FormulaSlot& s, int number, const float (*values)[12], int state) {
    // Clears the unused parameters and lines too. It also wipes the per-period values, so a caller
    // that wants to keep them must copy them out first, as SetFormula does.
    std::memset(&rec, 0, sizeof rec);
    const ZeltarFormula& f = s.f;
    rec.number = (std::int16_t)number;
    // A special chart reports its own group number here, although its record is stored in the
    // array of f.group.
    rec.group = (f.flags & ZELTAR_FLAG_SPECIAL) ? (std::uint8_t)ZELTAR_GROUP_SPECIAL : (std::uint8_t)f.group;
    CopyField(rec.name, sizeof rec.name, ToGbk(f.name));
    CopyField(rec.desc, sizeof rec.desc, ToGbk(f.desc));
    rec.typeNo = (std::uint8_t)std::max(0, f.typeNo);
    rec.flags = (std::uint8_t)f.flags;
    rec.folder = (std::uint8_t)(folders.Has(f.group, f.folder) ? f.folder : 0);
    rec.kindFlags = f.builtin ? ZELTAR_KIND_SYSTEM : 0;
    rec.paramCount = (std::uint8_t)std::min<std::size_t>(f.params.size(), 16);
    std::string ptext;
    for (int k = 0; k < rec.paramCount; ++k) {
      const ZeltarParam& p = f.params[(std::size_t)k];
      tag_INDEXPARAM& rp = rec.params[k];
      CopyField(rp.name, sizeof rp.name, ToGbk(p.name));
      rp.minValue = p.minValue;
      rp.maxValue = p.maxValue;
      rp.step = p.step;
      rp.defValue = p.defValue;
      // Without values each of the twelve periods gets the default.
      for (int slot = 0; slot < 12; ++slot) rp.value[slot] = values ? values[k][slot] : p.defValue;
      char line[96];
      std::snprintf(line, sizeof line, "%s: Param#%d  (%s-%s)\r\n", ToGbk(p.name).c_str(), k + 1,
                    FormatNumber(p.minValue).c_str(), FormatNumber(p.maxValue).c_str());
      ptext += line;
    }
    s.paramTextGbk = ptext;
    std::string note = f.note;
    s.noteGbk = ToGbk(note);
    // These pointers hold only while the slot's two strings stay unchanged; whoever alters the
    // strings must set the pointers again.
    rec.paramText = s.paramTextGbk.c_str();
    rec.note = s.noteGbk.empty() ? nullptr : s.noteGbk.c_str();   // hosts enable "用法注释" on a non-null note
    if (s.prog) {
      // A formula that did not compile keeps a line count of zero from the clearing above.
      rec.lineCount = (std::uint8_t)std::min<std::size_t>(s.prog->outputs.size(), 50);
      for (int k = 0; k < rec.lineCount; ++k) {
        const OutputDef& o = s.prog->outputs[(std::size_t)k];
        CopyField(rec.lines[k].name, sizeof rec.lines[k].name, ToGbk(o.name));
        rec.lines[k].type = o.type;
        rec.lines[k].color = o.color;
        rec.lines[k].width = o.width;
      }
    }
    rec.refLineCount = (std::uint8_t)std::min<std::size_t>(f.refLines.size(), 4);
    for (int k = 0; k < rec.refLineCount; ++k) rec.refLines[k] = f.refLines[(std::size_t)k];
    // The fixed axis is all or nothing: any count other than seven leaves axisFixed at 0.
    if (f.axisLevels.size() == 7) {
      rec.axisFixed = 1;
      for (int k = 0; k < 7; ++k) rec.axisLevels[k] = f.axisLevels[(std::size_t)k];
    }
    EncodeFormulaPassword(ToGbk(f.password), rec.password);
    // Only the deleted and disabled bits are taken over from the caller. The compile and future
    // bits are worked out afresh, so a corrected formula loses its old error bit.
    int st = state & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED);
    if (f.disabled) st |= ZELTAR_STATE_DISABLED;
    // Special charts have no program by design and must not be marked as failing to compile.
    if (!(f.flags & ZELTAR_FLAG_SPECIAL)) {
      if (!s.prog) st |= ZELTAR_STATE_BADCOMPILE;
      else if (s.prog->usesFuture) st |= ZELTAR_STATE_FUTURE;
    }
    rec.state = st;
  }

  void Load(const std::vector<LibraryEntry>& entries) {
    // Clearing keeps the reserved capacity, so the record array stays at its address, but its
    // contents and numbering are replaced.
    for (GroupData& g : groups) {
      g.rec.clear();
      g.slots.clear();
    }
    for (const LibraryEntry& e : entries) {
      GroupData* g = Group(e.f.group);
      // Entries of an unknown group, and those past the limit of 1000, are left out; going past
      // the reserve would move the records.
      if (!g || g->rec.size() >= kMaxFormulasPerGroup) continue;
      bool dup = false;
      for (const auto& s : g->slots) dup = dup || EqualNoCase(s->f.name, e.f.name);
      if (dup) continue;   // the first of two formulas with one name wins
      auto slot = std::make_unique<FormulaSlot>();
      slot->f = e.f;
      // Whether a formula is built in is decided by group and name, not by what the library entry
      // says.
      slot->f.builtin = IsBuiltinName(e.f.group, e.f.name);
      if (!folders.Has(e.f.group, slot->f.folder)) slot->f.folder = 0;
      Compile(*slot);
      float values[16][12];
      for (std::size_t k = 0; k < 16; ++k) {
        float def = k < e.f.params.size() ? e.f.params[k].defValue : 0.0f;
        // Parameters for which the entry brings no values start at their default in all twelve
        // periods.
        for (int s = 0; s < 12; ++s) values[k][s] = e.haveValues[k] ? e.values[k][s] : def;
      }
      g->rec.emplace_back();
      // The record is built before the slot is moved into the vector. That is fine for its string
      // pointers, as only the unique_ptr moves and not the slot itself.
      BuildRecord(g->rec.back(), *slot, (int)g->rec.size() - 1, values, e.state);
      g->slots.push_back(std::move(slot));
    }
  }

  std::vector<LibraryEntry> Snapshot() const {
    std::vector<LibraryEntry> out;
    for (int gi = 0; gi < ZELTAR_GROUP_COUNT; ++gi) {
      const GroupData& g = groups[gi];
      for (std::size_t i = 0; i < g.slots.size(); ++i) {
        const FormulaSlot& s = *g.slots[i];
        const tag_INDEXINFO& r = g.rec[i];
        // A deleted built-in is still written, with its mark. If it were dropped, the next Init
        // would find it missing from the file and add it again.
        if ((r.state & ZELTAR_STATE_DELETED) && !s.f.builtin) continue;   // gone for good
        LibraryEntry e;
        e.f = s.f;
        for (std::size_t k = 0; k < 16; ++k) {
          e.haveValues[k] = k < s.f.params.size();
          for (int p = 0; p < 12; ++p) {
            // Read from the record, not from the slot: hosts change parameter values there
            // directly.
            float v = r.params[k].value[p];
            e.values[k][p] = std::isfinite(v) ? v : 0.0f;
          }
        }
        // The remaining state bits follow from compiling and are worked out again on loading.
        e.state = r.state & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED);
        out.push_back(std::move(e));
      }
    }
    return out;
  }

  std::string LibraryPath() const { return userPath.empty() ? std::string() : JoinUserPath(userPath, kLibraryFile); }
};

CalcInterface::CalcInterface() : m_impl(std::make_unique<Impl>()) {
  // Reserved before the first Load, so that adding formulas up to the limit never moves a record a
  // host holds a pointer to.
  for (GroupData& g : m_impl->groups) g.rec.reserve(kMaxFormulasPerGroup);
  std::string err;
  ParseLibrary(BuiltinLibraryText(), &m_impl->builtins, &err, &m_impl->builtinFolders);
  // Set before Load, which files a formula under folder 0 when its folder is not in this tree.
  m_impl->folders = m_impl->builtinFolders;
  m_impl->Load(m_impl->builtins);
  int count = 0;
  const char* const* names = FormulaTypeNames(&count);
  // Converted once and stored, because GetTypeName hands out pointers into these strings.
  for (int i = 0; i < count; ++i) m_impl->typeNames.push_back(ToGbk(names[i]));
}

// A bare instance for CloneForWorker, which fills it from the source; nothing is parsed or
// compiled here.
CalcInterface::CalcInterface(std::nullptr_t) : m_impl(std::make_unique<Impl>()) {}

CalcInterface::~CalcInterface() {
  // Parameter values that hosts wrote into the records are kept for the next start.
  SaveIfChanged();
  // Buffers the host did not free go with the engine, so none may be used after it is destroyed.
  for (auto& a : m_impl->allocs) delete[] a.first;
}

// Copies formulas, records, folders and type names, but no bars or float buffers: the worker sets
// its own input and allocates its own outputs. The source must not be edited while the copy is
// being made.
std::unique_ptr<CalcInterface> CalcInterface::CloneForWorker(CalcDataIOFunc io) const {
  std::unique_ptr<CalcInterface> copy(new CalcInterface(nullptr));
  Impl& d = *copy->m_impl;
  const Impl& src = *m_impl;
  for (int gi = 0; gi < ZELTAR_GROUP_COUNT; ++gi) {
    GroupData& g = d.groups[gi];
    const GroupData& sg = src.groups[gi];
    g.rec.clear();
    g.slots.clear();
    g.rec.reserve(sg.rec.size());   // a worker's copy is never edited: its records never move
    g.slots.reserve(sg.slots.size());
    for (std::size_t i = 0; i < sg.slots.size(); ++i) {
      auto slot = std::make_unique<FormulaSlot>(*sg.slots[i]);   // the compiled program is shared, never changed
      g.rec.push_back(sg.rec[i]);
      tag_INDEXINFO& r = g.rec.back();
      // The copied record still points at the source's strings. Redirecting it to the new slot
      // keeps it valid when the source edits or drops its formula.
      r.paramText = slot->paramTextGbk.c_str();
      r.note = slot->noteGbk.empty() ? nullptr : slot->noteGbk.c_str();
      g.slots.push_back(std::move(slot));
    }
  }
  d.typeNames = src.typeNames;
  d.folders = src.folders;
  d.listDate = src.listDate;
  d.inited = false;   // a worker's copy never stores the library
  d.readOnly = true;  // nor edits it
  d.io = io ? io : src.io;
  d.ctx.SetDataIO(d.io);
  return copy;
}

void CalcInterface::SetSysLimited(long, long, long listDate, long, const char*, const char*) {
  m_impl->listDate = listDate;
}

// Returns 1 even when the library is absent or damaged, because the built-ins then take its place;
// 0 means a null path. What happened to the file is told by LibraryKeptUnwritten and
// DamagedLibraryMovedTo. A second call reloads everything and renumbers the formulas.
long CalcInterface::Init(const char* homePath, const char* userPath, const char* iniPath, const char* extra) {
  if (!homePath || !userPath) return 0;
  Impl& d = *m_impl;
  d.keepFile = false;
  d.movedAside.clear();
  d.homePath = homePath;
  d.userPath = userPath;
  d.inited = true;
  std::vector<LibraryEntry> entries;
  FolderTree folders = d.builtinFolders;
  std::string raw;
  const std::string path = d.LibraryPath();
  if (ReadWholeFile(path, &raw, (std::size_t)64 << 20)) {
    std::string err;
    if (ParseLibrary(FromGbk(raw), &entries, &err, &folders)) {
      // The built-in folders are merged before Load, since the built-ins added below may be filed
      // in them.
      MergeFolders(&folders, d.builtinFolders);
      // Built-ins that the user's file does not know yet join at the end.
      for (const LibraryEntry& b : d.builtins) {
        bool known = false;
        // An entry marked as deleted counts as known too, which is how a deleted built-in stays
        // deleted.
        for (const LibraryEntry& e : entries) known = known || (e.f.group == b.f.group && EqualNoCase(e.f.name, b.f.name));
        if (!known) entries.push_back(b);
      }
      // The bytes as they were read, so that SaveIfChanged writes once the library's text differs
      // from the file.
      d.lastSaved = raw;
    } else {
      // Keep the damaged file for the user under a free name and start from
      // the built-ins; one that cannot be moved aside is never written over.
      d.movedAside = MoveFileAside(path);
      if (d.movedAside.empty()) d.keepFile = true;
      entries = d.builtins;
      folders = d.builtinFolders;
    }
  } else {
    // Tells a missing file from an unreadable one. A missing file may be created by a later save;
    // when a file or a folder does exist at that path, saving is switched off for this run.
    d.keepFile = !path.empty() && (FileExists(path) || DirExists(path));
    entries = d.builtins;
  }
  d.folders = std::move(folders);
  d.Load(entries);
  return 1;
}

long CalcInterface::RegisterDataIO(CalcDataIOFunc func) {
  m_impl->io = func;
  // Needed in both places: InputDataInfo calls io for the bars, while evaluation gets at the
  // callback through the context.
  m_impl->ctx.SetDataIO(func);
  return 1;
}

long CalcInterface::GetTypeNum() const { return (long)m_impl->typeNames.size(); }

// The text is GBK and belongs to the engine; an unknown type gives an empty string, not null.
const char* CalcInterface::GetTypeName(int type) const {
  if (type < 0 || type >= (int)m_impl->typeNames.size()) return "";
  return m_impl->typeNames[(std::size_t)type].c_str();
}

std::string CalcInterface::GetTypeNameUtf8(int type) const { return FromGbk(GetTypeName(type)); }

// Deleted formulas are counted as well, because they keep their place in the array. Callers
// walking the records must look at the state bits.
long CalcInterface::GetIndexNum(int group) const {
  const GroupData* g = m_impl->Group(group);
  return g ? (long)g->rec.size() : 0;
}

// The first of GetIndexNum records in a row, or null for an unknown group.
tag_INDEXINFO* CalcInterface::operator[](int group) {
  GroupData* g = m_impl->Group(group);
  return g ? g->rec.data() : nullptr;
}

// Ignores ASCII case and passes over deleted formulas, so a new formula that reuses a deleted
// one's name is the one found. Disabled formulas are still found. At most 64 bytes of name are
// read.
long CalcInterface::GetIndexNo(int group, const char* name) const {
  const GroupData* g = m_impl->Group(group);
  if (!g || !name) return -1;
  std::string want = UpperAscii(std::string(name, strnlen(name, 64)));
  for (std::size_t i = 0; i < g->rec.size(); ++i) {
    const tag_INDEXINFO& r = g->rec[i];
    if (r.state & ZELTAR_STATE_DELETED) continue;
    if (UpperAscii(std::string(FieldText(r.name, sizeof r.name))) == want) return (long)i;
  }
  return -1;
}

// Unlike the search by name, this returns deleted records too.
tag_INDEXINFO* CalcInterface::GetIndexInfo(int group, long number) {
  GroupData* g = m_impl->Group(group);
  if (!g || number < 0 || number >= (long)g->rec.size()) return nullptr;
  return &g->rec[(std::size_t)number];
}

tag_INDEXINFO* CalcInterface::GetIndexInfo(int group, const char* name) {
  long n = GetIndexNo(group, name);
  return n < 0 ? nullptr : GetIndexInfo(group, n);
}

// A worker's copy gives null to a caller that means to write, so that its folders stay as they
// were copied.
FolderTree* CalcInterface::Folders(bool forWriting) {
  return forWriting && m_impl->readOnly ? nullptr : &m_impl->folders;
}
const FolderTree* CalcInterface::Folders() const { return &m_impl->folders; }

// Changes slot and record together, as the library is written from the slot while hosts read the
// record. Deleted formulas move too, and nothing is saved here.
void CalcInterface::MoveFormulasOutOf(int group, int id, int to) {
  GroupData* g = m_impl->Group(group);
  if (!g) return;
  for (std::size_t i = 0; i < g->slots.size(); ++i)
    if (g->slots[i]->f.folder == id) {
      g->slots[i]->f.folder = to;
      g->rec[i].folder = (std::uint8_t)to;
    }
}

long CalcInterface::InputData(const char* code, short market, short period, const calc_bar_record* bars, short count, long,
                              long) {
  Impl& d = *m_impl;
  // Null bars or a count of zero or less give an empty input, which replaces the previous one.
  int n = (bars && count > 0) ? count : 0;
  calc_bar_record* store = n > 0 ? d.bars.Room((std::size_t)n, bars) : nullptr;
  // At most 15 bytes of the code are kept.
  d.code = code ? std::string(code, strnlen(code, 15)) : std::string();
  d.market = market;
  d.period = period;
  m_dataCount = n;
  m_pData = store;
  d.ctx.SetInput(m_pData, n, period, d.code, market);
  if (n > 0) {
    // The closes (the column nearly every formula reads) are taken in the
    // same pass, from each stretch of the caller's bars while it is at hand
    // (not from the copy: its loads would wait on the stores just made).
    float* close = d.ctx.ColumnRoom(DW_CLOSE);
    constexpr int kStretch = 256;
    // For 600 bars the stretches are 256, 256 and 88.
    for (int i = 0; i < n; i += kStretch) {
      const int k = std::min(kStretch, n - i);
      std::memcpy(store + i, bars + i, (std::size_t)k * sizeof(calc_bar_record));
      TakeCloses(bars + i, k, close + i);
    }
  }
  return n;
}

namespace {
tag_NTime UnsetTime() {
  tag_NTime t;
  std::memset(&t, 0, sizeof t);
  return t;
}
}  // namespace

namespace {
// The close room a data callback on this thread may fill (ZeltarInputCloseRoom).
struct close_offer {
  // Where the closes may go, how many fit, and how many the callback says it wrote.
  float* closes = nullptr;
  int room = 0;
  int given = 0;
};
// One offer per thread, so engines loading on different threads do not see each other's room.
thread_local close_offer t_closeOffer;
}  // namespace

// Null and a room of 0 outside a data callback, so a callback can also be called directly without
// an offer.
float* ZeltarInputCloseRoom(int* room) {
  if (room) *room = t_closeOffer.closes ? t_closeOffer.room : 0;
  return t_closeOffer.closes;
}

// The k closes must be the first ones, without gaps: the engine takes the rest from the bars from
// index k on. Does nothing when no offer is open.
void ZeltarInputClosesGiven(int k) {
  if (t_closeOffer.closes) t_closeOffer.given = std::clamp(k, 0, t_closeOffer.room);
}

long CalcInterface::InputDataInfo(const char* code, short market, short period, short count, unsigned char adjust,
                                  std::uintptr_t extra) {
  return InputDataInfoImpl(code, market, period, count, UnsetTime(), UnsetTime(), adjust, extra);
}

long CalcInterface::InputDataInfo(const char* code, short market, short period, tag_NTime from, tag_NTime to,
                                  unsigned char adjust, std::uintptr_t extra) {
  // A count of -1 makes the shared part ask the callback for the number of bars first.
  return InputDataInfoImpl(code, market, period, -1, from, to, adjust, extra);
}

long CalcInterface::InputDataInfoImpl(const char* code, short market, short period, short count, tag_NTime from,
                                      tag_NTime to, unsigned char adjust, std::uintptr_t extra) {
  Impl& d = *m_impl;
  // No bars until the callback has answered; the store keeps its room for the next input.
  d.code = code ? std::string(code, strnlen(code, 15)) : std::string();
  d.market = market;
  d.period = period;
  // Cleared before the callback runs, so a failed request leaves an empty input and not the bars
  // of the previous security.
  m_dataCount = 0;
  m_pData = nullptr;
  d.ctx.SetInput(nullptr, 0, period, d.code, market);
  if (!d.io || !code) return 0;
  char codeBuf[16] = {};
  std::memcpy(codeBuf, code, strnlen(code, 15));
  int want = count;
  if (count < 0) {
    // A null buffer with count -1 asks only for the number of bars. The answer is cut to 32767,
    // since the second call passes the count as 16 bits: 40000 becomes 32767.
    std::int32_t est = d.io(codeBuf, market, period, nullptr, -1, from, to, adjust, extra);
    if (est <= 0) return 0;
    want = (int)std::min<std::int32_t>(est, 32767);
  }
  if (want <= 0) return 0;
  // The bars are read straight into the engine's own store (grown, never
  // shrunk here: only the bars the callback answers are used).
  calc_bar_record* store = d.bars.Room((std::size_t)want, nullptr);
  // The callback may hand the closes along (a callback of another engine
  // on this thread in between keeps this offer).
  const close_offer outer = t_closeOffer;
  // The room is requested before the number of bars is known, so it is sized for want, the most
  // that can come.
  t_closeOffer = close_offer{d.ctx.CloseRoomAhead(want), want, 0};
  std::int32_t got = d.io(codeBuf, market, period, store, (std::int16_t)want, from, to, adjust, extra);
  int given = t_closeOffer.given;
  // Put back before any return below, so that an outer callback on this thread finds its own offer
  // again.
  t_closeOffer = outer;
  if (got <= 0) return 0;
  if (got > want) got = want;   // never trust more than was asked for
  m_dataCount = got;
  m_pData = store;
  // A second SetInput, now with the real count; the first one only announced an empty input.
  d.ctx.SetInput(m_pData, got, period, d.code, market);
  // The callback may have given more closes than it answered bars; the surplus is ignored.
  given = std::min(given, (int)got);
  if (given > 0) {
    float* close = d.ctx.ColumnRoom(DW_CLOSE);   // the room handed out: its first values kept
    // With 500 bars and 200 closes given, closes 200 to 499 are taken from the store. With none
    // given this step is skipped.
    TakeCloses(store + given, got - given, close + given);
  }
  return got;
}

namespace {
// Sets count floats from p to the missing value (its four bytes are alike, so
// the C library's byte fill does it at the widest stores the processor has).
void FillMissing(float* p, std::size_t count) {
  constexpr std::uint32_t kBits = ZELTAR_MISSING_BITS;
  // Checked at compile time by repeating the lowest byte four times: 0xAB times 0x01010101 is
  // 0xABABABAB. A pattern with unlike bytes takes the plain fill instead.
  if constexpr ((kBits & 0xFFu) * 0x01010101u == kBits) {
    std::memset(p, (int)(kBits & 0xFFu), count * sizeof(float));
  } else {
    std::fill(p, p + count, ZeltarMissing());
  }
}
}  // namespace

// Makes room for n bars: a plain series uses the first n floats, a drawing line the first 5n, and
// the float at 6n holds the drawing code. For 100 bars that is 601 floats with the code at index
// 600. The engine keeps ownership; the buffer is given back through Freefloat.
float* CalcInterface::Allocfloat(short n) {
  if (n < 0) return nullptr;
  std::size_t cap = (std::size_t)n * 6 + 1;
  float* p = new float[cap];
  FillMissing(p, cap);
  m_impl->allocs[p] = Impl::Alloc{cap};
  return p;
}

// Makes a used buffer all missing again by clearing just what Calc noted as written: after a plain
// series of 100 bars, 100 floats and the code instead of 601. This relies on nobody but Calc
// writing into it. Null means the buffer is unknown or was made for another n, and it is then left
// as it was.
float* CalcInterface::Reusefloat(float* buffer, short n) {
  if (!buffer || n < 0) return nullptr;
  auto it = m_impl->allocs.find(buffer);
  if (it == m_impl->allocs.end() || it->second.cap != (std::size_t)n * 6 + 1) return nullptr;
  Impl::Alloc& rec = it->second;
  FillMissing(buffer, std::min(rec.front, rec.cap));
  // When there is no mark, its value is larger than any capacity and fails this test.
  if (rec.mark < rec.cap) buffer[rec.mark] = ZeltarMissing();
  rec = Impl::Alloc{rec.cap};
  return buffer;
}

void CalcInterface::Freefloat(float* buffer) {
  if (!buffer) return;
  auto it = m_impl->allocs.find(buffer);
  // An address that is not in the table is ignored, not deleted.
  if (it == m_impl->allocs.end()) return;
  delete[] it->first;
  m_impl->allocs.erase(it);
}

namespace {
inline float Out(float v) { return std::isfinite(v) ? v : ZeltarMissing(); }
}  // namespace

namespace {
// A formula's parameter values in the slot of a period (its default where
// the slot holds none) into params (16 values); returns how many.
int PeriodParams(const tag_INDEXINFO& rec, int period, float* params) {
  const int ps = ZeltarPeriodSlot(period);
  // The count comes from a record that hosts can write to, so it is held to the 16 values that
  // params has room for.
  const int pc = std::clamp<int>(rec.paramCount, 0, 16);
  for (int k = 0; k < pc; ++k) {
    const float v = rec.params[k].value[ps];
    params[k] = std::isfinite(v) ? v : (float)rec.params[k].defValue;
  }
  return pc;
}
}  // namespace

// Returns -1 when the formula cannot be run and 0 otherwise. 0 does not prove that anything was
// written: special charts and an empty input also return 0 and leave the buffers untouched. The
// values used are those of the current input's period.
short CalcInterface::Calc(int group, long number, float** outputs) {
  Impl& d = *m_impl;
  GroupData* g = d.Group(group);
  if (!outputs || !g || number < 0 || number >= (long)g->rec.size()) return -1;
  tag_INDEXINFO& rec = g->rec[(std::size_t)number];
  FormulaSlot& slot = *g->slots[(std::size_t)number];
  if (rec.state & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED | ZELTAR_STATE_BADCOMPILE)) return -1;
  if (slot.f.flags & ZELTAR_FLAG_SPECIAL) return 0;   // the host draws it from the bars
  if (!slot.prog) return -1;
  const Program& prog = *slot.prog;
  const int n = m_dataCount;
  if (n <= 0) return 0;
  float params[16];
  const int pc = PeriodParams(rec, d.period, params);
  // Comes before each evaluation; the values of the previous run are not used after this point.
  d.ctx.ResetScratch();
  Evaluate(prog, params, pc, d.ctx, &d.values);
  const std::size_t need = (std::size_t)n * 6 + 1;
  // Hosts hand a trading system just the four signal arrays: never read past them.
  const std::size_t limit = group == ZELTAR_GROUP_SYSTEM ? 4 : 50;
  for (std::size_t k = 0; k < prog.outputs.size() && k < limit; ++k) {
    float* o = outputs[k];
    // A host may pass null for an output it does not want; the others are still filled.
    if (!o) continue;
    auto it = d.allocs.find(o);
    // A buffer that did not come from Allocfloat has no known size, so nothing is written to it.
    if (it == d.allocs.end()) continue;
    Impl::Alloc& rec = it->second;
    const std::size_t cap = rec.cap;
    const Value& v = d.values[(std::size_t)prog.outputs[k].node];
    // A buffer made for fewer bars than the input has gets just as many values as it holds.
    const std::size_t m = std::min<std::size_t>((std::size_t)n, cap);
    if (v.kind == Value::Planes) {
      // For 100 bars, 500 floats are copied, 500 to 599 are set to missing, and the drawing code
      // goes to 600. The code's place depends on the current bar count, not on the buffer's size,
      // so in a larger buffer it is still at 600. A buffer too small for it gets no code.
      const std::size_t total = std::min<std::size_t>((std::size_t)n * 5, cap);
      for (std::size_t i = 0; i < total; ++i) o[i] = Out(v.p[i]);
      for (std::size_t i = total; i < std::min(need - 1, cap); ++i) o[i] = ZeltarMissing();
      if (cap >= need) o[need - 1] = (float)v.drawCode;
      rec.Wrote(std::min(need - 1, cap), cap >= need ? need - 1 : Impl::Alloc::kNoMark);
    } else {
      if (v.kind == Value::Scalar) {
        const float s = Out(v.s);
        std::fill(o, o + m, s);
      } else {
        const float* p = v.p;
        // Without branches, so that the copy runs on whole vectors.
        const float missing = ZeltarMissing();
        for (std::size_t i = 0; i < m; ++i) {
          const float x = p[i];
          // The comparison is false for NaN and for both infinities, so this gives the same result
          // as Out.
          o[i] = std::fabs(x) <= std::numeric_limits<float>::max() ? x : missing;
        }
      }
      // Written each time, because the buffer may still hold the code of a drawing line from an
      // earlier Calc.
      if (cap >= need) o[need - 1] = 0.0f;   // a plain series carries no drawing code
      rec.Wrote(m, cap >= need ? need - 1 : Impl::Alloc::kNoMark);
    }
  }
  return 0;
}

// Tells which parts of a bar a formula needs, collected from its compiled nodes. When there is no
// program to look at, the answer is all fields, so the caller leaves nothing out.
std::uint32_t CalcInterface::BarFieldsRead(int group, long number) const {
  const GroupData* g = m_impl->Group(group);
  if (!g || number < 0 || number >= (long)g->slots.size()) return ZELTAR_FIELD_ALL;
  const FormulaSlot& slot = *g->slots[(std::size_t)number];
  if (!slot.prog || (slot.f.flags & ZELTAR_FLAG_SPECIAL)) return ZELTAR_FIELD_ALL;
  std::uint32_t fields = 0;
  for (const Node& nd : slot.prog->nodes) {
    // SAR works on highs and lows without naming them as data in the formula, so they are added
    // here.
    if (nd.op == Op::Func && nd.index == F_SAR) fields |= ZELTAR_FIELD_HIGH | ZELTAR_FIELD_LOW;
    if (nd.op != Op::Data) continue;
    switch (nd.index) {
      case DW_OPEN: fields |= ZELTAR_FIELD_OPEN; break;
      case DW_HIGH: fields |= ZELTAR_FIELD_HIGH; break;
      case DW_LOW: fields |= ZELTAR_FIELD_LOW; break;
      case DW_CLOSE: fields |= ZELTAR_FIELD_CLOSE; break;
      case DW_VOL: fields |= ZELTAR_FIELD_VOLUME; break;
      case DW_AMOUNT: fields |= ZELTAR_FIELD_AMOUNT; break;
      case DW_ADVANCE:
      case DW_DECLINE: fields |= ZELTAR_FIELD_COUNTS; break;
      // These depend on a bar's position, the number of bars or the period, and need no field of
      // the bar.
      case DW_BARPOS:
      case DW_CURRBARSCOUNT:
      case DW_ISLASTBAR:
      case DW_PERIOD:
      case DW_TOTALBARSCOUNT: break;
      // A new data word that reads something other than the time needs a case of its own above, or
      // its field will not be reported.
      default: fields |= ZELTAR_FIELD_TIME; break;   // the dates and times, the capital by date
    }
  }
  return fields;
}

// Finds how many bars the first output needs for its value at the last bar; further outputs are
// not considered. firstParams replaces the leading parameters, and the rest come from the record
// for the given period. -1 means no usable bound, so all bars are needed.
int CalcInterface::BarsForLastValue(int group, long number, int period, const float* firstParams,
                                    int firstCount) const {
  const Impl& d = *m_impl;
  const GroupData* g = d.Group(group);
  if (!g || number < 0 || number >= (long)g->rec.size()) return -1;
  const tag_INDEXINFO& rec = g->rec[(std::size_t)number];
  const FormulaSlot& slot = *g->slots[(std::size_t)number];
  if (!slot.prog || (slot.f.flags & ZELTAR_FLAG_SPECIAL) || slot.prog->outputs.empty()) return -1;
  float params[16];
  const int pc = PeriodParams(rec, period, params);
  for (int k = 0; firstParams && k < std::min(firstCount, pc); ++k) params[k] = firstParams[k];
  const int back = LastBarLookBack(*slot.prog, slot.prog->outputs[0].node, params, pc);
  // The last bar itself is added: a look-back of 19 means 20 bars. Look-backs from 16777216 up are
  // treated as unbounded.
  return back < 0 || back >= (1 << 24) ? -1 : back + 1;
}

long CalcInterface::PopupDlg(int group, long number, int period) {
  if (!g_editorHook) return 0;
  return g_editorHook(this, group, (int)number, period);
}

void CalcInterface::SetEditorHook(ZeltarEditorHook hook) { g_editorHook = hook; }
ZeltarEditorHook CalcInterface::GetEditorHook() { return g_editorHook; }

int CalcInterface::GetFormula(int group, long number, ZeltarFormula* out) const {
  const GroupData* g = m_impl->Group(group);
  if (!out || !g || number < 0 || number >= (long)g->slots.size()) return 0;
  *out = g->slots[(std::size_t)number]->f;
  // The record holds the current disabled state, which may differ from the copy in the slot.
  out->disabled = (g->rec[(std::size_t)number].state & ZELTAR_STATE_DISABLED) != 0;
  return 1;
}

// Compiles into a program that is thrown away. An empty result means the text compiles; names,
// ranges and duplicates are checked by SetFormula alone.
std::string CalcInterface::CheckFormula(const ZeltarFormula& f) const {
  if (f.flags & ZELTAR_FLAG_SPECIAL) return std::string();
  std::vector<std::string> names;
  for (const ZeltarParam& p : f.params) names.push_back(p.name);
  Program prog;
  CompileError err;
  if (zeltar::Compile(f.text, names, f.group, &prog, &err)) return std::string();
  return err.Text();
}

// Adds a formula when number is negative and otherwise replaces that one; returns its number, or
// -1 when it is refused. A formula that does not compile is still stored and saved: its number is
// returned and error holds the message, so callers must look at both.
long CalcInterface::SetFormula(int group, long number, const ZeltarFormula& in, std::string* error) {
  Impl& d = *m_impl;
  std::string dummy;
  if (!error) error = &dummy;
  GroupData* g = d.readOnly ? nullptr : d.Group(group);
  if (!g) {
    *error = "公式组不存在";
    return -1;
  }
  ZeltarFormula f = in;
  f.group = group;
  if (!ValidName(f.name)) {
    *error = "公式名称不能为空,也不能含空格或标点";
    return -1;
  }
  // The limit is in GBK bytes, where a Chinese character takes two: six characters fit, seven do
  // not.
  if (ToGbk(f.name).size() > 13) {
    *error = "公式名称太长(最多13字节)";
    return -1;
  }
  if (ToGbk(f.desc).size() > 49) {
    *error = "公式描述太长(最多49字节)";
    return -1;
  }
  if (f.params.size() > 16) {
    *error = "参数最多16个";
    return -1;
  }
  for (std::size_t k = 0; k < f.params.size(); ++k) {
    ZeltarParam& p = f.params[k];
    if (!ValidIdentifier(p.name) || ToGbk(p.name).size() > 15) {
      *error = "参数名称无效: " + p.name;
      return -1;
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (EqualNoCase(f.params[j].name, p.name)) {
        *error = "参数名称重复: " + p.name;
        return -1;
      }
    }
    // Written as a negated comparison so that a NaN bound is refused as well.
    if (!(p.minValue <= p.maxValue) || !std::isfinite(p.minValue) || !std::isfinite(p.maxValue)) {
      *error = "参数范围无效: " + p.name;
      return -1;
    }
    // A bad default or step is corrected, not refused: with a range of 1 to 100, a default of 250
    // becomes 100.
    if (!std::isfinite(p.defValue)) p.defValue = p.minValue;
    p.defValue = std::clamp(p.defValue, p.minValue, p.maxValue);
    if (!(p.step > 0) || !std::isfinite(p.step)) p.step = 1;
  }
  if (f.folder != 0 && !d.folders.Has(group, f.folder)) {
    *error = "公式所在的目录不存在";
    return -1;
  }
  if (f.refLines.size() > 4) f.refLines.resize(4);
  if (!f.axisLevels.empty() && f.axisLevels.size() != 7) f.axisLevels.clear();
  for (std::size_t i = 0; i < g->slots.size(); ++i) {
    // The formula being replaced may keep its name, and the name of a deleted one is free again.
    if ((long)i == number || (g->rec[i].state & ZELTAR_STATE_DELETED)) continue;
    if (EqualNoCase(g->slots[i]->f.name, f.name)) {
      *error = "公式名称已经存在: " + f.name;
      return -1;
    }
  }
  float values[16][12];
  int state = 0;
  if (number < 0) {
    // Refused at the limit, because one more record would exceed the reserve and move the whole
    // array under the hosts' pointers.
    if (g->rec.size() >= kMaxFormulasPerGroup) {
      *error = "公式太多";
      return -1;
    }
    f.builtin = false;
    for (std::size_t k = 0; k < 16; ++k)
      for (int s = 0; s < 12; ++s) values[k][s] = k < f.params.size() ? f.params[k].defValue : 0.0f;
    g->rec.emplace_back();
    g->slots.push_back(std::make_unique<FormulaSlot>());
    number = (long)g->rec.size() - 1;
  } else {
    if (number >= (long)g->rec.size()) {
      *error = "公式不存在";
      return -1;
    }
    const FormulaSlot& old = *g->slots[(std::size_t)number];
    const tag_INDEXINFO& rec = g->rec[(std::size_t)number];
    // A renamed built-in becomes the user's own formula. The built-in's name is then missing from
    // the saved file, so the next Init adds the original again.
    f.builtin = old.f.builtin && EqualNoCase(old.f.name, f.name);
    // Only the deleted mark is carried over; whether the formula is disabled comes from the new f.
    state = rec.state & ZELTAR_STATE_DELETED;
    // A parameter keeps its per-period values while its name and default stay.
    for (std::size_t k = 0; k < 16; ++k) {
      for (int s = 0; s < 12; ++s) values[k][s] = k < f.params.size() ? f.params[k].defValue : 0.0f;
      if (k >= f.params.size()) continue;
      for (std::size_t j = 0; j < old.f.params.size() && j < 16; ++j) {
        // Parameters are matched by name, not position, so reordering them keeps their values. If
        // the default is unchanged and the maximum drops from 100 to 50, a stored 60 becomes 50. A
        // changed default resets all periods to it.
        if (EqualNoCase(old.f.params[j].name, f.params[k].name) && old.f.params[j].defValue == f.params[k].defValue) {
          for (int s = 0; s < 12; ++s) {
            float v = rec.params[j].value[s];
            values[k][s] = std::isfinite(v) ? std::clamp(v, f.params[k].minValue, f.params[k].maxValue)
                                            : f.params[k].defValue;
          }
        }
      }
    }
  }
  FormulaSlot& slot = *g->slots[(std::size_t)number];
  // The order matters: old refers to this same slot, so the values had to be collected before this
  // assignment, and the record can be rebuilt only after compiling.
  slot.f = f;
  d.Compile(slot);
  d.BuildRecord(g->rec[(std::size_t)number], slot, (int)number, values, state);
  *error = slot.error;
  // A failed write does not undo the edit or change the returned number; SaveFailed reports it.
  SaveFormulas();
  return number;
}

int CalcInterface::DeleteFormula(int group, long number) {
  GroupData* g = m_impl->readOnly ? nullptr : m_impl->Group(group);
  if (!g || number < 0 || number >= (long)g->rec.size()) return 0;
  // The slot and the record stay in place so that the other formulas keep their numbers. A user's
  // formula is left out when the library is written, while a built-in is written with its mark.
  g->rec[(std::size_t)number].state |= ZELTAR_STATE_DELETED;
  SaveFormulas();
  return 1;
}

// A negative group restores all groups. Built-ins that were edited or deleted are overwritten,
// missing ones are added, and the user's other formulas are not touched.
int CalcInterface::RestoreBuiltins(int group) {
  Impl& d = *m_impl;
  if (d.readOnly) return 0;
  for (const LibraryEntry& b : d.builtins) {
    if (group >= 0 && b.f.group != group) continue;
    GroupData* g = d.Group(b.f.group);
    if (!g) continue;
    long at = -1;
    for (std::size_t i = 0; i < g->slots.size(); ++i)
      if (EqualNoCase(g->slots[i]->f.name, b.f.name)) at = (long)i;
    if (at < 0) {
      if (g->rec.size() >= kMaxFormulasPerGroup) continue;
      g->rec.emplace_back();
      g->slots.push_back(std::make_unique<FormulaSlot>());
      at = (long)g->rec.size() - 1;
    }
    FormulaSlot& slot = *g->slots[(std::size_t)at];
    const int folder = slot.f.folder;   // the user's filing of the formula stays
    slot.f = b.f;
    slot.f.builtin = true;
    if (folder) slot.f.folder = folder;
    d.Compile(slot);
    // No values and a state of 0: all periods go back to the defaults and the deleted mark is
    // gone.
    d.BuildRecord(g->rec[(std::size_t)at], slot, (int)at, nullptr, 0);
  }
  SaveFormulas();
  return 1;
}

// Writes without comparing first. 0 means nothing was stored: before Init, without a user path,
// while the file is being kept, or when the write failed.
int CalcInterface::SaveFormulas() {
  Impl& d = *m_impl;
  if (!d.inited || d.userPath.empty() || d.keepFile) return 0;
  std::string data = ToGbk(WriteLibrary(d.Snapshot(), &d.folders));
  // A read-only library counts as a failed save and no write is tried.
  d.saveFailed = IsReadOnlyFile(d.LibraryPath()) || !WriteFileAtomic(d.LibraryPath(), data);
  if (d.saveFailed) return 0;
  // Updated only after a successful write, so that SaveIfChanged still sees a difference after a
  // failure and tries again.
  d.lastSaved = std::move(data);
  return 1;
}

// Compares the whole library text with the last saved one, which also catches values that hosts
// wrote into the records without telling the engine. Returns 0 only for a failed write; having
// nothing to save, or not being allowed to save, counts as 1.
int CalcInterface::SaveIfChanged() {
  Impl& d = *m_impl;
  if (!d.inited || d.userPath.empty() || d.keepFile || d.readOnly) return 1;
  std::string data = ToGbk(WriteLibrary(d.Snapshot(), &d.folders));
  if (data == d.lastSaved) return 1;
  d.saveFailed = IsReadOnlyFile(d.LibraryPath()) || !WriteFileAtomic(d.LibraryPath(), data);
  if (d.saveFailed) return 0;
  d.lastSaved = std::move(data);
  return 1;
}

int CalcInterface::SaveFailed() const { return m_impl->saveFailed ? 1 : 0; }

int CalcInterface::LibraryKeptUnwritten() const { return m_impl->keepFile ? 1 : 0; }

std::string CalcInterface::DamagedLibraryMovedTo() const { return m_impl->movedAside; }

std::string CalcInterface::GetLibraryPath() const { return m_impl->LibraryPath(); }
