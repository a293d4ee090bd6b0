// Reading and looking up the rating, institution and diagnosis files.
#include "popup/rating_store.h"

#include <cstring>
#include <fstream>
#include <new>

#include "common/blowfish.h"
#include "platform/core/path.h"

namespace {

// Deciphers the whole 8-byte blocks from the start; a shorter tail is plain.
void Decipher(const std::string& key, char* data, std::size_t length) {
  // With an empty key the bytes stay exactly as they were read.
  if (key.empty()) return;
  // The cipher takes the key length as a short, so it is capped at 0x7fff; a longer length would
  // turn negative in the cast.
  CBlowfish fish(key.data(), (short)(key.size() > 0x7fff ? 0x7fff : key.size()));
  // Rounds down to whole blocks: of 20 bytes the first 16 are deciphered and the last 4 are left
  // alone.
  fish.Decrypt(data, (unsigned)(length / 8 * 8));
}

// The decimal value at the start of a field (sign and digits; nothing else counts).
std::int32_t FieldNumber(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  bool negative = false;
  // Steps over one sign of either kind and remembers only whether it was a minus.
  if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  std::int64_t v = 0;
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
    v = v * 10 + (p[i] - '0');
    // Clamping after each digit keeps v * 10 far inside 64 bits and the result inside 32:
    // "99999999999" gives 2147483647, and with a minus -2147483647.
    if (v > 0x7fffffff) v = 0x7fffffff;
  }
  return (std::int32_t)(negative ? -v : v);
}

