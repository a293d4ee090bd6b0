// The folder tree of the formula library: folders of the technical
// indicators (group 0) and of the condition formulas (group 1), nested to
// any depth, each formula in at most one folder. The folders are kept in the
// library file with the formulas, read back only when every folder and every
// formula's folder checks out, and handed to the host as 44-byte records.
#include "libs/zeltar/zeltar_internal.h"

#include <algorithm>
#include <cstring>

using namespace zeltar;

// Keeps one vector of folders per group, in an order where a parent stands before its children.
// FolderTree::Add is the gate for new folders: lines read from text, built-in folders being merged
// and folders added through CalcInterface pass its checks before they are appended. The
// CalcInterface methods fetch the tree through Folders(), answer 0, -1 or an empty list when the
// group has none, and call SaveFormulas after a change. Removal edits the vector directly and
// moves child folders and formulas up to the removed folder's parent.
bool ZeltarGroupHasFolders(int group) { return group == ZELTAR_GROUP_INDICATOR || group == ZELTAR_GROUP_CONDITION; }

namespace zeltar {

namespace {

// A whole number of at most 3 digits, nothing else.
bool SmallNumber(const std::string& s, int* out) {
  // The three-digit limit also keeps atoi from overflowing; on failure *out is left untouched.
  if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::atoi(s.c_str());
  return true;
}

std::string TrimBlanks(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

}  // namespace

// The pointer aims into the group's vector, so a later Add or erase can invalidate it.
const ZeltarFolder* FolderTree::Find(int group, int id) const {
  const std::vector<ZeltarFolder>* v = Of(group);
  if (!v) return nullptr;
  for (const ZeltarFolder& f : *v)
    if (f.id == id) return &f;
  return nullptr;
}

bool FolderTree::Add(int group, const ZeltarFolder& f, std::string* why) {
  std::vector<ZeltarFolder>* v = Of(group);
  if (!v) return *why = "该公式组没有目录", false;
  // Ids start above the group numbers 0 and 1, so a parent equal to the group can only mean the
  // top level.
  if (f.id < ZELTAR_FOLDER_MIN_ID || f.id > ZELTAR_FOLDER_MAX_ID) return *why = "目录编号无效", false;
  if (Has(group, f.id)) return *why = "目录编号重复", false;
  // The parent must already be in the tree, which gives the parents-first order and rules out
  // cycles among added folders.
  if (f.parent != group && !Has(group, f.parent)) return *why = "上级目录不存在", false;
  const std::string name = TrimBlanks(f.name);
  const std::string gbk = ToGbk(name);
  if (gbk.empty()) return *why = "目录名称不能为空", false;
  // Length counts in GBK, not UTF-8: 17 Chinese characters take 34 bytes and fit, 18 take 36 and
  // do not.
  if (gbk.size() > (std::size_t)ZELTAR_FOLDER_NAME_BYTES) return *why = "目录名称太长(最多35字节)", false;
  // A line break in the name would split its #FOLDER line. The unsigned type matters: as negative
  // chars, UTF-8 bytes from 0x80 up would pass for control characters.
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7F) return *why = "目录名称含有控制字符", false;
  for (const ZeltarFolder& o : *v)
    if (o.parent == f.parent && EqualNoCase(o.name, name)) return *why = "同一目录下已有此名称", false;
  ZeltarFolder copy = f;
  copy.name = name;
  v->push_back(copy);
  return true;
}

// Accepts 0, meaning no folder, and checks the range only; whether the folder exists is left to
// CheckFormulaFolders.
bool ParseFolderId(const std::string& rest, int* id) {
  int v = 0;
  if (!SmallNumber(TrimBlanks(rest), &v) || v > ZELTAR_FOLDER_MAX_ID) return false;
  *id = v;
  return true;
}

bool ParseFolderLine(const std::string& rest, FolderTree* tree, std::string* why) {
  // <group> <id> <parent> <name...>
  std::string fields[3];
  std::size_t at = 0;
  for (std::string& field : fields) {
    while (at < rest.size() && rest[at] == ' ') ++at;
    const std::size_t end = rest.find(' ', at);
    // Each number must be followed by a space, so "0 5 0" fails here, while "0 5 0 " gets through
    // and Add refuses its empty name.
    if (end == std::string::npos) return *why = "#FOLDER needs a group, an id, a parent and a name", false;
    field = rest.substr(at, end - at);
    at = end;
  }
  int group = 0, id = 0, parent = 0;
  if (!SmallNumber(fields[0], &group) || !SmallNumber(fields[1], &id) || !SmallNumber(fields[2], &parent))
    return *why = "bad #FOLDER number", false;
  ZeltarFolder f;
  f.id = id;
  f.parent = parent;
  // The name is the whole rest of the line, inner spaces included: "0 5 0 My list" leaves " My
  // list", which Add trims.
  f.name = rest.substr(at);
  std::string reason;
  if (!tree->Add(group, f, &reason)) return *why = "bad #FOLDER: " + reason, false;
  return true;
}

bool CheckFormulaFolders(const FolderTree& tree, const std::vector<LibraryEntry>& entries, std::string* why) {
  for (const LibraryEntry& e : entries) {
    if (e.f.folder == 0) continue;
    // Looks only in the formula's own group, since the same id may exist in both.
    if (!tree.Has(e.f.group, e.f.folder)) {
      *why = "formula " + e.f.name + ": folder " + std::to_string(e.f.folder) + " does not exist";
      return false;
    }
  }
  return true;
}

std::string WriteFolders(const FolderTree& tree) {
  std::string o;
  for (int g = 0; g < 2; ++g)
    for (const ZeltarFolder& f : tree.groups[g])
      o += "#FOLDER " + std::to_string(g) + " " + std::to_string(f.id) + " " + std::to_string(f.parent) + " " + f.name +
           "\n";
  return o;
}

void MergeFolders(FolderTree* into, const FolderTree& builtin) {
  for (int g = 0; g < 2; ++g)
    for (const ZeltarFolder& f : builtin.groups[g]) {
      // On an equal id the folder already in the tree wins.
      if (into->Has(g, f.id)) continue;
      std::string why;
      into->Add(g, f, &why);   // refused (parent gone, name taken): the built-in folder stays out
    }
}

}  // namespace zeltar

