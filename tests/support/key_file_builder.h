// Key files (block.dat and the like) built in memory the way the server
// writes them: header, node table, then the values.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

inline constexpr const char* kRegistryBanner = "Registry ver:1.0 (1999-9-28)";

struct TreeBuilder {
  struct N {
    std::string name;
    int type;
    std::string data;
    int parent;
  };
  std::vector<N> nodes{{"Root", 0, "", -1}};
  // Adds a key below node parent; returns the new node's index.
  int Add(const std::string& name, int type, const std::string& d, int parent);
  // The whole file; children are linked in order of addition.
  std::string Build(const char* banner = kRegistryBanner) const;
};

}  // namespace kvtest
