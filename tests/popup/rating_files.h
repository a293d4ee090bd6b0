// Writers of the rating, institution and diagnosis files for the tests.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blowfish.h"
#include "popup/rating_store.h"

// strncpy adds no terminator when the code fills all six characters or the target all twenty, so
// those limits rely on the record being zeroed first.
inline rating_record MakeRating(const char* code, int institution, int rating, int date, const char* target = "12.50",
                                float eps0 = 0.5f, float eps1 = 0.6f, float eps2 = 0.7f) {
  rating_record r{};
  std::strncpy(r.code, code, 6);
  r.institution = institution;
  r.rating = rating;
  r.date = date;
  std::strncpy(r.target, target, 20);
  r.eps[0] = eps0;
  r.eps[1] = eps1;
  r.eps[2] = eps2;
  return r;
}

// Works on its own copy and enciphers whole blocks of 8 bytes. One rating record of 52 bytes gets
// 48 bytes enciphered, and its last 4 stay plain.
inline std::string Enciphered(std::string bytes, const char* key = kRatingBuiltinKey) {
  CBlowfish fish(key, (short)std::strlen(key));
  fish.Encrypt(bytes.data(), (unsigned)(bytes.size() / 8 * 8));
  return bytes;
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a store opens it.
  std::ofstream(p, std::ios::binary) << bytes;
}

// folder/hq_cache/<files>.
inline void WriteRatings(const std::filesystem::path& folder, const std::vector<rating_record>& rs,
                         const char* key = kRatingBuiltinKey) {
  // The file is the records' memory image, so a change to the layout of rating_record changes the
  // file too.
  WriteBytes(folder / "hq_cache" / "jggrade.dat",
             Enciphered(std::string((const char*)rs.data(), rs.size() * sizeof(rating_record)), key));
}
// Written plain, unlike the ratings and the diagnoses.
inline void WriteInstitutions(const std::filesystem::path& folder, const std::vector<institution_record>& is) {
  WriteBytes(folder / "hq_cache" / "jgname.dat", std::string((const char*)is.data(), is.size() * sizeof(institution_record)));
}
// The key is the built-in one; a test with its own key can write ratings only.
inline void WriteDiagnoses(const std::filesystem::path& folder, const std::string& text) {
  WriteBytes(folder / "hq_cache" / "jgdn.dat", Enciphered(text));
}
// The limit is 20 bytes, not characters: a Chinese name in GBK takes two bytes for each character.
inline institution_record MakeInstitution(int id, const char* name) {
  institution_record r{};
  r.id = id;
  std::strncpy(r.name, name, 20);
  return r;
}
