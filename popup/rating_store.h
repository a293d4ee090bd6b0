// The institutions' ratings, names and diagnoses that the after-login update
// brings into hq_cache (jggrade.dat, jgname.dat, jgdn.dat): read on first
// use, kept until the store goes. The files are outside input: every length
// and count is checked before a record is taken.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#pragma pack(push, 1)
struct rating_record {
  char code[7];               // 6 characters, byte 6 NUL
  std::int32_t institution;   // key into jgname.dat
  std::int32_t rating;        // 1 卖出 .. 5 买入, else none
  std::int32_t date;          // YYYYMMDD
  char target[21];            // target price text, byte 20 NUL
  float eps[3];               // this year, next year, the year after
};
struct institution_record {
  std::int32_t id;
  char name[21];              // byte 20 NUL
};
struct diagnosis_record {
  char code[7];
  std::int32_t institution;
  char note[36];
  std::int32_t date;
  char text[513];
};
#pragma pack(pop)
static_assert(sizeof(rating_record) == 52, "a rating record is 52 bytes");
static_assert(sizeof(institution_record) == 25, "an institution record is 25 bytes");
static_assert(sizeof(diagnosis_record) == 564, "a diagnosis record is 564 bytes");

// The cipher key's role in the settings ([CipherKeys] Ratings) and its default.
inline constexpr const char kRatingKeyRole[] = "Ratings";
inline constexpr const char kRatingBuiltinKey[] = "VAULTA19980624_MPQRZ";
// Files larger than this are not taken (the real ones are a few hundred KB).
inline constexpr std::int64_t kRatingFileLimit = 64ll << 20;

// The rating texts by value (1..5; anything else "无"), UTF-8.
const char* RatingText(int rating);

class CRatingStore {
public:
  // dataFolder ends with a backslash; today is YYYYMMDD; key the cipher key.
  CRatingStore(std::string dataFolder, int today, std::string key);
  ~CRatingStore();
  CRatingStore(const CRatingStore&) = delete;
  CRatingStore& operator=(const CRatingStore&) = delete;

  // Month 1-12, day 1-31, after 20060101 and not after today.
  bool IsValidRatingDate(int date) const;
  int Today() const { return m_today; }

  int LoadRatings();
  int GetRatings(const rating_record** out);   // count, -1 when the file cannot be loaded
  // Every valid-dated record of the code (whole-text comparison) in file order,
  // at most maximum; 0 for a null code, -1 when the table cannot be loaded.
  std::int16_t FindRatings(const char* code, rating_record* out, int maximum);

  int LoadInstitutions();
  int GetInstitutions(const institution_record** out);
  int LoadDiagnoses();
  int GetDiagnoses(const diagnosis_record** out);

  void FreeRatings();
  void FreeInstitutions();
  void FreeDiagnoses();
  void FreeAll();

  // The institution's name (GBK) by id; null when none has it.
  const char* InstitutionName(int id);

  // Parses deciphered diagnosis text into records; false when the separator
  // count is not a multiple of 4. Exposed for the tests and the fuzzer.
  static bool ParseDiagnoses(const char* text, std::size_t length, std::unique_ptr<diagnosis_record[]>* out,
                             int* count);

private:
  bool ReadFile(const char* relative, std::string* out) const;

  std::string m_folder;
  int m_today;
  std::string m_key;
  std::unique_ptr<rating_record[]> m_ratings;
  int m_ratingCount = 0;
  std::unique_ptr<institution_record[]> m_institutions;
  int m_institutionCount = 0;
  std::unique_ptr<diagnosis_record[]> m_diagnoses;
  int m_diagnosisCount = 0;
};
