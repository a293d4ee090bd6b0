// Tree-structured key file reader.
#include "common/registry_file.h"

#include <cstring>

#include "platform/core/file_util.h"

namespace {

// Load skips the range check for these two types, so whatever their offset and length hold cannot
// fail the file.
bool HasData(std::int32_t type) { return type != 0 && type != 64; }
bool IsText(std::int32_t type) { return type == 3 || type == 67; }
// The three constants stand for ranges, not exact types: filter 64 accepts a node of type 67, and
// filter 0 accepts type 5. Any other filter must equal the type.
bool TypeMatches(std::int32_t type, int filter) {
  if (filter == CRegistryFile::kTypeKey) return type >= 0 && type <= 63;
  if (filter == CRegistryFile::kTypeValue) return type >= 64 && type <= 127;
  if (filter == CRegistryFile::kTypeAny) return type >= 0 && type <= 127;
  return type == filter;
}

}  // namespace

CRegistryFile::CRegistryFile(const char* b) : banner(b ? b : "") { Reset(); }

CRegistryFile::~CRegistryFile() = default;

// Both vectors get their full 4,096 entries here, so Load can copy a table straight into nodes and
// AddNode never has to grow them.
void CRegistryFile::Reset() {
  std::memset(&header, 0, sizeof header);
  nodes.assign(kMaxNodes, registry_node{});
  data.assign(kMaxNodes, {});
  state = -1;
}

const registry_node* CRegistryFile::Node(int index) const {
  if (index < 0 || index >= header.used || index >= kMaxNodes) return nullptr;
  return &nodes[(size_t)index];
}

const std::vector<char>& CRegistryFile::NodeData(int index) const {
  static const std::vector<char> kEmpty;
  if (index < 0 || index >= kMaxNodes) return kEmpty;
  return data[(size_t)index];
}

int CRegistryFile::Load(const char* path, short createEmpty) {
  Reset();
  std::string file;
  if (createEmpty || !path || !ReadWholeFile(path, &file)) {
    std::size_t n = banner.size() < sizeof header.banner - 1 ? banner.size() : sizeof header.banner - 1;
    std::memcpy(header.banner, banner.data(), n);
    // Reset left used at 0, so the root gets index 0, which is where FindPath starts.
    AddNode("Root", 0, nullptr, 0, -1);
    state = 0;
    return 0;
  }
  if (file.size() < sizeof header) return -1;
  std::memcpy(&header, file.data(), sizeof header);
  // The banner in the file may fill all 64 bytes; without this NUL the comparison below could read
  // past the array.
  header.banner[sizeof header.banner - 1] = 0;
  if (banner != header.banner) return -1;
  // Taken as 64-bit values so that the sum below cannot wrap. A table at offset 84 with 3 nodes
  // needs a file of at least 84 + 300 = 384 bytes.
  long long tableOffset = header.table_offset, count = header.node_count;
  if (tableOffset < 0 || count < 0 || count > kMaxNodes ||
      tableOffset + count * (long long)sizeof(registry_node) > (long long)file.size()) {
    header.used = 0;
    return -1;
  }
  if (count > 0) std::memcpy(nodes.data(), file.data() + tableOffset, (size_t)count * sizeof(registry_node));
  // The used count is read from the file separately from node_count. FindChild, Node and AddNode
  // take it as a bound or an index, so it is kept within the table.
  if (header.used < 0) header.used = 0;
  if (header.used > kMaxNodes) header.used = kMaxNodes;
  for (registry_node& n : nodes) n.name[sizeof n.name - 1] = 0;

  // Depth-first from the root; every node is visited once even in a table
  // whose links loop or point outside it.
  bool ok = true;
  // The walk copies data only for nodes that can be reached from node 0; others keep an empty
  // entry.
  std::vector<char> seen((size_t)kMaxNodes, 0);
  std::vector<int> pending;
  if (count > 0) pending.push_back(0);
  while (!pending.empty()) {
    int i = pending.back();
    pending.pop_back();
    // A link of -1 ends a chain here, and so does one beyond the table.
    if (i < 0 || i >= count || seen[(size_t)i]) continue;
    seen[(size_t)i] = 1;
    registry_node& n = nodes[(size_t)i];
    pending.push_back(n.next);
    pending.push_back(n.child);
    if (!HasData(n.type)) continue;
    // With data_base 1000, offset 20 and length 5 the value takes bytes 1020 to 1024, so the file
    // must hold at least 1025.
    long long begin = (long long)header.data_base + n.offset, len = n.length;
    if (len < 0 || begin < 0 || begin + len > (long long)file.size()) {
      ok = false;
      continue;
    }
    data[(size_t)i].assign(file.data() + begin, file.data() + begin + len);
  }
  if (!ok) {
    // One bad node rejects the whole file, so the values already copied are dropped too.
    data.assign(kMaxNodes, {});
    return -1;
  }
  state = 0;
  return 0;
}

