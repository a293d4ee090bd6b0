// The packed-file cipher: chunks of 1 MiB, each a run of 8-byte TEA blocks
// chained on the stored bytes of the block before, a filler-length byte in
// front and seven zero bytes at the end.
#include "common/file_crypt.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/blowfish.h"
#include "libs/brenlo/md5.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"

// Turns plain data into the stored form and back, and creates the folders a decrypted file needs.
// EncryptBuffer cuts its input into pieces for EncipherChunk; DecryptBuffer and DecryptFile cut
// stored data at the same boundaries and hand each chunk to DecryptBlockData. All three carry a
// running 16-byte key, which starts as the result of FirstChunkKey and then becomes the last 16
// stored bytes of the chunk just handled. Chunks must therefore be processed in order from the
// first.
CFileCrypt g_FileCrypt;

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;

// The casts come before the shifts so that a high top byte is not shifted into the sign bit of an
// int; the result does not depend on the host's byte order.
std::uint32_t Word(const unsigned char* p) {
  return (std::uint32_t)p[0] | (std::uint32_t)p[1] << 8 | (std::uint32_t)p[2] << 16 | (std::uint32_t)p[3] << 24;
}
void PutWord(unsigned char* p, std::uint32_t w) {
  p[0] = (unsigned char)w;
  p[1] = (unsigned char)(w >> 8);
  p[2] = (unsigned char)(w >> 16);
  p[3] = (unsigned char)(w >> 24);
}

// K = MD5(MD5(chunk key)) as four little-endian words.
void ChunkWords(const void* chunkKey, int keyLength, std::uint32_t k[4]) {
  unsigned char inner[16], outer[16];
  MD5BIN_Buffer(chunkKey, (std::size_t)keyLength, inner);
  MD5BIN_Buffer(inner, 16, outer);
  for (int i = 0; i < 4; ++i) k[i] = Word(outer + 4 * i);
}

// Brings a file key of any length to 16 bytes for the first chunk only. ChunkWords then hashes it
// twice more.
void FirstChunkKey(const void* fileKey, int keyLength, unsigned char out[16]) {
  MD5BIN_Buffer(fileKey, (std::size_t)keyLength, out);
}

// Enciphers one plain piece into a stored chunk keyed by chunkKey (16 bytes).
std::string EncipherChunk(const unsigned char* piece, std::size_t length, const unsigned char chunkKey[16]) {
  // Pads so that the total, length + filler + 8, is a multiple of 8: 13 bytes get filler 3 and
  // make a 24-byte chunk.
  std::size_t filler = (8 - length % 8) % 8;
  // Only an empty piece gets here. It grows to 16 bytes, the least the decrypting loops accept and
  // the amount the next chunk key is taken from.
  if (length + filler + 8 < 16) filler += 8;
  std::string chunk(1 + filler + length + 7, '\0');
  chunk[0] = (char)filler;
  for (std::size_t i = 0; i < filler; ++i) chunk[1 + i] = (char)(0x5A + i);
  if (length) std::memcpy(&chunk[1 + filler], piece, length);
  std::uint32_t k[4];
  ChunkWords(chunkKey, 16, k);
  unsigned char* p = reinterpret_cast<unsigned char*>(chunk.data());
  const std::size_t blocks = chunk.size() / 8;
  // Runs forwards because block i takes half its key from block i - 1 as already enciphered in
  // place. Only the first block uses all four words of k.
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint32_t key[4] = {k[0], k[1], k[2], k[3]};
    if (i > 0) {
      key[0] = Word(p + 8 * (i - 1));
      key[1] = Word(p + 8 * (i - 1) + 4);
    }
    std::uint32_t b[2] = {Word(p + 8 * i), Word(p + 8 * i + 4)};
    CFileCrypt::TeaEncipher(b, key, CFileCrypt::kTeaCycles);
    PutWord(p + 8 * i, b[0]);
    PutWord(p + 8 * i + 4, b[1]);
  }
  return chunk;
}

}  // namespace

