// The store of the user-drawn lines (line.dat) that both chart units share,
// and the analysis chart's table of special chart types. The chart code owns
// what the store holds; the ground floor only needs the one object to exist
// for the whole run.
#pragma once

// The drawn-lines store. Its records and file handling belong to the chart units.
class CDrawLineStore {
public:
  CDrawLineStore() = default;
  virtual ~CDrawLineStore() = default;
  CDrawLineStore(const CDrawLineStore&) = delete;
  CDrawLineStore& operator=(const CDrawLineStore&) = delete;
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
