// The file readers that take bytes from outside (downloaded, copied in or
// left damaged by a crash) as the fuzzers and the corpus replay test drive
// them: the bytes go into the file each reader opens, in the data folder of
// fuzz::ReaderWorld, and every reader and lookup runs over it. Any bytes in,
// no crash, no read or write out of bounds, no hang.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blowfish.h"
#include "common/globals.h"
#include "common/ini_cache.h"
#include "common/registry_file.h"
#include "data/base_data.h"
#include "data/block.h"
#include "data/gbbq_table.h"
#include "data/history_file.h"
#include "data/industry_table.h"
#include "data/stock_table.h"
#include "fuzz/fuzz_entries.h"
#include "libs/brenlo/kiv_ini.h"
#include "libs/garth/garth.h"
#include "platform/core/profile.h"

namespace fuzz {

// Writes the bytes to <data folder>/<name> (sub-folders created) and returns
// the path; empty when the folder is not there.
inline std::string PutFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string root = g_PrivatePath;
  if (root.empty()) return std::string();
  const std::filesystem::path p = std::filesystem::path(root) / name;
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  if (size) f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
  return p.string();
}

// Up to max "section/key" pairs as the text names them (lines "[x]" and "k=v").
inline std::vector<std::pair<std::string, std::string>> NamedKeys(const std::uint8_t* data, std::size_t size,
                                                                  std::size_t max) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string section;
  std::size_t at = 0;
  while (at < size && out.size() < max) {
    std::size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    std::string line(reinterpret_cast<const char*>(data) + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 200) continue;
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
      out.emplace_back(section, line.substr(0, eq));
    }
  }
  return out;
}

// INI files through the profile functions and the in-memory reader.
inline void RunProfileReader(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string path = PutFile("fuzz.ini", data, size);
  if (path.empty()) return;
  char buf[512];
  std::vector<char> names(4096);
  GetPrivateProfileString(nullptr, nullptr, "", names.data(), (DWORD)names.size(), path.c_str());
  // Every section's key names and the first keys' values.
  int sections = 0;
  for (const char* s = names.data(); *s && sections < 16; s += std::strlen(s) + 1, ++sections) {
    std::vector<char> keys(4096);
    GetPrivateProfileString(s, nullptr, "", keys.data(), (DWORD)keys.size(), path.c_str());
    int n = 0;
    for (const char* k = keys.data(); *k && n < 16; k += std::strlen(k) + 1, ++n) {
      GetPrivateProfileString(s, k, "d", buf, 8, path.c_str());
      GetPrivateProfileString(s, k, "d", buf, sizeof buf, path.c_str());
      GetPrivateProfileInt(s, k, -7, path.c_str());
    }
    GetPrivateProfileSection(s, buf, sizeof buf, path.c_str());
  }
  CIniCache cache(1);
  cache.Load(path.c_str());
  for (const auto& [s, k] : NamedKeys(data, size, 16)) {
    cache.GetInt(s.c_str(), k.c_str(), 5, path.c_str());
    CIniCache::ParseInt(k.c_str());
  }
  // A write keeps every other line of whatever the file holds.
  WritePrivateProfileString("Fuzz", "Key", "1", path.c_str());
  WritePrivateProfileString("Fuzz", nullptr, nullptr, path.c_str());
}

// dBase tables through the table library and the base-data reader.
inline void RunDbfReader(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string path = PutFile("hq_cache/base.dbf", data, size);
  if (path.empty()) return;
  {
    DBFINFO info;
    if (OpenBase(&info, path.c_str(), DBF_MODE_BINARY) == 0) {
      char out[300];
      std::string s;
      for (long i = 0; i < 64 && Skip(1, &info) == 0; ++i) {
        IsDeleted(&info);
        for (const DBFFIELD& f : info.fields) {
          GetFieldStr(&info, f.name, out, sizeof out);
          GetFieldStr2(&info, f.name, out, 4);
          GetFieldString(&info, f.name, &s);
        }
        GetFieldStr(&info, "NOSUCHCOL", out, sizeof out);
      }
      Skip(-1, &info);
      ReadDbf(&info, info.recordCount);
      ReadDbf(&info, info.headerRecordCount + 1);
      ReadDbf(&info, 0);
    }
    CloseBase(&info);
  }
  if (g_StockTable) LoadBaseDbf(*g_StockTable, path);
}

