// The packed-file cipher: chunk layout and key chaining, refused chunks, the
// file and buffer routines over several chunks (an exact number of chunks
// included) and the folder helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/file_crypt.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"

namespace {

const char kKey[] = "mox_pe_dl";   // 10 bytes with the terminator

std::string Plain(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = (char)(i * 7 + i / 251);
  return s;
}

std::string Decrypted(const std::string& stored, int* ok) {
  char* out = nullptr;
  int len = 0;
  *ok = g_FileCrypt.DecryptBuffer(stored.data(), (int)stored.size(), &out, &len, kKey, sizeof kKey);
  std::string s = out ? std::string(out, (std::size_t)len) : std::string();
  delete[] out;
  return s;
}

TEST(FileCrypt, TeaRoundsInvert) {
  const std::uint32_t key[4] = {1, 2, 3, 0xDEADBEEF};
  std::uint32_t b[2] = {0x01234567, 0x89ABCDEF};
  CFileCrypt::TeaEncipher(b, key, 16);
  EXPECT_NE(b[0], 0x01234567u);
  CFileCrypt::TeaDecipher(b, key, 16);
  EXPECT_EQ(b[0], 0x01234567u);
  EXPECT_EQ(b[1], 0x89ABCDEFu);
}

TEST(FileCrypt, BuffersOfEveryChunkCount) {
  // Plain sizes giving one chunk, one full chunk, a full one and a short
  // second one, four chunks, and nothing at all.
  const std::size_t full = CFileCrypt::kChunkSize - 8;
  const std::size_t sizes[] = {0, 1, 100, full, full + 16, 3 * full + 100};
  for (std::size_t n : sizes) {
    SCOPED_TRACE(n);
    const std::string plain = Plain(n);
    const std::string stored = CFileCrypt::EncryptBuffer(plain.data(), plain.size(), kKey, sizeof kKey);
    EXPECT_EQ(stored.size() % 8, 0u);
    int ok = 0;
    EXPECT_EQ(Decrypted(stored, &ok), plain);
    EXPECT_EQ(ok, 1);
  }
  // Exactly 1 MiB stored is one chunk; 1 MiB + 24 two, the second of 24 bytes.
  EXPECT_EQ(CFileCrypt::EncryptBuffer(Plain(full).data(), full, kKey, sizeof kKey).size(), CFileCrypt::kChunkSize);
  EXPECT_EQ(CFileCrypt::EncryptBuffer(Plain(full + 16).data(), full + 16, kKey, sizeof kKey).size(),
            CFileCrypt::kChunkSize + 24);
}

TEST(FileCrypt, RefusedChunks) {
  const std::string stored = CFileCrypt::EncryptBuffer("hello world", 11, kKey, sizeof kKey);
  int ok = 1;
  char* out = nullptr;
  int len = 5;
  EXPECT_EQ(g_FileCrypt.DecryptBuffer(stored.data(), (int)stored.size(), &out, &len, "other", 5), 0);   // wrong key
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(g_FileCrypt.DecryptBuffer(stored.data(), (int)stored.size() - 1, &out, &len, kKey, sizeof kKey), 0);
  EXPECT_EQ(g_FileCrypt.DecryptBuffer(stored.data(), 8, &out, &len, kKey, sizeof kKey), 0);   // below 16 bytes
  EXPECT_EQ(g_FileCrypt.DecryptBuffer(stored.data(), (int)stored.size(), &out, &len, kKey, 0), 0);
  EXPECT_EQ(g_FileCrypt.DecryptBuffer(nullptr, 16, &out, &len, kKey, sizeof kKey), 0);
  // A last chunk below 16 bytes is refused after a full first one.
  const std::size_t full = CFileCrypt::kChunkSize - 8;
  std::string two = CFileCrypt::EncryptBuffer(Plain(full + 16).data(), full + 16, kKey, sizeof kKey);
  two.resize(CFileCrypt::kChunkSize + 8);
  EXPECT_EQ(Decrypted(two, &ok), "");
  EXPECT_EQ(ok, 0);
  // One chunk on its own: a length that is no multiple of 8, an empty chunk.
  char* piece = nullptr;
  unsigned pieceLength = 3;
  EXPECT_EQ(g_FileCrypt.DecryptBlockData(stored.data(), 12, &piece, &pieceLength, kKey, 4), 0);
  EXPECT_EQ(g_FileCrypt.DecryptBlockData(stored.data(), 0, &piece, &pieceLength, kKey, 4), 0);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(pieceLength, 0u);
}

class FileCryptFiles : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::current_path() / "crypt_files";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    base_ = dir_.string() + "/";
  }
  std::filesystem::path dir_;
  std::string base_;
};

