// The guarded password edit and its combo box.
#include "controls/safe_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <cstring>
#include <random>

#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/secret_store.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:;";
// The constructor draws indexes 0 to 74, so the alphabet must hold at least 75 characters besides
// its terminating zero.
static_assert(sizeof kAlphabet - 1 >= 75);

void Wipe(std::string& s) { SecureWipe(&s); }

// Keys the edit leaves to the dialog. keyPressEvent and keyReleaseEvent ignore them, so Qt offers
// them to the parent widget and they don't reach OnKey from there.
bool IsDialogKey(int vk) {
  return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_CAPITAL || vk == VK_NUMLOCK ||
         vk == VK_SCROLL || (vk >= (int)VK_F1 && vk <= (int)VK_F12) || vk == VK_UP || vk == VK_DOWN;
}

// The character of a key on a US keyboard, 0 for none.
int KeyChar(int vk, bool shift, bool caps) {
  if (vk == VK_SPACE) return ' ';
  // The string is indexed by the digit: Shift with '2' takes index 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  // Shift and Caps Lock cancel each other: exactly one of them gives a capital, both or neither a
  // small letter.
  if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? vk : vk - 'A' + 'a';
  switch (vk) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  // The three tables run in parallel: 0xBD stands at index 1, which gives '-' plain and '_' with
  // Shift. A new key needs an entry in each of them and a higher loop bound.
  static const int oem[] = {0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF};
  static const char plain[] = "`-=[]\\;',./";
  static const char shifted[] = "~_+{}|:\"<>?";
  for (int i = 0; i < 11; ++i)
    if (oem[i] == vk) return shift ? shifted[i] : plain[i];
  return 0;
}

}  // namespace

// Each edit draws its own mask key, and the text is held XORed with it. StoreGbk writes that form
// and PlainGbk reads it back, so the key must not change while text is stored. Input methods are
// switched off, so typed characters come from key events through OnKey.
CSafeEdit::CSafeEdit(int guarded) : m_guarded(guarded) {
  std::random_device rd;
  std::mt19937 gen(rd());
  for (unsigned char& b : m_maskKey) b = (unsigned char)kAlphabet[gen() % 75];
  std::memset(m_masked, 0, sizeof m_masked);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setCursor(Qt::IBeamCursor);
}

CSafeEdit::~CSafeEdit() { SecureWipe(m_masked, sizeof m_masked); }

BOOL CSafeEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("", style, rect, parent, id);
}

void CSafeEdit::SetStyle(DWORD bits) {
  m_style = bits;
  Invalidate();
}

// Returns 1 when the bits changed and 0 when they were already so. A bit in both remove and add
// ends up set, because add is applied last. The stored text is not filtered again; new bits act on
// the next SetGbk.
int CSafeEdit::ModifyStyle(DWORD remove, DWORD add, BOOL redraw) {
  const DWORD s = (m_style & ~remove) | add;
  if (s == m_style) return 0;
  m_style = s;
  if (redraw) Invalidate();
  return 1;
}

// Undoes the mask: 'A' (0x41) under key byte 'B' (0x42) is stored as 0x03, and 0x03 ^ 0x42 gives
// 0x41 again. The result is a plain copy which the caller has to wipe after use.
std::string CSafeEdit::PlainGbk() const {
  std::string s(m_length, '\0');
  for (int i = 0; i < m_length; ++i) s[i] = (char)(m_masked[i] ^ m_maskKey[i]);
  return s;
}

// The whole buffer is cleared first, so no masked bytes of a longer earlier text stay behind the
// new one. The cut at m_limit counts bytes; SetGbk has already settled the length with
// GbkSafeLength.
void CSafeEdit::StoreGbk(const std::string& gbk) {
  m_length = (int)std::min<std::size_t>(gbk.size(), (std::size_t)m_limit);
  std::memset(m_masked, 0, sizeof m_masked);
  for (int i = 0; i < m_length; ++i) m_masked[i] = (unsigned char)gbk[i] ^ m_maskKey[i];
}

// The low four style bits choose the class: 0 takes everything, 1 digits, 2 letters, 3 both, and
// any other value refuses every character. Bytes from 0x81 up are neither digit nor letter here,
// so double-byte text passes only in class 0.
int CSafeEdit::IsCharAllowed(int ch) const {
  const int cls = (int)(m_style & 0x0F);
  const bool digit = ch >= '0' && ch <= '9';
  const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  switch (cls) {
    case 0: return 1;
    case 1: return digit;
    case 2: return letter;
    case 3: return digit || letter;
    default: return 0;
  }
}

