// The files of one corpus (fuzz/corpus/<name>/ of the source tree named by
// KIVW_SOURCE_DIR) for the replay tests.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzz {

inline std::vector<std::filesystem::path> CorpusFiles(const char* corpus) {
  const char* src = std::getenv("KIVW_SOURCE_DIR");
  std::vector<std::filesystem::path> files;
  if (!src) return files;
  const std::filesystem::path dir = std::filesystem::path(src) / "fuzz" / "corpus" / corpus;
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

inline std::vector<std::uint8_t> ReadCorpusFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace fuzz
