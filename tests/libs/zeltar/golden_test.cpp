// Golden cases: tests/libs/zeltar/cases/<name>/ holds formula.txt (a group-0
// formula without parameters), bars.csv (date,open,high,low,close,volume,amount)
// and expected.csv (a header with the output names, then one row per bar;
// "-" for a missing value).
#include "tests/libs/zeltar/zeltar_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Strips spaces and a carriage return from the end of each cell, so files with Windows line ends
// read the same. An empty cell between commas is kept, but one after a final comma is dropped.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, ',')) {
    while (!cell.empty() && (cell.back() == '\r' || cell.back() == ' ')) cell.pop_back();
    cells.push_back(cell);
  }
  return cells;
}

// Blank lines are skipped. A file that cannot be opened gives no rows, which the size checks of
// the test then report.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(SplitCsv(line));
  return rows;
}

std::filesystem::path CasesDir() {
  const char* src = std::getenv("KIVW_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / "tests/libs/zeltar/cases";
}

TEST(ZeltarGolden, Cases) {
  std::filesystem::path dir = CasesDir();
  // Checked first because directory_iterator throws on a missing directory.
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream ft(entry.path() / "formula.txt");
    std::stringstream text;
    text << ft.rdbuf();
    auto barRows = ReadCsv(entry.path() / "bars.csv");
    auto expRows = ReadCsv(entry.path() / "expected.csv");
    ASSERT_GE(barRows.size(), 2u);
    // Both files carry one header row, so row i of one belongs to the same bar as row i of the
    // other.
    ASSERT_EQ(expRows.size(), barRows.size());
    std::vector<calc_bar_record> bars;
    for (std::size_t i = 1; i < barRows.size(); ++i) {
      const auto& r = barRows[i];
      ASSERT_EQ(r.size(), 7u);
      // stof throws on a cell that is not a number; "-" is understood only in expected.csv.
      bars.push_back(ztest::Bar(std::atoi(r[0].c_str()), std::stof(r[1]), std::stof(r[2]), std::stof(r[3]),
                                std::stof(r[4]), std::stof(r[5]), std::stof(r[6])));
    }
    CalcInterface e;
    ztest::RunResult res = ztest::Run(e, text.str(), bars);
    ASSERT_TRUE(res.ok) << res.error;
    const auto& header = expRows[0];
    ASSERT_EQ(res.out.size(), header.size());
    // Takes the formula just run to be the last one in group 0 and reads its output names there.
    long no = e.GetIndexNum(0) - 1;
    for (std::size_t k = 0; k < header.size(); ++k) {
      EXPECT_STREQ(e.GetIndexInfo(0, no)->lines[k].name, header[k].c_str());
      std::vector<float> want;
      for (std::size_t i = 1; i < expRows.size(); ++i)
        want.push_back(expRows[i][k] == "-" ? ztest::M() : std::stof(expRows[i][k]));
      ztest::ExpectSeries(res.out[k], want, name + " " + header[k]);
    }
    ++count;
  }
  // Without a minimum, an empty cases directory would pass.
  EXPECT_GE(count, 3);
}

}  // namespace