// Follows the sibling links from the parent's first child; the first match wins when a name occurs
// twice. The step count ends a chain that loops.
int CRegistryFile::FindChild(const char* name, int parentIndex, int typeFilter) {
  if (!name || parentIndex < 0 || parentIndex > header.used - 1 || parentIndex >= kMaxNodes) return -1;
  int i = nodes[(size_t)parentIndex].child;
  for (int steps = 0; i >= 0 && i < kMaxNodes && steps < kMaxNodes; ++steps) {
    const registry_node& n = nodes[(size_t)i];
    if (std::strcmp(n.name, name) == 0 && TypeMatches(n.type, typeFilter)) return i;
    i = n.next;
  }
  return -1;
}

// Empty parts are dropped, so doubled or leading backslashes do not matter. A path has at most 6
// parts of 63 bytes each, the longest name a node can hold.
int CRegistryFile::FindPath(const char* path) {
  if (!path || !*path || header.used <= 0) return -1;
  std::string p(path);
  bool wantKey = p.back() == '\\';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t bs = p.find('\\', start);
    if (bs == std::string::npos) bs = p.size();
    if (bs > start) {
      std::string part = p.substr(start, bs - start);
      if (part.size() > 63) return -1;
      parts.push_back(part);
    }
    start = bs + 1;
  }
  if (parts.empty() || parts.size() > 6) return -1;
  int node = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    node = FindChild(parts[i].c_str(), node, kTypeKey);
    if (node < 0) return -1;
  }
  return FindChild(parts.back().c_str(), node, wantKey ? kTypeKey : kTypeValue);
}

int CRegistryFile::GetValue(const char* path, char* out, int outSize) {
  if (state != 0) return -1;
  int i = FindPath(path);
  if (i < 0 || !HasData(nodes[(size_t)i].type)) return -1;
  const std::vector<char>& d = data[(size_t)i];
  // Without a buffer the call only tells whether the path leads to a node with data.
  if (!out || outSize <= 0) return 0;
  std::size_t n = d.size() < (std::size_t)outSize ? d.size() : (std::size_t)outSize;
  if (n) std::memcpy(out, d.data(), n);
  // Five bytes of text give a NUL at out[5] in a buffer of 8; in a buffer of 4 it replaces the
  // last copied byte and leaves 3 characters.
  if (IsText(nodes[(size_t)i].type)) out[n < (std::size_t)outSize ? n : (std::size_t)outSize - 1] = 0;
  return 0;
}

// The new index is the used count before the call. The parent is checked only against the table
// size, so the caller must pass an index in use.
int CRegistryFile::AddNode(const char* name, int type, const void* bytes, int length, int parentIndex) {
  int i = header.used;
  if (i < 0 || i >= kMaxNodes) return -1;
  if (parentIndex >= kMaxNodes) return -1;
  registry_node& n = nodes[(size_t)i];
  std::memset(&n, 0, sizeof n);
  if (name) {
    std::size_t len = std::strlen(name);
    std::memcpy(n.name, name, len < sizeof n.name - 1 ? len : sizeof n.name - 1);
  }
  n.in_use = 1;
  n.type = type;
  n.length = length < 0 ? 0 : length;
  data[(size_t)i].assign((size_t)n.length, 0);
  if (bytes && n.length > 0) std::memcpy(data[(size_t)i].data(), bytes, (size_t)n.length);
  n.prev = -1;
  n.child = -1;
  if (parentIndex < 0) {
    n.next = -1;
    n.parent = -1;
  } else {
    registry_node& parent = nodes[(size_t)parentIndex];
    // The new node goes in front of its siblings: node 7 added to a parent whose first child is 3
    // gets next 3, node 3 gets prev 7, and the parent's child becomes 7.
    n.next = parent.child;
    if (parent.child >= 0 && parent.child < kMaxNodes) nodes[(size_t)parent.child].prev = i;
    parent.child = i;
    n.parent = parentIndex;
  }
  ++header.used;
  return i;
}
