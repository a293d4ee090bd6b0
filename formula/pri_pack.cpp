// The indicator templates and their bindings: loading, checking, writing.
#include "formula/pri_pack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/settings_file.h"
#include "common/calc_engine.h"
#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"

// Turns two files of fixed-size records into the global tables and back again. ReadPriPack has to
// run before ReadPriBand, which sorts bindings by the loaded templates, the held ones and
// g_templatesChecked. Both readers normalise text fields, drop invalid records and compare the
// result with the file, so an unchanged file is not written. The writers merge the held records
// back in through Interleave, whether the table is a global one or a caller's copy. The two
// finders search the loaded tables and do not see held records.
index_template g_IndexTemplates[kMaxIndexTemplates];
int g_IndexTemplateCount = 0;
template_binding g_TemplateBindings[kMaxTemplateBindings];
int g_TemplateBindingCount = 0;

namespace {

// A record left out of the table, as it stood in the file, and the number of
// table records that came before it there.
template <typename Rec>
struct held_record {
  // Kept before any trimming or period shift, so it goes back to disk byte for byte.
  Rec raw;
  // A value of 2 places the record after table[1] and before table[2].
  int after;
};
std::vector<held_record<index_template>> g_heldTemplates;
std::vector<held_record<template_binding>> g_heldBindings;
// Whether the templates were checked at the last ReadPriPack: without the
// engine, or with a damaged PriPack.dat, nobody can tell which bindings lead
// nowhere, so all of them are held.
bool g_templatesChecked = false;

// Unequal bytes return first, so a zero in x means both strings ended together and neither pointer
// runs past its NUL.
bool SameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// Cuts a fixed text field after maxChars bytes, trims it and zeroes the rest;
// the trimmed length.
int NormaliseField(char* field, int size, int maxChars) {
  // The buffer limits size to 64; the callers pass 32 or 13.
  char tmp[64] = {};
  const int n = std::min(maxChars, size - 1);
  std::memcpy(tmp, field, (std::size_t)n);
  tmp[n] = 0;
  const int len = TrimLine(tmp);
  // Clearing the whole field removes leftovers behind the NUL. Equal text then gives equal bytes,
  // which the comparison in RewriteIfChanged relies on.
  std::memset(field, 0, (std::size_t)size);
  std::memcpy(field, tmp, (std::size_t)len);
  return len;
}

bool IsHeldTemplateName(const char* name) {
  for (const auto& h : g_heldTemplates) {
    char nm[32];
    // Held names are still raw, so a copy is normalised before comparing and the held record stays
    // untouched.
    std::memcpy(nm, h.raw.name, sizeof nm);
    NormaliseField(nm, sizeof nm, 31);
    if (SameNameNoCase(nm, name)) return true;
  }
  return false;
}

// A file that is there but cannot be read is noted and never replaced during
// the run (WriteBytes refuses it), so its templates stay on disk.
bool ReadRecords(const std::string& path, std::size_t recSize, std::string* data) {
  if (!ReadSettingsFile(path, data)) return false;
  // A size of 712 bytes is two templates; 700 is refused as damaged. An empty file fails too, but
  // ReadPriPack tells it apart by looking at data.
  return !data->empty() && data->size() % recSize == 0;
}

template <typename Rec, typename Emit>
std::string Interleave(const Rec* table, int count, const std::vector<held_record<Rec>>& held, Emit emitRecord) {
  std::string out;
  out.reserve((std::size_t)(count + (int)held.size()) * sizeof(Rec));
  auto put = [&](const Rec& r) { out.append(reinterpret_cast<const char*>(&r), sizeof r); };
  // Runs one step past the last table record so that held records at the end are written. With two
  // table records and held ones at 0 and 2 the order is held, table[0], table[1], held. Positions
  // beyond a table that has since shrunk also land at the end.
  for (int pos = 0; pos <= count; ++pos) {
    for (const auto& h : held)
      if (h.after == pos || (pos == count && h.after > count)) put(h.raw);
    if (pos < count) put(emitRecord(table[pos]));
  }
  return out;
}

std::string PackBytes(const index_template* table, int count) {
  // Held templates whose name the table now uses have been replaced by the user.
  std::vector<held_record<index_template>> held;
  // The filter works on a local list; g_heldTemplates keeps a replaced record, and each write
  // decides again from the table it is given.
  for (const auto& h : g_heldTemplates) {
    char nm[32];
    std::memcpy(nm, h.raw.name, sizeof nm);
    NormaliseField(nm, sizeof nm, 31);
    bool replaced = false;
    for (int i = 0; i < count && !replaced; ++i) {
      // The extra byte ends the name even if a caller's table fills all 32 bytes.
      char tn[33] = {};
      std::memcpy(tn, table[i].name, 32);
      replaced = SameNameNoCase(tn, nm);
    }
    if (!replaced) held.push_back(h);
  }
  return Interleave(table, count, held, [](const index_template& t) {
    index_template r = t;
    // Undoes the shift made on loading: -1 in the table becomes 0 in the file. Held records bypass
    // this step because they are already in file form.
    r.period = (std::int16_t)(t.period + 1);
    return r;
  });
}

std::string BandBytes(const template_binding* table, int count) {
  return Interleave(table, count, g_heldBindings, [](const template_binding& b) { return b; });
}

int WriteBytes(const std::string& path, const std::string& bytes) {
  return WriteSettingsFile(path, bytes) ? 1 : 0;
}

// Rewrites a file whose loaded form differs from what it holds.
void RewriteIfChanged(const std::string& path, const std::string& bytes) {
  std::string old;
  if (ReadWholeFile(path, &old) && old == bytes) return;
  WriteBytes(path, bytes);
}

}  // namespace

