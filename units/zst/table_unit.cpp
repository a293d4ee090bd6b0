// The security of a table unit.
#include "units/zst/table_unit.h"

#include <cstring>

#include "common/globals.h"
#include "data/stock_table.h"

// Keeps a unit tied to its security by code and market while its stock number may go stale.
// SetStock stores the key; Current tries the stored number first, searches by key if the record
// there differs, and refreshes stockNo.
security_record* CTableUnit::Current() {
  if (stockNo == -1 || m_market < 0 || !g_StockTable) return nullptr;
  // Numbers from 10000 up are Ds stocks: 10003 asks for number 3.
  security_record* s = m_isDs ? g_StockTable->GetDsStock(stockNo - 10000) : g_StockTable->GetStockByIndex(stockNo);
  if (s && s->market == m_market && std::strncmp(s->code, m_code, sizeof m_code) == 0) return s;
  s = m_isDs ? g_StockTable->FindDsStock(m_market, m_code) : g_StockTable->FindStock(m_code, m_market);
  if (!s || s->market != m_market || std::strncmp(s->code, m_code, sizeof m_code) != 0) return nullptr;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return nullptr;
  stockNo = (std::int16_t)n;
  return s;
}

LRESULT CTableUnit::SetStock(WPARAM wParam, LPARAM lParam) {
  CUnit::ProcessMsg(UM_UNIT_SET_STOCK, wParam, lParam);
  std::memset(m_code, 0, sizeof m_code);
  m_market = -1;
  m_isDs = 0;
  if (stockNo != -1 && security) {
    // The last byte stays zero and ends the string.
    std::memcpy(m_code, security->code, sizeof m_code - 1);
    m_market = security->market;
    m_isDs = stockNo >= 10000 ? 1 : 0;
  }
  security = nullptr;
  return 1;
}

int CTableUnit::IsToday() const { return date <= 0 || date == g_ListDate; }