// hq_cache\gbbq: the first byte chooses whether the rest is taken as the file
// itself or as plain records that are enciphered first (so the records'
// contents, not only the header, are under the fuzzer's control).
inline void RunGbbqReader(const std::uint8_t* data, std::size_t size) {
  const ReaderWorld& world = ReaderWorld::Get();
  if (size == 0) return;
  std::vector<std::uint8_t> file(data + 1, data + size);
  if (data[0] & 1) {
    const std::size_t n = file.size() / sizeof(gbbq_record);
    std::vector<std::uint8_t> enc(4 + n * sizeof(gbbq_record));
    const std::int32_t count = (std::int32_t)n;
    std::memcpy(enc.data(), &count, 4);
    const std::string key = GetCipherKey(kGbbqKeyRole, kGbbqBuiltinKey);
    CBlowfish bf(key.data(), (short)key.size());
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char* rec = enc.data() + 4 + i * sizeof(gbbq_record);
      std::memcpy(rec, file.data() + i * sizeof(gbbq_record), sizeof(gbbq_record));
      bf.Encrypt(rec, 24);
    }
    file.swap(enc);
  }
  PutFile("hq_cache/gbbq", file.data(), file.size());
  PutFile("hq_cache/relation.dat", data, size);
  PutFile("hq_cache/profile.dat", data, size);
  CGbbqTable table;
  if (table.Load() < 0) return;
  static gbbq_record out[64];
  for (const security_record* s : {world.Stock(0, "000001"), world.Stock(1, "600000"), world.Stock(1, "510050")}) {
    if (!s) continue;
    table.GetCapitalChanges(s, out, 64, 0);
    table.GetCapitalChanges(s, out, 64, 1);
    float a = 0, b = 0;
    table.GetShareCapital(s, 20200101, &a, &b, 1.f, 2.f);
    const int dates[3] = {19900101, 20100630, 20991231};
    float fa[3], fb[3];
    table.GetCapitalSeries(s, dates, fa, fb, 3, 1.f, 2.f);
    bar_record bars[8];
    for (int i = 0; i < 8; ++i) bars[i] = bar_record{19950101 + 30000 * i, 10.f, 11.f, 9.f, 10.5f, 1e6f, 1000 * (i + 1), 0, 0};
    for (int mode = 1; mode <= 4; ++mode) table.AdjustBars(s, bars, 0, 7, 8, mode, 5);
    for (int mode = 1; mode <= 4; ++mode) table.AdjustMinuteBars(s, bars, 0, 7, 8, mode, 0);
  }
  table.GetRecentCapitalChanges(out, 64);
}

// Day and 5-minute bar files, the page cache and the merge of new bars.
inline void RunDayFileReader(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string path = PutFile("vipdoc/fuzz.day", data, size);
  if (path.empty()) return;
  static bar_record out[256];
  BarFileRecordCount(path);
  ReadBarFileTail(path, out, 256);
  ReadBarFileTail(path, out, 1);
  std::vector<bar_record> all = ReadBarFileAll(path, 4096);
  bar_record last;
  ReadLastBarRecord(path, &last);
  GroupMinuteBars(all.data(), (int)all.size(), 3);
  for (int page : {1, 2, 1000}) ReadPageCacheFile(path, out, 256, page, 40);
  const bar_record fresh[2] = {bar_record{20200102, 1, 2, 0.5f, 1.5f, 100, 10, 0, 0},
                               bar_record{20200103, 1, 2, 0.5f, 1.5f, 100, 10, 0, 0}};
  std::vector<bar_record> file = ReadBarFileAll(path, 4096);
  MergeBarSeries(file, fresh, 2, false);
  MergeBarSeries(file, fresh, 2, true);
  MergeBarFile(path, fresh, 2, false);
  WritePageCacheFile(path, fresh, 2, 2, 40);
}

// The sector files: the server's block.dat, a user list, block.cfg,
// block.clr and hkblock.dat.
inline void RunBlockReaders(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  PutFile("hq_cache/block.dat", data, size);
  PutFile("blocknew/ZXG.blk", data, size);
  PutFile("block.cfg", data, size);
  PutFile("block.clr", data, size);
  PutFile("hq_cache/hkblock.dat", data, size);
  LoadSystemBlocks();
  static std::int16_t stocks[kMaxListStocks];
  ReadBlockFile(0, stocks);
  ReadBlockConfig();
  for (int i = 0; i < g_UserBlockCount && i < 8; ++i) {
    BlockFilePath(i + 2);
    GetBlockName(i + 2);
  }
  g_UserBlockCount = 0;
  static block_color_entry colors[kBlockColorSlots];
  ReadBlockColors(colors, 1, 2);
  g_HkBlocks.clear();
  LoadHkBlocks();
  g_HkBlocks.clear();
  CRegistryFile reg("Registry ver:1.0 (1999-9-28)");
  const std::string path = g_PrivatePath + "hq_cache/block.dat";
  if (reg.Load(path.c_str(), 0) == 0) {
    char buf[256];
    reg.GetValue("Block\\", buf, sizeof buf);
    reg.GetValue("Block\\Val", buf, sizeof buf);
    for (const auto& [s, k] : NamedKeys(data, size, 4)) reg.GetValue((s + "\\" + k).c_str(), buf, sizeof buf);
  }
}