// The one way new text gets in: typing, pasting, deleting and SetWindowText all end here, so
// filter, limit and change notice apply to each. The text comes by value so that this copy can be
// wiped while the caller keeps its own, which InsertText relies on.
void CSafeEdit::SetGbk(std::string text) {
  // Refused characters drop out (a double-byte character goes as a whole).
  std::string kept;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = (unsigned char)text[i];
    // A lead byte with nothing after it counts as a single byte, so the step can't run past the
    // end.
    const std::size_t n = (c >= 0x81 && i + 1 < text.size()) ? 2 : 1;
    bool ok = n == 2 ? IsCharAllowed(c) : IsCharAllowed(c);
    if (ok) kept.append(text, i, n);
    i += n;
  }
  Wipe(text);
  if (m_style & kUpper)
    for (char& ch : kept)
      if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
  if (m_style & kLower)
    for (char& ch : kept)
      if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
  kept.resize(GbkSafeLength(kept, (std::size_t)m_limit));
  StoreGbk(kept);
  Wipe(kept);
  // The new text may be shorter than the old, and positions beyond its end would break later
  // reads. Callers that want another caret position set it afterwards, so a handler of the change
  // notice still sees this clamped one.
  m_anchor = std::clamp(m_anchor, 0, m_length);
  m_caret = std::clamp(m_caret, 0, m_length);
  m_firstVisible = std::clamp(m_firstVisible, 0, m_length);
  Invalidate();
  // An enabled notify replaces EN_CHANGE: a message is posted to the target or, with no target or
  // message number, nothing is sent at all. CSafeCombo uses that last form to keep its inner edit
  // silent. The notice goes out even when the text is the same as before.
  if (m_notifyEnabled) {
    if (m_notifyTarget && m_notifyMessage) ::PostMessage(m_notifyTarget, m_notifyMessage, 0, 0);
  } else {
    Notify(EN_CHANGE);
  }
}

void CSafeEdit::SetWindowText(const std::string& textUtf8) { SetGbk(Utf8ToGbk(textUtf8)); }

std::string CSafeEdit::GetWindowText() const {
  std::string gbk = PlainGbk();
  std::string utf8 = GbkToUtf8(gbk);
  Wipe(gbk);
  return utf8;
}

// Copies at most n GBK bytes and fills the rest with zeros up to and including dst[n], so dst must
// hold n + 1 bytes. With n = 8 and the text "abc", 3 bytes are copied and 6 zeros follow. With n =
// 0 one zero is written.
void CSafeEdit::GetTextBuf(char* dst, int n) const {
  if (!dst || n < 0) return;
  std::string gbk = PlainGbk();
  const int len = std::min<int>(n, (int)gbk.size());
  std::memcpy(dst, gbk.data(), (std::size_t)len);
  std::memset(dst + len, 0, (std::size_t)(n - len + 1));
  Wipe(gbk);
}

void CSafeEdit::SetChangeNotify(int enabled, HWND target, UINT message) {
  m_notifyEnabled = enabled;
  m_notifyTarget = target;
  m_notifyMessage = message;
}

void CSafeEdit::SetLimitText(int n) {
  // Zero is a real limit here and leaves room for no text; a negative or too large value becomes
  // 255.
  m_limit = (n < 0 || n > 255) ? 255 : n;
  std::string gbk = PlainGbk();
  // A text that is too long goes through SetGbk, so shortening it also clamps the selection and
  // sends the change notice.
  if ((int)gbk.size() > m_limit) SetGbk(gbk);
  Wipe(gbk);
}

// The anchor is the fixed end and the caret the moving one, so either can be the smaller. Code
// that cuts or counts needs them in order.
void CSafeEdit::GetSel(int& start, int& end) const {
  start = std::min(m_anchor, m_caret);
  end = std::max(m_anchor, m_caret);
}

// Moves a position that falls between the two bytes of a character back to its first byte. A
// byte's value alone doesn't tell lead from trail, so the scan starts at the beginning. For D6 D0
// 41, position 1 becomes 0, while 2 and 3 stay.
int CSafeEdit::AdjustToCharBoundary(int pos) const {
  std::string gbk = PlainGbk();
  bool inside = false;
  int result = pos;
  for (int i = 0; i < (int)gbk.size() && i <= pos; ++i) {
    if (i == pos) {
      if (inside) result = pos - 1;
      break;
    }
    if ((unsigned char)gbk[i] >= 0xA1 || ((unsigned char)gbk[i] >= 0x81 && !inside))
      inside = !inside;
    else
      inside = false;
  }
  Wipe(gbk);
  return result;
}

