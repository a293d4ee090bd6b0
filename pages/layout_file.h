// Custom layout files (per-user folder, "pad\<name>.sp", the unnamed layout
// being built "pad\tmp.spo"): an INI text in GBK. [DEAFULTGP] names the
// layout, holds its shortcut number, its tab switch and the securities of
// its 20 stock groups; [STEP0] .. [STEP<UnitNum-1>] list the units: step 0
// makes the first unit, every further step splits the unit of an earlier
// step and puts its own unit into the new half. These functions read and
// write that text; the layout page replays and collects the steps. The
// files are outside input: names, keywords and addresses in them are
// checked here. Plain C++, UI thread only.
#pragma once
#include <string>
#include <vector>

inline constexpr int kLayoutGroups = 20;
inline constexpr int kLayoutNameBytes = 38;   // display name, GBK bytes
inline constexpr int kLayoutFileChars = 14;   // file base name

// One [STEPn] section as read or as to be written.
struct layout_step {
  int SplitWhich = -1;
  int type = -1;            // unit type code; -1 blank or unknown keyword
  int style = -1;
  std::string UnitType;     // the keywords as they stand in the file (written back as read
  std::string UnitStyle;    // when no unit of the type could be made)
  int HowToSplit = 1;
  float SplitRatio = 50.f;
  int ShowGpNo = 1;
  int IsContrallUnit = 0;
  int IsLocked = 0;
  int Fixed_Width = -1;     // -1: key absent
  int Fixed_Height = -1;
  int hasGrid = 0;          // GPType / BlockFlag of a grid unit (type 8)
  int GPType = 6;
  int BlockFlag = 0;
  int SortNum = 2;          // ranking unit (type 13)
  std::string SortOpt = "012345678";
  int InitShowNum = 0;      // analysis chart (type 1)
  int WndNum = 0;
  int FXPeriod = 4;
  std::vector<std::string> formulas;
  std::string Url;          // web unit (type 17); "" when refused
};

struct layout_doc {
  std::string name;         // display name, UTF-8 ("" when the file has none)
  int UnitNum = 3;
  int CmdNum = -1;          // -1: not written / absent
  int ShowShortCut = 1;
  int IsFixed = 0;
  std::string groupMarketCode[kLayoutGroups];   // "1_600800" ...
  std::vector<layout_step> steps;
};

// g_PrivatePath + "pad\" + base + ".sp"; "tmp" and "" give "pad\tmp.spo".
std::string LayoutFilePath(const std::string& base);
// A base name a layout file may have: 1 to 14 characters, none of "/", "\",
// ":", ".", no ".." and no control character. "tmp" is allowed (the unnamed layout).
bool IsSafeLayoutBaseName(const std::string& base);
// The address of a web unit taken from a file: http:// or https://, or a
// file: address / plain path that lies under one of the folders (the
// program's and the per-user folder); false for anything else.
bool IsAllowedLayoutUrl(const std::string& url, const std::vector<std::string>& allowedFolders);

// The style keyword map ("ZST_BIG" 0 ... "HQGRID_HKRELATE" 822, then one
// "HQGRID_<group>" per extended-market group at 832 + n). -1 when unknown.
int LayoutStyleFromKeyword(const std::string& keyword);
// The keyword of a style; "" for none.
std::string LayoutStyleKeyword(int style);
// The names of the extended-market groups, in their order (empty: none).
void SetLayoutExtendedGroups(std::vector<std::string> names);

// True when something is at path (a file without read rights, a folder ...)
// that cannot be read whole. Such a layout is not opened and its file is
// never written; a missing file gives false (a new layout may take its place).
bool LayoutFileUnreadable(const std::string& path);
// Reads the file; false when it cannot be opened (nothing is filled then).
// Applies every default and correction of the steps; a Url that is not
// allowed is dropped.
bool ReadLayoutFile(const std::string& path, layout_doc* out, const std::vector<std::string>& urlFolders);
// The file text for doc: [DEAFULTGP] first, then the steps. The keys of
// keep's [DEAFULTGP] that doc does not set (ShowShortCut, IsFixed,
// GPINDEX_VAR1, CmdNum when doc has none ...) and its sections other than
// STEPn stay; its old STEP sections go.
std::string FormatLayoutFile(const layout_doc& doc, const std::string& keep);
// Writes the layout file atomically; keepOthers: start from the file there is
// (see FormatLayoutFile), else from an empty one. False when the file could
// not be written or an existing one could not be read (it then stays as it was).
bool WriteLayoutFile(const std::string& path, const layout_doc& doc, bool keepOthers);
// Sets one key of [DEAFULTGP] in the file, atomically; false on failure.
bool SetLayoutFileKey(const std::string& path, const char* key, const std::string& value);
