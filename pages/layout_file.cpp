// Reading and writing the custom layout files.
#include "pages/layout_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "pages/unit.h"

namespace {

// Turns a layout's INI text into a layout_doc and back, and decides which file names and web
// addresses a layout may carry. Reading fetches one key at a time and defaults or corrects the
// values on the way into the doc. Writing builds the whole text in memory, carrying over old head
// keys and foreign sections, and then replaces the file in one go. Both style lookups share the
// list of extended group names, which must be set before a file that uses them is read, or its
// styles count as unknown.
struct style_key {
  const char* key;
  int code;
};
// Keywords and codes each occur once, so the table serves both directions. Codes from 832 on
// belong to the extended groups; a new entry must stay below that.
const style_key kStyles[] = {
    {"ZST_BIG", 0},        {"ZST_LB", 2},          {"ZST_MMLD", 3},      {"ZST_MULTI", 50},    {"ZST_SMALL", 51},
    {"ZST_GPZS", 52},      {"ZST_SHDP", 53},       {"ZST_SZDP", 54},     {"FXT_BIG", 100},     {"FXT_MULTI", 101},
    {"FXT_SHDP", 102},     {"FXT_SZDP", 103},      {"TICK_BIG", 300},    {"TICK_SMALL", 301},  {"FJB_BIG", 400},
    {"FJB_SMALL", 401},    {"FSB_BIG", 500},       {"FSB_SMALL", 501},   {"MMP_BIG", 700},     {"MMP_SMALL", 701},
    {"HQGRID_ALL", 800},   {"HQGRID_AG", 801},     {"HQGRID_BG", 802},   {"HQGRID_QZ", 803},   {"HQGRID_ZQ", 804},
    {"HQGRID_JJ", 805},    {"HQGRID_SB", 806},     {"HQGRID_SPEC", 807}, {"HQGRID_ZX", 808},   {"HQGRID_DY", 809},
    {"HQGRID_HY", 810},    {"HQGRID_GN", 811},     {"HQGRID_ZH", 812},   {"HQGRID_ZD", 813},   {"HQGRID_ZJHHY", 814},
    {"HQGRID_SHAG", 817},  {"HQGRID_SZAG", 818},   {"HQGRID_ZXB", 819},  {"HQGRID_CYB", 820},  {"HQGRID_AJH", 821},
    {"HQGRID_HKRELATE", 822},
};

// A group's position in this list gives its style code, 832 + position, so reordering the names
// changes what a stored code means.
std::vector<std::string>& DsGroups() {
  static std::vector<std::string> v;
  return v;
}

// Passed as the default to tell a missing key from one with an empty value, which the steps treat
// differently.
const char* const kAbsent = "\x01";
// This spelling is part of the file format. FormatLayoutFile writes its header line as a literal,
// so the two must agree.
const char* const kSection = "DEAFULTGP";

// The value of a key; absent gives *present false.
std::string Get(const char* section, const char* key, const std::string& path, bool* present = nullptr) {
  std::string v = ProfileGetString(section, key, kAbsent, path);
  const bool there = v != kAbsent;
  if (present) *present = there;
  return there ? v : std::string();
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// The casts matter: std::tolower is undefined for negative values, which bytes of Chinese text are
// where char is signed.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i])) return false;
  return true;
}

// A folder path in plain form: "/" separated, ending in "/".
std::string FolderForm(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// The sections of an INI text, in order: name and its lines (without CR LF).
struct ini_section {
  std::string name;
  std::vector<std::string> lines;
};
// "[A]\r\nx=1\r\n\r\n[B]" gives three entries: a nameless one, A with "x=1", and B without lines.
// Comment lines are kept like keys, blank ones are dropped.
std::vector<ini_section> SplitIni(const std::string& text) {
  std::vector<ini_section> out;
  // Gives out.back() a target before the first header. FormatLayoutFile skips this nameless entry,
  // so lines above the first section are not carried over.
  out.push_back(ini_section{});   // lines before the first section
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    const std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
      out.push_back(ini_section{t.substr(1, t.find(']') - 1), {}});
      continue;
    }
    if (!t.empty()) out.back().lines.push_back(line);
  }
  return out;
}

