// The column and alert settings files of the per-user folder (col_other.dat,
// colwidth.dat, Col_warn3.dat, col_tjwarn.dat, col_warn2.dat,
// col_warn_self.dat, user_fx.dat) as the fuzzer and the corpus replay test
// drive them: the first byte chooses the file the rest goes to (the others
// keep what the last run wrote); read, handed to the alert engine, written
// back and read again. Any bytes in, no crash, no read or write out of
// bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/globals.h"
#include "fuzz/file_readers.h"
#include "formula/warn_engine.h"
#include "fuzz/fuzz_entries.h"
#include "shell/column_files.h"

namespace fuzz {

inline void RunColumnFiles(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  if (size == 0) return;
  static const char* const kFiles[] = {"col_other.dat",    "colwidth.dat",      "Col_warn3.dat", "col_tjwarn.dat",
                                       "col_warn2.dat",    "col_warn_self.dat", "user_fx.dat"};
  PutFile(kFiles[data[0] % 7], data + 1, size - 1);
  ReadColumnFiles();
  for (int i = 0; i < 45; ++i) {
    const float v = PriceWarnFloat(g_ColumnSettings, i);
    SetPriceWarnFloat(&g_ColumnSettings, i, v);
  }
  // The alert engine with the settings read: big volumes a minute apart.
  {
    CWarnEngine engine;
    for (int i = 0; i < 3; ++i) {
      warn_event e{};
      e.time.wHour = 10;
      e.time.wMinute = (std::uint16_t)i;
      e.kind = 5;
      engine.DetectContinuousVolume(&e);
    }
    ClearWarnLogs();
  }
  WriteColumnFiles();
  ReadColumnFiles();
  FreeColumnFiles();
}

}  // namespace fuzz