// Steps over one whole character, walking from the start to keep in step with the byte pairs. For
// D6 D0 41, position 0 gives 2 and 2 gives 3. At or after the end it returns m_length.
int CSafeEdit::NextCharPos(int pos) const {
  if (pos >= m_length) return m_length;
  std::string gbk = PlainGbk();
  int i = 0;
  while (i < pos) i += ((unsigned char)gbk[i] >= 0x81 && i + 1 < m_length) ? 2 : 1;
  int next = i + (((unsigned char)gbk[i] >= 0x81 && i + 1 < m_length) ? 2 : 1);
  Wipe(gbk);
  // From inside a last double-byte character the walk already stands at the end, and one more step
  // would pass it.
  return std::min(next, m_length);
}

// Walks forward and remembers where the last character began, since stepping back could not tell a
// trail byte from a single one. For D6 D0 41, position 3 gives 2 and 2 gives 0.
int CSafeEdit::PrevCharPos(int pos) const {
  if (pos <= 0) return 0;
  std::string gbk = PlainGbk();
  int i = 0, prev = 0;
  while (i < pos) {
    prev = i;
    i += ((unsigned char)gbk[i] >= 0x81 && i + 1 < m_length) ? 2 : 1;
  }
  Wipe(gbk);
  return prev;
}

// Sets the anchor to start and the caret to end, in that order and not sorted, so a Shift
// selection can run to the left. A start of -1 drops the selection at the anchor, and an end of -1
// means the end of the text. Both are clamped and moved to character boundaries.
void CSafeEdit::SetSel(int start, int end, BOOL noScroll) {
  if (start == -1) {
    m_caret = m_anchor;
  } else {
    start = std::clamp(start, 0, m_length);
    end = end == -1 ? m_length : std::clamp(end, 0, m_length);
    m_anchor = AdjustToCharBoundary(start);
    m_caret = AdjustToCharBoundary(end);
  }
  if (!noScroll) {
    const RECT area = TextArea();
    const int x = CharPosToX(m_caret);
    // A caret left of the area becomes the first visible position. One to the right scrolls by the
    // bytes that don't fit: with first position 0, caret 20 and position 15 at the right edge, the
    // view starts at 5.
    if (x < area.left) m_firstVisible = std::clamp(m_caret, 0, m_length);
    else if (x > area.right)
      m_firstVisible = std::clamp(m_firstVisible + m_caret - PointToCharPos(area.right), 0, m_length);
  }
  Invalidate();
}

std::string CSafeEdit::DisplayText(int from, int to) const {
  from = std::clamp(from, 0, m_length);
  to = std::clamp(to, from, m_length);
  // A password shows one mask string for each byte, so a double-byte character shows two, and the
  // text is not unmasked at all on this path.
  if (m_style & kPassword) {
    std::string s;
    for (int i = from; i < to; ++i) s += m_maskString;
    return s;
  }
  std::string gbk = PlainGbk();
  std::string part = gbk.substr((std::size_t)from, (std::size_t)(to - from));
  std::string utf8 = GbkToUtf8(part);
  Wipe(gbk);
  Wipe(part);
  return utf8;
}

// The border inset of 3 clears the two one-pixel frames that Paint draws, plus one pixel of space.
RECT CSafeEdit::TextArea() const {
  RECT r;
  GetClientRect(&r);
  if (m_style & kBorder) InflateRect(&r, -3, -3);
  else InflateRect(&r, -2, -1);
  return r;
}

int CSafeEdit::TextWidth(const std::string& utf8) const {
  if (utf8.empty()) return 0;
  CClientDC dc(const_cast<CSafeEdit*>(this));
  CFont font;
  // Must be the font Paint uses, or the caret, the selection and mouse hits drift away from the
  // drawn text.
  font.CreateSimple("宋体", 12);
  CFont* old = dc.SelectObject(&font);
  const int w = dc.GetTextExtent(utf8).cx;
  // The font is a local that dies before the DC, so it has to be deselected first.
  dc.SelectObject(old);
  return w;
}

// Measures from the text start and takes off the width scrolled out of view. Positions before
// m_firstVisible therefore give an x left of the area, which SetSel uses to see that it must
// scroll.
int CSafeEdit::CharPosToX(int pos) const {
  std::string before = DisplayText(0, pos), hidden = DisplayText(0, m_firstVisible);
  const int x = TextArea().left + TextWidth(before) - TextWidth(hidden);
  Wipe(before);
  Wipe(hidden);
  return x;
}

