// The store of the user-drawn lines (line.dat) that both chart units share,
// and the analysis chart's table of special chart types. All lines of all
// securities, periods and panes live in one block of fixed 298-byte records;
// line.dat is nothing but these records back to back.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/message.h"
#include "platform/core/win_types.h"

#pragma pack(push, 1)
// One user-drawn line. Anchor times: the bar's time word for the minute
// periods (low 16 bits month*100+day, high 16 bits minutes after midnight),
// YYYYMMDD for the day periods, the position 0..240 on the intraday chart
// (period 100). The text note (4118) keeps its text in the 200 bytes from
// offset 37 (time2 onwards), NUL at offset 237.
struct draw_line_record {
  uint8_t market;
  char code[8];         // NUL-terminated, or all 8 bytes for an 8-character code
  char pane_name[10];
  int16_t period;
  int32_t tool;
  int32_t time1;
  float value1;
  int32_t index;   // position in the store, -1 when marked deleted
  int32_t time2;
  float value2;
  int32_t time3[10];   // only [0] is used
  float value3[10];    // only [0] is used
  int32_t own_style;
  int32_t pen_width;
  int32_t pen_style;
  uint32_t colour;
  uint8_t reserved1[132];
  int32_t text_own_colour;
  int32_t text_width;
  int32_t text_height;
  int32_t text_size;
  uint32_t text_colour;
  int32_t text_entry_width;   // its top byte is the zero byte at 296
  uint8_t deleted;
};
#pragma pack(pop)
static_assert(sizeof(draw_line_record) == 298, "draw_line_record is 298 bytes");

constexpr int kDrawLineRecordSize = 298;
constexpr int kDrawLineMax = 30000;        // lines the store takes
constexpr int kDrawLineTextOffset = 37;    // text of a note
constexpr int kDrawLineTextMax = 200;      // bytes of text, NUL at offset 237
constexpr int kDrawLinePending = -10;      // index of the line being placed
constexpr int kIntradayPeriod = 100;       // period of the intraday chart's lines

// The text of a note in UTF-8; the record holds it in GBK, at most 200 bytes
// cut on a character, always terminated in memory.
std::string DrawLineText(const draw_line_record& r);
void SetDrawLineText(draw_line_record* r, const std::string& text);
// The checks of a stored line: a period the charts have (0..11, or the
// intraday chart's), a deleted flag of 0 or 1, and a code of printable ASCII
// (the pane name may fill its field: it is cut at load).
bool IsPlausibleDrawLine(const draw_line_record& r);
// True when any of count records (bytes as line.dat holds them) passes them:
// a line.dat with none is no file of lines.
bool HoldsAPlausibleLine(const void* records, int count);
// Bounded, terminator-safe comparisons of the fixed string fields.
bool DrawLineCodeIs(const draw_line_record& r, const char* code);
bool DrawLinePaneIs(const draw_line_record& r, const char* pane);
void SetDrawLineCode(draw_line_record* r, const char* code);
void SetDrawLinePane(draw_line_record* r, const char* pane);

class CDC;

// What some tools need besides the pixel points: the level tools the anchor
// values, the time-series tools the bar x offsets from the pane's left edge
// (null on the intraday chart, whose series run on the 240-step scale).
struct draw_tool_extra {
  float values[3] = {};
  const int* barX = nullptr;
  int barCount = 0;
};

// Hit codes of CDrawLineStore::HitTest.
constexpr int kDrawHitAnchor1 = 0, kDrawHitAnchor2 = 1, kDrawHitAnchor3 = 2, kDrawHitLine = 10, kDrawHitMiss = 20;

// The drawn-lines store. User-interface thread only.
class CDrawLineStore {
public:
  using MessageFn = int (*)(HWND owner, const char* text, UINT type);

  CDrawLineStore();
  ~CDrawLineStore();
  CDrawLineStore(const CDrawLineStore&) = delete;
  CDrawLineStore& operator=(const CDrawLineStore&) = delete;

  // The shell installs AppMessageBox; without it the platform box is used.
  void SetMessageFn(MessageFn fn) { m_msg = fn; }
  int Message(HWND owner, const char* text, UINT type) const;

  // Reads folder + "line.dat" (folder ends with its separator); a missing or
  // unreadable file leaves the store empty. Deleted records, negative indexes
  // and periods outside 0..11 are dropped.
  void Load(const std::string& folder);
  // Compacts and replaces line.dat through a temporary file renamed over it:
  // 1 when written or when the lines are as Load left them (the file is then
  // not touched: records Load dropped as damaged stay on disk), 0 before Load
  // or on any failure (the old file stays).
  int Save();
  const std::string& GetPath() const { return m_path; }
  int IsLoaded() const { return m_loaded; }

  int Reserve(int n);
  int AddLine(const draw_line_record* line);
  void DeleteLine(int i);
  void Compact();
  void DropBadPeriods();
  int GetLines(draw_line_record** out);
  int SetLines(const draw_line_record* src, int n);
  int GetItemCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  draw_line_record* GetLine(int i) { return i >= 0 && i < m_count ? &m_records[i] : nullptr; }
  int IsShown() const { return m_shown; }
  void SetShown(int shown) { m_shown = shown; }
  static int GetToolPointCount(int tool);

  // The figure of each tool (units/fxt/tools): pts holds 8 window points
  // (anchors P0..P2 and the extra points the chart prepares), n of them
  // valid; pane is in chart coordinates, moved by (dx, dy). PaintLine writes
  // the text note's drawn extent (and its default colour) into the record.
  void PaintLine(CDC* dc, draw_line_record* line, const POINT* pts, int n, RECT pane, int dx, int dy,
                 int dragging, int selected, const draw_tool_extra& extra);
  int HitTest(const draw_line_record* line, const POINT* pts, int n, int x, int y, RECT pane, int dx, int dy,
              const draw_tool_extra& extra);

  // Scratch figure points of the tool code.
  int32_t X[30] = {};
  int32_t Y[30] = {};

private:
  template <class Keep> void Squeeze(Keep keep);

  // A digest of the lines as the file holds them (after Load or the last
  // Save): a Save with nothing changed leaves the file alone.
  std::uint64_t ImageDigest() const;
  std::uint64_t m_fileDigest = 0;
  int m_fileDigestValid = 0;   // 0: the file was not read (missing): a save writes
  std::string m_path;
  int m_loaded = 0;
  draw_line_record* m_records = nullptr;
  int m_count = 0;
  int m_capacity = 0;
  int m_shown = 1;
  MessageFn m_msg = nullptr;
};
extern CDrawLineStore g_DrawLineStore;

// One special chart type: its name, its description and a hidden flag.
struct special_chart_entry {
  const char* name;
  const char* description;
  int hidden;
};
// "EQUVOL", "EQUK", "CAN", "OX", "OXHL", "TPO", "TBL", "TOW", in this order.
extern const special_chart_entry g_SpecialCharts[8];
extern const int g_SpecialChartCount;
