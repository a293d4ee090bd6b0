#include "data/draw_line_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/settings_file.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"

CDrawLineStore g_DrawLineStore;

const special_chart_entry g_SpecialCharts[8] = {
    {"EQUVOL", "等量图", 0}, {"EQUK", "等量Ｋ线", 0}, {"CAN", "压缩图", 0},   {"OX", "圈叉图", 0},
    {"OXHL", "高低圈叉图", 0}, {"TPO", "四度空间", 0}, {"TBL", "新三价线", 0}, {"TOW", "宝塔线", 0},
};
const int g_SpecialChartCount = 8;

namespace {

// A fixed field read from the file may lack its terminator: never read past it.
std::string FieldString(const char* field, std::size_t size) {
  std::size_t n = strnlen(field, size);
  return std::string(field, n);
}

// A field compares equal when it holds s exactly; a field filled to its last
// byte (no terminator) holds size characters.
bool FieldIs(const char* field, std::size_t size, const char* s, bool mayFill) {
  if (!s) return false;
  std::size_t n = strnlen(s, size + 1);
  if (n > size || (n == size && !mayFill)) return false;
  return strnlen(field, size) == n && std::memcmp(field, s, n) == 0;
}

void FieldSet(char* field, std::size_t size, const char* s, bool mayFill) {
  std::memset(field, 0, size);
  if (!s) return;
  std::size_t n = strnlen(s, mayFill ? size : size - 1);
  std::memcpy(field, s, n);
}

char* TextArea(draw_line_record* r) { return reinterpret_cast<char*>(r) + kDrawLineTextOffset; }
const char* TextArea(const draw_line_record* r) { return reinterpret_cast<const char*>(r) + kDrawLineTextOffset; }

// Forces the terminators of the string fields of a record from the file.
void Terminate(draw_line_record* r) {
  // The code may fill its 8 bytes (extended markets); it is only ever read
  // with its length bounded.
  r->pane_name[sizeof r->pane_name - 1] = 0;
  if (r->tool == 4118) TextArea(r)[kDrawLineTextMax] = 0;
}

}  // namespace

bool IsPlausibleDrawLine(const draw_line_record& r) {
  if (!((r.period >= 0 && r.period <= 11) || r.period == kIntradayPeriod)) return false;
  if (r.deleted > 1) return false;
  // The code: printable ASCII up to its end or terminator, at least one.
  std::size_t len = 0;
  while (len < sizeof r.code && r.code[len] != 0) {
    const unsigned char c = (unsigned char)r.code[len];
    if (c < 0x21 || c > 0x7E) return false;
    ++len;
  }
  return len > 0;
}

bool HoldsAPlausibleLine(const void* records, int count) {
  const char* p = static_cast<const char*>(records);
  for (int i = 0; i < count; ++i) {
    draw_line_record r;
    std::memcpy(&r, p + (std::size_t)i * kDrawLineRecordSize, sizeof r);
    if (IsPlausibleDrawLine(r)) return true;
  }
  return false;
}

std::string DrawLineText(const draw_line_record& r) {
  return GbkToUtf8(FieldString(TextArea(&r), kDrawLineTextMax));
}

void SetDrawLineText(draw_line_record* r, const std::string& text) {
  if (!r) return;
  char* p = TextArea(r);
  std::memset(p, 0, kDrawLineTextMax + 1);
  std::string gbk = Utf8ToGbk(text);
  // Never cut a double-byte character in half.
  std::size_t n = GbkSafeLength(gbk, kDrawLineTextMax);
  std::memcpy(p, gbk.data(), n);
}

bool DrawLineCodeIs(const draw_line_record& r, const char* code) { return FieldIs(r.code, sizeof r.code, code, true); }
bool DrawLinePaneIs(const draw_line_record& r, const char* pane) {
  return FieldIs(r.pane_name, sizeof r.pane_name, pane, false);
}
void SetDrawLineCode(draw_line_record* r, const char* code) { FieldSet(r->code, sizeof r->code, code, true); }
void SetDrawLinePane(draw_line_record* r, const char* pane) { FieldSet(r->pane_name, sizeof r->pane_name, pane, false); }

CDrawLineStore::CDrawLineStore() = default;

CDrawLineStore::~CDrawLineStore() { std::free(m_records); }

int CDrawLineStore::Message(HWND owner, const char* text, UINT type) const {
  if (m_msg) return m_msg(owner, text, type);
  return PlatformMessageBox(text ? text : "", "", type);
}

