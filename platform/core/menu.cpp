// The menu model: handles, items, sub-menus, definitions, update-UI and accelerators.
#include "platform/core/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

struct menu_item {
  UINT id = 0;
  UINT flags = 0;
  std::string text;
  HMENU sub = nullptr;
  UINT icon = 0;
};

struct menu_data;

// Handles map to their data; the data keeps its own permanent wrapper.
struct menu_registry {
  // Each menu_data sits behind a unique_ptr, so a menu_data pointer stays good while other menus
  // are created or destroyed, and dies only with its own entry.
  std::unordered_map<HMENU, std::unique_ptr<menu_data>> menus;
  // NewMenu adds 0x10 before each use, so the first handle is 0x10010 and values only grow. A
  // destroyed handle therefore stays unknown to Data instead of naming a newer menu, and no handle
  // falls within the 16-bit range that the definition parser allows for command ids.
  std::uintptr_t next = 0x10000;
};
menu_registry& Registry() {
  static auto* r = new menu_registry;   // lives to the end; handles may be touched in static destructors
  return *r;
}

struct wrapper_menu : CMenu {};

struct menu_data {
  HMENU handle = nullptr;
  // Null for a top-level menu. A menu has at most one parent; Adopt keeps this field and the
  // parent's item list in step.
  HMENU parent = nullptr;   // the menu that holds this one as a sub-menu
  std::vector<menu_item> items;
  wrapper_menu wrapper;
  menu_data() = default;
  // This body runs before the members are destroyed, so the wrapper's own CMenu destructor finds
  // no handle and cannot call Destroy on a menu that is already going away.
  ~menu_data() { wrapper.m_hMenu = nullptr; }
};

// Looks the handle up afresh on each call, so a null or dead handle gives nullptr. Callers lean on
// this instead of checking handles themselves.
menu_data* Data(HMENU h) {
  if (!h) return nullptr;
  auto& m = Registry().menus;
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

HMENU NewMenu() {
  auto& r = Registry();
  r.next += 0x10;
  HMENU h = reinterpret_cast<HMENU>(r.next);
  auto d = std::make_unique<menu_data>();
  d->handle = h;
  d->wrapper.m_hMenu = h;
  r.menus.emplace(h, std::move(d));
  return h;
}

// Destroys the whole tree below h. The handle is erased last, after the children, and an unknown
// handle is a no-op.
void Destroy(HMENU h) {
  menu_data* d = Data(h);
  if (!d) return;
  if (menu_data* p = Data(d->parent)) {   // never leave a parent pointing at a dead menu
    auto& it = p->items;
    it.erase(std::remove_if(it.begin(), it.end(), [h](const menu_item& i) { return i.sub == h; }), it.end());
  }
  // The child handles are copied out and each child's parent is cleared before the recursion.
  // Otherwise the child's Destroy would look up this menu and erase from its items.
  std::vector<HMENU> subs;
  for (auto& i : d->items)
    if (i.sub) subs.push_back(i.sub);
  for (HMENU s : subs) {
    if (menu_data* sd = Data(s)) sd->parent = nullptr;
    Destroy(s);
  }
  Registry().menus.erase(h);
}

// Finds an item by command (depth-first through the sub-menus) or by position.
struct item_ref {
  // A null menu means "not found". The position is an index into that menu's items, so a reference
  // goes stale once items are inserted or removed before it.
  menu_data* menu = nullptr;
  int pos = -1;
  menu_item* item() const { return menu ? &menu->items[(size_t)pos] : nullptr; }
};
item_ref FindByCommand(menu_data* d, UINT id) {
  if (!d) return {};
  // The menu's own items are tried before any sub-menu, so a direct item wins over a nested one
  // with the same id. Separators are skipped because they carry id 0 and would otherwise match a
  // search for 0.
  for (size_t i = 0; i < d->items.size(); ++i) {
    menu_item& it = d->items[i];
    if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == id) return {d, (int)i};
  }
  for (auto& it : d->items)
    if (it.sub) {
      item_ref r = FindByCommand(Data(it.sub), id);
      if (r.menu) return r;
    }
  // A sub-menu is also found by its handle as the "command".
  for (size_t i = 0; i < d->items.size(); ++i)
    if (d->items[i].sub && reinterpret_cast<std::uintptr_t>(d->items[i].sub) == id) return {d, (int)i};
  return {};
}
// By position, only this menu is searched and the index must be in range; by command, the result
// may lie in a nested menu, which is why callers work on the returned menu and not on their own.
item_ref Find(menu_data* d, UINT position, UINT flags) {
  if (!d) return {};
  if (flags & MF_BYPOSITION) {
    if (position >= d->items.size()) return {};
    return {d, (int)position};
  }
  return FindByCommand(d, position);
}

