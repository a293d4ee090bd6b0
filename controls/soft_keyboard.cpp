// The soft keyboard window.
#include "controls/soft_keyboard.h"

#include <cstring>
#include <memory>

namespace {
// Digits first, then letters, then the extra keys: shift, backspace, enter, close.
const char kKeys[] = "1234567890qwertyuiopasdfghjklzxcvbnm";
// The minus 1 drops the closing nul, leaving 36 character keys (0 to 35); shift is 36, backspace
// 37, enter 38 and close 39.
constexpr int kKeyCount = (int)sizeof kKeys - 1;
constexpr int kExtra = 4;
constexpr int kCols = 10, kKeyW = 26, kKeyH = 24;
// Holds at most one keyboard; a pointer returned by SoftKey_Switch dies when this is reset or
// replaced.
std::unique_ptr<CSoftKeyboard> g_keyboard;
}  // namespace

const char* CSoftKeyboard::Keys() { return kKeys; }

CSoftKeyboard::CSoftKeyboard(CWnd* owner) : m_owner(owner) {
  // The window must not take the focus or activation; its keys reach the owner as messages
  // instead.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

RECT CSoftKeyboard::KeyRect(int i) const {
  if (i >= kKeyCount) {   // the extra keys, two keys wide, on the last row
    // Shift (36) gets column 1 and spans x 30 to 80; close (39) gets column 7 and spans 186 to
    // 236.
    const int col = (i - kKeyCount) * 2 + 1;
    return RECT{4 + col * kKeyW, 4 + 4 * kKeyH, 4 + col * kKeyW + 2 * kKeyW - 2, 4 + 4 * kKeyH + kKeyH - 2};
  }
  // Key 25 lies in row 2, column 5, at (134, 52) to (158, 74); the 2 taken off each side leaves a
  // gap between keys.
  const int row = i / kCols, col = i % kCols;
  return RECT{4 + col * kKeyW, 4 + row * kKeyH, 4 + col * kKeyW + kKeyW - 2, 4 + row * kKeyH + kKeyH - 2};
}

void CSoftKeyboard::Paint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, RGB(226, 234, 246));
  dc.Draw3dRect(&rc, RGB(255, 255, 255), RGB(90, 110, 150));
  CFont font;
  font.CreateSimple("宋体", 12);
  dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  const char* extra[kExtra] = {"Shift", "←", "Enter", "关闭"};
  for (int i = 0; i < kKeyCount + kExtra; ++i) {
    RECT k = KeyRect(i);
    dc.FillSolidRect(&k, (i == kKeyCount && m_shift) ? RGB(190, 204, 226) : RGB(250, 250, 252));
    dc.Draw3dRect(&k, RGB(255, 255, 255), RGB(120, 130, 150));
    // Only the letters in kKeys reach 'a' or above, so shift leaves the digits as they are.
    std::string label = i < kKeyCount ? std::string(1, m_shift && kKeys[i] >= 'a' ? (char)(kKeys[i] - 32) : kKeys[i])
                                      : std::string(extra[i - kKeyCount]);
    // The same test as in Press, so the greyed keys are exactly those that send nothing.
    const bool refused = m_digitsOnly && i < kKeyCount && !(kKeys[i] >= '0' && kKeys[i] <= '9');
    dc.SetTextColor(refused ? RGB(170, 170, 170) : RGB(0, 0, 0));
    dc.DrawText(label, &k, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void CSoftKeyboard::Press(int i) {
  if (!m_owner) return;
  if (i < kKeyCount) {
    char ch = kKeys[i];
    if (m_digitsOnly && !(ch >= '0' && ch <= '9')) return;
    if (m_shift && ch >= 'a' && ch <= 'z') ch = (char)(ch - 32);
    m_owner->PostMessage(10261, (WPARAM)(unsigned char)ch, m_target);
  } else if (i == kKeyCount) {
    // Shift stays on until it is pressed again; typing a letter does not release it.
    m_shift = !m_shift;
    Invalidate();
  } else if (i == kKeyCount + 1) {
    m_owner->PostMessage(10261, 8, m_target);
  } else if (i == kKeyCount + 2) {
    // Enter carries the target in wParam, because lParam holds the code 99.
    m_owner->PostMessage(10261, (WPARAM)m_target, 99);
  } else {
    // Close only notifies the owner. The window stays until SoftKey_Close, which must not run in
    // here, as it deletes the object whose method is still running.
    m_owner->PostMessage(10261, 0, 98);
  }
}

LRESULT CSoftKeyboard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case 10260:
      m_target = (int)wParam;
      m_digitsOnly = lParam != 0;
      Invalidate();
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (int i = 0; i < kKeyCount + kExtra; ++i) {
        RECT k = KeyRect(i);
        // The key rectangles do not overlap, so the first hit is the only one; a click in a gap
        // presses nothing.
        if (PtInRect(&k, p)) {
          Press(i);
          break;
        }
      }
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

CSoftKeyboard* SoftKey_Switch(CWnd* owner) {
  if (g_keyboard && g_keyboard->IsWindowVisible()) {
    SoftKey_Close();
    return nullptr;
  }
  g_keyboard = std::make_unique<CSoftKeyboard>(owner);
  // Ten columns and five rows with a margin of 4 give 268 by 128 pixels.
  RECT r{0, 0, 4 + kCols * kKeyW + 4, 4 + 5 * kKeyH + 4};
  if (owner) {
    RECT w;
    owner->GetWindowRect(&w);
    OffsetRect(&r, w.left + 20, w.bottom + 4);
  }
  g_keyboard->Create("", WS_POPUP | WS_VISIBLE, r, nullptr, 0);
  return g_keyboard.get();
}

void SoftKey_Close() {
  // With no keyboard open this does nothing; otherwise the window is destroyed before its object.
  if (g_keyboard) {
    g_keyboard->DestroyWindow();
    g_keyboard.reset();
  }
}
