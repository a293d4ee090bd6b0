// CRadarUnit, the market radar panel of a page: the radar events the alert
// engine logged (time, name, price, signal), newest at the bottom, paged
// with the arrow keys; Space or a double click opens the selected event's
// security. It reads the engine's log in place and requests nothing; while
// one lives the engine keeps testing the watch list's quotes. UI thread only.
#pragma once
#include <cstdint>

#include "pages/unit.h"

#include <string>

struct warn_event;

// The signal column: the kind's name, the condition formula's text, or a
// generic name for a kind or formula the engine does not know.
std::string RadarSignalText(int kind);

// user.ini LongHighLine: the selected row is marked by a line instead of a bar.
extern int g_RadarLongHighLine;

class CRadarUnit : public CUnit {
public:
  enum : UINT { kResetList = 137, kSettingsCommand = 33093 };
  static constexpr int kListTop = 49, kRowStep = 19;

  explicit CRadarUnit(const unit_create_info* info);
  ~CRadarUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void ResetFromLog();
  int GetCurrentStock() const;
  void Draw(CDC* dc);

  const warn_event* log = nullptr;
  int count = 0;
  int firstShown = 0, lastShown = -1, rowsPerPage = 0;
  int selection = -1;
  int iconX = 0;
  char code[7] = {};
  std::uint8_t marketByte = 0xFF;

private:
  void Paint();
  void OpenKept();
};

CUnit* CreateRadarUnit(const unit_create_info* info);