std::string PriPackPath() { return g_PrivatePath + "PriPack.dat"; }
std::string PriPackDefaultPath() { return g_PrivatePath + "PriPack_def.dat"; }
std::string PriBandPath() { return g_PrivatePath + "PriBand.dat"; }

int TrimLine(char* text) {
  if (!text) return 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t len = std::strlen(text);
  std::size_t start = 0;
  while (start < len && blank(text[start])) ++start;
  while (len > start && blank(text[len - 1])) --len;
  // Source and target overlap, hence memmove. For " ab " start is 1 and len 3: two bytes move and
  // the NUL goes to index 2.
  if (start > 0) std::memmove(text, text + start, len - start);
  text[len - start] = 0;
  return (int)(len - start);
}

void ResetTemplateTables() {
  std::memset(g_IndexTemplates, 0, sizeof g_IndexTemplates);
  std::memset(g_TemplateBindings, 0, sizeof g_TemplateBindings);
  g_IndexTemplateCount = g_TemplateBindingCount = 0;
  g_heldTemplates.clear();
  g_heldBindings.clear();
  // Until the next ReadPriPack, ReadPriBand will hold bindings instead of judging them.
  g_templatesChecked = false;
}

int HeldTemplateCount() { return (int)g_heldTemplates.size(); }
int HeldBindingCount() { return (int)g_heldBindings.size(); }

int ReadPriPack() {
  std::memset(g_IndexTemplates, 0, sizeof g_IndexTemplates);
  g_IndexTemplateCount = 0;
  g_heldTemplates.clear();
  g_templatesChecked = false;
  // Without the engine the table stays empty, the file is left alone and g_templatesChecked stays
  // false.
  if (!g_CalcInterface) return 0;
  const std::string path = PriPackPath();
  if (!FileExists(path)) {
    std::string def;
    if (ReadWholeFile(PriPackDefaultPath(), &def)) WriteFileAtomic(path, def);
  }
  std::string data;
  if (!ReadRecords(path, sizeof(index_template), &data)) {
    // No file (or an empty one): no templates. A damaged one: unknown templates.
    g_templatesChecked = data.empty();
    return 0;
  }
  g_templatesChecked = true;
  // Each record adds at most one table entry, so this cap also keeps the table from overflowing.
  // Skipped records count towards it.
  const int n = std::min<int>((int)(data.size() / sizeof(index_template)), kMaxIndexTemplates);
  std::vector<std::string> seen;   // names of the earlier records (kept and held)
  for (int i = 0; i < n; ++i) {
    index_template raw;
    std::memcpy(&raw, data.data() + (std::size_t)i * sizeof raw, sizeof raw);
    index_template t = raw;
    if (NormaliseField(t.name, sizeof t.name, 31) == 0) continue;
    bool duplicate = false;
    // The first record of a name wins, even if it was held. Names of records rejected below are
    // not remembered, so a later valid record may still use them.
    for (const auto& s : seen) duplicate = duplicate || SameNameNoCase(s.c_str(), t.name);
    if (duplicate) continue;
    // Must come before the loop, which indexes formula[10] with this count.
    if (t.windowCount < 0 || t.windowCount > 10) continue;
    bool bad = false, unknown = false;
    for (int w = 0; w < t.windowCount && !bad; ++w) {
      if (NormaliseField(t.formula[w], 32, 31) == 0) {
        // Window 0 may be blank, a later one may not: "", "MA", "" with windowCount 3 fails at w =
        // 2.
        bad = w > 0;
        continue;
      }
      // The loop goes on after an unknown formula, because a blank sub-window further on still
      // drops the record instead of holding it.
      if (!g_CalcInterface->GetIndexInfo(0, t.formula[w])) unknown = true;
    }
    if (bad) continue;
    seen.emplace_back(t.name);
    if (unknown) {
      // Stores raw, not the normalised t, and the number of templates accepted so far as its
      // place.
      g_heldTemplates.push_back({raw, g_IndexTemplateCount});
      continue;
    }
    t.period = (std::int16_t)(t.period - 1);
    g_IndexTemplates[g_IndexTemplateCount++] = t;
  }
  RewriteIfChanged(path, PackBytes(g_IndexTemplates, g_IndexTemplateCount));
  return g_IndexTemplateCount;
}

