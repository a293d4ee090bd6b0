/*
 * Reads a served file whole from below a folder, checks names that come from requests, and makes
 * MD5 text of bytes. The reader tests the name itself and does not call SimServedNameOk.
 */
#include "tools/quote-sim/sim_files.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "libs/brenlo/md5.h"

bool SimReadServedFile(const std::string& dir, const std::string& name, std::string* out) {
  if (dir.empty() || name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    if (name.compare(pos, end - pos, "..") == 0 && end - pos == 2) return false;
    pos = end + 1;
  }
  std::ifstream in(dir + "/" + name, std::ios::binary);
  if (!in) return false;
  // Replaced only once the file has opened; a read error returns false, possibly with part of the
  // bytes already in *out.
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool SimServedNameOk(const std::string& name) {
  if (name.empty()) return false;
  std::size_t pos = 0;
  // The <= lets a trailing "/" count: for "a/" pos reaches 2, the size, and the empty last part is
  // refused.
  while (pos <= name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..") return false;
    // Unsigned, because std::isalnum is undefined for negative values.
    for (unsigned char c : part)
      if (!std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != '#') return false;
    pos = end + 1;
  }
  return true;
}

std::string SimMd5Text(const std::string& data) { return MD5_Buffer(data.data(), data.size()); }