void CFileCrypt::TeaDecipher(std::uint32_t block[2], const std::uint32_t key[4], int cycles) {
  // The sum starts where TeaEncipher's ends, modulo 2^32 (2 cycles give 0x3C6EF372), and each step
  // is undone in reverse order, z before y.
  std::uint32_t y = block[0], z = block[1], sum = kDelta * (std::uint32_t)cycles;
  for (int i = 0; i < cycles; ++i) {
    z -= ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
    y -= ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
    sum -= kDelta;
  }
  block[0] = y;
  block[1] = z;
}

void CFileCrypt::TeaEncipher(std::uint32_t block[2], const std::uint32_t key[4], int cycles) {
  std::uint32_t y = block[0], z = block[1], sum = 0;
  for (int i = 0; i < cycles; ++i) {
    sum += kDelta;
    y += ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
    z += ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
  }
  block[0] = y;
  block[1] = z;
}

int CFileCrypt::FileExists(const char* path) {
  if (!path) return 0;
  struct stat st;
  if (::stat(ResolvePath(path).c_str(), &st) == 0) return 1;
  // Errors other than a missing entry, such as denied access, count as existing.
  return errno == ENOENT ? 0 : 1;
}

int CFileCrypt::CreateDirectoryPath(const char* path) {
  if (!path || !*path) return 0;
  std::string p = path;
  if (p.back() != '\\' && p.back() != '/') p.push_back('\\');
  std::size_t from = 0;
  if (p.size() >= 2 && p[1] == ':') from = 2;   // the drive's own backslash
  if (from < p.size() && (p[from] == '\\' || p[from] == '/')) ++from;
  // Creates each missing level in turn: "C:\a\b" tries "C:\a\" and then "C:\a\b\". Single failures
  // are not examined; the final DirExists decides the result.
  for (std::size_t i = from; i < p.size(); ++i) {
    if (p[i] != '\\' && p[i] != '/') continue;
    const std::string prefix = p.substr(0, i + 1);
    if (!FileExists(prefix.c_str())) MakeDirs(prefix);
  }
  return DirExists(p) ? 1 : 0;
}

int CFileCrypt::DecryptBlockData(const char* data, unsigned length, char** out, unsigned* outLength,
                                 const void* chunkKey, int keyLength) {
  if (!out || !outLength) return 0;
  // On entry *out must be null or come from new[], as it is freed here, even when the call then
  // fails.
  delete[] *out;
  *out = nullptr;
  *outLength = 0;
  if (!data || length == 0 || length % 8 != 0 || !chunkKey || keyLength <= 0) return 0;
  std::vector<unsigned char> c(data, data + length);
  std::uint32_t k[4];
  ChunkWords(chunkKey, keyLength, k);
  // Goes from the last block back to the second, since each needs the block before it still in
  // stored form. A length of 8 skips the loop.
  for (unsigned i = length / 8 - 1; i >= 1; --i) {
    const std::uint32_t key[4] = {Word(&c[8 * (i - 1)]), Word(&c[8 * (i - 1) + 4]), k[2], k[3]};
    std::uint32_t b[2] = {Word(&c[8 * i]), Word(&c[8 * i + 4])};
    TeaDecipher(b, key, kTeaCycles);
    PutWord(&c[8 * i], b[0]);
    PutWord(&c[8 * i + 4], b[1]);
  }
  std::uint32_t b[2] = {Word(&c[0]), Word(&c[4])};
  TeaDecipher(b, k, kTeaCycles);
  PutWord(&c[0], b[0]);
  PutWord(&c[4], b[1]);
  // The seven closing zeros are the check on the key and data; a wrong key almost surely fails
  // here.
  for (unsigned i = length - 7; i < length; ++i)
    if (c[i] != 0) return 0;
  const unsigned filler = c[0];
  if ((unsigned long long)filler + 8 > length) return 0;
  // Reverses the padding: 24 bytes with filler 3 leave a piece of 13, starting at byte 4.
  const unsigned piece = length - filler - 8;
  *out = new char[piece ? piece : 1];
  if (piece) std::memcpy(*out, &c[1 + filler], piece);
  *outLength = piece;
  return 1;
}