// Fills an item from the flags of AppendMenu/InsertMenu/ModifyMenu; FALSE for a bad sub-menu.
bool MakeItem(menu_data* owner, UINT flags, std::uintptr_t idOrSub, const char* text, menu_item* out) {
  menu_item it;
  // MF_BYPOSITION only tells how to look an item up, so it is not stored as item state.
  it.flags = flags & ~(MF_BYPOSITION);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrSub);
    menu_data* sd = Data(sub);
    if (!sd || sub == owner->handle) return false;
    // Walks from the owner up to the root. If A holds B and a caller tries to put A into B, the
    // walk goes B, then A, and refuses. Without this, Destroy, Flatten and the command search
    // would recurse forever.
    for (HMENU p = owner->handle; p; p = Data(p) ? Data(p)->parent : nullptr)
      if (p == sub) return false;   // no cycles
    it.sub = sub;
  } else if (!(flags & MF_SEPARATOR)) {
    it.id = (UINT)idOrSub;
  }
  // A separator keeps an empty text and id 0 whatever the caller passed. A null text gives an
  // empty one, so ModifyMenu with null clears the label.
  if (text && !(flags & MF_SEPARATOR)) it.text = text;
  *out = std::move(it);
  return true;
}

// Makes owner the only parent of the item's sub-menu. Call it after MakeItem has accepted the item
// and before the item is stored; an item without a sub-menu needs nothing.
void Adopt(menu_data* owner, const menu_item& it) {
  if (!it.sub) return;
  menu_data* sd = Data(it.sub);
  if (!sd) return;
  if (sd->parent && sd->parent != owner->handle) {   // moved from another menu
    if (menu_data* old = Data(sd->parent)) {
      auto& v = old->items;
      v.erase(std::remove_if(v.begin(), v.end(), [&](const menu_item& i) { return i.sub == it.sub; }), v.end());
    }
  }
  sd->parent = owner->handle;
}

// ---- definition parser ----
struct parser {
  // Points into the caller's NUL-terminated text without copying it, so that text must outlive the
  // parse.
  const char* p;
  int line = 1;
  void SkipSpace() {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  }
  // A '#' counts as the end of the line, which is how comments work: NextLine then skips the rest.
  // Leading blanks are consumed even when the answer is false.
  bool AtEol() {
    SkipSpace();
    return *p == 0 || *p == '\n' || *p == '#';
  }
  void NextLine() {
    while (*p && *p != '\n') ++p;
    if (*p == '\n') {
      ++p;
      ++line;
    }
  }
  std::string Word() {
    SkipSpace();
    std::string w;
    while (*p && !std::isspace((unsigned char)*p) && *p != '#') w += *p++;
    return w;
  }
  // Reads a label in double quotes that must close on the same line. On failure *out is left
  // unchanged, but the read position may have moved.
  bool Quoted(std::string* out) {
    SkipSpace();
    if (*p != '"') return false;
    ++p;
    std::string s;
    while (*p && *p != '"' && *p != '\n') {
      // A backslash takes the next character literally, apart from \t and \n, so \" puts a quote
      // inside the label. The \t form matters most: a tab separates the label from its shortcut
      // text, as MenuTextStem and AddFromMenu expect.
      if (*p == '\\' && p[1]) {
        ++p;
        switch (*p) {
          case 't': s += '\t'; break;
          case 'n': s += '\n'; break;
          default: s += *p; break;
        }
        ++p;
      } else {
        s += *p++;
      }
    }
    if (*p != '"') return false;
    ++p;
    *out = std::move(s);
    return true;
  }
};

// Parses into menu h; false on a syntax error. Stops at END (nested) or the end.
bool ParseInto(parser& ps, HMENU h, bool nested) {
  // The wrapper lives inside the menu's own data, so this pointer survives the NewMenu calls made
  // for nested popups.
  CMenu* m = CMenu::FromHandle(h);
  while (*ps.p) {
    if (ps.AtEol()) {
      ps.NextLine();
      continue;
    }
    std::string kw = ps.Word();
    if (kw == "END") {
      // END is valid only inside a POPUP and must stand alone on its line.
      if (!nested || !ps.AtEol()) return false;
      ps.NextLine();
      return true;
    }
    if (kw == "SEPARATOR") {
      if (!ps.AtEol()) return false;
      m->AppendMenu(MF_SEPARATOR);
      ps.NextLine();
      continue;
    }
    UINT id = 0;
    if (kw == "ITEM") {
      std::string num = ps.Word();
      // Checked digit by digit because strtoul would also accept a sign or stop quietly at
      // trailing letters, so "12x" is refused here.
      if (num.empty() || !std::all_of(num.begin(), num.end(), [](char c) { return std::isdigit((unsigned char)c); })) return false;
      unsigned long v = std::strtoul(num.c_str(), nullptr, 10);
      // Command ids must fit the low word of WM_COMMAND. A number too large for strtoul comes back
      // as its maximum value and is refused here as well.
      if (v > 0xFFFF) return false;
      id = (UINT)v;
    } else if (kw != "POPUP") {
      return false;
    }
    std::string text;
    if (!ps.Quoted(&text)) return false;
    UINT flags = 0;
    // Any number of flag words may follow the label; an unknown one fails the whole definition.
    // For example, ITEM 100 "Open\tCtrl+O" GRAYED gives id 100, a label with a tab in it, and
    // MF_GRAYED.
    while (!ps.AtEol()) {
      std::string f = ps.Word();
      if (f == "GRAYED") flags |= MF_GRAYED;
      else if (f == "CHECKED") flags |= MF_CHECKED;
      else if (f == "RADIO") flags |= MFT_RADIOCHECK;
      else if (f == "DEFAULT") flags |= MF_DEFAULT;
      else if (f == "BREAK") flags |= MF_MENUBREAK;
      else if (f == "BARBREAK") flags |= MF_MENUBARBREAK;
      else return false;
    }
    ps.NextLine();
    if (kw == "ITEM") {
      m->AppendMenu(MF_STRING | flags, id, text.c_str());
    } else {
      // The popup is filled before it is attached. Until then no parent owns it, so a failure must
      // destroy it here; the popups already attached go when the caller destroys the root.
      HMENU sub = NewMenu();
      if (!ParseInto(ps, sub, true)) {
        Destroy(sub);
        return false;
      }
      m->AppendMenu(MF_POPUP | flags, reinterpret_cast<std::uintptr_t>(sub), text.c_str());
    }
  }
  return !nested;   // a POPUP without END
}