// room counts the terminator, so it must be at least 1: a 7-byte field takes 6 characters, and
// anything longer is cut.
void CopyField(char* to, std::size_t room, const char* from, std::size_t n) {
  if (n > room - 1) n = room - 1;
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

const char* RatingText(int rating) {
  switch (rating) {
    case 1: return "卖出";
    case 2: return "减持";
    case 3: return "持有";
    case 4: return "增持";
    case 5: return "买入";
    default: return "无";
  }
}

CRatingStore::CRatingStore(std::string dataFolder, int today, std::string key)
    : m_folder(std::move(dataFolder)), m_today(today), m_key(std::move(key)) {}

CRatingStore::~CRatingStore() { FreeAll(); }

bool CRatingStore::IsValidRatingDate(int date) const {
  // 20240315 / 100 is 202403, whose last two digits give month 3; the day is 15. Days are not
  // matched to the month's length, so 31 passes in each month.
  const int month = date / 100 % 100, day = date % 100;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && date > 20060101 && date <= m_today;
}

// Takes the file whole or not at all: on each failure out is left empty and the result is false.
bool CRatingStore::ReadFile(const char* relative, std::string* out) const {
  out->clear();
  std::ifstream f(ResolvePath(m_folder + relative), std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  // tellg gives -1 on failure, so this test covers that as well as an empty file.
  if (size <= 0 || size > kRatingFileLimit) return false;
  f.seekg(0);
  try {
    out->resize((std::size_t)size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  f.read(out->data(), size);
  if (f.gcount() != size) {
    out->clear();
    return false;
  }
  return true;
}

// Returns 1 when the table is in memory, else 0. A failure is not remembered, so the next call
// tries the file again.
int CRatingStore::LoadRatings() {
  if (m_ratings && m_ratingCount > 0) return 1;
  FreeRatings();
  std::string bytes;
  if (!ReadFile("hq_cache\\jggrade.dat", &bytes) || bytes.size() % sizeof(rating_record) != 0) return 0;
  // Runs over the file as one stream, not record by record: 52 is not a multiple of 8, so cipher
  // blocks straddle record borders.
  Decipher(m_key, bytes.data(), bytes.size());
  const int n = (int)(bytes.size() / sizeof(rating_record));
  m_ratings.reset(new (std::nothrow) rating_record[(std::size_t)n]);
  if (!m_ratings) return 0;
  std::memcpy(m_ratings.get(), bytes.data(), bytes.size());
  for (int i = 0; i < n; ++i) {
    // The terminators are forced, not trusted to the file, because strcmp and later readers of the
    // text stop only at a NUL.
    m_ratings[i].code[6] = 0;
    m_ratings[i].target[20] = 0;
  }
  m_ratingCount = n;
  return 1;
}

// The pointer lent out belongs to the store and dies with FreeRatings, FreeAll or the store
// itself.
int CRatingStore::GetRatings(const rating_record** out) {
  if (out) *out = nullptr;
  if (!LoadRatings()) return -1;
  if (out) *out = m_ratings.get();
  return m_ratingCount;
}

// With a null out it only counts the matches. The cap of 0x7fff keeps the count within the 16-bit
// result.
std::int16_t CRatingStore::FindRatings(const char* code, rating_record* out, int maximum) {
  if (!code) return 0;
  if (!LoadRatings()) return -1;
  int found = 0;
  if (maximum > 0x7fff) maximum = 0x7fff;
  for (int i = 0; i < m_ratingCount && found < maximum; ++i) {
    const rating_record& r = m_ratings[i];
    if (std::strcmp(r.code, code) != 0 || !IsValidRatingDate(r.date)) continue;
    if (out) out[found] = r;
    ++found;
  }
  return (std::int16_t)found;
}

// Works as LoadRatings does, except that this file is not enciphered.
int CRatingStore::LoadInstitutions() {
  if (m_institutions && m_institutionCount > 0) return 1;
  FreeInstitutions();
  std::string bytes;
  if (!ReadFile("hq_cache\\jgname.dat", &bytes) || bytes.size() % sizeof(institution_record) != 0) return 0;
  const int n = (int)(bytes.size() / sizeof(institution_record));
  m_institutions.reset(new (std::nothrow) institution_record[(std::size_t)n]);
  if (!m_institutions) return 0;
  std::memcpy(m_institutions.get(), bytes.data(), bytes.size());
  for (int i = 0; i < n; ++i) m_institutions[i].name[20] = 0;
  m_institutionCount = n;
  return 1;
}

int CRatingStore::GetInstitutions(const institution_record** out) {
  if (out) *out = nullptr;
  if (!LoadInstitutions()) return -1;
  if (out) *out = m_institutions.get();
  return m_institutionCount;
}

// Linear search in which the first record with the id wins; the name points into the store's
// table.
const char* CRatingStore::InstitutionName(int id) {
  if (!LoadInstitutions()) return nullptr;
  for (int i = 0; i < m_institutionCount; ++i)
    if (m_institutions[i].id == id) return m_institutions[i].name;
  return nullptr;
}

// A record is code|institution|note|date|text, with nothing between its text and the next code. In
// "600000|12|A|20240105|good000001|7|B|20240108|fine" 8 separators make 2 records, and the fifth
// field splits into "good" and "000001".
bool CRatingStore::ParseDiagnoses(const char* text, std::size_t length, std::unique_ptr<diagnosis_record[]>* out,
                                  int* count) {
  out->reset();
  *count = 0;
  std::size_t separators = 0;
  for (std::size_t i = 0; i < length; ++i) separators += text[i] == '|';
  if (separators % 4 != 0) return false;
  const std::size_t n = separators / 4;
  // One spare element keeps the array from being empty; text without separators succeeds with a
  // count of 0.
  std::unique_ptr<diagnosis_record[]> records(new (std::nothrow) diagnosis_record[n + 1]);
  if (!records) return false;
  std::memset(records.get(), 0, (n + 1) * sizeof(diagnosis_record));
  std::size_t at = 0;
  // The next field from the cursor up to its separator (which must be there:
  // the count above guarantees it for every field read here).
  auto field = [&](const char** p, std::size_t* len) {
    const char* start = text + at;
    const void* bar = std::memchr(start, '|', length - at);
    const std::size_t end = bar ? (std::size_t)((const char*)bar - text) : length;
    *p = start;
    *len = end - at;
    at = end < length ? end + 1 : length;
  };
  for (std::size_t k = 0; k < n; ++k) {
    const char* p;
    std::size_t len;
    field(&p, &len);
    // The field holds the previous record's text and then this record's code.
    const std::size_t codeLen = len < 6 ? len : 6;
    CopyField(records[k].code, sizeof records[k].code, p + len - codeLen, codeLen);
    // The previous text can be stored only now, once the code at the end of the field has been cut
    // off. It keeps at most 512 bytes.
    if (k > 0) CopyField(records[k - 1].text, sizeof records[k - 1].text, p, len - codeLen);
    field(&p, &len);
    records[k].institution = FieldNumber(p, len);
    field(&p, &len);
    CopyField(records[k].note, sizeof records[k].note, p, len);
    field(&p, &len);
    records[k].date = FieldNumber(p, len < 9 ? len : 9);
  }
  // No code follows the last text, so all that remains belongs to it.
  if (n > 0) CopyField(records[n - 1].text, sizeof records[n - 1].text, text + at, length - at);
  *out = std::move(records);
  *count = (int)n;
  return true;
}

// A file that parses to no records returns 1 but is read again on the next call, as the count is
// still 0.
int CRatingStore::LoadDiagnoses() {
  if (m_diagnoses && m_diagnosisCount > 0) return 1;
  FreeDiagnoses();
  std::string bytes;
  if (!ReadFile("hq_cache\\jgdn.dat", &bytes)) return 0;
  Decipher(m_key, bytes.data(), bytes.size());
  if (!ParseDiagnoses(bytes.data(), bytes.size(), &m_diagnoses, &m_diagnosisCount)) {
    FreeDiagnoses();
    return 0;
  }
  return 1;
}

int CRatingStore::GetDiagnoses(const diagnosis_record** out) {
  if (out) *out = nullptr;
  if (!LoadDiagnoses()) return -1;
  if (out) *out = m_diagnoses.get();
  return m_diagnosisCount;
}

// Pointers from GetRatings are dead after this; the next load reads the file afresh.
void CRatingStore::FreeRatings() {
  m_ratings.reset();
  m_ratingCount = 0;
}
void CRatingStore::FreeInstitutions() {
  m_institutions.reset();
  m_institutionCount = 0;
}
void CRatingStore::FreeDiagnoses() {
  m_diagnoses.reset();
  m_diagnosisCount = 0;
}
void CRatingStore::FreeAll() {
  FreeRatings();
  FreeInstitutions();
  FreeDiagnoses();
}
