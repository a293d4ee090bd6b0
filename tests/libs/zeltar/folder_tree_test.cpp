// The formula folders of the library: a fixture library with nested folders
// and a folder of the user's, the 44-byte records GetTreeInfo hands out, the
// formulas' folder byte and system/user word, folders added, removed, saved
// and read back, and library files with corrupt folder data refused.
#include "tests/libs/zeltar/zeltar_test_util.h"
#include "platform/core/gbk.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class LibraryDir {
public:
  LibraryDir() {
    char tmpl[] = "/tmp/zeltar_folders_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~LibraryDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string user() const { return path_ + "/"; }
  std::string file() const { return path_ + "/zeltar.fml"; }
  // The library file as the engine keeps it: GBK.
  void Write(const std::string& utf8) const {
    std::ofstream out(file(), std::ios::binary);
    out << Utf8ToGbk(utf8);
  }
  bool SetAside() const { return std::filesystem::exists(file() + ".bad"); }

private:
  std::string path_;
};

// Two nested folders and a folder of the user's among the indicators, one
// folder among the condition formulas; a formula of the user's in his
// folder and a built-in one filed in the nested folder.
const char* const kFixture =
    "#FOLDER 0 2 0 趋势指标\n"
    "#FOLDER 0 3 2 均线类\n"
    "#FOLDER 0 9 0 我的指标\n"
    "#FOLDER 1 2 1 买入条件\n"
    "#FORMULA 0 MA\n"
    "#DESC 均线\n"
    "#FLAGS 1\n"
    "#INFOLDER 3\n"
    "#PARAM M1 1 300 5\n"
    "#TEXT\n"
    "|MA1:MA(CLOSE,M1);\n"
    "#END\n"
    "#FORMULA 0 MYLINE\n"
    "#DESC 我的线\n"
    "#INFOLDER 9\n"
    "#TEXT\n"
    "|L:CLOSE;\n"
    "#END\n"
    "#FORMULA 1 MYBUY\n"
    "#INFOLDER 2\n"
    "#TEXT\n"
    "|CLOSE>OPEN;\n"
    "#END\n";

std::vector<tag_TREEINFO> Records(CalcInterface& e, int group) {
  const long n = e.GetTreeInfo(nullptr, group, -1);
  std::vector<tag_TREEINFO> v((std::size_t)std::max(n, 0L));
  if (n > 0) {
    EXPECT_EQ(e.GetTreeInfo(v.data(), group, (int)n), n);
  }
  return v;
}

std::string Name(const tag_TREEINFO& r) { return GbkToUtf8(std::string(FieldText(r.name, sizeof r.name))); }

TEST(ZeltarFolders, RecordsOfAFixtureLibrary) {
  LibraryDir dir;
  dir.Write(kFixture);
  CalcInterface e;
  ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1);
  ASSERT_FALSE(dir.SetAside());
  // Group 0: parents before their children; a top folder's parent is the group.
  std::vector<tag_TREEINFO> r = Records(e, 0);
  ASSERT_EQ(r.size(), 3u);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(r.data());
  EXPECT_EQ(raw[0], 2);                  // the id's byte at 0
  EXPECT_EQ(raw[44], 3);                 // the second record 44 bytes on
  std::int32_t parent;
  std::memcpy(&parent, raw + 44 + 4, 4);
  EXPECT_EQ(parent, 2);                  // nested under the first
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 44 + 8), Utf8ToGbk("均线类").c_str());
  EXPECT_EQ(Name(r[0]), "趋势指标");
  EXPECT_EQ(r[0].parent, 0);
  EXPECT_EQ(Name(r[2]), "我的指标");
  EXPECT_EQ(r[2].parent, 0);
  std::vector<tag_TREEINFO> c = Records(e, 1);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].id, 2);
  EXPECT_EQ(c[0].parent, 1);
  for (int g : {2, 3, 5, -1}) EXPECT_EQ(e.GetTreeInfo(nullptr, g, -1), 0) << g;
  // The formulas' folder byte and the system/user word.
  const tag_INDEXINFO* ma = e.GetIndexInfo(0, "MA");
  const tag_INDEXINFO* mine = e.GetIndexInfo(0, "MYLINE");
  const tag_INDEXINFO* macd = e.GetIndexInfo(0, "MACD");
  const tag_INDEXINFO* buy = e.GetIndexInfo(1, "MYBUY");
  ASSERT_TRUE(ma && mine && macd && buy);
  EXPECT_EQ(ma->folder, 3);
  EXPECT_EQ(ma->kindFlags & ZELTAR_KIND_SYSTEM, ZELTAR_KIND_SYSTEM);
  EXPECT_EQ(mine->folder, 9);
  EXPECT_EQ(mine->kindFlags & ZELTAR_KIND_SYSTEM, 0);
  EXPECT_EQ(macd->folder, 0);            // a built-in the file does not file
  EXPECT_EQ(macd->kindFlags & ZELTAR_KIND_SYSTEM, ZELTAR_KIND_SYSTEM);
  EXPECT_EQ(buy->folder, 2);
  EXPECT_EQ(buy->kindFlags & ZELTAR_KIND_SYSTEM, 0);
  // A worker's copy has the same folders and cannot change them.
  std::unique_ptr<CalcInterface> w = e.CloneForWorker();
  EXPECT_EQ(w->GetTreeInfo(nullptr, 0, -1), 3);
  EXPECT_EQ(w->GetIndexInfo(0, "MYLINE")->folder, 9);
  std::string err;
  EXPECT_EQ(w->AddFolder(0, 0, "新", &err), -1);
  EXPECT_EQ(w->RemoveFolder(0, 2), 0);
}

