// One server file fetched in chunks (file information, then chunks of at
// most 30,000 bytes from an offset). The caller sends the requests; this
// object decides what to ask for next: a chunk of exactly 30,000 bytes asks
// for the next one, a shorter chunk (0 bytes after a file of whole chunks)
// ends the file. It stores the file only when exactly the announced size
// arrived and, with the server's check flag, the digest matches. The old
// local file stays untouched by every failure.
#pragma once
#include <string>
#include <vector>

class CFileDownload {
public:
  enum Result { kMore = 0, kFinished = 1, kFailed = -1 };
  static constexpr int kChunkBytes = 30000;
  static constexpr long long kMaxBytes = 64ll << 20;   // the largest file taken
  static constexpr int kMaxRetries = 2;                // further requests after a short chunk

  // From the file-information answer: the server's size, its MD5 text (32
  // hex characters, empty when none) and its check flag. kFinished when the
  // local file (a path in the program's form) is current: its length equals
  // the size and, with the flag and a digest, its MD5 too; also for a size
  // of 0 or less (with deleteWhenEmpty the local file is then removed).
  // kMore when chunks are wanted from NextOffset(); kFailed for a size over
  // kMaxBytes.
  int Begin(long long size, const std::string& md5, int check, const std::string& localPath,
            bool deleteWhenEmpty = false);
  // A chunk answer: the length it announces and the bytes that came with it
  // (have). kMore: ask again from NextOffset(); kFinished: the file was
  // stored; kFailed: see Error(), nothing stored.
  int OnChunk(int announced, const unsigned char* data, int have);

  long long Size() const { return m_size; }
  long long Received() const { return (long long)m_buf.size(); }
  long long NextOffset() const { return (long long)m_buf.size(); }
  bool Stored() const { return m_stored; }
  // The stored file is synced and renamed in place on the writer thread
  // (WriteFileAtomicLater); kept over Begin. Off by default.
  void SyncLater(bool on) { m_syncLater = on; }
  const std::string& Error() const { return m_error; }

  // Lower-case MD5 text of a local file; empty when it cannot be read.
  static std::string FileMd5(const std::string& path, long long maxBytes = kMaxBytes);

private:
  int Fail(const std::string& why);
  int Store();

  long long m_size = 0;
  std::string m_md5;
  bool m_check = false;
  std::string m_path;
  std::vector<unsigned char> m_buf;
  int m_retries = 0;
  bool m_active = false;
  bool m_stored = false;
  bool m_syncLater = false;
  std::string m_error;
};
