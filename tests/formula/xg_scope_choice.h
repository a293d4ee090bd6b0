// Test helpers of the screening dialogs' scope: answers the scope dialog
// with a set of ticked entries, and makes a user sector of given members.
#pragma once
#include <cstring>
#include <utility>
#include <vector>

#include "controls/change_scope_dlg.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "platform/core/gbk.h"

namespace kvtest {

// Ticks exactly the entries of the given kinds and indexes (any tick the
// dialog showed goes) and presses OK; remembers the rows ticked on entry.
struct ScopeAnswer {
  std::vector<std::pair<int, int>> tick;
  std::vector<scope_entry> shownTicked;
  bool cancel = false;
  void operator()(CDialog& d) {
    auto& s = static_cast<CChangeScopeDlg&>(d);
    s.FillRows();
    for (int r = 0; r < (int)s.Rows().size(); ++r)
      if (s.IsTicked(r)) {
        shownTicked.push_back(s.Rows()[(std::size_t)r]);
        s.ToggleRow(r);
      }
    for (const auto& [kind, index] : tick) {
      scope_entry e{};
      e.kind = (std::int16_t)kind;
      e.index = (std::int16_t)index;
      const int r = FindScopeRow(s.Rows(), e);
      if (r >= 0 && !s.IsTicked(r)) s.ToggleRow(r);
    }
    d.SendMessage(WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
  }
};

// Chooses a row of the block chooser (0 favourites, 1 condition stocks,
// n + 2 user sector n) and presses OK, or cancels; counts the dialogs seen.
struct BlockAnswer {
  int row = 2;
  bool cancel = false;
  int seen = 0;
  void operator()(CDialog& d) {
    ++seen;
    auto& s = static_cast<CSelectBlockDlg&>(d);
    s.SelectRow(row);
    d.SendMessage(WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
  }
};

// User sector 0 ("自选一", file ZX1.blk) holding the given stock numbers.
inline void MakeUserSector(const std::vector<std::int16_t>& members) {
  g_UserBlockCount = 1;
  std::memset(&g_UserBlocks[0], 0, sizeof g_UserBlocks[0]);
  CopyGbkField(g_UserBlocks[0].name, sizeof g_UserBlocks[0].name, Utf8ToGbk("自选一"));
  std::memcpy(g_UserBlocks[0].short_name, "ZX1", 3);
  WriteBlockFile(2, members.data(), (int)members.size());
}

}  // namespace kvtest