// Returns the position before the first character whose right edge reaches x, or m_length beyond
// the text. With x0 = 2 and characters 6 wide, x = 9 passes the first edge at 8, meets the second
// at 14 and gives 1. Each step measures the whole prefix again.
int CSafeEdit::PointToCharPos(int x) const {
  const int x0 = CharPosToX(0);
  for (int i = 0; i < m_length; i = NextCharPos(i)) {
    std::string upto = DisplayText(0, NextCharPos(i));
    const int w = TextWidth(upto);
    Wipe(upto);
    if (x0 + w >= x) return i;
  }
  return m_length;
}

// Works on the caller's plain copy only; nothing changes in the edit until that copy goes to
// SetGbk. Without a selection the caret comes back as the insertion point.
void CSafeEdit::RemoveSelection(std::string* gbk, int* caret) const {
  int s, e;
  GetSel(s, e);
  if (s < e) gbk->erase((std::size_t)s, (std::size_t)(e - s));
  *caret = s;
}

// Replaces the selection with as much of ins as the limit leaves room for. An empty ins still
// removes the selection and sends the change notice.
void CSafeEdit::InsertText(const std::string& ins) {
  std::string gbk = PlainGbk();
  int caret = 0;
  RemoveSelection(&gbk, &caret);
  const int room = m_limit - (int)gbk.size();
  std::string piece = ins.substr(0, (std::size_t)std::max(0, room));
  piece.resize(GbkSafeLength(piece, piece.size()));
  gbk.insert((std::size_t)caret, piece);
  // gbk must keep its unfiltered length, because the difference to m_length tells how many bytes
  // were refused. In a digits-only edit, "a3" put behind "12" makes 4 bytes of which 3 stay, so
  // the caret lands at 2 + 2 - 1 = 3.
  SetGbk(gbk);
  // Characters refused by the filter shorten what was inserted.
  const int p = std::clamp(caret + (int)piece.size() - ((int)gbk.size() - m_length), caret, m_length);
  m_anchor = m_caret = p;
  SetSel(p, p, FALSE);
  Wipe(gbk);
  Wipe(piece);
}

// Takes byte positions and doesn't adjust them, so callers pass character boundaries from GetSel,
// PrevCharPos or NextCharPos.
void CSafeEdit::RemoveRange(int from, int to) {
  std::string gbk = PlainGbk();
  from = std::clamp(from, 0, (int)gbk.size());
  to = std::clamp(to, from, (int)gbk.size());
  gbk.erase((std::size_t)from, (std::size_t)(to - from));
  SetGbk(gbk);
  Wipe(gbk);
  m_anchor = m_caret = std::min(from, m_length);
  SetSel(m_caret, m_caret, FALSE);
}

void CSafeEdit::Clear() {
  if (m_style & kReadOnly) return;
  int s, e;
  GetSel(s, e);
  if (s < e) RemoveRange(s, e);
}

// True means the command is one of the edit's own, even when style or read-only state made it do
// nothing; WindowProc then doesn't pass it on.
bool CSafeEdit::OnEditCommand(UINT id) {
  switch (id) {
    case ID_EDIT_CLEAR: Clear(); return true;
    case ID_EDIT_CLEAR_ALL:
      // Checked before SetSel, so a read-only edit keeps its selection.
      if (m_style & kReadOnly) return true;
      SetSel(0, -1, FALSE);
      Clear();
      return true;
    case ID_EDIT_COPY: Copy(false); return true;
    case ID_EDIT_CUT: Copy(true); return true;
    case ID_EDIT_PASTE: Paste(); return true;
    case ID_EDIT_SELECT_ALL: SetSel(0, -1, FALSE); return true;
    default: return false;
  }
}

// Without kContextMenu the list is empty and no menu opens; with it, select-all is there in any
// case. Id 0 marks the separator, added only when something stands above it. Copy, Paste and Clear
// test the style again, because keys and messages reach them without this menu.
std::vector<CSafeEdit::menu_entry> CSafeEdit::ContextMenuEntries() const {
  std::vector<menu_entry> out;
  if (!(m_style & kContextMenu)) return out;
  int s, e;
  GetSel(s, e);
  const bool selection = s < e, readOnly = m_style & kReadOnly, password = m_style & kPassword;
  if ((m_style & kCopy) && !password && selection) out.push_back({ID_EDIT_COPY, "复制(&C)\tCTRL+C"});
  if ((m_style & kCut) && !password && !readOnly && selection) out.push_back({ID_EDIT_CUT, "剪切(&T)\tCTRL+T"});
  if ((m_style & kPaste) && !readOnly) out.push_back({ID_EDIT_PASTE, "粘贴(&V)\tCTRL+V"});
  if (!readOnly && selection) out.push_back({ID_EDIT_CLEAR, "删除(&D)"});
  if (!out.empty()) out.push_back({0, ""});
  if (!readOnly && m_length > 0) out.push_back({ID_EDIT_CLEAR_ALL, "全删(&E)"});
  out.push_back({ID_EDIT_SELECT_ALL, "全选(&A)\tCTRL+A"});
  return out;
}

