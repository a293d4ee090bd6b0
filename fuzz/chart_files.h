// The drawn-line file of the charts (line.dat) as the fuzzer and the corpus
// replay test drive it: loaded, its lines read, compacted, saved and loaded
// again. Any bytes in, no crash, no read or write out of bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/globals.h"
#include "fuzz/file_readers.h"
#include "fuzz/fuzz_entries.h"
#include "data/draw_line_store.h"

namespace fuzz {

inline void RunDrawLineFile(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string folder = g_PrivatePath + "lines/";
  if (PutFile("lines/line.dat", data, size).empty()) return;
  CDrawLineStore store;
  store.Load(folder);
  for (int round = 0; round < 2; ++round) {
    draw_line_record* lines = nullptr;
    const int n = store.GetLines(&lines);
    for (int i = 0; i < n && i < 200; ++i) {
      const draw_line_record& r = lines[i];
      DrawLineText(r);
      DrawLineCodeIs(r, "000001");
      DrawLinePaneIs(r, "MAIN");
      CDrawLineStore::GetToolPointCount(r.tool);
    }
    if (n > 0) {
      store.DeleteLine(0);
      store.DeleteLine(n);
      store.DeleteLine(-1);
      draw_line_record extra = n > 1 ? lines[1] : lines[0];
      SetDrawLineText(&extra, DrawLineText(extra) + "注");
      SetDrawLineCode(&extra, "600000");
      SetDrawLinePane(&extra, "VOL");
      store.AddLine(&extra);
    }
    store.Compact();
    store.DropBadPeriods();
    store.Save();
    store.Load(folder);
  }
}

}  // namespace fuzz
