#include "data/file_download.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libs/brenlo/md5.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"

std::string CFileDownload::FileMd5(const std::string& path, long long maxBytes) {
  std::FILE* f = std::fopen(ResolvePath(path).c_str(), "rb");
  if (!f) return std::string();
  CMd5 md5;
  unsigned char buf[16384];
  long long total = 0;
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    total += (long long)n;
    if (total > maxBytes) {
      std::fclose(f);
      return std::string();
    }
    md5.Update(buf, n);
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return std::string();
  unsigned char d[16];
  md5.Final(d);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
  return std::string(hex, 32);
}

int CFileDownload::Fail(const std::string& why) {
  m_error = why;
  m_active = false;
  m_buf.clear();
  m_buf.shrink_to_fit();
  return kFailed;
}

int CFileDownload::Begin(long long size, const std::string& md5, int check, const std::string& localPath,
                         bool deleteWhenEmpty) {
  const bool later = m_syncLater;
  *this = CFileDownload();
  m_syncLater = later;
  m_size = size;
  m_md5 = md5;
  m_check = check != 0;
  m_path = localPath;
  if (size <= 0) {
    if (deleteWhenEmpty) RemoveFile(localPath);
    return kFinished;
  }
  if (size > kMaxBytes) return Fail("文件过大");
  if (FileSize(localPath) == size) {
    if (!m_check || m_md5.empty()) return kFinished;
    if (strcasecmp(FileMd5(localPath).c_str(), m_md5.c_str()) == 0) return kFinished;
  }
  m_buf.reserve((std::size_t)size);
  m_active = true;
  return kMore;
}

int CFileDownload::OnChunk(int announced, const unsigned char* data, int have) {
  if (!m_active) return kFailed;
  // The announced length must be there whole and within one chunk.
  if (announced < 0 || announced > kChunkBytes || have < announced || (announced > 0 && !data))
    return Fail("文件数据有误");
  const long long remaining = m_size - (long long)m_buf.size();
  if (announced > remaining) return Fail("文件长度不符");   // more than announced: nothing is kept
  m_buf.insert(m_buf.end(), data, data + announced);
  // A whole chunk asks for the next, also when the file may be complete with
  // it: the server ends every file with a shorter chunk (0 bytes after a file
  // of whole chunks), and only that chunk ends the download.
  if (announced == kChunkBytes) return kMore;
  if ((long long)m_buf.size() == m_size) return Store();
  // A short chunk before the end is a cut transfer, asked again a bounded
  // number of times.
  if (++m_retries > kMaxRetries) return Fail("文件传输不完整");
  return kMore;
}

int CFileDownload::Store() {
  m_active = false;
  // The digest is compared only when the server's check flag asks for it.
  if (m_check && !m_md5.empty()) {
    const std::string got = MD5_Buffer(m_buf.data(), m_buf.size());
    if (strcasecmp(got.c_str(), m_md5.c_str()) != 0) return Fail("文件校验错误");
  }
  const std::string_view bytes(reinterpret_cast<const char*>(m_buf.data()), m_buf.size());
  const bool ok = m_syncLater ? WriteFileAtomicLater(m_path, bytes) : WriteFileAtomic(m_path, bytes);
  m_buf.clear();
  m_buf.shrink_to_fit();
  if (!ok) {
    m_error = "写盘错误!";
    return kFailed;
  }
  m_stored = true;
  return kFinished;
}