void CSafeEdit::ShowContextMenu(LPARAM screenPoint) {
  const std::vector<menu_entry> entries = ContextMenuEntries();
  if (entries.empty()) return;
  POINT p{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  if (p.x == -1 && p.y == -1) {   // from the keyboard: at the caret
    // The caret position is in client coordinates, while the menu wants screen ones.
    p = POINT{CharPosToX(m_caret), TextArea().top};
    ClientToScreen(&p);
  }
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (const menu_entry& m : entries)
    menu.AppendMenu(m.id ? MF_STRING : MF_SEPARATOR, m.id, m.id ? m.text : nullptr);
  // The chosen command comes back to the edit as WM_COMMAND.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, p.x, p.y, GetSafeHwnd());
}

void CSafeEdit::Notify(UINT code) {
  CWnd* parent = GetParent();
  if (parent) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), (LPARAM)GetSafeHwnd());
}

// Cutting asks for kCut alone and copying for kCopy alone, and a password edit allows neither.
// Nothing reaches the clipboard without a selection.
void CSafeEdit::Copy(bool cut) {
  if ((m_style & kPassword) || !(m_style & (cut ? kCut : kCopy))) return;
  if (cut && (m_style & kReadOnly)) return;
  int s, e;
  GetSel(s, e);
  if (s >= e) return;
  std::string gbk = PlainGbk();
  std::string part = gbk.substr((std::size_t)s, (std::size_t)(e - s));
  QApplication::clipboard()->setText(QString::fromUtf8(GbkToUtf8(part).c_str()));
  Wipe(part);
  if (cut) {
    int caret = 0;
    RemoveSelection(&gbk, &caret);
    SetGbk(gbk);
    SetSel(caret, caret, FALSE);
  }
  Wipe(gbk);
}

void CSafeEdit::Paste() {
  if (!(m_style & kPaste) || (m_style & kReadOnly)) return;
  std::string text = Utf8ToGbk(QApplication::clipboard()->text().toUtf8().toStdString());
  // No limit can be above 255, so more would be dropped anyway; InsertText then trims to the room
  // that is left.
  if (text.size() > 255) text.resize(255);
  InsertText(text);
  Wipe(text);
}

