// Writes the cached market files of a small market into a fresh temporary
// per-user folder (g_PrivatePath): security lists, quotes and order books of
// both exchanges and the extended-market tables, so that the table's loading,
// lookups and saving run on real files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "data/records.h"

namespace kvtest {

// A security of the two exchanges as the login dialog stores it.
security_record MakeSecurity(int market, const char* code, const char* nameGbk, float prevClose);
// An extended-market code record of ds_code.dat.
ds_code_record MakeDsCode(int marketId, const char* code, const char* nameGbk, int category, int decimals,
                          int timeId);
ds_market_record MakeDsMarket(int id, const char* longNameGbk, const char* shortName, int decimals);
ds_time_record MakeDsTime(int marketId, int open1, int close1, int open2, int close2, int dayBoundary);

class MarketCacheDir {
public:
  // Creates the folder (and hq_cache below it) and points g_PrivatePath at it.
  MarketCacheDir();
  // Removes the folder and clears g_PrivatePath.
  ~MarketCacheDir();
  MarketCacheDir(const MarketCacheDir&) = delete;
  MarketCacheDir& operator=(const MarketCacheDir&) = delete;

  const std::string& Dir() const { return m_dir; }
  // A file below the folder ("hq_cache/sz.tcu" style, forward slashes).
  std::string File(const std::string& rel) const { return m_dir + "/" + rel; }
  std::string Read(const std::string& rel) const;
  void Write(const std::string& rel, const std::string& bytes) const;
  bool Exists(const std::string& rel) const;

  // hq_cache\%sex.tnf with the 50-byte header and the records.
  void WriteTnf(int market, const std::vector<security_record>& recs, int listDate = 20240105) const;
  void WriteQuotes(int market, const std::vector<quote_record>& quotes) const;
  void WriteTh2(int market, const std::vector<quote_aux_record>& aux, const std::vector<order_queue_record>& queues) const;
  void WriteDsTables(const std::vector<ds_market_record>& markets, const std::vector<ds_time_record>& times,
                     const std::vector<ds_code_record>& codes) const;

  // A few securities of each exchange with their quotes, and (withDs) one
  // extended market "HK" (id 31, short name "KH") holding HSI and 00700.
  void WriteSampleMarket(bool withDs = true) const;
  // The sample's securities.
  static std::vector<security_record> SampleSz();
  static std::vector<security_record> SampleSh();

private:
  std::string m_dir;
};

}  // namespace kvtest
