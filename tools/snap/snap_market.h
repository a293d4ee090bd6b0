// The fixture market of the snapshots: the simulator's securities from a
// fixed seed written as the cache files of a temporary per-user folder and
// loaded into g_StockTable, their quotes after a fixed number of steps, a
// fixed clock, and the dark standard colour scheme.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/stock_table.h"

class SnapMarket {
public:
  // seed and counts of the simulator's market; false when the table did not load.
  bool Build(unsigned seed, int szCount, int shCount);
  ~SnapMarket();
  const std::string& Folder() const { return m_folder; }

private:
  std::string m_folder;
  std::unique_ptr<CStockTable> m_table;
};

struct SimSecurity;
// The quote record of a simulated security's prices, volume and amount (no book).
quote_record SnapQuoteOf(const SimSecurity& s);

// 2024-01-05 10:30:00, a Friday in the morning session.
void InstallSnapClock();
// The colours of the dark standard scheme and the draw kit's objects built from them.
void InstallSnapScheme();
// The list colours of the dark scheme as the quote grid takes them: background,
// line, -, captions, sort arrow, rise, fall, level, code and name, volume, amount.
void InstallSnapListColours();

// Puts the first forty securities of the table into one region while it
// lives (the fixture's securities carry none); their regions come back after.
class SnapRegionOfFirst {
public:
  explicit SnapRegionOfFirst(std::int16_t region);
  ~SnapRegionOfFirst();
  SnapRegionOfFirst(const SnapRegionOfFirst&) = delete;
  SnapRegionOfFirst& operator=(const SnapRegionOfFirst&) = delete;

private:
  std::vector<std::pair<security_record*, std::int16_t>> m_saved;
};
