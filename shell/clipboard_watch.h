// The clipboard watch (监控剪贴板): while it is on, every text copied to the
// clipboard (by this program or another) is searched for security codes and
// names; the securities found are offered in the batch dialog "从剪贴板监控到%d
// 只股票信息", ticked, to be put into a list or marked. UI thread only.
#pragma once
#include <string>
#include <vector>

#include <cstdint>

// Switches the watch on or off; the first switch-on fills the recogniser.
void ToggleClipboardWatch();
bool ClipboardWatchOn();
// The securities of the two exchanges named in a text (UTF-8), in the order
// found, each once; empty without a securities table.
std::vector<std::int16_t> FindStocksInText(const std::string& textUtf8);
// What a clipboard change does while the watch is on (the tests call it):
// the found securities in the batch dialog. Returns how many were found.
int OnClipboardText(const std::string& textUtf8);