TEST(ZeltarFolders, FillsNoMoreThanAskedFor) {
  LibraryDir dir;
  dir.Write(kFixture);
  CalcInterface e;
  ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1);
  tag_TREEINFO buf[3];
  std::memset(buf, 0x5A, sizeof buf);
  EXPECT_EQ(e.GetTreeInfo(buf, 0, 1), 1);
  EXPECT_EQ(buf[0].id, 2);
  const unsigned char* rest = reinterpret_cast<const unsigned char*>(&buf[1]);
  for (std::size_t i = 0; i < 2 * sizeof(tag_TREEINFO); ++i) ASSERT_EQ(rest[i], 0x5A) << i;
  EXPECT_EQ(e.GetTreeInfo(buf, 0, 0), 0);
  EXPECT_EQ(e.GetTreeInfo(buf, 0, -1), 0);
  EXPECT_EQ(buf[1].id, 0x5A5A5A5A);
}

TEST(ZeltarFolders, AddedAndRemovedFoldersAreSavedWithTheFormulas) {
  LibraryDir dir;
  std::string err;
  {
    CalcInterface e;
    ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1);
    EXPECT_EQ(e.GetTreeInfo(nullptr, 0, -1), 0);   // the built-in library has none
    const long top = e.AddFolder(0, 0, "自编指标", &err);
    ASSERT_EQ(top, 2) << err;
    const long inner = e.AddFolder(0, (int)top, "短线", &err);
    ASSERT_EQ(inner, 3) << err;
    // Refused: unknown parent, a group without folders, a sibling's name, empty and long names.
    EXPECT_EQ(e.AddFolder(0, 77, "x", &err), -1);
    EXPECT_EQ(e.AddFolder(2, 2, "x", &err), -1);
    EXPECT_EQ(e.AddFolder(0, 0, "自编指标", &err), -1);
    EXPECT_EQ(e.AddFolder(0, 0, "  ", &err), -1);
    EXPECT_EQ(e.AddFolder(0, 0, std::string(36, 'x'), &err), -1);
    EXPECT_EQ(e.AddFolder(0, 0, "a\nb", &err), -1);
    ZeltarFormula f;
    f.name = "MINE";
    f.text = "X:CLOSE;";
    f.folder = (int)inner;
    const long no = e.SetFormula(0, -1, f, &err);
    ASSERT_GE(no, 0) << err;
    EXPECT_EQ(e.GetIndexInfo(0, no)->folder, inner);
    f.folder = 44;   // no such folder
    EXPECT_EQ(e.SetFormula(0, no, f, &err), -1);
    ZeltarFormula back;
    ASSERT_EQ(e.GetFormula(0, no, &back), 1);
    EXPECT_EQ(back.folder, inner);
  }
  {
    CalcInterface e;
    ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1);
    ASSERT_FALSE(dir.SetAside());
    std::vector<ZeltarFolder> v = e.GetFolders(0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].name, "短线");
    EXPECT_EQ(v[1].parent, 2);
    EXPECT_EQ(e.GetIndexInfo(0, "MINE")->folder, 3);
    // Removing the outer folder lifts its folder and formulas to the top.
    EXPECT_EQ(e.RemoveFolder(0, 2), 1);
    EXPECT_EQ(e.RemoveFolder(0, 2), 0);
    v = e.GetFolders(0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].parent, 0);
    EXPECT_EQ(e.GetIndexInfo(0, "MINE")->folder, 3);
    EXPECT_EQ(e.RemoveFolder(0, 3), 1);
    EXPECT_EQ(e.GetIndexInfo(0, "MINE")->folder, 0);
  }
  CalcInterface e;
  ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1);
  EXPECT_EQ(e.GetTreeInfo(nullptr, 0, -1), 0);
  EXPECT_EQ(e.GetIndexInfo(0, "MINE")->folder, 0);
}