int CFileCrypt::DecryptFile(const char* sourcePath, const char* targetPath, const void* fileKey, int keyLength) {
  if (!sourcePath || !targetPath || !*targetPath || !fileKey || keyLength <= 0) return 0;
  const std::string target = targetPath;
  if (target.back() == '\\' || target.back() == '/') return 0;
  const std::size_t slash = target.find_last_of("\\/");
  // The cut keeps the separator; a bare file name has no folder to create.
  if (slash != std::string::npos && !CreateDirectoryPath(target.substr(0, slash + 1).c_str())) return 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(ResolvePath(sourcePath).c_str(), "rb"), &std::fclose);
  if (!in) return 0;
  CAtomicFile outFile;
  if (!outFile.Open(target)) return 0;
  unsigned char key[16];
  FirstChunkKey(fileKey, keyLength, key);
  std::vector<char> chunk(kChunkSize);
  bool any = false;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, kChunkSize, in.get());
    // A source of whole chunks ends with an empty read after its last one.
    if (got == 0 && any && !std::ferror(in.get())) break;
    // Also refuses an empty source, as no chunk has been read yet. Every failure in the loop
    // returns before Commit.
    if (got < 16) return 0;
    unsigned char current[16];
    // The current key must be copied first, because the next line replaces it with the stored tail
    // for the following chunk.
    std::memcpy(current, key, 16);
    std::memcpy(key, chunk.data() + got - 16, 16);
    char* piece = nullptr;
    unsigned pieceLength = 0;
    if (!DecryptBlockData(chunk.data(), (unsigned)got, &piece, &pieceLength, current, 16)) return 0;
    const bool written = outFile.Write(piece, pieceLength);
    delete[] piece;
    if (!written) return 0;
    any = true;
    if (got < kChunkSize) break;
  }
  return outFile.Commit() ? 1 : 0;
}

// Unlike DecryptBlockData, overwrites *out without freeing it. The plain text is gathered first,
// so *out stays null on failure; on success the caller releases it with delete[], even for zero
// length.
int CFileCrypt::DecryptBuffer(const char* data, int length, char** out, int* outLength, const void* fileKey,
                              int keyLength) {
  if (!out || !outLength) return 0;
  *out = nullptr;
  *outLength = 0;
  if (!data || length <= 0 || !fileKey || keyLength <= 0) return 0;
  unsigned char key[16];
  FirstChunkKey(fileKey, keyLength, key);
  std::string plain;
  for (int at = 0; at < length;) {
    const int n = std::min<int>((int)kChunkSize, length - at);
    if (n < 16) return 0;
    unsigned char current[16];
    std::memcpy(current, key, 16);
    std::memcpy(key, data + at + n - 16, 16);
    char* piece = nullptr;
    unsigned pieceLength = 0;
    if (!DecryptBlockData(data + at, (unsigned)n, &piece, &pieceLength, current, 16)) return 0;
    plain.append(piece, pieceLength);
    delete[] piece;
    at += n;
  }
  *out = new char[plain.size() ? plain.size() : 1];
  if (!plain.empty()) std::memcpy(*out, plain.data(), plain.size());
  *outLength = (int)plain.size();
  return 1;
}

std::string CFileCrypt::EncryptBuffer(const void* plain, std::size_t length, const void* fileKey, int keyLength) {
  const unsigned char* p = static_cast<const unsigned char*>(plain);
  unsigned char key[16];
  FirstChunkKey(fileKey, keyLength, key);
  constexpr std::size_t kFullPiece = kChunkSize - 8;   // a full chunk carries no filler
  std::string stored;
  std::size_t at = 0;
  // Tests at the end so that empty input still yields one 16-byte chunk, which decrypts to zero
  // bytes.
  do {
    const std::size_t n = std::min(kFullPiece, length - at);
    std::string chunk = EncipherChunk(p + at, n, key);
    std::memcpy(key, chunk.data() + chunk.size() - 16, 16);
    stored += chunk;
    at += n;
  } while (at < length);
  return stored;
}

std::string GridPageFileKey() {
  std::string key = GetCipherKey("GridPage", "mox_pe_dl");
  // The added zero byte counts in size(), so a caller passing that as the key length hashes it
  // too; without it the chunk keys would differ.
  key.push_back('\0');
  return key;
}
