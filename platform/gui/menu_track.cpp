// The QMenu tracker, menu icons, the scripted test hook and accelerator translation.
#include "platform/gui/menu_track.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <map>

#include "platform/gui/window.h"

namespace {

// Shows a tracked pop-up menu as a QMenu, or hands it to a test hook, and returns the chosen
// command or 0. Track sends the owner the menu-loop messages and has the item states updated; then
// either the hook answers and CanChoose checks its command, or Populate builds the QMenu and Show
// runs it. The icon map and the hook are program-wide, made on first use and never destroyed.
// CMenuScript installs itself as that hook, and RegisterToolBarImages fills the icons Populate
// reads. Accelerator translation stands apart: it turns a key into a WM_COMMAND.
std::map<UINT, QImage>& Icons() {
  static auto* m = new std::map<UINT, QImage>;
  return *m;
}

MenuTrackHook& Hook() {
  static auto* h = new MenuTrackHook;
  return *h;
}

bool Enabled(const menu_item_info& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// Whether cmd is an enabled command item of the menu whose path up is enabled too.
bool CanChoose(HMENU h, UINT cmd) {
  CMenu* m = CMenu::FromHandle(h);
  if (!m || cmd == 0) return false;
  for (int i = 0; i < m->GetMenuItemCount(); ++i) {
    UINT st = m->GetMenuState((UINT)i, MF_BYPOSITION);
    // Skipping a greyed popup also skips all below it, so an enabled command inside a greyed
    // sub-menu cannot be chosen.
    if (st & (MF_GRAYED | MF_DISABLED)) continue;
    UINT id = m->GetMenuItemID(i);
    if (id == (UINT)-1) {
      if (CMenu* sub = m->GetSubMenu(i); sub && CanChoose(sub->GetSafeHmenu(), cmd)) return true;
    } else if (id == cmd && !(st & MF_SEPARATOR)) {
      return true;
    }
  }
  return false;
}

class CQtMenuTracker : public IMenuTracker {
public:
  UINT Track(HMENU h, UINT flags, int x, int y, HWND owner, const RECT* exclude) override;
  void EndMenu() override {
    m_ended = true;
    if (m_menu) m_menu->close();
  }
  bool IsTracking() const override { return m_tracking; }

private:
  UINT Show(HMENU h, UINT flags, int x, int y, HWND owner);
  void Populate(QMenu* q, HMENU h, HWND owner);

  bool m_tracking = false;
  // Set by EndMenu and cleared at the start of Track; once set, the running Track answers 0
  // whatever was picked.
  bool m_ended = false;
  QPointer<QMenu> m_menu;
};

void CQtMenuTracker::Populate(QMenu* q, HMENU h, HWND owner) {
  for (QObject* c : q->children())
    if (auto* old = qobject_cast<QMenu*>(c)) old->deleteLater();
  q->clear();
  CMenu* m = CMenu::FromHandle(h);
  if (!m) return;
  for (int i = 0; i < m->GetMenuItemCount(); ++i) {
    UINT st = m->GetMenuState((UINT)i, MF_BYPOSITION);
    // In Win32 a popup's state carries its item count in the high byte, so 8 items give 0x800, the
    // same bit as MF_SEPARATOR; hence the MF_POPUP test.
    if ((st & MF_SEPARATOR) && !(st & MF_POPUP)) {
      q->addSeparator();
      continue;
    }
    QString text = QString::fromStdString(m->GetMenuString((UINT)i, MF_BYPOSITION));
    bool enabled = !(st & (MF_GRAYED | MF_DISABLED));
    QAction* a = nullptr;
    if (CMenu* sub = m->GetSubMenu(i)) {
      auto* qs = new QMenu(text, q);
      HMENU sh = sub->GetSafeHmenu();
      UINT pos = (UINT)i;
      // A sub-menu is updated and rebuilt when it opens, because Track's update for a shown menu
      // leaves sub-menus out. With qs as context the connection ends when qs is deleted.
      QObject::connect(qs, &QMenu::aboutToShow, qs, [this, qs, sh, pos, owner] {
        UpdateMenuUI(sh, pos, owner, false);
        Populate(qs, sh, owner);
      });
      Populate(qs, sh, owner);   // so the sub-menu has a size before it opens
      a = q->addMenu(qs);
    } else {
      UINT id = m->GetMenuItemID(i);
      a = q->addAction(text);
      a->setData(id);
      // A radio item is checkable even while unchecked; an unchecked ordinary item stays a plain
      // action.
      if (st & (MF_CHECKED | MFT_RADIOCHECK)) {
        a->setCheckable(true);
        a->setChecked(st & MF_CHECKED);
      }
      if (UINT icon = m->GetItemIcon((UINT)i, MF_BYPOSITION))
        if (const QImage* img = FindMenuIcon(icon)) a->setIcon(QIcon(QPixmap::fromImage(*img)));
    }
    a->setEnabled(enabled);
    if (st & MF_DEFAULT) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
  }
}

UINT CQtMenuTracker::Show(HMENU h, UINT flags, int x, int y, HWND owner) {
  QMenu q;
  m_menu = &q;
  Populate(&q, h, owner);
  QSize s = q.sizeHint();
  // Moves the anchor to the top-left corner exec expects: with x = 300 and a width of 120, right
  // alignment gives 180 and centring 240.
  if (flags & TPM_RIGHTALIGN) x -= s.width();
  else if (flags & TPM_CENTERALIGN) x -= s.width() / 2;
  if (flags & TPM_BOTTOMALIGN) y -= s.height();
  else if (flags & TPM_VCENTERALIGN) y -= s.height() / 2;
  // An EndMenu from a handler that ran before this QMenu existed had nothing to close, so the flag
  // must be tested before exec blocks.
  if (m_ended) return 0;
  QAction* a = q.exec(QPoint(x, y));
  m_menu = nullptr;
  if (!a || m_ended) return 0;
  bool ok = false;
  UINT cmd = a->data().toUInt(&ok);
  // An action without a command ID in its data fails the conversion and counts as a cancel.
  return ok ? cmd : 0;
}

UINT CQtMenuTracker::Track(HMENU h, UINT flags, int x, int y, HWND owner, const RECT*) {
  m_tracking = true;
  // Cleared before the first message, so that an EndMenu called from one of the owner's handlers
  // still counts.
  m_ended = false;
  ::SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
  ::SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(h), 0);
  UINT cmd = 0;
  const MenuTrackHook& hook = Hook();
  if (hook) {
    // The hook sees the whole flattened menu at once, so the sub-menus are updated here too,
    // before FlattenMenu takes its snapshot.
    UpdateMenuUI(h, 0, owner, true);
    tracked_menu_info info;
    info.menu = h;
    info.flags = flags;
    info.pt = POINT{x, y};
    info.owner = owner;
    info.items = FlattenMenu(h);
    cmd = m_ended ? 0 : hook(info);
    // The hook can end or destroy the menu, so the handle is tested again before CanChoose walks
    // it.
    if (m_ended || !IsMenu(h) || !CanChoose(h, cmd)) cmd = 0;
  } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    UpdateMenuUI(h, 0, owner, false);
    if (IsMenu(h)) cmd = Show(h, flags, x, y, owner);
  }
  m_tracking = false;
  ::SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  return cmd;
}

}  // namespace

