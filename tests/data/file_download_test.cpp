// Server files in chunks: stored only when exactly the announced size came
// with a matching digest; transfers cut short, over-long or with a wrong
// digest leave the old file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/file_download.h"
#include "libs/brenlo/md5.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Content(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = (char)('a' + (i * 7 + i / 13) % 26);
  return s;
}

class FileDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kv_dl_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "block.dat").string();
    std::ofstream(path, std::ios::binary) << "old contents";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Serves `served` in chunks the way a server would: each answer announces
  // `announce(offset, piece)` bytes and carries the piece. The requests made.
  int Serve(CFileDownload& d, const std::string& served, int* result,
            int (*announce)(long long, int) = [](long long, int n) { return n; }) {
    int requests = 0;
    *result = CFileDownload::kMore;
    while (*result == CFileDownload::kMore && requests < 100) {
      ++requests;
      const long long at = d.NextOffset();
      const std::string piece =
          at < (long long)served.size() ? served.substr((std::size_t)at, CFileDownload::kChunkBytes) : std::string();
      *result = d.OnChunk(announce(at, (int)piece.size()), (const unsigned char*)piece.data(), (int)piece.size());
    }
    return requests;
  }

  fs::path dir;
  std::string path;
};

TEST_F(FileDownloadTest, WholeFilesAreStoredAfterTheirLastChunk) {
  for (std::size_t size : {1u, 29999u, 30000u, 30001u, 60000u, 95000u}) {
    const std::string data = Content(size);
    CFileDownload d;
    ASSERT_EQ(CFileDownload::kMore, d.Begin((long long)size, MD5_Buffer(data.data(), data.size()), 1, path));
    int result;
    const int requests = Serve(d, data, &result);
    EXPECT_EQ(CFileDownload::kFinished, result) << size << " " << d.Error();
    // A shorter chunk ends the file: after a file of whole chunks (30,000 or
    // 60,000 bytes) one more request is answered with 0 bytes.
    EXPECT_EQ((int)(size / 30000 + 1), requests) << size;
    EXPECT_EQ(data, Slurp(path)) << size;
    EXPECT_TRUE(d.Stored());
  }
}

TEST_F(FileDownloadTest, BrokenTransfersKeepTheOldFile) {
  const std::string data = Content(70000);
  const std::string md5 = MD5_Buffer(data.data(), data.size());
  struct {
    const char* what;
    std::string served, md5;
    int (*announce)(long long, int);
  } cases[] = {
      {"cut short", data.substr(0, 45000), md5, [](long long, int n) { return n; }},
      {"cut to nothing", std::string(), md5, [](long long, int n) { return n; }},
      {"over-long", data + "tail", md5, [](long long, int n) { return n; }},
      {"longer than the bytes that came", data, md5, [](long long, int n) { return n + 1; }},
      {"over a chunk", data, md5, [](long long, int n) { return n > 0 ? 30001 : 0; }},
      {"negative", data, md5, [](long long, int) { return -5; }},
      {"wrong digest", data, std::string(32, 'a'), [](long long, int n) { return n; }},
      {"other bytes", Content(70001).substr(1), md5, [](long long, int n) { return n; }},
  };
  for (auto& c : cases) {
    CFileDownload d;
    ASSERT_EQ(CFileDownload::kMore, d.Begin(70000, c.md5, 1, path)) << c.what;
    int result;
    const int requests = Serve(d, c.served, &result, c.announce);
    EXPECT_EQ(CFileDownload::kFailed, result) << c.what;
    EXPECT_LE(requests, 3 + CFileDownload::kMaxRetries) << c.what;   // retries are bounded
    EXPECT_FALSE(d.Error().empty()) << c.what;
    EXPECT_EQ("old contents", Slurp(path)) << c.what;
    EXPECT_EQ(1u, std::distance(fs::directory_iterator(dir), fs::directory_iterator())) << c.what;   // no leftovers
  }
}