// The enciphered INI files: the first byte chooses whether the rest is the
// file itself or an INI text that is enciphered first.
inline void RunKivIniReader(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  if (size == 0) return;
  const std::string path = g_PrivatePath + "hq_cache/fuzz.kiv";
  if (data[0] & 1) {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!WriteKivIni(path.c_str(), "fuzz", text)) return;
  } else {
    PutFile("hq_cache/fuzz.kiv", data + 1, size - 1);
  }
  const KIVINI_HANDLE h = OpenKivIni(path.c_str(), "fuzz");
  char out[128];
  for (const auto& [s, k] : NamedKeys(data + 1, size - 1, 16)) {
    GetKIVProfileString(s.c_str(), k.c_str(), "d", out, sizeof out, h);
    GetKIVProfileString(s.c_str(), k.c_str(), nullptr, out, 3, h);
    GetKIVProfileInt(s.c_str(), k.c_str(), -1, h);
  }
  GetKIVProfileString("HQHOST", "HostNum", "0", out, sizeof out, h);
  CloseKivIni(h);
}

// The CSRC industry list incon.dat, the sector-index configuration
// kivindex.cfg and the market rules hqrule.dat.
inline void RunIndustryReaders(const std::uint8_t* data, std::size_t size) {
  const ReaderWorld& world = ReaderWorld::Get();
  PutFile("incon.dat", data, size);
  PutFile("hq_cache/kivindex.cfg", data, size);
  PutFile("hq_cache/hqrule.dat", data, size);
  CIndustryTable table;
  table.Load();
  table.LoadRules();
  for (float v : {0.f, 1001.f, 1237.4f, 9999.f, -5.f, 1e30f}) {
    table.FindIndustry(v);
    const int at = table.FindIndustryIndex(v);
    table.GetIndustryName(at);
    table.GetIndustryName(at + 1);
  }
  const security_record* s = world.Stock(1, "600000");
  for (int i = 0; i < table.GetIndexCfgCount() && i < 32; ++i) table.MatchIndexCfg(s, table.GetIndexCfg(i));
}

// The cached securities lists (szex.tnf, shex.tnf), their quote files and
// the extended-market code, market and time tables, loaded into a table of
// their own in a folder of their own (the world's table stays as it is).
inline void RunSecurityListReader(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string home = g_HomePath, priv = g_PrivatePath;
  const int listDate = g_ListDate, notCurrent = g_ListNotCurrent;
  g_HomePath = g_PrivatePath = priv + "lists/";
  // The first byte splits the rest between the two exchanges.
  const std::size_t cut = size ? 1 + std::min<std::size_t>(size - 1, (std::size_t)data[0] * 64) : 0;
  PutFile("hq_cache/szex.tnf", data + std::min<std::size_t>(1, size), cut - std::min<std::size_t>(1, size));
  PutFile("hq_cache/shex.tnf", data + cut, size - cut);
  PutFile("hq_cache/sz.tcu", data, size);
  PutFile("hq_cache/ds_code.dat", data, size);
  PutFile("hq_cache/ds_mrk.dat", data, size);
  PutFile("hq_cache/ds_time.dat", data, size);
  {
    CStockTable table;
    if (table.Load(1)) {
      for (int kind : {0, 3, 7, 20}) table.GetCount(kind);
      for (int i = 0; i < 8; ++i)
        if (security_record* r = table.GetStockByIndex(i)) {
          quote_record q;
          table.GetQuote(r, &q);
          table.GetStockName(i);
          table.FindIndexByKey(BuildBlockKey(r).c_str());
        }
      table.FindStock("000001", 0);
      table.FindIndexAnyMarket("600000");
      table.LoadDsCodes();
      table.FindDsStock(31, "00700");
      table.GetDsStock(0);
    }
  }
  g_HomePath = home;
  g_PrivatePath = priv;
  g_ListDate = listDate;
  g_ListNotCurrent = notCurrent;
}

}  // namespace fuzz