// In these maps, entries keep their address when others are added. The pointers that the Find
// functions return stay valid until the same id is registered again.
std::map<UINT, std::string>& Resources() {
  static auto* r = new std::map<UINT, std::string>;
  return *r;
}
std::map<UINT, std::vector<UINT>>& ToolBars() {
  static auto* r = new std::map<UINT, std::vector<UINT>>;
  return *r;
}
std::map<UINT, CAcceleratorTable>& AccelTables() {
  static auto* r = new std::map<UINT, CAcceleratorTable>;
  return *r;
}
// Not owned: nothing here deletes it. While it is null, TrackPopupMenu returns 0 and EndMenu does
// nothing.
IMenuTracker* g_tracker = nullptr;

// Emits each item before the contents of its sub-menu, so the list reads in display order. The
// path joins the stems with '/', so an item "&Clear" in "Recent" under "&File" becomes
// "File/Recent/Clear" at depth 2.
void Flatten(HMENU h, const std::string& prefix, int depth, std::vector<menu_item_info>* out) {
  menu_data* d = Data(h);
  if (!d) return;
  for (auto& it : d->items) {
    menu_item_info info;
    info.text = it.text;
    info.path = prefix.empty() ? MenuTextStem(it.text) : prefix + "/" + MenuTextStem(it.text);
    // AddFromMenu relies on these two markers, -1 for a sub-menu and 0 for a separator, to skip
    // entries that are not commands.
    info.id = it.sub ? (UINT)-1 : (it.flags & MF_SEPARATOR) ? 0 : it.id;
    info.flags = it.flags;
    info.depth = depth;
    out->push_back(info);
    if (it.sub) Flatten(it.sub, info.path, depth + 1, out);
  }
}

// A menu item's state for the update-UI pass.
class menu_cmd_ui : public CCmdUI {
  // Rewrites the item through ModifyMenu, which replaces all flags and the text, so the current
  // state and label are read first and passed back. Both check bits are cleared before the new
  // marks go in, so a radio mark turns cleanly into a tick or into nothing.
  void Mark(UINT marks) {
    if (!m_pMenu) return;
    UINT st = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & 0xFFFFu;
    st &= ~(UINT)(MF_CHECKED | MFT_RADIOCHECK | MF_POPUP | MF_SEPARATOR);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | st | marks, m_nID, m_pMenu->GetMenuString(m_nIndex, MF_BYPOSITION).c_str());
  }

public:
  void Enable(BOOL on) override {
    // The base call records that a handler decided the enabled state; the second step applies it
    // to the item.
    CCmdUI::Enable(on);
    if (m_pMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int check) override { Mark(check ? (UINT)MF_CHECKED : 0u); }
  void SetRadio(BOOL on) override { Mark(on ? (UINT)(MF_CHECKED | MFT_RADIOCHECK) : 0u); }
  void SetText(const char* text) override {
    if (!m_pMenu || !text) return;
    UINT st = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    // Keeps the remaining state, such as grayed or checked, while the label changes. The popup and
    // separator bits are dropped so that MakeItem treats m_nID as a command id.
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | (st & 0xFFFF & ~(MF_POPUP | MF_SEPARATOR)), m_nID, text);
  }
};

}  // namespace

// ---- CCmdUI ----
void CCmdUI::Enable(BOOL) { m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int) {}
// The fallback for UI objects with no radio look of their own: a radio mark becomes a plain check.
void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }
void CCmdUI::SetText(const char*) {}
BOOL CCmdUI::DoUpdate(CMsgTarget* target) { return DoUpdate(target ? target->GetSafeHwnd() : nullptr); }
BOOL CCmdUI::DoUpdate(HWND target) {
  if (!target) return FALSE;
  // Cleared before the send so that a handler can set it to say the command is not handled after
  // all; DoUpdate then returns FALSE even if the message itself was answered.
  m_bContinueRouting = FALSE;
  // The object travels as a raw pointer in lParam and Dispatch casts it back. SendMessage returns
  // only after handling, so an object on the caller's stack is fine.
  LRESULT r = ::SendMessage(target, WM_UPDATE_COMMAND_UI, m_nID, reinterpret_cast<LPARAM>(this));
  return r != 0 && !m_bContinueRouting;
}