// Returns 1 for keys it leaves to others (Alt combinations and a keypad 5 without Num Lock) and 0
// for those it used up or ignored. Keypad keys are translated first, so the code below sees only
// plain digits and navigation keys.
int CSafeEdit::OnKey(const safe_key_event& ev) {
  int vk = ev.key;
  const bool numLock = ev.flags & 0x20;
  if (vk >= (int)VK_NUMPAD0 && vk <= (int)VK_NUMPAD9) {
    if (numLock) {
      vk = '0' + (vk - VK_NUMPAD0);
    } else {
      static const int nav[10] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, 0, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR};
      // Indexed by the keypad digit: 7 becomes Home, and 5 has no meaning and gives 0.
      vk = nav[vk - VK_NUMPAD0];
    }
  } else if (vk == VK_DECIMAL && !numLock) {
    vk = VK_DELETE;
  }
  if (vk == 0 || (ev.flags & 0x02)) return 1;
  const bool released = ev.state & 0x02;
  const bool shift = ev.flags & 0x08;
  const bool readOnly = m_style & kReadOnly;
  // Each Ctrl combination ends in this branch, so Ctrl with a letter can't type that letter. Left
  // and Right jump to the ends of the text, not by words.
  if (ev.flags & 0x04) {   // Ctrl
    if (released) return 0;
    if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT) m_shiftAnchor = m_caret;
    else if (vk == VK_LEFT) SetSel(shift ? m_shiftAnchor : 0, 0, FALSE);
    else if (vk == VK_RIGHT) SetSel(shift ? m_shiftAnchor : m_length, m_length, FALSE);
    else if (vk == 'A') SetSel(0, -1, FALSE);
    else if (vk == 'C') Copy(false);
    else if (vk == 'V') Paste();
    else if (vk == 'X') Copy(true);
    return 0;
  }
  if (released) return 0;
  switch (vk) {
    case VK_BACK: {
      if (readOnly) {
        QApplication::beep();
        return 0;
      }
      // A selection goes; else the character before the caret, both bytes
      // of a double-byte one (a lone byte left over would pair with its
      // neighbour into another character).
      int s, e;
      GetSel(s, e);
      if (s < e) RemoveRange(s, e);
      else if (m_caret > 0) RemoveRange(PrevCharPos(m_caret), m_caret);
      return 0;
    }
    case VK_DELETE: {
      if (readOnly) return 0;
      int s, e;
      GetSel(s, e);
      if (s < e) RemoveRange(s, e);
      else if (s < m_length) RemoveRange(s, NextCharPos(s));
      return 0;
    }
    case VK_SHIFT:
    case VK_LSHIFT:
    // Pressing Shift records the caret as the fixed end of the selection; the Shift moves below
    // run from there to the new position.
    case VK_RSHIFT: m_shiftAnchor = m_caret; return 0;
    case VK_HOME: SetSel(shift ? m_shiftAnchor : 0, 0, FALSE); return 0;
    case VK_END: SetSel(shift ? m_shiftAnchor : m_length, m_length, FALSE); return 0;
    case VK_LEFT: {
      const int p = PrevCharPos(m_caret);
      SetSel(shift ? m_shiftAnchor : p, p, FALSE);
      return 0;
    }
    case VK_RIGHT: {
      const int p = NextCharPos(m_caret);
      SetSel(shift ? m_shiftAnchor : p, p, FALSE);
      return 0;
    }
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT: return 0;
    default: break;
  }
  const int ch = KeyChar(vk, shift, (ev.flags & 0x40) != 0);
  if (!ch) return 0;
  if (readOnly || !IsCharAllowed(ch)) {
    QApplication::beep();
    return 0;
  }
  int s, e;
  GetSel(s, e);
  // Selected bytes are about to go, so they count as free: with limit 8, length 8 and 2 selected,
  // 6 is below 8 and the key is taken. Returning here when full also avoids a change notice for a
  // key that adds nothing.
  if (m_length - (e - s) >= m_limit) return 0;
  InsertText(std::string(1, (char)ch));
  return 0;
}

void CSafeEdit::keyPressEvent(QKeyEvent* e) {
  const UINT vk = QtKeyToVirtualKey(e->key(), e->modifiers());
  if (IsDialogKey((int)vk) || vk == 0) {
    e->ignore();   // the dialog takes them
    return;
  }
  safe_key_event ev;
  ev.key = (int)vk;
  // The release bit 0x02 stays clear, so OnKey treats each event from here as a press, repeats
  // included.
  ev.state = 0x04 | (e->isAutoRepeat() ? 0x01 : 0);
  if (e->modifiers() & Qt::AltModifier) ev.flags |= 0x02;
  if (e->modifiers() & Qt::ControlModifier) ev.flags |= 0x04;
  if (e->modifiers() & Qt::ShiftModifier) ev.flags |= 0x08;
  if (e->modifiers() & Qt::KeypadModifier) ev.flags |= 0x20;   // keypad digits arrive as digits
  // An ignored event goes on to the parent widget, which lets the dialog see Alt combinations.
  if (OnKey(ev) != 0) e->ignore();
}

void CSafeEdit::keyReleaseEvent(QKeyEvent* e) {
  const UINT vk = QtKeyToVirtualKey(e->key(), e->modifiers());
  // Other releases stop here and don't reach OnKey.
  if (IsDialogKey((int)vk) || vk == 0) e->ignore();
}

