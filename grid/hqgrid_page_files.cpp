/*
 * Builds paths for cached page files and judges a file's age; ResolveCachePageFile joins a name to
 * the cache folder only after IsPlainPageFileName has accepted it.
 */
#include "grid/hqgrid_page_files.h"

#include <sys/stat.h>

#include "common/globals.h"
#include "platform/core/path.h"

int IsPlainPageFileName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return 0;
  for (unsigned char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return 0;
  }
  return 1;
}

std::string ResolveCachePageFile(const std::string& name) {
  if (!IsPlainPageFileName(name)) return {};
  return g_PrivatePath + "hq_cache\\" + name;
}

int IsPageFileRecent(const std::string& winPath, std::int64_t maxAgeSeconds, std::int64_t nowSeconds) {
  struct stat st {};
  if (::stat(ResolvePath(winPath).c_str(), &st) != 0) return 0;
  const std::int64_t age = nowSeconds - (std::int64_t)st.st_mtime;
  // With maxAgeSeconds 60, an age of 59 counts as recent and 60 no longer does.
  return age >= 0 && age < maxAgeSeconds ? 1 : 0;
}