// ---- CCommandMap ----
CCommandMap& CCommandMap::OnRange(UINT first, UINT last, Handler handler, Updater update) {
  // Bounds are inclusive and may be given in either order: 20, 10 is stored as 10 to 20. Entries
  // are searched in the order added, so the earlier of two overlapping ranges wins.
  m_entries.push_back(entry{std::min(first, last), std::max(first, last), std::move(handler), std::move(update)});
  return *this;
}
BOOL CCommandMap::OnCommand(UINT id) const {
  // Entries without a handler are passed over, so an update-only entry does not hide a later one
  // that handles the same id.
  for (auto& e : m_entries)
    if (id >= e.first && id <= e.last && e.handler) {
      e.handler(id);
      return TRUE;
    }
  return FALSE;
}
BOOL CCommandMap::HasCommand(UINT id) const {
  for (auto& e : m_entries)
    if (id >= e.first && id <= e.last && e.handler) return TRUE;
  return FALSE;
}
BOOL CCommandMap::OnUpdate(CCmdUI* ui) const {
  if (!ui) return FALSE;
  for (auto& e : m_entries)
    if (ui->m_nID >= e.first && ui->m_nID <= e.last && e.update) {
      e.update(ui);
      return TRUE;
    }
  return FALSE;
}
bool CCommandMap::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
  LRESULT dummy = 0;
  if (!result) result = &dummy;
  // A nonzero lParam means the message came from a control, which is left to the caller. LOWORD
  // drops the notification part, so menu and accelerator commands are treated alike.
  if (message == WM_COMMAND && lParam == 0) {
    if (!OnCommand(LOWORD(wParam))) return false;
    *result = 0;
    return true;
  }
  if (message == WM_UPDATE_COMMAND_UI) {
    // The nonzero result set on success is what CCmdUI::DoUpdate tests to learn that an updater
    // ran.
    if (!OnUpdate(reinterpret_cast<CCmdUI*>(lParam))) return false;
    *result = 1;
    return true;
  }
  return false;
}

// ---- CMenu ----
CMenu::~CMenu() {
  if (m_owned && m_hMenu) {
    menu_data* d = Data(m_hMenu);
    if (d && !d->parent) Destroy(m_hMenu);   // a sub-menu now belongs to its parent
  }
}

// Returns the one permanent wrapper stored with the menu. Callers must not delete it, and it is
// gone once the menu is destroyed.
CMenu* CMenu::FromHandle(HMENU h) {
  menu_data* d = Data(h);
  return d ? &d->wrapper : nullptr;
}

BOOL CMenu::CreatePopupMenu() {
  // Refuses while a handle is held, since overwriting it would lose track of the old menu.
  if (m_hMenu) return FALSE;
  m_hMenu = NewMenu();
  m_owned = true;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT resId) {
  const char* def = FindMenuResource(resId);
  return def ? LoadMenuDefinition(def) : FALSE;
}

BOOL CMenu::LoadMenuDefinition(const char* definition) {
  if (m_hMenu || !definition) return FALSE;
  // Built under a local handle and taken over only when the whole text parses, so a failure leaves
  // this object empty and no half-built menu behind.
  HMENU h = NewMenu();
  parser ps{definition};
  if (!ParseInto(ps, h, false)) {
    Destroy(h);
    return FALSE;
  }
  m_hMenu = h;
  m_owned = true;
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  BOOL ok = ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  m_owned = false;
  return ok;
}

BOOL CMenu::Attach(HMENU h) {
  // Takes ownership, but only of a live menu and only when this object holds none.
  if (m_hMenu || !Data(h)) return FALSE;
  m_hMenu = h;
  m_owned = true;
  return TRUE;
}

// Gives up ownership without destroying anything; the caller must now destroy the menu or attach
// it elsewhere.
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  m_owned = false;
  return h;
}

