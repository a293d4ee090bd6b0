/*
 * Holds the one shared cursor record and resets it on request, but just for the owner that
 * published it.
 */
#include "units/fxt/fxt_cursor_info.h"

fxt_cursor_info g_FxtCursorInfo;

void ClearFxtCursorInfo(const void* owner) {
  if (g_FxtCursorInfo.owner != owner) return;
  g_FxtCursorInfo.bars = nullptr;
  g_FxtCursorInfo.count = 0;
  g_FxtCursorInfo.cursorBar = -1;
  g_FxtCursorInfo.security = nullptr;
  g_FxtCursorInfo.mousePrice = 0;
  g_FxtCursorInfo.owner = nullptr;
}
