// CRegistryFile: reads the tree-structured key file ("Registry ver:1.0
// (1999-9-28)", the server's sector file block.dat): an 84-byte header, a
// table of 100-byte node records linked by indices, and the values' bytes.
// Values are found by backslash-separated paths. Read-only: the only node the
// class creates itself is the root of an empty tree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct registry_header {
  char banner[64];
  std::int32_t table_offset;
  std::int32_t data_base;     // added to every node's data offset
  std::int32_t node_count;    // records in the file's table
  std::int32_t reserved;
  std::int32_t used;          // nodes in use
};
struct registry_node {
  char name[64];
  std::int32_t type;          // 0..63 keys, 64..127 values (64 + kind of data)
  std::int32_t data_ptr;      // not read
  std::int32_t length;
  std::int32_t offset;        // relative to the header's data base
  std::int32_t prev;
  std::int32_t next;
  std::int32_t parent;
  std::int32_t child;
  std::int32_t in_use;
};
#pragma pack(pop)
static_assert(sizeof(registry_header) == 84);
static_assert(sizeof(registry_node) == 100);
static_assert(offsetof(registry_node, type) == 64 && offsetof(registry_node, next) == 84 &&
              offsetof(registry_node, in_use) == 96);

class CRegistryFile {
public:
  static constexpr int kMaxNodes = 4096;
  static constexpr int kTypeKey = 0;
  static constexpr int kTypeValue = 64;
  static constexpr int kTypeAny = 256;

  explicit CRegistryFile(const char* banner);
  virtual ~CRegistryFile();
  CRegistryFile(const CRegistryFile&) = delete;
  CRegistryFile& operator=(const CRegistryFile&) = delete;

  // Reads the file (Windows-style path accepted). 0 on success; -1 for a wrong
  // banner, a table outside the file or larger than 4,096 nodes, a node whose
  // data lie outside the file, or a read error (state stays -1, lookups fail).
  // With createEmpty set, or when the file cannot be opened, starts an empty
  // tree holding only the key "Root" and returns 0.
  int Load(const char* path, short createEmpty);
  // Copies the node's data into out: min(length, outSize) bytes; text types
  // (3 and 67) get a NUL at min(length, outSize - 1). -1 when nothing is loaded,
  // the path is not found or the node carries no data (types 0 and 64); else 0.
  int GetValue(const char* path, char* out, int outSize);
  // "Block\" names the key Block under the root, "Block\Val" the value Val
  // under it. Node index or -1.
  int FindPath(const char* path);
  // A child of parentIndex with exactly this name whose type passes the filter
  // (0: keys, 64: values, 256: both, other: that exact type). Index or -1.
  int FindChild(const char* name, int parentIndex, int typeFilter);
  // Adds a node as the parent's first child (parent -1: a top node). Returns
  // its index, or -1 when the table is full.
  int AddNode(const char* name, int type, const void* data, int length, int parentIndex);

  short State() const { return state; }
  int NodesInUse() const { return header.used; }
  // The node record of an index in use, or null.
  const registry_node* Node(int index) const;
  // The node's data bytes (empty for keys).
  const std::vector<char>& NodeData(int index) const;

private:
  void Reset();

  registry_header header{};
  std::vector<registry_node> nodes;
  std::vector<std::vector<char>> data;   // each node's own copy of its data
  short state = -1;
  std::string banner;
};
