// The clipboard watch (监控剪贴板, command 33662): while it is on, text put on
// the clipboard by any program is searched for securities of the two
// exchanges (codes and names), and the ones found are offered in the batch
// dialog (批量操作本屏股票) to add to a list or mark. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CWnd;

// The securities a text names (GBK or UTF-8 as the clipboard gives it: UTF-8 here), in order, each once.
std::vector<std::int16_t> FindSecuritiesInText(const std::string& utf8);

// Switches the watch on (1) or off (0) for the owner of the batch dialog.
void SetClipboardWatch(CWnd* owner, int on);
int IsClipboardWatchOn();
// What the watch does with a clipboard text (the dialog when it names securities); tests call it.
void OnClipboardText(const std::string& utf8);