TEST_F(FileDownloadTest, AShortChunkIsAskedAgainFromWhereItStopped) {
  const std::string data = Content(40000);
  CFileDownload d;
  ASSERT_EQ(CFileDownload::kMore, d.Begin(40000, MD5_Buffer(data.data(), data.size()), 1, path));
  ASSERT_EQ(CFileDownload::kMore, d.OnChunk(10000, (const unsigned char*)data.data(), 10000));
  EXPECT_EQ(10000, d.NextOffset());
  ASSERT_EQ(CFileDownload::kMore, d.OnChunk(30000, (const unsigned char*)data.data() + 10000, 30000));
  EXPECT_EQ(40000, d.NextOffset());
  EXPECT_EQ("old contents", Slurp(path));   // not before the chunk that ends the file
  ASSERT_EQ(CFileDownload::kFinished, d.OnChunk(0, nullptr, 0));
  EXPECT_EQ(data, Slurp(path));
}

TEST_F(FileDownloadTest, AFileOfWholeChunksWaitsForTheEmptyChunk) {
  const std::string data = Content(60000);
  CFileDownload d;
  ASSERT_EQ(CFileDownload::kMore, d.Begin(60000, "", 0, path));
  ASSERT_EQ(CFileDownload::kMore, d.OnChunk(30000, (const unsigned char*)data.data(), 30000));
  ASSERT_EQ(CFileDownload::kMore, d.OnChunk(30000, (const unsigned char*)data.data() + 30000, 30000));
  EXPECT_EQ(60000, d.NextOffset());
  EXPECT_FALSE(d.Stored());
  // Anything but the empty chunk at the end is more than announced.
  CFileDownload over = d;
  EXPECT_EQ(CFileDownload::kFailed, over.OnChunk(1, (const unsigned char*)"x", 1));
  ASSERT_EQ(CFileDownload::kFinished, d.OnChunk(0, nullptr, 0));
  EXPECT_EQ(data, Slurp(path));
}

TEST_F(FileDownloadTest, TheDigestIsComparedWhenTheCheckFlagIsSet) {
  const std::string data = Content(1000);
  const std::string wrong(32, 'c');
  for (int check : {0, 1}) {
    std::ofstream(path, std::ios::binary) << "old contents";
    CFileDownload d;
    ASSERT_EQ(CFileDownload::kMore, d.Begin(1000, wrong, check, path));
    int result;
    Serve(d, data, &result);
    if (check) {
      EXPECT_EQ(CFileDownload::kFailed, result);
      EXPECT_EQ("文件校验错误", d.Error());
      EXPECT_EQ("old contents", Slurp(path));
    } else {
      EXPECT_EQ(CFileDownload::kFinished, result) << d.Error();
      EXPECT_EQ(data, Slurp(path));
    }
  }
}

TEST_F(FileDownloadTest, CurrentFilesAreNotFetched) {
  const std::string old = "old contents";
  CFileDownload d;
  // Same length and digest: current.
  EXPECT_EQ(CFileDownload::kFinished, d.Begin((long long)old.size(), MD5_Buffer(old.data(), old.size()), 1, path));
  // Same length, the check flag clear: current even with other contents.
  EXPECT_EQ(CFileDownload::kFinished, d.Begin((long long)old.size(), std::string(32, 'b'), 0, path));
  // Same length, another digest: fetched.
  EXPECT_EQ(CFileDownload::kMore, d.Begin((long long)old.size(), std::string(32, 'b'), 1, path));
  EXPECT_EQ(CFileDownload::kMore, d.Begin((long long)old.size() + 1, "", 0, path));
  // A size over the cap is refused at once.
  EXPECT_EQ(CFileDownload::kFailed, d.Begin(CFileDownload::kMaxBytes + 1, "", 0, path));
  EXPECT_EQ(old, Slurp(path));
  // Size 0: finished; the file goes only when asked.
  EXPECT_EQ(CFileDownload::kFinished, d.Begin(0, "", 0, path));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(CFileDownload::kFinished, d.Begin(0, "", 0, path, true));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(CFileDownload::kFailed, d.OnChunk(0, nullptr, 0));   // nothing in progress
}

TEST_F(FileDownloadTest, FileMd5ReadsTheWholeFile) {
  const std::string data = Content(50000);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  EXPECT_EQ(MD5_Buffer(data.data(), data.size()), CFileDownload::FileMd5(path));
  EXPECT_EQ("", CFileDownload::FileMd5((dir / "missing").string()));
}

}  // namespace
