// CStrengthReport, the report "强弱分析报表" of the report analysis view: for
// every security of a list or sector its change over the last day, five
// look-back periods and a year from the local day files, less the change of
// a base security (the Shanghai composite unless a sector or special list is
// shown), with the last day's prices. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "grid/report_grid.h"

// The five look-back periods (user.ini [Other] QRParam1..5), each 1..299.
extern int g_StrengthParams[5];

// 0 today, 1..5 the periods, 6 the year, 7 open, 8 high, 9 low, 10 close, 11 amount.
struct strength_record {
  float v[12];
};

// The figures of a security from its n day bars (oldest first); no value
// (7654321) where the bars do not reach.
void ComputeStrength(const bar_record* bars, int n, const int params[5], strength_record* out);
// A period value clamped to 1..299.
int ClampStrengthParam(int value);

class CStrengthReport : public CReportGrid {
public:
  explicit CStrengthReport(const unit_create_info* info);
  void SetDomain(int sectorId, int listType) override;

  void Recalculate();
  void SetBaseStock(int stock);
  void SetBaseFromCurrent() { SetBaseStock(GetCurStock()); }
  void Sort() override;

  int BaseStock() const { return m_base; }
  bool Filled() const { return m_filled; }
  const strength_record* Record(int stockNumber) const;
  const strength_record& BaseRecord() const { return m_baseRecord; }
  std::string CellText(int row, int column) const override;
  // The text of the base line (the base security's own figures) in a column;
  // "" without a base.
  std::string BaseLineText(int column) const;
  int CodeColumn() const override { return 0; }
  std::string TitleText() const override;
  std::string ColumnTitle(int column) const override;

protected:
  int ReportColumnCount() const override { return 14; }
  std::string ExportTitle(int column) const override { return m_titles[column]; }
  // Only the line of the column titles sorts, not the base line under it.
  bool OnColumnTitles(int localY) const override {
    return localY >= titleLineHeight && localY < titleLineHeight + headerTextHeight;
  }

private:
  void Compute();
  bool ComputeStock(int stock, strength_record* out) const;
  void ApplyBase();
  void AdjustSizes() override;
  void DrawColumn(CDC* dc, int column) override;
  int ColumnWidth(int column) const override;
  float Value(int stock, int index) const;

  int m_date = -1;
  int m_base = -1, m_prevBase = -1;
  bool m_filled = false;
  std::string m_titles[14];
  strength_record m_baseRecord{};
  std::vector<strength_record> m_records;   // by stock number, sized by the rows
  std::vector<unsigned char> m_has;
};
