// Bounded reads of an answer body: every read past the answer's length
// yields 0 (or an empty text), so a reader accepts any length and any bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "net/wire/hq_frame.h"

class CAnswerReader {
public:
  CAnswerReader(const unsigned char* body, int len) : m_p(body), m_len(len < 0 ? 0 : len) {}
  // The body of the newest answer of a connection: its unpacked length from
  // the header copy, at most the buffer size.
  static CAnswerReader Quote();
  static CAnswerReader Ds();

  int Length() const { return m_len; }
  const unsigned char* Data() const { return m_p; }
  bool Has(int off, int n) const { return off >= 0 && n >= 0 && off <= m_len && n <= m_len - off; }
  int U8(int off) const { return Has(off, 1) ? m_p[off] : 0; }
  int I8(int off) const { return Has(off, 1) ? (int)(signed char)m_p[off] : 0; }
  int U16(int off) const { return Has(off, 2) ? LoadU16(m_p + off) : 0; }
  int I16(int off) const { return Has(off, 2) ? LoadI16(m_p + off) : 0; }
  std::int32_t I32(int off) const { return Has(off, 4) ? LoadI32(m_p + off) : 0; }
  float F32(int off) const { return Has(off, 4) ? LoadF32(m_p + off) : 0.0f; }
  // Copies min(n, what is there) bytes to out and zero-fills the rest of n.
  void Bytes(int off, void* out, int n) const;
  // A text of at most maxChars bytes from off, ending at a NUL or at the end
  // of the answer; out gets it terminated (out holds maxChars + 1).
  void Text(int off, char* out, int maxChars) const;

private:
  const unsigned char* m_p;
  int m_len;
};