int ReadPriBand() {
  std::memset(g_TemplateBindings, 0, sizeof g_TemplateBindings);
  g_TemplateBindingCount = 0;
  g_heldBindings.clear();
  const std::string path = PriBandPath();
  std::string data;
  if (!ReadRecords(path, sizeof(template_binding), &data)) return 0;
  const int n = std::min<int>((int)(data.size() / sizeof(template_binding)), kMaxTemplateBindings);
  for (int i = 0; i < n; ++i) {
    template_binding raw;
    std::memcpy(&raw, data.data() + (std::size_t)i * sizeof raw, sizeof raw);
    template_binding b = raw;
    // A binding without a code or template name is dropped even when the templates could not be
    // checked.
    if (NormaliseField(b.code, sizeof b.code, 12) == 0) continue;
    if (NormaliseField(b.templateName, sizeof b.templateName, 31) == 0) continue;
    // A missing template is grounds for dropping a binding only after a successful check;
    // otherwise the binding is held.
    if (g_templatesChecked && FindIndexTemplate(b.templateName) >= 0) {
      g_TemplateBindings[g_TemplateBindingCount++] = b;
    } else if (!g_templatesChecked || IsHeldTemplateName(b.templateName)) {
      g_heldBindings.push_back({raw, g_TemplateBindingCount});
    }
  }
  RewriteIfChanged(path, BandBytes(g_TemplateBindings, g_TemplateBindingCount));
  return g_TemplateBindingCount;
}

int WritePriPackFrom(const index_template* table, int count) {
  // Bounds the count only; table must really have that many entries.
  count = std::clamp(count, 0, kMaxIndexTemplates);
  return WriteBytes(PriPackPath(), PackBytes(table, count));
}

int WritePriBandFrom(const template_binding* table, int count) {
  count = std::clamp(count, 0, kMaxTemplateBindings);
  return WriteBytes(PriBandPath(), BandBytes(table, count));
}

int WritePriPack() { return WritePriPackFrom(g_IndexTemplates, g_IndexTemplateCount); }
int WritePriBand() { return WritePriBandFrom(g_TemplateBindings, g_TemplateBindingCount); }

int FindIndexTemplate(const char* nameGbk) {
  if (!nameGbk) return -1;
  for (int i = 0; i < g_IndexTemplateCount; ++i) {
    char nm[33] = {};
    std::memcpy(nm, g_IndexTemplates[i].name, 32);
    if (SameNameNoCase(nm, nameGbk)) return i;
  }
  return -1;
}

int FindBoundTemplate(int market, const char* code) {
  if (!code) return -1;
  for (int i = 0; i < g_TemplateBindingCount; ++i) {
    const template_binding& b = g_TemplateBindings[i];
    if (b.market != market) continue;
    char c[14] = {};
    std::memcpy(c, b.code, 13);
    // Compares at most 12 characters, case included, so a longer code matches on its first 12.
    if (std::strncmp(c, code, 12) != 0) continue;
    char nm[33] = {};
    std::memcpy(nm, b.templateName, 32);
    // The first binding for the security decides: if its template is not loaded the result is -1
    // and later bindings are not tried.
    return FindIndexTemplate(nm);
  }
  return -1;
}