std::string KeyOf(const std::string& line) {
  const std::size_t eq = line.find('=');
  return Trim(eq == std::string::npos ? line : line.substr(0, eq));
}

bool SameNoCase(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && StartsWithNoCase(a, b);
}

// Accepts "STEP0" and "step12", not "STEP" or "STEPA". A rewrite drops what it accepts, so a
// layout shrinking from five units to three leaves no STEP3 or STEP4 behind.
bool IsStepSection(const std::string& name) {
  if (!StartsWithNoCase(name, "STEP") || name.size() == 4) return false;
  for (std::size_t i = 4; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

void Line(std::string* out, const std::string& key, const std::string& value) {
  *out += key;
  *out += '=';
  *out += value;
  *out += "\r\n";
}
void Line(std::string* out, const std::string& key, int value) { Line(out, key, std::to_string(value)); }

// A value the file's lines can carry: no CR or LF.
std::string OneLine(std::string v) {
  // A line break inside a name would end its line, and the rest would be read as another key or
  // section.
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

// "tmp" is compared with case. The base is joined as it stands; IsSafeLayoutBaseName is the check
// for names from outside.
std::string LayoutFilePath(const std::string& base) {
  if (base.empty() || base == "tmp") return g_PrivatePath + "pad\\tmp.spo";
  return g_PrivatePath + "pad\\" + base + ".sp";
}

// The length is counted in bytes, so a Chinese character uses up more than one of the 14. Refusing
// every "." also rules out ".." and a second extension.
bool IsSafeLayoutBaseName(const std::string& base) {
  if (base.empty() || base.size() > (std::size_t)kLayoutFileChars) return false;
  for (unsigned char c : base)
    if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '.' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      return false;
  return true;
}

// Web addresses pass on their scheme; "file:" addresses and plain paths are brought to one slash
// form and must then start with an allowed folder. A relative path gives false.
bool IsAllowedLayoutUrl(const std::string& url, const std::vector<std::string>& allowedFolders) {
  const std::string u = Trim(url);
  if (u.empty()) return false;
  for (unsigned char c : u)
    if (c < 0x20) return false;
  if (StartsWithNoCase(u, "http://") || StartsWithNoCase(u, "https://")) return u.size() > 8;
  std::string path;
  if (StartsWithNoCase(u, "file:")) {
    path = u.substr(5);
    while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
    if (path.size() > 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);   // file:///C:/...
  } else if (u.find("://") != std::string::npos || u.find(':') == 1 || u[0] == '/' || u[0] == '\\') {
    // A plain path (absolute, or a drive path); any other scheme is refused.
    if (u.find("://") != std::string::npos) return false;
    path = u;
  } else {
    return false;
  }
  path = FolderForm(path);
  path.pop_back();   // FolderForm added a final "/"
  // The folder test below compares beginnings only, and "C:/app/../x" begins with "C:/app/".
  // FolderForm has already turned "\" into "/", so that spelling is caught too.
  if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos ||
      (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
    return false;
  for (const std::string& folder : allowedFolders) {
    // An empty prefix would match every path.
    if (folder.empty()) continue;
    // The final "/" keeps the folder "C:/app" from matching "C:/apple/x".
    const std::string f = FolderForm(folder), p1 = FolderForm(ResolvePath(folder));
    if (StartsWithNoCase(path, f.c_str()) || StartsWithNoCase(path, p1.c_str())) return true;
  }
  return false;
}

void SetLayoutExtendedGroups(std::vector<std::string> names) { DsGroups() = std::move(names); }

// The table comes first, so a group named "ZX" gets the table's 808. With the groups "A" and "B",
// "HQGRID_B" gives 833. Groups after the 64th are not looked up.
int LayoutStyleFromKeyword(const std::string& keyword) {
  for (const style_key& s : kStyles)
    if (keyword == s.key) return s.code;
  const std::vector<std::string>& g = DsGroups();
  for (std::size_t i = 0; i < g.size() && i < 64; ++i)
    if (keyword == "HQGRID_" + g[i]) return 832 + (int)i;
  return -1;
}

std::string LayoutStyleKeyword(int style) {
  for (const style_key& s : kStyles)
    if (s.code == style) return s.key;
  const std::vector<std::string>& g = DsGroups();
  if (style >= 832 && style - 832 < (int)g.size()) return "HQGRID_" + g[(std::size_t)(style - 832)];
  return "";
}

// Looks for existence first, since a failed read alone does not tell a missing file from one that
// is there but cannot be read.
bool LayoutFileUnreadable(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(ResolvePath(path), ec);
  if (ec || !std::filesystem::exists(st)) return false;
  std::string text;
  return !ReadWholeFile(path, &text);
}

// The text read at the start only proves that the file can be read; the values come from the
// profile calls. The doc is built locally and moved at the end, so a false return leaves *out as
// it was.
bool ReadLayoutFile(const std::string& path, layout_doc* out, const std::vector<std::string>& urlFolders) {
  std::string text;
  if (!out || !ReadWholeFile(path, &text)) return false;
  layout_doc doc;
  bool present = false;
  doc.name = GbkToUtf8(Get(kSection, "Name", path));
  const std::string unitNum = Get(kSection, "UnitNum", path, &present);
  doc.UnitNum = present && !unitNum.empty() ? std::atoi(unitNum.c_str()) : 3;
  // A count beyond the page's units only makes refused splits.
  if (doc.UnitNum < 0) doc.UnitNum = 0;
  if (doc.UnitNum > 1024) doc.UnitNum = 1024;
  const std::string cmd = Get(kSection, "CmdNum", path, &present);
  doc.CmdNum = present && !cmd.empty() ? std::atoi(cmd.c_str()) : -1;
  doc.ShowShortCut = ProfileGetInt(kSection, "ShowShortCut", 1, path);
  doc.IsFixed = ProfileGetInt(kSection, "IsFixed", 0, path);
  for (int n = 1; n <= kLayoutGroups; ++n) {
    char key[32], def[32];
    std::snprintf(key, sizeof key, "GPSetCode_Code%d", n);
    std::snprintf(def, sizeof def, "1_60080%d", n - 1);
    doc.groupMarketCode[n - 1] = ProfileGetString(kSection, key, def, path);
  }
  layout_step prev;
  for (int n = 0; n < doc.UnitNum; ++n) {
    const std::string sec = "STEP" + std::to_string(n);
    const char* s = sec.c_str();
    layout_step st;
    // The six numbers: a present but empty value keeps the previous step's.
    auto number = [&](const char* key, const std::string& def, auto previous) -> std::string {
      bool there = false;
      std::string v = Get(s, key, path, &there);
      if (!there) return def;
      // Step 0 has no predecessor and takes the default. If STEP1 has SplitRatio=30 and STEP2 an
      // empty SplitRatio, both get 30. prev is stored after its corrections, so an inherited value
      // is already in range.
      if (v.empty()) return n > 0 ? previous() : def;
      return v;
    };
    st.SplitWhich = std::atoi(number("SplitWhich", std::to_string(n - 1), [&] { return std::to_string(prev.SplitWhich); }).c_str());
    // A step can only split one made before it; otherwise the latest is taken. Step 3 with
    // SplitWhich=7 gets 2, and step 0 ends up with -1.
    if (st.SplitWhich >= n || st.SplitWhich < 0) st.SplitWhich = n - 1;
    st.UnitType = Get(s, "UnitType", path);
    st.UnitStyle = Get(s, "UnitStyle", path);
    const int t = st.UnitType.empty() ? -2 : UnitTypeFromKeyword(st.UnitType.c_str());
    st.type = t == -2 ? -1 : t;
    const int style = st.UnitStyle.empty() ? -1 : LayoutStyleFromKeyword(st.UnitStyle);
    // A blank or unknown style falls back to type * 100 + 1, so type 3 gives 301. Without a type
    // of 1 or more it stays -1.
    st.style = style >= 0 ? style : (st.type >= 1 ? st.type * 100 + 1 : -1);
    st.HowToSplit = std::atoi(number("HowToSplit", "1", [&] { return std::to_string(prev.HowToSplit); }).c_str());
    if (st.HowToSplit > 1 || st.HowToSplit < -1) st.HowToSplit = 1;
    st.SplitRatio = (float)std::atof(number("SplitRatio", "50", [&] { return std::to_string(prev.SplitRatio); }).c_str());
    if (st.SplitRatio < 0.f || st.SplitRatio > 100.f) st.SplitRatio = 50.f;
    st.ShowGpNo = std::atoi(number("ShowGpNo", "1", [&] { return std::to_string(prev.ShowGpNo); }).c_str());
    st.IsContrallUnit = std::atoi(number("IsContrallUnit", "0", [&] { return std::to_string(prev.IsContrallUnit); }).c_str());
    st.IsLocked = std::atoi(number("IsLocked", "0", [&] { return std::to_string(prev.IsLocked); }).c_str());
    std::string v = Get(s, "Fixed_Width", path, &present);
    // An absent or empty key leaves -1, a negative number becomes 0. FormatLayoutFile writes at
    // least 0, so -1 does not survive a save.
    if (present && !v.empty()) st.Fixed_Width = std::max(0, std::atoi(v.c_str()));
    v = Get(s, "Fixed_Height", path, &present);
    if (present && !v.empty()) st.Fixed_Height = std::max(0, std::atoi(v.c_str()));
    if (st.type == 8 || st.type == 13) {
      st.GPType = ProfileGetInt(s, "GPType", 6, path);
      v = Get(s, "BlockFlag", path, &present);
      st.BlockFlag = !present ? 0 : v.empty() ? -1 : std::atoi(v.c_str());
      st.hasGrid = st.type == 8 ? 1 : 0;
    }
    if (st.type == 13) {
      st.SortNum = ProfileGetInt(s, "SortNum", 2, path);
      if (st.SortNum != 2 && st.SortNum != 3) st.SortNum = 2;
      st.SortOpt = ProfileGetString(s, "SortOpt", "012345678", path);
      // The first nine characters must be digits from 0 to 8. "0123" falls back to the default, a
      // longer text is cut to nine, and a repeated digit passes.
      bool ok = st.SortOpt.size() >= 9;
      for (std::size_t i = 0; ok && i < 9; ++i) ok = st.SortOpt[i] >= '0' && st.SortOpt[i] <= '8';
      st.SortOpt = ok ? st.SortOpt.substr(0, 9) : "012345678";
    }
    if (st.type == 1) {
      st.InitShowNum = ProfileGetInt(s, "InitShowNum", 0, path);
      st.WndNum = ProfileGetInt(s, "WndNum", 0, path);
      st.FXPeriod = ProfileGetInt(s, "FXPeriod", 4, path);
      if (st.FXPeriod < 1 || st.FXPeriod > 12) st.FXPeriod = 4;
      // A missing formula is stored as "", so that formulas[w - 1] stays with number w. At most
      // ten are read, even when WndNum is larger.
      for (int w = 1; w <= st.WndNum && w <= 10; ++w) {
        char key[16];
        std::snprintf(key, sizeof key, "Formula%02d", w);
        std::string f = Trim(Get(s, key, path));
        if (f.size() > 30) f.resize(30);
        st.formulas.push_back(f);
      }
    }
    if (st.type == 17) {
      std::string u = Get(s, "Url", path);
      // Cut before the check, so that the text checked is the text kept.
      if (u.size() > 258) u.resize(258);
      st.Url = IsAllowedLayoutUrl(u, urlFolders) ? Trim(u) : std::string();
    }
    doc.steps.push_back(st);
    prev = st;
  }
  *out = std::move(doc);
  return true;
}

// doc decides the units and the keys written here; keep supplies only what is left over. UnitNum
// comes from steps.size() and not from doc.UnitNum, so that the count matches the STEP sections.
std::string FormatLayoutFile(const layout_doc& doc, const std::string& keep) {
  std::vector<ini_section> old = SplitIni(keep);
  std::string text;
  // The head: the keys written here, then the old ones they do not replace.
  text += "[DEAFULTGP]\r\n";
  Line(&text, "Name", OneLine(Utf8ToGbk(doc.name)));
  for (int n = 1; n <= kLayoutGroups; ++n)
    if (!doc.groupMarketCode[n - 1].empty())
      Line(&text, "GPSetCode_Code" + std::to_string(n), OneLine(doc.groupMarketCode[n - 1]));
  Line(&text, "UnitNum", (int)doc.steps.size());
  if (doc.CmdNum >= 0) Line(&text, "CmdNum", doc.CmdNum);
  for (const ini_section& s : old) {
    if (!SameNoCase(s.name, kSection)) continue;
    for (const std::string& l : s.lines) {
      // Keys written above are not copied again, or the head would hold them twice. All old
      // GPSetCode_Code lines go, so a group that is empty in doc loses its old security as well.
      const std::string k = KeyOf(l);
      if (SameNoCase(k, "Name") || SameNoCase(k, "UnitNum") || StartsWithNoCase(k, "GPSetCode_Code") ||
          (doc.CmdNum >= 0 && SameNoCase(k, "CmdNum")))
        continue;
      text += l + "\r\n";
    }
  }
  for (std::size_t j = 0; j < doc.steps.size(); ++j) {
    const layout_step& st = doc.steps[j];
    text += "[STEP" + std::to_string(j) + "]\r\n";
    Line(&text, "SplitWhich", st.SplitWhich);
    Line(&text, "UnitType", OneLine(st.UnitType));
    Line(&text, "UnitStyle", OneLine(st.UnitStyle));
    Line(&text, "HowToSplit", st.HowToSplit);
    Line(&text, "SplitRatio", (int)st.SplitRatio);
    Line(&text, "ShowGpNo", st.ShowGpNo);
    Line(&text, "IsContrallUnit", st.IsContrallUnit);
    Line(&text, "IsLocked", st.IsLocked);
    Line(&text, "Fixed_Width", std::max(0, st.Fixed_Width));
    Line(&text, "Fixed_Height", std::max(0, st.Fixed_Height));
    if (st.type == 1) {
      Line(&text, "InitShowNum", st.InitShowNum);
      Line(&text, "WndNum", st.WndNum);
      Line(&text, "FXPeriod", st.FXPeriod);
      for (std::size_t w = 0; w < st.formulas.size() && w < 10; ++w) {
        char key[32];
        std::snprintf(key, sizeof key, "Formula%02d", (int)w + 1);
        Line(&text, key, OneLine(st.formulas[w]));
      }
    } else if (st.type == 13) {
      Line(&text, "SortNum", st.SortNum);
      Line(&text, "GPType", st.GPType);
      Line(&text, "SortOpt", OneLine(st.SortOpt));
    } else if (st.type == 8) {
      Line(&text, "GPType", st.GPType);
      Line(&text, "BlockFlag", st.BlockFlag);
    } else if (st.type == 17) {
      Line(&text, "Url", OneLine(st.Url));
    }
  }
  // Other sections of the old file (none of ours) stay at the end.
  for (const ini_section& s : old) {
    if (s.name.empty() || SameNoCase(s.name, kSection) || IsStepSection(s.name)) continue;
    text += "[" + s.name + "]\r\n";
    for (const std::string& l : s.lines) text += l + "\r\n";
  }
  return text;
}

bool WriteLayoutFile(const std::string& path, const layout_doc& doc, bool keepOthers) {
  if (IsReadOnlyFile(path)) return false;   // the user keeps this layout as it is
  std::string keep;
  // Going on with an empty keep would drop the other keys and sections of a file that exists but
  // could not be read.
  if (keepOthers && FileExists(path) && !ReadWholeFile(path, &keep)) return false;
  std::string dir = path.substr(0, path.find_last_of("\\/") + 1);
  if (!dir.empty()) MakeDirs(dir);
  return WriteFileAtomic(path, FormatLayoutFile(doc, keepOthers ? keep : std::string()));
}

// A missing file counts as a failure, so setting a key does not leave a layout file holding
// nothing else. The value goes out as given: the caller converts it to GBK and keeps line breaks
// out.
bool SetLayoutFileKey(const std::string& path, const char* key, const std::string& value) {
  if (!FileExists(path)) return false;
  return WritePrivateProfileString(kSection, key, value.c_str(), path.c_str()) != FALSE;
}
