// The drawing layers of the intraday chart's third pane: the layer base with
// its rectangle and horizontal slot mapping, the total bid/ask sticks, and the
// technical-indicator pane computed by the formula engine over the day's
// one-minute records. The unit owns the layers and the records they draw.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "libs/zeltar/calc_interface.h"
#include "platform/core/win_types.h"
#include "net/series_records.h"

class CDC;
struct security_record;

class CChartLayer {
public:
  CChartLayer() = default;
  virtual ~CChartLayer() = default;
  CChartLayer(const CChartLayer&) = delete;
  CChartLayer& operator=(const CChartLayer&) = delete;

  virtual int SetData(const void* records, int count) { return 0; }
  virtual int Recalc() { return 0; }
  // 1 when something was drawn.
  virtual int Draw(CDC* dc, int kind) { return 0; }

  // A negative width or height becomes 0.
  void SetRect(int left, int width, int top, int height);
  void SetXScale(int slotCount, int slotOffset, int firstIndex);
  // Column of record i: left + trunc((offset + i - first + 1) x width / nSlots).
  int IndexToX(int i) const;

  int left = 0, width = 0, top = 0, height = 0;
  int slotOffset = 0, firstIndex = 0, slotCount = 0;
};

// Kind 5: the total bid and total ask volumes of the book per minute, and
// their half difference as sticks around the pane's middle.
class CStickLayer : public CChartLayer {
public:
  int SetData(const void* records, int count) override;
  int Draw(CDC* dc, int kind) override;
  void SetValueRange(double max, double min, int kind);
  int ValueToY(double v) const;

  int recordCount = 0;
  const minute_flow_record* records = nullptr;
  double rangeMax = 0, rangeMin = 0;
};

// The engine's missing value: never drawn, never counted.
inline bool IsMissingValue(float v) {
  std::uint32_t bits;
  static_assert(sizeof bits == sizeof v);
  __builtin_memcpy(&bits, &v, sizeof bits);
  return bits == 0xF8F8F8F8u;
}

// Kind 1: a technical indicator of formula group 0 over the minute records.
class CIndicatorLayer : public CChartLayer {
public:
  static constexpr int kMaxOutputs = 50;
  CIndicatorLayer();
  ~CIndicatorLayer() override;

  using CChartLayer::SetData;
  int SetData(const calc_bar_record* records, int count, const security_record* security);
  int SetIndicator(const char* name);
  int Recalc() override;
  int Draw(CDC* dc, int kind) override;
  int SetCursorX(int x);
  const char* GetTitleText();
  const char* GetIndicatorName() const { return m_info.name; }
  void GetValueRange(double* max, double* min);
  int ValueToY(double v) const;
  // The column of record i. The indicator's records hold the earlier days
  // of the multi-day view first, so the slot offset (the earlier days'
  // slots, for layers that hold today alone) is not added.
  int IndexToX(int i) const;

  // State for the unit and the tests.
  int HasData() const { return m_hasData; }
  int HasFormula() const { return m_hasFormula; }
  int Computed() const { return m_computed; }
  int OutputCount() const { return m_outputCount; }
  const float* Output(int i) const { return i >= 0 && i < kMaxOutputs ? m_outputs[i] : nullptr; }
  int RecordCount() const { return m_recordCount; }
  int Capacity() const { return m_capacity; }
  float Max() const { return m_max; }
  float Min() const { return m_min; }
  // The text-mark file read by drawing code 4 (default: g_PrivatePath + "PriText.dat").
  static void SetTextFile(const std::string& path);

private:
  void UpdateValueRange();
  bool Drawable() const;
  int DrawingCode(int output) const;
  void DrawLineOutput(CDC* dc, const float* v, COLORREF c, int w);
  void DrawSticks(CDC* dc, const float* v, int style, COLORREF c, int w);
  void DrawMarks(CDC* dc, const float* v, int style, COLORREF c);
  void DrawCode(CDC* dc, const float* v, int code, COLORREF c, int w);

  std::int16_t m_market = 0;
  char m_code[7] = {};
  int m_hasData = 0, m_hasFormula = 0, m_computed = 0;
  int m_formula = -1;
  int m_cursorIndex = -1;
  calc_bar_record* m_records = nullptr;
  int m_recordCount = 0, m_capacity = 0;
  tag_INDEXINFO m_info{};
  std::string m_title;
  int m_outputCount = 0;
  float* m_outputs[kMaxOutputs] = {};
  float m_max = 1.0f, m_min = -1.0f;
};

// Reads record k of the text-mark file (64-byte records, GBK text) into
// out[64] with its last byte forced to 0; a record number outside the file
// gives an empty text and 0.
int ReadTextMark(const std::string& path, int k, char out[64]);
