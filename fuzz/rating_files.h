// The institutions' rating files as the pop-up library reads them: the
// first byte picks the file (jggrade.dat, jgname.dat or jgdn.dat), the rest
// is its content, read through a fresh store and looked up; the diagnosis
// text is also parsed as it stands (deciphered).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/file_readers.h"
#include "fuzz/fuzz_entries.h"
#include "popup/rating_store.h"

namespace fuzz {

inline void RunRatingFiles(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  if (size == 0) return;
  static const char* const files[] = {"hq_cache/jggrade.dat", "hq_cache/jgname.dat", "hq_cache/jgdn.dat"};
  const char* file = files[data[0] % 3];
  PutFile(file, data + 1, size - 1);
  CRatingStore store(g_PrivatePath, 20261227, kRatingBuiltinKey);
  static rating_record found[100];
  store.FindRatings("600000", found, 100);
  const rating_record* ratings = nullptr;
  const int n = store.GetRatings(&ratings);
  for (int i = 0; i < n && i < 16; ++i) store.InstitutionName(ratings[i].institution);
  const diagnosis_record* d = nullptr;
  store.GetDiagnoses(&d);
  std::unique_ptr<diagnosis_record[]> parsed;
  int count = 0;
  CRatingStore::ParseDiagnoses(reinterpret_cast<const char*>(data), size, &parsed, &count);
  PutFile(file, nullptr, 0);
}

}  // namespace fuzz
