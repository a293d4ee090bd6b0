/*
 * Collects named nodes in a flat vector and serialises them into one byte string. A node's index
 * in the vector is also its index in the file's table, so parents are given by the number Add
 * returned.
 */
#include "tests/support/key_file_builder.h"

#include <cstring>

#include "common/registry_file.h"

namespace kvtest {

int TreeBuilder::Add(const std::string& name, int type, const std::string& d, int parent) {
  nodes.push_back({name, type, d, parent});
  return (int)nodes.size() - 1;
}

std::string TreeBuilder::Build(const char* banner) const {
  registry_header h{};
  std::strncpy(h.banner, banner, sizeof h.banner - 1);
  h.table_offset = sizeof h;
  h.node_count = (int)nodes.size();
  h.used = (int)nodes.size();
  h.data_base = h.table_offset + h.node_count * (int)sizeof(registry_node);
  std::vector<registry_node> t(nodes.size());
  std::string blob;
  for (size_t i = 0; i < nodes.size(); ++i) {
    registry_node& r = t[i];
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, nodes[i].name.c_str(), 63);
    r.type = nodes[i].type;
    r.length = (int)nodes[i].data.size();
    // Taken before the value is appended, so offsets count from the start of the value area.
    r.offset = (int)blob.size();
    blob += nodes[i].data;
    r.prev = r.next = r.child = -1;
    r.parent = nodes[i].parent;
    r.in_use = 1;
  }
  // Runs backwards and puts each node at the head of its parent's list, so children 1 and 2 end up
  // linked 1, 2. Stops before the root, whose parent is -1.
  for (size_t i = nodes.size(); i-- > 1;) {
    registry_node& p = t[(size_t)nodes[i].parent];
    t[i].next = p.child;
    if (p.child >= 0) t[(size_t)p.child].prev = (int)i;
    p.child = (int)i;
  }
  std::string out((const char*)&h, sizeof h);
  out.append((const char*)t.data(), t.size() * sizeof(registry_node));
  return out + blob;
}

}  // namespace kvtest