void CDrawLineStore::Load(const std::string& folder) {
  m_path = folder + "line.dat";
  m_loaded = 1;
  m_count = 0;
  if (m_records) std::memset(m_records, 0, (std::size_t)m_capacity * kDrawLineRecordSize);
  m_fileDigest = 0;
  m_fileDigestValid = 0;
  std::string data;
  // A line.dat that is there but cannot be read is noted (the start tells the
  // user) and never replaced during the run: its lines stay on disk.
  if (!ReadSettingsFile(m_path, &data, (std::size_t)kDrawLineRecordSize * (kDrawLineMax + 1000))) {
    // An unreadable one: a run that draws nothing has nothing to report.
    m_fileDigestValid = IsSettingsFileGuarded(m_path) ? 1 : 0;
    m_fileDigest = ImageDigest();
    return;
  }
  int n = (int)(data.size() / kDrawLineRecordSize);
  // Records none of which could be a line (bytes of another file, junk) are
  // kept for the user as line.dat.bad; the run starts without lines.
  if (n > 0 && !HoldsAPlausibleLine(data.data(), n)) {
    SetDamagedSettingsFileAside(m_path);
    m_fileDigestValid = IsSettingsFileGuarded(m_path) ? 1 : 0;
    m_fileDigest = ImageDigest();
    return;
  }
  // From here the file was read: a save with no line changed leaves it be.
  m_fileDigest = ImageDigest();
  m_fileDigestValid = 1;
  if (n <= 0) return;
  if (!Reserve(n)) return;
  std::memcpy(m_records, data.data(), (std::size_t)n * kDrawLineRecordSize);
  m_count = n;
  for (int i = 0; i < n; ++i) {
    Terminate(&m_records[i]);
    if (m_records[i].deleted) m_records[i].index = -1;
  }
  Compact();
  DropBadPeriods();
  m_fileDigest = ImageDigest();
}

std::uint64_t CDrawLineStore::ImageDigest() const {
  // FNV-1a over the count and the records.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  const std::uint64_t n = (std::uint64_t)(m_count > 0 ? m_count : 0);
  mix(reinterpret_cast<const unsigned char*>(&n), sizeof n);
  if (m_records && n) mix(reinterpret_cast<const unsigned char*>(m_records), (std::size_t)n * kDrawLineRecordSize);
  return h;
}

int CDrawLineStore::Save() {
  if (!m_loaded) return 0;
  Compact();
  if (m_fileDigestValid && ImageDigest() == m_fileDigest) return 1;   // nothing changed since the file was read or written
  if (IsSettingsFileGuarded(m_path) || IsReadOnlyFile(m_path)) return 0;
  CAtomicFile f;
  if (!f.Open(m_path)) return 0;
  if (m_count > 0 && !f.Write(m_records, (std::size_t)m_count * kDrawLineRecordSize)) return 0;
  if (!f.Commit()) return 0;
  m_fileDigest = ImageDigest();
  m_fileDigestValid = 1;
  return m_loaded;
}

int CDrawLineStore::Reserve(int n) {
  if (n <= 0) return 0;
  if (m_records && m_capacity >= n) return 1;
  if (n > 0x7FFFFFFF / kDrawLineRecordSize - 200) return 0;
  int cap = n + 200;
  auto* block = static_cast<draw_line_record*>(std::calloc((std::size_t)cap, kDrawLineRecordSize));
  if (!block) return 0;
  if (m_records) std::memcpy(block, m_records, (std::size_t)m_capacity * kDrawLineRecordSize);
  std::free(m_records);
  m_records = block;
  m_capacity = cap;
  return 1;
}

int CDrawLineStore::AddLine(const draw_line_record* line) {
  if (!line) return 0;
  if (m_count >= kDrawLineMax) {
    Message(nullptr, "不能再画新的线了!", MB_ICONWARNING);
    return 0;
  }
  if (!Reserve(m_count + 1)) {
    Message(nullptr, "添加画线时内存不足!", MB_ICONWARNING);
    return 0;
  }
  m_records[m_count] = *line;
  m_records[m_count].index = m_count;
  ++m_count;
  return 1;
}

void CDrawLineStore::DeleteLine(int i) {
  if (i < 0) {
    for (int j = 0; j < m_count; ++j) m_records[j].index = -1;
  } else if (i < m_count) {
    m_records[i].index = -1;
  }
}

template <class Keep> void CDrawLineStore::Squeeze(Keep keep) {
  if (!m_records) return;
  int kept = 0;
  for (int i = 0; i < m_count; ++i) {
    if (!keep(m_records[i])) continue;
    if (kept != i) m_records[kept] = m_records[i];
    m_records[kept].index = kept;
    ++kept;
  }
  if (kept < m_count) std::memset(&m_records[kept], 0, (std::size_t)(m_count - kept) * kDrawLineRecordSize);
  m_count = kept;
}

void CDrawLineStore::Compact() {
  Squeeze([](const draw_line_record& r) { return r.index >= 0; });
}

void CDrawLineStore::DropBadPeriods() {
  Squeeze([](const draw_line_record& r) { return r.period >= 0 && r.period <= 11; });
}

int CDrawLineStore::GetLines(draw_line_record** out) {
  if (out) *out = m_records;
  return m_count;
}

int CDrawLineStore::SetLines(const draw_line_record* src, int n) {
  if (n > 0 && src) {
    if (!Reserve(n)) return 0;
    std::memmove(m_records, src, (std::size_t)n * kDrawLineRecordSize);
    if (n < m_count) std::memset(&m_records[n], 0, (std::size_t)(m_count - n) * kDrawLineRecordSize);
    m_count = n;
  } else {
    if (m_records) std::memset(m_records, 0, (std::size_t)m_capacity * kDrawLineRecordSize);
    m_count = 0;
  }
  return 1;
}

int CDrawLineStore::GetToolPointCount(int tool) {
  if (tool < 4106 || tool > 4130) return 0;
  switch (tool) {
    case 4118: return 1;
    case 4124: case 4125: case 4128: return 3;
    case 4126: return 0;
    default: return 2;
  }
}