TEST(ZeltarFolders, CorruptFolderDataIsRefused) {
  const std::string formula = "#FORMULA 0 MINE\n#TEXT\n|X:CLOSE;\n#END\n";
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"id of a group", "#FOLDER 0 1 0 a\n"},
      {"id 0", "#FOLDER 0 0 0 a\n"},
      {"id above 255", "#FOLDER 0 256 0 a\n"},
      {"negative id", "#FOLDER 0 -3 0 a\n"},
      {"id not a number", "#FOLDER 0 x2 0 a\n"},
      {"duplicate id", "#FOLDER 0 2 0 a\n#FOLDER 0 2 0 b\n"},
      {"unknown parent", "#FOLDER 0 2 5 a\n"},
      {"parent after the child", "#FOLDER 0 3 4 a\n#FOLDER 0 4 0 b\n"},
      {"its own parent", "#FOLDER 0 3 3 a\n"},
      {"top of the other group", "#FOLDER 0 2 1 a\n"},
      {"group without folders", "#FOLDER 2 2 2 a\n"},
      {"no name", "#FOLDER 0 2 0\n"},
      {"blank name", "#FOLDER 0 2 0    \n"},
      {"name too long", "#FOLDER 0 2 0 " + std::string(32, 'x') + "长长\n"},
      {"duplicate sibling name", "#FOLDER 0 2 0 a\n#FOLDER 0 3 0 A\n"},
      {"formula in no folder", "#FORMULA 0 MINE\n#INFOLDER 7\n#TEXT\n|X:CLOSE;\n#END\n"},
      {"formula in a folder of another group", "#FOLDER 1 2 1 a\n#FORMULA 0 MINE\n#INFOLDER 2\n#TEXT\n|X:1;\n#END\n"},
      {"folder id out of range", "#FORMULA 0 MINE\n#INFOLDER 300\n#TEXT\n|X:CLOSE;\n#END\n"},
      {"folder id not a number", "#FORMULA 0 MINE\n#INFOLDER 2a\n#TEXT\n|X:CLOSE;\n#END\n"},
      {"trading system in a folder", "#FOLDER 0 2 0 a\n#FORMULA 2 SYS\n#INFOLDER 2\n#TEXT\n|ENTERLONG:1;\n#END\n"},
  };
  for (const auto& c : cases) {
    LibraryDir dir;
    dir.Write(c.text + formula);
    CalcInterface e;
    ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1) << c.why;
    EXPECT_TRUE(dir.SetAside()) << c.why;   // kept for the user, not read
    EXPECT_EQ(e.GetTreeInfo(nullptr, 0, -1), 0) << c.why;
    EXPECT_EQ(e.GetTreeInfo(nullptr, 1, -1), 0) << c.why;
    EXPECT_LT(e.GetIndexNo(0, "MINE"), 0) << c.why;
    EXPECT_GE(e.GetIndexNo(0, "MACD"), 0) << c.why;
  }
  // The longest name that fits: 35 bytes of GBK.
  LibraryDir dir;
  dir.Write("#FOLDER 0 2 0 " + std::string(31, 'x') + "长长\n" + formula);
  CalcInterface e;
  ASSERT_EQ(e.Init("/", dir.user().c_str(), "", ""), 1);
  EXPECT_FALSE(dir.SetAside());
  std::vector<tag_TREEINFO> r = Records(e, 0);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(std::strlen(r[0].name), 35u);
}

}  // namespace
