// The premium statistic layers of the intraday chart's third pane: placed and
// cancelled orders (kinds 6, 7), active and large-order trades (8, 9), and
// the trade counts behind the move (10, 11). Each keeps a pointer into the
// unit's records and one value range per kind. UI thread only.
#pragma once
#include "units/zst/chart_layer.h"

// The two-kind layer all three share.
class CZstPairLayer : public CChartLayer {
public:
  explicit CZstPairLayer(int firstKind) : m_firstKind(firstKind) {}
  int SetData(const void* records, int count) override;
  void SetRange(double max, double min, int kind);
  int ValueToY(double v, int kind) const;
  int Serves(int kind) const { return kind == m_firstKind || kind == m_firstKind + 1; }
  double RangeMax(int kind) const { return Serves(kind) ? m_max[kind - m_firstKind] : 0; }
  double RangeMin(int kind) const { return Serves(kind) ? m_min[kind - m_firstKind] : 0; }

  int recordCount = 0;
  const void* records = nullptr;

protected:
  // 0 when the kind's range or the data leave nothing to draw.
  int CanDraw(int kind) const;
  int m_firstKind;
  double m_max[2] = {}, m_min[2] = {};
};

class CZstTocCsLayer : public CZstPairLayer {
public:
  CZstTocCsLayer() : CZstPairLayer(6) {}
  int Draw(CDC* dc, int kind) override;
};
class CZstIovLvolLayer : public CZstPairLayer {
public:
  CZstIovLvolLayer() : CZstPairLayer(8) {}
  int Draw(CDC* dc, int kind) override;
};
class CZstTnLtnLayer : public CZstPairLayer {
public:
  CZstTnLtnLayer() : CZstPairLayer(10) {}
  int Draw(CDC* dc, int kind) override;
};

// Series A and B of kinds 8 to 11 at a record (sums as the kinds define them).
double TradeSeriesA(const minute_order_record& r, int kind);
double TradeSeriesB(const minute_order_record& r, int kind);