void InstallQtMenuTracker() {
  static CQtMenuTracker* s_tracker = new CQtMenuTracker;
  SetMenuTracker(s_tracker);
}

void RegisterMenuIcon(UINT iconId, const QImage& image) { Icons()[iconId] = image; }
// The pointer stays valid as the map grows, since std::map does not move its entries; registering
// the same ID again changes the image behind it.
const QImage* FindMenuIcon(UINT iconId) {
  auto it = Icons().find(iconId);
  return it == Icons().end() ? nullptr : &it->second;
}

void RegisterToolBarImages(UINT toolBarId, const QImage& strip, int imageWidth, const std::vector<UINT>& commands,
                           COLORREF maskColor) {
  std::vector<UINT> cmds;
  if (imageWidth > 0 && !strip.isNull()) {
    QImage src = strip.convertToFormat(QImage::Format_ARGB32);
    // COLORREF keeps red in the low byte and QRgb keeps blue there: RGB(255, 0, 128) is 0x8000FF
    // but becomes 0xFFFF0080.
    QRgb mask = qRgb(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor));
    for (size_t i = 0; i < commands.size(); ++i) {
      int x0 = (int)i * imageWidth;
      // With 16-pixel images, the third command needs columns 32 to 47; a 40-pixel strip stops the
      // loop there, and that command gets no icon and is not registered either.
      if (x0 + imageWidth > src.width()) break;
      if (commands[i] == 0) continue;
      QImage img = src.copy(x0, 0, imageWidth, src.height());
      for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) line[x] = 0;
      }
      RegisterMenuIcon(commands[i], img);
      cmds.push_back(commands[i]);
    }
  }
  RegisterToolBarCommands(toolBarId, cmds);
}

