// relation.dat with one group of related securities: the Shanghai share
// 600000 ("A股") and its Hong Kong share 00700 ("H股").
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "data/gbbq_table.h"

namespace kvtest {

inline std::string AhRelationFile() {
  relation_record r[2] = {};
  r[0].market = 1;
  std::memcpy(r[0].code, "600000", 6);
  std::memcpy(r[0].data + 17, "A\xB9\xC9", 3);
  r[1].market = 31;
  std::memcpy(r[1].code, "00700", 5);
  std::memcpy(r[1].data + 17, "H\xB9\xC9", 3);
  std::string file(2, '\0');
  const std::int16_t groups = 1, size = 2;
  std::memcpy(file.data(), &groups, 2);
  file.append((const char*)&size, 2);
  file.append((const char*)r, sizeof r);
  return file;
}

}  // namespace kvtest
