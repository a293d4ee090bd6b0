/*
 * Makes a uniquely named folder for a test, writes and reads files below it in binary, and removes
 * the tree with the object; the path keeps its trailing slash, so names are simply appended.
 */
#include "temp_dir_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kvtest-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  m_path = std::string(buf.data()) + "/";
}

TempDir::~TempDir() {
  // With an error_code a failed removal is not thrown out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Put(const std::string& name, const std::string& data) const {
  std::filesystem::path p(m_path + name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << data;
  return p.string();
}

std::string TempDir::Get(const std::string& name) const {
  std::ifstream f(m_path + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