void CSafeEdit::Paint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  const bool enabled = IsWindowEnabled();
  const bool grey = !enabled || (m_style & kReadOnly);
  dc.FillSolidRect(&rc, grey ? RGB(236, 233, 216) : RGB(255, 255, 255));
  if (m_style & kBorder) {
    dc.Draw3dRect(&rc, RGB(128, 128, 128), RGB(255, 255, 255));
    RECT in = rc;
    InflateRect(&in, -1, -1);
    dc.Draw3dRect(&in, RGB(64, 64, 64), RGB(212, 208, 200));
  }
  const RECT area = TextArea();
  dc.SaveDC();
  // Keeps long text off the frame, since the line is drawn to its end whatever the width.
  dc.IntersectClipRect(&area);
  CFont font;
  font.CreateSimple("宋体", 12);
  dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(!enabled ? RGB(128, 128, 128) : RGB(0, 0, 0));
  std::string visible = DisplayText(m_firstVisible, m_length);
  // Centres a 12-pixel line and lifts it by one: in an area 18 high the offset is 3 - 1 = 2.
  const int ty = area.top + (RectHeight(area) - 12) / 2 - 1;
  dc.TextOut(area.left, ty, visible);
  Wipe(visible);
  int s, e;
  GetSel(s, e);
  // Without focus the selection is kept but not shown.
  if (enabled && s < e && m_hasFocus) {
    std::string sel = DisplayText(s, e);
    const int x = CharPosToX(std::max(s, m_firstVisible));
    const int w = TextWidth(sel);
    dc.FillSolidRect(x, area.top, w, RectHeight(area), RGB(49, 106, 197));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(x, ty, sel);
    Wipe(sel);
  }
  // The caret is drawn as a one-pixel bar, so it shows a new place only after a repaint; SetSel
  // asks for one each time.
  if (m_hasFocus && enabled) {
    const int x = CharPosToX(m_caret);
    if (x >= area.left && x <= area.right) dc.FillSolidRect(x, area.top + 1, 1, RectHeight(area) - 2, RGB(0, 0, 0));
  }
  // Also takes the local font out of the DC before that font is destroyed.
  dc.RestoreDC(-1);
}

LRESULT CSafeEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : ""); return 0;
    case WM_GETTEXT: return 0;   // the text never leaves through window messages
    // Counted in GBK bytes, like the positions and the limit, so a double-byte character counts as
    // 2.
    case WM_GETTEXTLENGTH: return m_length;
    case EM_CANUNDO: return 0;
    case EM_UNDO: return 1;   // nothing to undo
    case EM_GETSEL: {
      int s, e;
      GetSel(s, e);
      // Either pointer may be null; the return value carries both ends as well.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = (DWORD)s;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = (DWORD)e;
      return (LRESULT)MAKELPARAM((unsigned)s, (unsigned)e);
    }
    case EM_SETSEL: SetSel((int)(std::intptr_t)wParam, (int)lParam, FALSE); return 1;
    case EM_LIMITTEXT: SetLimitText((int)(std::intptr_t)wParam); return 0;
    case EM_GETLIMITTEXT: return m_limit;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS;
    case WM_CUT: Copy(true); return 0;
    case WM_COPY: Copy(false); return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Clear(); return 0;
    case WM_COMMAND:
      if (OnEditCommand(LOWORD(wParam))) return 0;
      break;
    case WM_CONTEXTMENU: ShowContextMenu(lParam); return 0;
    case WM_SETFOCUS:
      m_hasFocus = true;
      // Sets the same selection again to bring the caret into view and repaint with it.
      SetSel(m_anchor, m_caret, FALSE);
      Notify(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      m_hasFocus = false;
      // Losing focus in the middle of a drag ends the drag, or later mouse moves would go on
      // selecting.
      if (m_captured) ReleaseCapture();
      m_captured = false;
      Invalidate();
      Notify(EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // Focus comes before the hit test, because handling WM_SETFOCUS can scroll the text under
      // the mouse.
      if (!m_hasFocus) SetFocus();
      const int p = PointToCharPos(GET_X_LPARAM(lParam));
      SetSel(p, p, FALSE);
      SetCapture();
      m_captured = true;
      m_dragAnchor = p;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_captured) {
        const RECT area = TextArea();
        // One pixel past the left edge hits the character just before the visible part, so
        // dragging out to the left scrolls back one character with each mouse move.
        const int x = std::clamp<int>(GET_X_LPARAM(lParam), area.left - 1, area.right + 1);
        SetSel(m_dragAnchor, PointToCharPos(x), FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (m_captured) ReleaseCapture();
      m_captured = false;
      return 0;
    case WM_LBUTTONDBLCLK: SetSel(0, -1, FALSE); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return 0;   // keys arrive through OnKey
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The combo takes no focus itself; the keyboard belongs to the inner edit.
CSafeCombo::CSafeCombo(int guarded) : m_edit(guarded) { setFocusPolicy(Qt::NoFocus); }

// The edit leaves a square as wide as the combo is high for the arrow button: at 120 by 22 it
// spans x 1 to 98, and the button is painted from 99 to 119. It shares the combo's id, so its
// notifications can go on to the parent with wParam unchanged.
BOOL CSafeCombo::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create("", style, rect, parent, id)) return FALSE;
  const int w = RectWidth(rect), h = RectHeight(rect);
  RECT er{1, 1, std::max(1, w - h), h - 1};
  m_edit.Create(WS_CHILD | WS_VISIBLE, er, this, id);
  // The combo paints the frame around both parts.
  m_edit.ModifyStyle(CSafeEdit::kBorder, 0, FALSE);
  m_edit.SetChangeNotify(1, nullptr, 0);
  return TRUE;
}

int CSafeCombo::ModifyEditStyle(DWORD remove, DWORD add, BOOL redraw) {
  const int r = m_edit.ModifyStyle(remove, add, redraw);
  // The combo's own background turns grey with the edit's read-only bit, so it needs a repaint
  // too.
  Invalidate();
  return r;
}

// The strings are wiped before they are freed. The text in the edit stays as it is.
void CSafeCombo::ResetContent() {
  for (std::string& s : m_items) SecureWipe(&s);
  m_items.clear();
  m_sel = -1;
}

int CSafeCombo::AddString(const std::string& text) {
  m_items.push_back(text);
  return (int)m_items.size() - 1;
}

std::string CSafeCombo::GetLBText(int index) const {
  return index >= 0 && index < (int)m_items.size() ? m_items[index] : std::string();
}

// An index out of range only drops the selection and leaves the edit's text alone. A valid one
// passes the item through the edit's filter and limit, so the edit can show less than the item
// holds. The parent is not told; ShowDropDown does that.
int CSafeCombo::SetCurSel(int index) {
  if (index < 0 || index >= (int)m_items.size()) {
    m_sel = -1;
    return -1;
  }
  m_sel = index;
  m_edit.SetWindowText(m_items[index]);
  m_edit.SetSel(0, -1, FALSE);
  return index;
}

void CSafeCombo::ShowDropDown() {
  if (m_items.empty() || !IsWindowEnabled()) return;
  QMenu menu(this);
  for (int i = 0; i < (int)m_items.size(); ++i) {
    QAction* a = menu.addAction(QString::fromUtf8(m_items[i].c_str()));
    // The index travels with the action, so of two items with the same text the chosen one is
    // found.
    a->setData(i);
  }
  QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height())));
  if (!chosen) return;
  // Done before the notification, so a handler of CBN_SELCHANGE already reads the new item.
  SetCurSel(chosen->data().toInt());
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_SELCHANGE), (LPARAM)GetSafeHwnd());
}