long CalcInterface::GetTreeInfo(void* buffer, int group, int count) {
  const FolderTree* tree = Folders();
  const std::vector<ZeltarFolder>* v = tree ? tree->Of(group) : nullptr;
  if (!v) return 0;
  // A null buffer asks for the number of records, so the host can size its buffer first.
  if (!buffer) return (long)v->size();
  if (count <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(v->size(), (std::size_t)count);
  auto* out = static_cast<tag_TREEINFO*>(buffer);
  for (std::size_t i = 0; i < n; ++i) {
    tag_TREEINFO r;
    // Clears padding and unused name bytes too, so the host gets no stray stack contents.
    std::memset(&r, 0, sizeof r);
    r.id = (*v)[i].id;
    r.parent = (*v)[i].parent;
    CopyGbkField(r.name, sizeof r.name, ToGbk((*v)[i].name));
    std::memcpy(&out[i], &r, sizeof r);
  }
  return (long)n;
}

std::vector<ZeltarFolder> CalcInterface::GetFolders(int group) const {
  const FolderTree* tree = Folders();
  const std::vector<ZeltarFolder>* v = tree ? tree->Of(group) : nullptr;
  return v ? *v : std::vector<ZeltarFolder>();
}

long CalcInterface::AddFolder(int group, int parent, const std::string& nameUtf8, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  FolderTree* tree = Folders(true);
  if (!tree || !tree->Of(group)) {
    *error = "该公式组没有目录";
    return -1;
  }
  ZeltarFolder f;
  f.parent = parent;
  f.name = nameUtf8;
  // Takes the lowest free id and stops once f.id is set: with 2, 3 and 5 taken, it gives 4. Ids of
  // removed folders are thus reused.
  for (int id = ZELTAR_FOLDER_MIN_ID; id <= ZELTAR_FOLDER_MAX_ID && f.id == 0; ++id)
    if (!tree->Has(group, id)) f.id = id;
  if (f.id == 0) {
    *error = "目录太多";
    return -1;
  }
  if (!tree->Add(group, f, error)) return -1;
  SaveFormulas();
  return f.id;
}

int CalcInterface::RemoveFolder(int group, int id) {
  FolderTree* tree = Folders(true);
  std::vector<ZeltarFolder>* v = tree ? tree->Of(group) : nullptr;
  if (!v) return 0;
  auto it = std::find_if(v->begin(), v->end(), [&](const ZeltarFolder& f) { return f.id == id; });
  if (it == v->end()) return 0;
  // Read before the erase, which invalidates the iterator.
  const int parent = it->parent;
  v->erase(it);
  // Its folders take its place (their parent stays in front of them).
  for (ZeltarFolder& f : *v)
    if (f.parent == id) f.parent = parent;
  // Formulas mark the top level with 0, folders with the group number, so a parent of 1 in group 1
  // becomes 0. Formulas left behind would turn up in whichever folder next gets this id.
  MoveFormulasOutOf(group, id, parent == group ? 0 : parent);
  SaveFormulas();
  return 1;
}