TEST_F(FileCryptFiles, FilesOfWholeAndPartChunks) {
  const std::size_t full = CFileCrypt::kChunkSize - 8;
  // 3 MiB + 100 bytes stored gives four pieces; 2 MiB exactly is a whole
  // number of chunks and deciphers completely (its end is a success).
  const std::size_t sizes[] = {100, 3 * full + 100 - 8, 2 * full};
  for (std::size_t n : sizes) {
    SCOPED_TRACE(n);
    const std::string plain = Plain(n);
    const std::string stored = CFileCrypt::EncryptBuffer(plain.data(), n, kKey, sizeof kKey);
    ASSERT_TRUE(WriteFileAtomic(base_ + "page.dat", stored));
    const std::string target = base_ + "out\\deep\\page.txt";
    EXPECT_EQ(g_FileCrypt.DecryptFile((base_ + "page.dat").c_str(), target.c_str(), kKey, sizeof kKey), 1);
    std::string got;
    ASSERT_TRUE(ReadWholeFile(target, &got));
    EXPECT_EQ(got, plain);
  }
  EXPECT_EQ(CFileCrypt::EncryptBuffer(Plain(3 * full + 92).data(), 3 * full + 92, kKey, sizeof kKey).size(),
            3 * CFileCrypt::kChunkSize + 104);
}

TEST_F(FileCryptFiles, FailedFileKeepsTheOldTarget) {
  const std::string stored = CFileCrypt::EncryptBuffer("abc", 3, kKey, sizeof kKey);
  ASSERT_TRUE(WriteFileAtomic(base_ + "page.dat", stored));
  ASSERT_TRUE(WriteFileAtomic(base_ + "old.txt", "old"));
  EXPECT_EQ(g_FileCrypt.DecryptFile((base_ + "page.dat").c_str(), (base_ + "old.txt").c_str(), "x", 1), 0);
  std::string got;
  ASSERT_TRUE(ReadWholeFile(base_ + "old.txt", &got));
  EXPECT_EQ(got, "old");
  ASSERT_TRUE(WriteFileAtomic(base_ + "short.dat", stored.substr(0, 8)));
  EXPECT_EQ(g_FileCrypt.DecryptFile((base_ + "short.dat").c_str(), (base_ + "s.txt").c_str(), kKey, sizeof kKey), 0);
  ASSERT_TRUE(WriteFileAtomic(base_ + "empty.dat", ""));
  EXPECT_EQ(g_FileCrypt.DecryptFile((base_ + "empty.dat").c_str(), (base_ + "e.txt").c_str(), kKey, sizeof kKey), 0);
  EXPECT_EQ(g_FileCrypt.DecryptFile((base_ + "page.dat").c_str(), (base_ + "dir\\").c_str(), kKey, sizeof kKey), 0);
  EXPECT_EQ(g_FileCrypt.DecryptFile((base_ + "none.dat").c_str(), (base_ + "n.txt").c_str(), kKey, sizeof kKey), 0);
}

TEST_F(FileCryptFiles, FolderHelpers) {
  EXPECT_EQ(g_FileCrypt.CreateDirectoryPath((base_ + "a\\b\\c").c_str()), 1);
  EXPECT_TRUE(DirExists(base_ + "a/b/c"));
  ASSERT_TRUE(WriteFileAtomic(base_ + "a/b/keep.txt", "k"));
  EXPECT_EQ(g_FileCrypt.CreateDirectoryPath((base_ + "a\\b\\").c_str()), 1);   // existing: left alone
  EXPECT_TRUE(FileExists(base_ + "a/b/keep.txt"));
  // A file standing where a folder must go: reported.
  EXPECT_EQ(g_FileCrypt.CreateDirectoryPath((base_ + "a\\b\\keep.txt\\d").c_str()), 0);
  EXPECT_EQ(g_FileCrypt.FileExists((base_ + "a\\b\\keep.txt").c_str()), 1);
  EXPECT_EQ(g_FileCrypt.FileExists((base_ + "a\\nothing").c_str()), 0);
}

TEST(FileCrypt, GridPageKeyKeepsItsTerminator) {
  const std::string key = GridPageFileKey();
  ASSERT_EQ(key.size(), 10u);
  EXPECT_EQ(std::memcmp(key.data(), kKey, 10), 0);
}

}  // namespace