// Keys the inner edit ignored come up to the combo, which passes them on towards the dialog.
void CSafeCombo::keyPressEvent(QKeyEvent* e) { e->ignore(); }

LRESULT CSafeCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT rc;
      GetClientRect(&rc);
      const bool grey = !IsWindowEnabled() || (m_edit.GetStyle() & CSafeEdit::kReadOnly);
      dc.FillSolidRect(&rc, grey ? RGB(236, 233, 216) : RGB(255, 255, 255));
      dc.Draw3dRect(&rc, RGB(128, 128, 128), RGB(255, 255, 255));
      const int h = RectHeight(rc);
      RECT btn{rc.right - h + 1, 1, rc.right - 1, rc.bottom - 1};
      dc.FillSolidRect(&btn, RGB(212, 208, 200));
      dc.Draw3dRect(&btn, RGB(255, 255, 255), RGB(64, 64, 64));
      const int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2;
      // Four rows 7, 5, 3 and 1 pixels wide make the arrow pointing down.
      for (int i = 0; i < 4; ++i) dc.FillSolidRect(cx - 3 + i, cy - 1 + i, 7 - 2 * i, 1, RGB(0, 0, 0));
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: ShowDropDown(); return 0;
    case WM_COMMAND:
      // The edit's focus notifications go on under the combo's id.
      if (CWnd* parent = GetParent()) return parent->SendMessage(WM_COMMAND, wParam, (LPARAM)GetSafeHwnd());
      return 0;
    case WM_ENABLE: m_edit.EnableWindow((BOOL)wParam); return 0;
    // The edit's selection and limit through the combo's messages.
    case CB_GETEDITSEL: return m_edit.SendMessage(EM_GETSEL, wParam, lParam);
    // Both halves are read as signed 16-bit values, so an lParam of 0xFFFF0000 gives start 0 and
    // end -1, which selects everything.
    case CB_SETEDITSEL:
      // The combo's form packs start and end into lParam.
      m_edit.SendMessage(EM_SETSEL, (WPARAM)(std::intptr_t)GET_X_LPARAM(lParam), (LPARAM)GET_Y_LPARAM(lParam));
      return 1;
    case CB_LIMITTEXT: m_edit.SendMessage(EM_LIMITTEXT, wParam, lParam); return 1;
    case WM_KEYDOWN:
    case WM_KEYUP: return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
