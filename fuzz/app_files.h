// The files of the screens above the data layer as the fuzzers and the
// corpus replay tests drive them: the screening schemes (.cos, .cus, .czs)
// and the server pages of the quote grid (page files and text pages). Any
// bytes in, no crash, no read or write out of bounds, no hang.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "formula/condition_scheme.h"
#include "formula/pri_pack.h"
#include "formula/select_engine.h"
#include "fuzz/file_readers.h"
#include "fuzz/fuzz_entries.h"
#include "grid/hqgrid_model.h"

namespace fuzz {

// The three scheme kinds from one file each; what loaded is saved and read
// back.
inline void RunSchemeFiles(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string cos = PutFile("fuzz.cos", data, size);
  const std::string cus = PutFile("fuzz.cus", data, size);
  const std::string czs = PutFile("fuzz.czs", data, size);
  if (cos.empty()) return;
  std::string error;
  cos_scheme c;
  if (LoadCosScheme(cos, &c, &error)) {
    for (const xg_cos_record& r : c.records) CosConditionText(r);
    if (SaveCosScheme(cos, c, &error)) LoadCosScheme(cos, &c, &error);
  }
  cus_scheme u;
  if (LoadCusScheme(cus, &u, &error) && SaveCusScheme(cus, u, &error)) LoadCusScheme(cus, &u, &error);
  CXgEngine engine;
  if (LoadCzsScheme(czs, &engine, &error)) {
    std::vector<std::string> texts;
    engine.GetConditionTexts(&texts);
    engine.LatestConditionDate();
    for (int reset : {0, 1}) {
      CXgEngine back;
      back.ReadScheme(engine.WriteScheme(reset));
    }
    LoadCzsScheme(czs, &engine, &error);   // a second load onto a full list
  }
}

// A grid model whose page group is the one the first byte chooses and
// whose messages go nowhere.
class PageModel : public CHqgridModel {
public:
  grid_page_group group;
  void ShowPageError(const std::string&) override {}
  bool GetPageGroup(int, grid_page_group* out) override {
    *out = group;
    return true;
  }
};

// A server page: the first byte chooses the section read and whether the
// text page is enciphered; the rest is the page file.
inline void RunServerPages(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  if (size == 0) return;
  PageModel m;
  m.m_ListType = 100;
  m.m_SectorId = data[0] & 3;
  m.group.encrypted = (data[0] >> 2) & 1;
  const char* text = reinterpret_cast<const char*>(data + 1);
  m.LoadServerPageText(text, size - 1);
  char cell[64];
  const int rows = (int)m.m_PageRows.size();
  for (int r = -1; r <= rows && r < 40; ++r) {
    m.GetPageRowStock(r);
    for (int f = -1; f <= (int)m.m_PageDefs.size() && f < 20; ++f) {
      m.GetPageCellText(cell, sizeof cell, r, f);
      m.GetPageCellText(cell, 1, r, f);
      m.GetPageCellValue(r, f);
    }
  }
  const std::string path = PutFile("hq_cache/page01.txt", data + 1, size - 1);
  std::string page;
  for (int p = 0; p < 3; ++p) m.LoadTextPage(path, p, &page);
}

// The indicator templates PriPack.dat and their bindings PriBand.dat (with
// the formula engine, so that templates are checked): the first byte is the
// number of 356-byte records of the rest that go to PriPack.dat, the other
// bytes go to PriBand.dat.
inline void RunTemplateFiles(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  if (size == 0) return;
  if (!g_CalcInterface) CreateCalcEngine();
  const std::size_t cut = 1 + std::min<std::size_t>(size - 1, (std::size_t)data[0] * sizeof(index_template));
  PutFile("PriPack.dat", data + 1, cut - 1);
  PutFile("PriBand.dat", data + cut, size - cut);
  ResetTemplateTables();
  ReadPriPack();
  ReadPriBand();
  for (int i = 0; i < g_IndexTemplateCount; ++i) {
    char name[33] = {};
    std::memcpy(name, g_IndexTemplates[i].name, 32);
    FindIndexTemplate(name);
  }
  for (const char* code : {"000001", "600000", ""}) {
    FindBoundTemplate(0, code);
    FindBoundTemplate(1, code);
  }
  WritePriPack();
  WritePriBand();
  ReadPriPack();
  ReadPriBand();
  ResetTemplateTables();
}

}  // namespace fuzz