BOOL CMenu::AppendMenu(UINT flags, std::uintptr_t id, const char* text) {
  menu_data* d = Data(m_hMenu);
  menu_item it;
  if (!d || !MakeItem(d, flags, id, text, &it)) return FALSE;
  Adopt(d, it);
  d = Data(m_hMenu);
  d->items.push_back(std::move(it));
  return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, std::uintptr_t id, const char* text) {
  menu_data* d = Data(m_hMenu);
  if (!d) return FALSE;
  menu_data* target = d;
  size_t at = d->items.size();
  if (flags & MF_BYPOSITION) {
    // A position past the end appends: position 9 in a menu of four items inserts at index 4.
    if (position < d->items.size()) at = position;
  } else {
    // By command, the new item goes in front of the one found, in whichever nested menu holds it.
    item_ref r = FindByCommand(d, position);
    if (!r.menu) return FALSE;
    target = r.menu;
    at = (size_t)r.pos;
  }
  menu_item it;
  if (!MakeItem(target, flags, id, text, &it)) return FALSE;
  Adopt(target, it);
  at = std::min(at, target->items.size());   // adopting may have moved items of this menu
  target->items.insert(target->items.begin() + (std::ptrdiff_t)at, std::move(it));
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, std::uintptr_t id, const char* text) {
  item_ref r = Find(Data(m_hMenu), position, flags);
  if (!r.menu) return FALSE;
  menu_item it;
  if (!MakeItem(r.menu, flags, id, text, &it)) return FALSE;
  menu_item* old = r.item();
  // MakeItem starts from a blank item, so the icon has to be carried over by hand.
  it.icon = old->icon;
  if (old->sub && old->sub != it.sub) {
    HMENU gone = old->sub;
    // The link is cut on both sides before Destroy. If the old sub-menu still knew its parent,
    // Destroy would erase this very item and the stored position would point at another one or
    // past the end.
    old->sub = nullptr;
    if (menu_data* sd = Data(gone)) sd->parent = nullptr;
    Destroy(gone);   // Win32 destroys a replaced sub-menu
  }
  Adopt(r.menu, it);
  *r.item() = std::move(it);
  return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
  item_ref r = Find(Data(m_hMenu), position, flags);
  if (!r.menu) return FALSE;
  // Read before the erase, which invalidates the item. The sub-menu itself stays alive without a
  // parent, so whoever holds its handle becomes responsible for it; DeleteMenu destroys it
  // instead.
  HMENU sub = r.item()->sub;
  r.menu->items.erase(r.menu->items.begin() + r.pos);
  if (menu_data* sd = Data(sub)) sd->parent = nullptr;
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
  item_ref r = Find(Data(m_hMenu), position, flags);
  if (!r.menu) return FALSE;
  HMENU sub = r.item()->sub;
  r.menu->items.erase(r.menu->items.begin() + r.pos);
  if (menu_data* sd = Data(sub)) {
    sd->parent = nullptr;
    Destroy(sub);
  }
  return TRUE;
}

