// Update archives: archives made by the Info-ZIP zip program extract byte
// for byte; crafted archives whose entries would leave the folder, links
// and size bombs are refused without writing anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "common/zip_reader.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string rather than an error, so a comparison with
// expected text fails in the normal way.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parent folders are made first because ofstream does not create them. The temporary stream closes
// at the end of its statement, so the data is in the file before the next step reads or zips it.
void Spit(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// Every file below root with its contents, names relative to root.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  // A missing root counts as an empty tree. Tests that remove dest beforehand can thus ask "was
  // nothing placed?" whether or not the extraction created the folder.
  if (!fs::exists(root)) return out;
  // Folders themselves are left out, so two trees that differ just in empty folders compare equal.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = Slurp(e.path());
  return out;
}

// One entry for Craft. With link set, data is the target path the symbolic link points to rather
// than file contents.
struct Crafted {
  std::string name, data;
  bool link = false;
};

class ZipReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep parallel runs out of each other's folders.
    root = fs::temp_directory_path() / ("kv_zip_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    src = root / "src";
    // dest lies two levels below root on purpose: "../x" would land in root/box and "../../x" in
    // root, both places the tests can inspect and TearDown removes.
    dest = root / "box" / "dest";
    fs::create_directories(src);
    fs::create_directories(dest);
  }
  void TearDown() override {
    std::error_code ec;
    // Some tests leave read-only files, so owner rights are added back before removal. Errors from
    // these calls go to ec, so a failed cleanup step does not throw.
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  // Runs Info-ZIP zip in src with the given options and names.
  fs::path InfoZip(const std::string& options, const std::string& names) {
    // The name is fixed, and zip updates an archive that already exists. A test that wants a
    // different set of entries must therefore remove made.zip first, or the old entries stay in
    // it.
    const fs::path out = root / "made.zip";
    // names is left unquoted so that the shell splits it into several arguments. Changing into src
    // first makes the stored names relative to it.
    const std::string cmd = "cd '" + src.string() + "' && zip -q " + options + " '" + out.string() + "' " + names;
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
    return out;
  }
  // An archive written through libzip with names exactly as given.
  fs::path Craft(const std::vector<Crafted>& entries) {
    const fs::path out = root / "crafted.zip";
    fs::remove(out);
    int err = 0;
    zip_t* za = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(nullptr, za);
    for (const Crafted& c : entries) {
      // The final 0 tells libzip not to take ownership of the buffer. It reads the bytes during
      // zip_close, so the strings in entries must live until then, which the caller's vector
      // ensures.
      zip_source_t* s = zip_source_buffer(za, c.data.data(), c.data.size(), 0);
      // The raw flag stores the name bytes unchanged, which lets a test write names such as "../x"
      // into the archive.
      const zip_int64_t i = zip_file_add(za, c.name.c_str(), s, ZIP_FL_ENC_RAW);
      EXPECT_GE(i, 0) << c.name;
      // For Unix entries the file mode sits in the upper 16 bits of the external attributes:
      // S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000. This is what makes the entry a link.
      if (c.link) zip_file_set_external_attributes(za, (zip_uint64_t)i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // libzip writes the archive file at this point; the calls before it just queue the entries.
    EXPECT_EQ(0, zip_close(za));
    return out;
  }

  fs::path root, src, dest;
};

TEST(ZipNames, IsZipFileLooksAtTheEndAlone) {
  EXPECT_EQ(1, IsZipFile("a.zip"));
  EXPECT_EQ(1, IsZipFile("hq_cache\\ZHB.ZIP"));
  // The dot is part of the match, so a bare "zip" does not count, while capitals do not matter.
  EXPECT_EQ(0, IsZipFile("zip"));
  EXPECT_EQ(0, IsZipFile("a.zip.txt"));
  EXPECT_EQ(0, IsZipFile(nullptr));
}

TEST(ZipNames, EntryNamesStayInsideTheFolder) {
  // Accepted names come back with forward slashes, without "." parts, doubled slashes or a
  // trailing slash. "a/.." is refused although it would lead back to the folder itself, and "./"
  // is refused because no name remains.
  const struct {
    const char* raw;
    const char* normal;   // null: refused
  } cases[] = {
      {"a.txt", "a.txt"},          {"sub\\b.dat", "sub/b.dat"}, {"./x//y", "x/y"},   {"dir/", "dir"},
      {"../x", nullptr},           {"a/../../x", nullptr},      {"a/..", nullptr},   {"/abs", nullptr},
      {"\\abs", nullptr},          {"C:x", nullptr},            {"c:\\w\\x", nullptr}, {"a:b", nullptr},
      {"", nullptr},               {"./", nullptr},             {"a\nb", nullptr},
  };
  for (const auto& c : cases) {
    std::string out;
    const bool ok = NormalizeZipEntryName(c.raw, &out);
    EXPECT_EQ(c.normal != nullptr, ok) << c.raw;
    if (c.normal && ok) {
      EXPECT_EQ(c.normal, out) << c.raw;
    }
  }
}

TEST_F(ZipReaderTest, InfoZipArchivesExtractByteForByte) {
  std::mt19937 gen(5);
  // Random bytes hardly compress while the repetitive text does, so the deflated run meets both
  // sorts of data. The fixed seed makes each run use the same bytes, and the CR LF pairs would
  // reveal any newline translation.
  std::string noise(70000, '\0');
  for (char& c : noise) c = (char)gen();
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "600000 " + std::to_string(i) + "\r\n";
  Spit(src / "noise.bin", noise);
  Spit(src / "text.txt", text);
  Spit(src / "empty.dat", "");
  Spit(src / "sub" / "deeper" / "inner.cfg", "[Other]\r\nx=1\r\n");
  Spit(src / "EMBWT.CFG", "cfg");
  for (const std::string options : {"-r -0", "-r -9"}) {   // stored, deflated
    // The folder is removed, not just emptied, so the extraction has to create it again.
    fs::remove_all(dest);
    const fs::path archive = InfoZip(options, ".");
    // Starting at 7 shows that both flags are written: a flag for an absent file has to be set to
    // 0, not left alone.
    int embwt = 7, newhost = 7;
    ASSERT_EQ(1, ExtractZip(archive.c_str(), dest.c_str(), &embwt, &newhost)) << options;
    EXPECT_EQ(Tree(src), Tree(dest)) << options;
    EXPECT_EQ(1, embwt);   // the name in capitals
    EXPECT_EQ(0, newhost);
  }
}

TEST_F(ZipReaderTest, TheReaderWalksTheEntries) {
  Spit(src / "one.txt", "one");
  Spit(src / "two.txt", std::string(5000, 'x'));
  const fs::path archive = InfoZip("-9", "one.txt two.txt");
  CZipReader r;
  ASSERT_TRUE(r.Open(archive.string()));
  EXPECT_EQ(2, r.EntryCount());
  EXPECT_EQ(archive.string(), r.GetFilePath());
  std::vector<std::string> names;
  for (bool ok = r.GoToFirstFile(); ok; ok = r.GoToNextFile()) {
    zip_entry_info info;
    ASSERT_TRUE(r.GetCurrentFileInfo(&info));
    names.push_back(info.name);
    ASSERT_TRUE(r.OpenCurrentFile());
    std::string got;
    char buf[700];
    // The 700-byte buffer forces the 5000-byte entry through at least eight reads, so the pieces
    // have to join up correctly. The loop also ends on a negative result, and the comparison below
    // then catches the missing bytes.
    for (long long n; (n = r.ReadCurrentFile(buf, sizeof buf)) > 0;) got.append(buf, (std::size_t)n);
    EXPECT_TRUE(r.CloseCurrentFile());
    EXPECT_EQ(Slurp(src / info.name), got);
    EXPECT_EQ(got.size(), info.size);
  }
  EXPECT_EQ((std::vector<std::string>{"one.txt", "two.txt"}), names);
  r.Close();
  EXPECT_TRUE(r.IsClosed());
  // A closed reader reports no entries instead of failing harder, and the same object can be asked
  // to open another file afterwards.
  EXPECT_FALSE(r.GoToFirstFile());
  EXPECT_FALSE(r.Open((root / "missing.zip").string()));
}

TEST_F(ZipReaderTest, ProgramsAndLibrariesAreNotPlaced) {
  // The match ignores case and also covers versioned library names such as "libx.so.1".
  for (const char* name : {"Tembrix.exe", "upgrade.EXE", "plug.dll", "libx.so", "libx.so.1", "run.sh", "go.bat"})
    EXPECT_EQ(1, IsProgramFileName(name)) << name;
  // A bare "exe" has no extension, and in "so.txt" the last part decides, so neither counts as a
  // program.
  for (const char* name : {"block.dat", "zhb.zip", "tend_std.xml", "oem.cfg", "logo.jpg", "exe", "so.txt"})
    EXPECT_EQ(0, IsProgramFileName(name)) << name;
  Spit(src / "Tembrix.exe", "MZ");
  Spit(src / "sub" / "libplug.so", "ELF");
  Spit(src / "oem.cfg", "[oem]");
  const fs::path archive = InfoZip("-r", ".");
  // Program files are left out one by one and the result is still 1, unlike an escaping name,
  // which fails the whole archive. The null pointers show that the two flags are optional.
  ASSERT_EQ(1, ExtractZip(archive.c_str(), dest.c_str(), nullptr, nullptr));
  EXPECT_EQ((std::map<std::string, std::string>{{"oem.cfg", "[oem]"}}), Tree(dest));
}

TEST_F(ZipReaderTest, OnlyTheReadOnlyBitIsApplied) {
  Spit(src / "ro.txt", "read only");
  Spit(src / "tool.dat", "#!/bin/sh\n");
  // Rights are set after the contents are written, because the archive takes its modes from the
  // source files as they are when zip runs.
  fs::permissions(src / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(src / "tool.dat", fs::perms::owner_all | fs::perms::set_uid);
  const fs::path archive = InfoZip("", "ro.txt tool.dat");
  // A read-only file already in the folder is replaced.
  Spit(dest / "ro.txt", "old");
  // With write permission gone, the old file cannot simply be opened and overwritten by an
  // ordinary user; it has to be replaced.
  fs::permissions(dest / "ro.txt", fs::perms::owner_read);
  ASSERT_EQ(1, ExtractZip(archive.c_str(), dest.c_str(), nullptr, nullptr));
  EXPECT_EQ("read only", Slurp(dest / "ro.txt"));
  const auto ro = fs::status(dest / "ro.txt").permissions();
  const auto tool = fs::status(dest / "tool.dat").permissions();
  EXPECT_EQ(fs::perms::none, ro & fs::perms::owner_write);
  EXPECT_EQ(fs::perms::none, tool & (fs::perms::owner_exec | fs::perms::set_uid));   // never made runnable
  EXPECT_NE(fs::perms::none, tool & fs::perms::owner_write);
}

// One file of an update that cannot be placed (a folder or a file in its
// way) is skipped; the package still counts as extracted and the other
// entries, the two special files among them, land.
TEST_F(ZipReaderTest, AnEntryThatCannotBeWrittenIsSkipped) {
  const struct {
    const char* blocked;   // the entry that cannot be placed
    const char* inTheWay;  // what dest holds: a folder (ends in '/') or a file
  } cases[] = {{"block.dat", "block.dat/keep/"}, {"sub/f.txt", "sub"}};
  // In the first case block.dat is a folder with something in it, so a file cannot take its place.
  // In the second, sub is a file, so the folder for sub/f.txt cannot be made.
  for (const auto& c : cases) {
    fs::remove_all(dest);
    fs::create_directories(dest);
    const std::string way = c.inTheWay;
    if (way.back() == '/') fs::create_directories(dest / way);
    else Spit(dest / way, "a file");
    // The blocked entry comes second. The three entries after it can land just if the extraction
    // carries on past the failure.
    const fs::path archive = Craft({{"first.txt", "1"}, {c.blocked, "blocked"}, {"embwt.cfg", "[w]"},
                                    {"newhost.lst", "hosts"}, {"last.txt", "2"}});
    int embwt = 0, hosts = 0;
    EXPECT_EQ(1, ExtractZip(archive.c_str(), dest.c_str(), &embwt, &hosts)) << c.blocked;
    EXPECT_EQ(1, embwt) << c.blocked;
    EXPECT_EQ(1, hosts) << c.blocked;
    EXPECT_EQ("1", Slurp(dest / "first.txt")) << c.blocked;
    EXPECT_EQ("2", Slurp(dest / "last.txt")) << c.blocked;
    EXPECT_EQ("[w]", Slurp(dest / "embwt.cfg")) << c.blocked;
    EXPECT_FALSE(fs::is_regular_file(dest / c.blocked)) << c.blocked;
  }
}

TEST_F(ZipReaderTest, CraftedArchivesAreRefusedWithoutWriting) {
  // Each archive starts with a harmless entry. An extractor that checked names while writing would
  // already have placed good.txt, so the empty tree below shows that the refusal comes before any
  // file is placed.
  const std::vector<std::vector<Crafted>> cases = {
      {{"good.txt", "fine"}, {"../x", "escaped"}},
      {{"good.txt", "fine"}, {"sub/../../x", "escaped"}},
      {{"good.txt", "fine"}, {"/abs", "absolute"}},
      {{"good.txt", "fine"}, {"C:\\x", "drive"}},
      {{"good.txt", "fine"}, {"link", "../../x", true}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path archive = Craft(cases[i]);
    EXPECT_EQ(0, ExtractZip(archive.c_str(), dest.c_str(), nullptr, nullptr)) << i;
    EXPECT_TRUE(Tree(dest).empty()) << i;
    // From root/box/dest both "../x" and "sub/../../x" lead here, while the link's target
    // "../../x" leads to root/x, checked next.
    EXPECT_FALSE(fs::exists(root / "box" / "x")) << i;
    EXPECT_FALSE(fs::exists(root / "x")) << i;
    EXPECT_FALSE(fs::exists("/abs")) << i;
  }
}

TEST_F(ZipReaderTest, ALinkInTheFolderIsNotFollowed) {
  fs::create_directories(root / "outside");
  // dest/sub points out of the folder, so writing sub/f.txt in the usual way would put the file
  // into outside. This gives 0 for the whole archive, whereas an ordinary file in the way just
  // skips the entry.
  fs::create_directory_symlink(root / "outside", dest / "sub");
  Spit(src / "sub" / "f.txt", "through the link");
  const fs::path archive = InfoZip("-r", "sub");
  EXPECT_EQ(0, ExtractZip(archive.c_str(), dest.c_str(), nullptr, nullptr));
  EXPECT_FALSE(fs::exists(root / "outside" / "f.txt"));
}

TEST_F(ZipReaderTest, SizeBombsAreRefused) {
  Spit(src / "zeros.bin", std::string(3 << 20, '\0'));
  Spit(src / "a.bin", std::string(600 << 10, 'a'));
  Spit(src / "b.bin", std::string(600 << 10, 'b'));
  zip_limits limits;
  limits.maxEntryBytes = 1 << 20;
  limits.maxTotalBytes = 1 << 20;
  const fs::path bomb = InfoZip("-9", "zeros.bin");
  // The 3 MB of zeros shrink to under 64 KB, far below the 1 MB limits. The refusal must therefore
  // come from the unpacked size, not the size of the archive.
  ASSERT_LT(fs::file_size(bomb), 64u << 10);
  EXPECT_EQ(0, ExtractZip(bomb.c_str(), dest.c_str(), limits, nullptr, nullptr));
  fs::remove(bomb);
  // Each file is 614400 bytes, below the entry limit of 1048576, but the two add up to 1228800.
  // With the total raised to 2097152 further down, the same archive is accepted.
  const fs::path two = InfoZip("-9", "a.bin b.bin");   // each under the cap, together over it
  EXPECT_EQ(0, ExtractZip(two.c_str(), dest.c_str(), limits, nullptr, nullptr));
  EXPECT_TRUE(Tree(dest).empty());
  limits.maxTotalBytes = 2 << 20;
  EXPECT_EQ(1, ExtractZip(two.c_str(), dest.c_str(), limits, nullptr, nullptr));
  EXPECT_EQ(2u, Tree(dest).size());
}

// A self-extracting archive: a program in front of the archive. Glued on
// as it is (the offsets count from the archive's start) or fixed with
// "zip -A" (the offsets count from the file's start), both are read.
TEST_F(ZipReaderTest, ArchivesBehindAStubAreRead) {
  Spit(src / "a.txt", std::string(20000, 'q') + "end");
  Spit(src / "newhost.lst", "[HQHOST]\r\nHostNum=0\r\n");
  std::mt19937 gen(9);
  std::string stub(5000, '\0');
  for (char& c : stub) c = (char)gen();
  for (const std::string options : {"-0", "-9"}) {
    // Both rounds build the same path, so the archive of the previous options is removed to start
    // afresh.
    fs::remove(root / "made.zip");
    const std::string plain = Slurp(InfoZip(options, "a.txt newhost.lst"));
    const fs::path glued = root / "glued.zip";
    Spit(glued, stub + plain);
    const fs::path adjusted = root / "adjusted.zip";
    Spit(adjusted, stub + plain);
    const std::string cmd = "zip -q -A '" + adjusted.string() + "'";
    ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
    // If zip -A had changed nothing, the two archives would be identical and the loop would test
    // one layout twice.
    ASSERT_NE(Slurp(glued), Slurp(adjusted));   // zip -A moved the offsets
    for (const fs::path& archive : {glued, adjusted}) {
      SCOPED_TRACE(archive.filename().string() + " " + options);
      fs::remove_all(dest);
      // The reader is tried on its own first, so a failure to open shows its error text, which
      // ExtractZip's plain result would hide.
      CZipReader reader;
      ASSERT_TRUE(reader.Open(archive.string())) << reader.LastError();
      EXPECT_EQ(2, reader.EntryCount());
      reader.Close();
      int embwt = 7, newhost = 7;
      ASSERT_EQ(1, ExtractZip(archive.c_str(), dest.c_str(), &embwt, &newhost));
      EXPECT_EQ(Tree(src), Tree(dest));
      EXPECT_EQ(0, embwt);
      EXPECT_EQ(1, newhost);
    }
  }
  // A stub with a damaged archive behind it is still refused.
  fs::remove(root / "made.zip");
  std::string bytes = stub + Slurp(InfoZip("-0", "a.txt"));
  // With -0 the 20003 bytes are stored as they are, so offset 100 behind the stub falls in the
  // file's data and the headers stay intact. XOR with a non-zero value is certain to change the
  // byte.
  bytes[stub.size() + 100] ^= 0x55;
  Spit(root / "damaged.zip", bytes);
  fs::remove_all(dest);
  EXPECT_EQ(0, ExtractZip((root / "damaged.zip").c_str(), dest.c_str(), nullptr, nullptr));
  EXPECT_TRUE(Tree(dest).empty());
}

TEST_F(ZipReaderTest, DamagedArchivesFail) {
  Spit(src / "a.txt", std::string(20000, 'q'));
  // Storing without compression keeps byte 100 inside the plain contents, so the damage shows in
  // the checksum and not as a broken deflate stream.
  const fs::path archive = InfoZip("-0", "a.txt");
  std::string bytes = Slurp(archive);
  // A stored byte changed: the CRC no longer matches, nothing is placed.
  bytes[100] ^= 0x55;
  Spit(archive, bytes);
  EXPECT_EQ(0, ExtractZip(archive.c_str(), dest.c_str(), nullptr, nullptr));
  EXPECT_TRUE(Tree(dest).empty());
  // A file that is no archive and a path that does not exist both give the ordinary result 0.
  Spit(root / "junk.zip", "not an archive at all");
  EXPECT_EQ(0, ExtractZip((root / "junk.zip").c_str(), dest.c_str(), nullptr, nullptr));
  EXPECT_EQ(0, ExtractZip((root / "none.zip").c_str(), dest.c_str(), nullptr, nullptr));
}

}  // namespace
