// ExecuteKbdChoice: carries out what the user picked in the keyboard spirit
// (a security, an indicator or special chart, a command or custom page, a
// sector, a chart style, an extended-market page, a fund). The choice is
// resolved here; where it goes (which view takes a security, how a command
// reaches the main frame) is the host's: the shell installs one. UI thread.
#pragma once
#include <cstdint>

struct security_record;

class IKbdChoiceHost {
public:
  virtual ~IKbdChoiceHost() = default;
  // A security of any market: the active view or page shows it, else it is
  // opened in the chart page (when the rights allow it).
  virtual void ShowSecurity(const security_record* s) = 0;
  // An indicator (20000 + i), special chart (32000 + i) or chart style
  // (29800 + i) candidate: to the active custom page when it shows one
  // security, else to the chart page.
  virtual void ShowChartCandidate(int candidate) = 0;
  // The main frame's view command; its result.
  virtual int SendViewCommand(int kind, int command) = 0;
  // A sector id (message 9001) to the active report or custom page, else the quote grid.
  virtual void ShowSector(int sectorId) = 0;
  // The main chart type of the user settings (0 K-line, 1 US bars, 2 close
  // line, 3 close stations, 4 tower) with hollow (0) or solid (1) rising bars.
  virtual void SetMainChartType(int type, int solidRising) = 0;
  // A command to the main frame (9300 + market id, 3050 + market index).
  virtual void FrameCommand(int command) = 0;
  // A fund of the fund table to the fund grid.
  virtual void SelectFund(const char* code) = 0;
};

// The host ExecuteKbdChoice uses (not owned); null makes every choice do nothing.
void SetKbdChoiceHost(IKbdChoiceHost* host);
IKbdChoiceHost* GetKbdChoiceHost();
// The host built on the open views (common/view_switch.h): Txt, AdvHq and
// Jbfx views and custom pages take securities, the rest opens the chart
// page; sectors go to the "His" view or the "Grid" view. Commands need the
// main frame: its SendViewCommand and FrameCommand do nothing here.
IKbdChoiceHost* DefaultKbdChoiceHost();

// Carries out one choice (kind and text as the keyboard spirit's items hold
// them). The host's result for command choices, else 0. A choice that no
// longer resolves (an unknown security, a hidden indicator, a key that is
// gone) does nothing.
int ExecuteKbdChoice(int kind, const char* text);