UINT CMenu::CheckMenuItem(UINT id, UINT flags) {
  item_ref r = Find(Data(m_hMenu), id, flags);
  if (!r.menu) return (UINT)-1;
  UINT prev = r.item()->flags & MF_CHECKED;
  // Only the tick changes, so an item's radio style survives. The old tick is returned, or -1 when
  // there is no such item.
  r.item()->flags = (r.item()->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return prev;
}

UINT CMenu::EnableMenuItem(UINT id, UINT flags) {
  item_ref r = Find(Data(m_hMenu), id, flags);
  if (!r.menu) return (UINT)-1;
  UINT prev = r.item()->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together. MF_ENABLED is zero, so passing it clears them.
  r.item()->flags = (r.item()->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return prev;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT idCheck, UINT flags) {
  menu_data* d = Data(m_hMenu);
  if (!d) return FALSE;
  if (flags & MF_BYPOSITION) {
    // All three positions are checked before anything changes, so a bad range leaves the marks as
    // they were.
    if (first > last || last >= d->items.size() || idCheck < first || idCheck > last) return FALSE;
    for (UINT i = first; i <= last; ++i) {
      menu_item& it = d->items[i];
      it.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
      if (i == idCheck) it.flags |= MF_CHECKED | MFT_RADIOCHECK;
    }
    return TRUE;
  }
  item_ref r = FindByCommand(d, idCheck);
  if (!r.menu) return FALSE;
  // Works in the menu that holds idCheck, which may be nested. With first 10, last 12 and idCheck
  // 11, items 10 and 12 in that menu lose their marks and 11 gets the radio mark; items outside
  // the range are untouched.
  for (auto& it : r.menu->items) {
    if (it.sub || (it.flags & MF_SEPARATOR) || it.id < first || it.id > last) continue;
    it.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
    if (it.id == idCheck) it.flags |= MF_CHECKED | MFT_RADIOCHECK;
  }
  return TRUE;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPos) {
  menu_data* d = Data(m_hMenu);
  if (!d) return FALSE;
  if (item == (UINT)-1) {
    for (auto& it : d->items) it.flags &= ~MF_DEFAULT;
    return TRUE;
  }
  // Resolved before the old default is cleared, so an unknown item changes nothing. The search by
  // id covers this menu only, not its sub-menus.
  int pos = byPos ? ((item < d->items.size()) ? (int)item : -1) : FindPosition(item);
  if (pos < 0) return FALSE;
  for (auto& it : d->items) it.flags &= ~MF_DEFAULT;
  d->items[(size_t)pos].flags |= MF_DEFAULT;
  return TRUE;
}

UINT CMenu::GetDefaultItem(UINT, BOOL byPos) const {
  menu_data* d = Data(m_hMenu);
  if (!d) return (UINT)-1;
  for (size_t i = 0; i < d->items.size(); ++i)
    if (d->items[i].flags & MF_DEFAULT) return byPos ? (UINT)i : d->items[i].id;
  return (UINT)-1;
}

int CMenu::GetMenuItemCount() const {
  menu_data* d = Data(m_hMenu);
  return d ? (int)d->items.size() : -1;
}

UINT CMenu::GetMenuItemID(int pos) const {
  menu_data* d = Data(m_hMenu);
  if (!d || pos < 0 || (size_t)pos >= d->items.size()) return (UINT)-1;
  const menu_item& it = d->items[(size_t)pos];
  if (it.sub) return (UINT)-1;
  if (it.flags & MF_SEPARATOR) return 0;
  return it.id;
}

UINT CMenu::GetMenuState(UINT id, UINT flags) const {
  item_ref r = Find(Data(m_hMenu), id, flags);
  if (!r.menu) return (UINT)-1;
  const menu_item* it = r.item();
  if (it->sub) {
    menu_data* sd = Data(it->sub);
    // For a sub-menu the second byte holds its item count, capped at 255 to fit: three items give
    // 0x300 plus the low flag byte and MF_POPUP. Flags above the low byte are left out to make
    // room.
    UINT n = sd ? (UINT)std::min<size_t>(sd->items.size(), 255) : 0;
    return (n << 8) | (it->flags & 0xFF) | MF_POPUP;
  }
  return it->flags;
}

std::string CMenu::GetMenuString(UINT id, UINT flags) const {
  item_ref r = Find(Data(m_hMenu), id, flags);
  return r.menu ? r.item()->text : std::string();
}

int CMenu::GetMenuString(UINT id, char* buf, int maxCount, UINT flags) const {
  std::string s = GetMenuString(id, flags);
  // Without a buffer the result is the full length, not counting the NUL. Otherwise maxCount
  // includes the NUL: "Options" with maxCount 5 copies "Opti" and returns 4.
  if (!buf || maxCount <= 0) return (int)s.size();
  size_t n = std::min(s.size(), (size_t)maxCount - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
  return (int)n;
}

CMenu* CMenu::GetSubMenu(int pos) const {
  menu_data* d = Data(m_hMenu);
  if (!d || pos < 0 || (size_t)pos >= d->items.size()) return nullptr;
  return FromHandle(d->items[(size_t)pos].sub);
}

CMenu* CMenu::FindPopupByText(const std::string& title) const {
  menu_data* d = Data(m_hMenu);
  if (!d) return nullptr;
  // All popups at this level are tried before going deeper, so the shallower match wins along a
  // branch. Comparing stems lets "File" find "&File".
  for (auto& it : d->items)
    if (it.sub && (it.text == title || MenuTextStem(it.text) == MenuTextStem(title))) return FromHandle(it.sub);
  for (auto& it : d->items)
    if (it.sub) {
      CMenu* m = FromHandle(it.sub);
      if (CMenu* f = m ? m->FindPopupByText(title) : nullptr) return f;
    }
  return nullptr;
}

int CMenu::FindPosition(UINT id) const {
  menu_data* d = Data(m_hMenu);
  if (!d) return -1;
  for (size_t i = 0; i < d->items.size(); ++i) {
    const menu_item& it = d->items[i];
    if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == id) return (int)i;
  }
  return -1;
}

BOOL CMenu::SetItemIcon(UINT id, UINT iconId, UINT flags) {
  item_ref r = Find(Data(m_hMenu), id, flags);
  if (!r.menu) return FALSE;
  r.item()->icon = iconId;
  return TRUE;
}

UINT CMenu::GetItemIcon(UINT id, UINT flags) const {
  item_ref r = Find(Data(m_hMenu), id, flags);
  return r.menu ? r.item()->icon : 0;
}

namespace {
int AttachIcons(menu_data* d, UINT toolBarId, const std::vector<UINT>& cmds) {
  if (!d) return 0;
  int n = 0;
  for (auto& it : d->items) {
    if (it.sub) {
      n += AttachIcons(Data(it.sub), toolBarId, cmds);
      continue;
    }
    // Id 0 names no command, so it never takes an icon.
    if ((it.flags & MF_SEPARATOR) || it.id == 0) continue;
    if (std::find(cmds.begin(), cmds.end(), it.id) != cmds.end()) {
      it.icon = it.id;   // the icon of a command is registered under its id
      // Counts menu items, not distinct commands: a command that appears twice in the menu counts
      // twice.
      ++n;
    }
  }
  return n;
}
}  // namespace

int CMenu::LoadToolBar(UINT toolBarId) {
  // The tool bar's commands must be registered beforehand, or the result is 0. Items added to the
  // menu later get no icon from this call.
  const std::vector<UINT>* cmds = FindToolBarCommands(toolBarId);
  return cmds ? AttachIcons(Data(m_hMenu), toolBarId, *cmds) : 0;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CMsgTarget* owner, const RECT* exclude) {
  return TrackPopupMenu(flags, x, y, owner ? owner->GetSafeHwnd() : nullptr, exclude);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* exclude) {
  // One menu is tracked at a time; a second request during tracking is refused.
  if (!Data(m_hMenu) || !g_tracker || g_tracker->IsTracking()) return 0;
  UINT cmd = g_tracker->Track(m_hMenu, flags, x, y, owner, exclude);
  // With TPM_RETURNCMD the return value is the chosen command itself and no message is sent.
  if (flags & TPM_RETURNCMD) return (BOOL)cmd;
  if (cmd == 0) return FALSE;
  // Posted, not sent, so the command runs from the message queue after this call rather than
  // inside it.
  if (!(flags & TPM_NONOTIFY)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return TRUE;
}

// ---- free functions ----
std::vector<menu_item_info> FlattenMenu(HMENU h) {
  std::vector<menu_item_info> out;
  Flatten(h, "", 0, &out);
  return out;
}

std::string MenuTextStem(const std::string& text) {
  // Everything from the first tab on is shortcut text. A single '&' marks the mnemonic and is
  // dropped, while "&&" stands for one '&': "Save && E&xit\tCtrl+Q" gives "Save & Exit".
  std::string s = text.substr(0, text.find('\t'));
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

UINT FindCommandByPath(HMENU h, const std::string& path) {
  menu_data* d = Data(h);
  // Splits off the first step of the path: "File/Recent/Clear" gives head "File" and rest
  // "Recent/Clear", and the rest is searched in the matching sub-menu.
  std::string head = path.substr(0, path.find('/'));
  std::string rest = path.find('/') == std::string::npos ? std::string() : path.substr(path.find('/') + 1);
  if (!d) return 0;
  for (auto& it : d->items) {
    if ((it.flags & MF_SEPARATOR) || MenuTextStem(it.text) != head) continue;
    // Disabled items and disabled sub-menus do not match, but the search goes on to later items
    // with the same label.
    if (it.flags & (MF_GRAYED | MF_DISABLED)) continue;
    if (it.sub) {
      if (rest.empty()) continue;
      if (UINT c = FindCommandByPath(it.sub, rest)) return c;
    } else if (rest.empty()) {
      return it.id;
    }
  }
  return 0;
}

BOOL RegisterMenuResource(UINT resId, const char* definition) {
  if (!definition) return FALSE;
  // The trial menu is destroyed with this local. On failure, a definition registered earlier under
  // the same id stays in place.
  CMenu probe;   // refuse a definition that does not parse
  if (!probe.LoadMenuDefinition(definition)) return FALSE;
  Resources()[resId] = definition;
  return TRUE;
}

const char* FindMenuResource(UINT resId) {
  auto it = Resources().find(resId);
  return it == Resources().end() ? nullptr : it->second.c_str();
}

void UpdateMenuUI(HMENU h, UINT position, HWND owner, bool recursive) {
  if (!Data(h)) return;
  ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), MAKELPARAM(position, 0));
  menu_cmd_ui ui;
  // Looked up only after WM_INITMENUPOPUP, because the owner may rebuild or destroy the menu while
  // handling it.
  ui.m_pMenu = CMenu::FromHandle(h);
  // The count is read again on each round, since an update handler may add or remove items.
  for (UINT i = 0; ui.m_pMenu && (int)i < ui.m_pMenu->GetMenuItemCount(); ++i) {
    UINT id = ui.m_pMenu->GetMenuItemID((int)i);
    if (id == 0 || id == (UINT)-1) continue;   // separators and sub-menus
    ui.m_nIndex = i;
    ui.m_nID = id;
    ui.m_bEnableChanged = FALSE;
    ui.DoUpdate(owner);
    // Must come before the loop condition runs again: the wrapper that ui.m_pMenu points to dies
    // with the menu.
    if (!Data(h)) return;   // the owner destroyed the menu
  }
  if (!recursive) return;
  // The handles are copied first because handlers run during the recursion and may change the
  // items. A sub-menu destroyed meanwhile is caught by the check at the top.
  std::vector<std::pair<HMENU, UINT>> subs;
  if (menu_data* d = Data(h))
    for (size_t i = 0; i < d->items.size(); ++i)
      if (d->items[i].sub) subs.emplace_back(d->items[i].sub, (UINT)i);
  for (auto& [s, pos] : subs) UpdateMenuUI(s, pos, owner, true);
}

void SetMenuTracker(IMenuTracker* t) { g_tracker = t; }
IMenuTracker* GetMenuTracker() { return g_tracker; }
void EndMenu() {
  if (g_tracker) g_tracker->EndMenu();
}
BOOL IsMenuTracking() { return g_tracker && g_tracker->IsTracking(); }

BOOL DestroyMenu(HMENU h) {
  if (!Data(h)) return FALSE;
  Destroy(h);
  return TRUE;
}
BOOL IsMenu(HMENU h) { return Data(h) != nullptr; }

void RegisterToolBarCommands(UINT toolBarId, const std::vector<UINT>& commands) { ToolBars()[toolBarId] = commands; }
const std::vector<UINT>* FindToolBarCommands(UINT toolBarId) {
  auto it = ToolBars().find(toolBarId);
  return it == ToolBars().end() ? nullptr : &it->second;
}

// ---- accelerators ----
BOOL CAcceleratorTable::ParseKeyText(const std::string& textIn, ACCEL* out) {
  std::string text = textIn;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) return FALSE;
  ACCEL a;
  a.fVirt = FVIRTKEY;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // A '+' at the very start of a part does not split, so it stays in that part instead of
    // producing an empty one.
    if (i == text.size() || (text[i] == '+' && i > start)) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  auto upper = [](std::string s) {
    for (auto& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
  };
  // Every part but the last must be a modifier; the last is the key.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = upper(parts[i]);
    if (m == "CTRL" || m == "CONTROL") a.fVirt |= FCONTROL;
    else if (m == "ALT") a.fVirt |= FALT;
    else if (m == "SHIFT") a.fVirt |= FSHIFT;
    else return FALSE;
  }
  std::string k = upper(parts.back());
  bool modified = (a.fVirt & (FCONTROL | FALT)) != 0;
  if (k.size() == 1 && std::isalnum((unsigned char)k[0])) {
    // Shift alone does not count as a modifier here, since Shift+A is ordinary typing too.
    if (!modified) return FALSE;   // a bare letter or digit is typed text (and "36" is no key)
    // The virtual key codes of letters and digits equal their upper-case ASCII codes.
    a.key = (WORD)k[0];
  } else if (k.size() >= 2 && k[0] == 'F' && std::all_of(k.begin() + 1, k.end(), [](char c) { return std::isdigit((unsigned char)c); })) {
    int n = std::atoi(k.c_str() + 1);
    if (n < 1 || n > 24) return FALSE;
    // Function key codes are consecutive, so F5 becomes VK_F1 + 4.
    a.key = (WORD)(VK_F1 + n - 1);
  } else {
    static const std::pair<const char*, UINT> names[] = {
        {"DEL", VK_DELETE}, {"DELETE", VK_DELETE}, {"INS", VK_INSERT}, {"INSERT", VK_INSERT}, {"HOME", VK_HOME},
        {"END", VK_END}, {"PGUP", VK_PRIOR}, {"PAGEUP", VK_PRIOR}, {"PGDN", VK_NEXT}, {"PAGEDOWN", VK_NEXT},
        {"ESC", VK_ESCAPE}, {"ENTER", VK_RETURN}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE}, {"BACKSPACE", VK_BACK},
        {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT}, {"UP", VK_UP}, {"DOWN", VK_DOWN}, {"PAUSE", VK_PAUSE},
        {"-", VK_OEM_MINUS}, {"=", VK_OEM_PLUS}, {"[", 0xDB}, {"]", 0xDD}, {"*", VK_MULTIPLY}, {"/", VK_DIVIDE}};
    bool found = false;
    for (auto& [n, vk] : names)
      if (k == n) {
        a.key = (WORD)vk;
        found = true;
        break;
      }
    if (!found) return FALSE;
  }
  if (out) *out = a;
  return TRUE;
}

