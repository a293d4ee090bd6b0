// CFileCrypt: the deciphering of the program's packed files (a TEA block
// scheme applied in chunks of 1 MiB, each chunk keyed by the previous one's
// stored bytes) and two folder helpers. The server's enciphered grid pages
// and sector-membership pages are read through it. Stateless; any thread.
#pragma once
#include <cstdint>
#include <string>

class CFileCrypt {
public:
  static constexpr unsigned kChunkSize = 1048576;
  static constexpr int kTeaCycles = 16;

  virtual ~CFileCrypt() = default;

  // Creates every missing folder along a Windows path ("\" separated, a drive
  // letter and colon skipped). 1 when the whole path exists afterwards, 0
  // when a folder could not be made.
  int CreateDirectoryPath(const char* path);
  // 0 only when the path does not exist; 1 otherwise (any other failure of
  // the status query counts as existing).
  int FileExists(const char* path);

  // Deciphers one stored chunk with its 16-byte chunk key (keyLength bytes
  // are digested). On success *out is a new buffer of *outLength plain bytes
  // (free with delete[]) and the result is 1. 0 for an empty chunk, a length
  // that is not a multiple of 8, a missing key, a wrong key (the seven
  // closing bytes are not zero) or a filler longer than the chunk; *out is
  // then null. A buffer still in *out on entry is freed first.
  int DecryptBlockData(const char* data, unsigned length, char** out, unsigned* outLength, const void* chunkKey,
                       int keyLength);
  // Deciphers sourcePath into targetPath (its folders are created). The
  // target is replaced only when every chunk deciphered, so a failure leaves
  // an older target as it was. 1/0.
  int DecryptFile(const char* sourcePath, const char* targetPath, const void* fileKey, int keyLength);
  // The same over memory: *out a new buffer (delete[]) of *outLength bytes.
  // 0 and *out null on any failure; no partial output.
  int DecryptBuffer(const char* data, int length, char** out, int* outLength, const void* fileKey, int keyLength);
  // The block cipher on one 8-byte block in place: key words k[0..3].
  static void TeaDecipher(std::uint32_t block[2], const std::uint32_t key[4], int cycles);

  // The inverse, for producing page files (the simulator, the tests): the
  // enciphered form of plain under fileKey. Never fails.
  static std::string EncryptBuffer(const void* plain, std::size_t length, const void* fileKey, int keyLength);
  static void TeaEncipher(std::uint32_t block[2], const std::uint32_t key[4], int cycles);
};

extern CFileCrypt g_FileCrypt;

// The key of the server's enciphered grid pages, with its terminating NUL
// counted as the pages were keyed: the text of the cipher-key setting
// "GridPage" (common/blowfish.h, GetCipherKey), by default "mox_pe_dl".
std::string GridPageFileKey();