const menu_item_info* tracked_menu_info::Item(UINT id) const {
  for (auto& it : items)
    if (it.id == id && id != 0 && id != (UINT)-1) return &it;
  return nullptr;
}
bool tracked_menu_info::Has(UINT id) const { return Item(id) != nullptr; }
bool tracked_menu_info::IsEnabled(UINT id) const {
  const menu_item_info* it = Item(id);
  return it && Enabled(*it);
}
bool tracked_menu_info::IsChecked(UINT id) const {
  const menu_item_info* it = Item(id);
  return it && (it->flags & MF_CHECKED);
}

void SetMenuTrackHook(MenuTrackHook hook) { Hook() = std::move(hook); }

CMenuScript::CMenuScript() {
  InstallQtMenuTracker();
  SetMenuTrackHook([this](const tracked_menu_info& info) -> UINT {
    // Recorded before the step runs, so a step can already find its own menu in Tracked().
    m_tracked.push_back(info);
    UINT cmd = 0;
    if (!m_steps.empty()) {
      // Taken off the queue before it runs, so a step may itself queue further answers.
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      cmd = step ? step(info) : 0;
    }
    // This is the raw answer: a greyed command is logged here although Track then returns 0.
    m_answers.push_back(cmd);
    return cmd;
  });
}

CMenuScript::~CMenuScript() { SetMenuTrackHook(nullptr); }

CMenuScript& CMenuScript::Choose(UINT cmd) {
  m_steps.push_back([cmd](const tracked_menu_info&) { return cmd; });
  return *this;
}
CMenuScript& CMenuScript::ChoosePath(const std::string& path) {
  // The path is looked up when the menu is tracked, not when the step is queued, so it can name
  // items added in between.
  m_steps.push_back([path](const tracked_menu_info& info) { return FindCommandByPath(info.menu, path); });
  return *this;
}
CMenuScript& CMenuScript::Cancel() { return Choose(0); }
CMenuScript& CMenuScript::Do(std::function<UINT(const tracked_menu_info&)> step) {
  m_steps.push_back(std::move(step));
  return *this;
}

BYTE CurrentAcceleratorModifiers() {
  BYTE m = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) m |= FSHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) m |= FCONTROL;
  if (GetKeyState(VK_MENU) & 0x8000) m |= FALT;
  return m;
}

BOOL TranslateAccelerator(HWND owner, const CAcceleratorTable* table, UINT message, WPARAM vk) {
  return TranslateAccelerator(owner, table, message, vk, CurrentAcceleratorModifiers());
}

BOOL TranslateAccelerator(HWND owner, const CAcceleratorTable* table, UINT message, WPARAM vk, BYTE modifiers) {
  if (!table || (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)) return FALSE;
  // Find's 0 means no entry, so the key is left to the caller.
  const WORD cmd = table->Find((UINT)vk, modifiers & (FSHIFT | FCONTROL | FALT));
  if (!cmd) return FALSE;
  struct state : CCmdUI {
    // Stays TRUE unless the owner's update handler calls Enable(FALSE), so a command whose handler
    // leaves Enable alone is still sent.
    BOOL on = TRUE;
    void Enable(BOOL b) override {
      CCmdUI::Enable(b);
      on = b;
    }
  } ui;
  ui.m_nID = cmd;
  if (ui.DoUpdate(owner) && !ui.on) return TRUE;
  ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return TRUE;
}