void CAcceleratorTable::AddFromMenu(HMENU h) {
  for (const menu_item_info& it : FlattenMenu(h)) {
    if (it.id == 0 || it.id == (UINT)-1) continue;
    size_t tab = it.text.find('\t');
    if (tab == std::string::npos) continue;
    ACCEL a;
    if (!ParseKeyText(it.text.substr(tab + 1), &a)) continue;
    a.cmd = (WORD)it.id;
    bool dup = false;
    // The first item to claim a key combination keeps it, including entries from earlier calls, so
    // calling this for several menus ranks them by call order.
    for (auto& e : m_entries)
      if (e.key == a.key && (e.fVirt & ~FVIRTKEY) == (a.fVirt & ~FVIRTKEY)) dup = true;
    if (!dup) m_entries.push_back(a);
  }
}

WORD CAcceleratorTable::Find(UINT vk, BYTE modifiers) const {
  BYTE mods = modifiers & (FSHIFT | FCONTROL | FALT);
  for (auto& e : m_entries)
    if (e.key == vk && (e.fVirt & (FSHIFT | FCONTROL | FALT)) == mods) return e.cmd;
  return 0;
}

BOOL CAcceleratorTable::Translate(HWND owner, UINT message, WPARAM vk, BYTE modifiers) const {
  // Key presses made with Alt arrive as WM_SYSKEYDOWN, so Alt shortcuts need the second message.
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return FALSE;
  WORD cmd = Find((UINT)vk, modifiers);
  // Zero means no match, so FALSE lets the caller process the key normally. Otherwise the command
  // is sent at once, with 1 in the high word to mark it as coming from an accelerator.
  if (!cmd) return FALSE;
  ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return TRUE;
}

const CAcceleratorTable* FindAcceleratorTable(UINT resId) {
  auto it = AccelTables().find(resId);
  return it == AccelTables().end() ? nullptr : &it->second;
}
void RegisterAcceleratorTable(UINT resId, CAcceleratorTable table) { AccelTables()[resId] = std::move(table); }
