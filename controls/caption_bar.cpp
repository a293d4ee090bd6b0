// The caption bar: layout, painting, the system and function buttons, the
// drag, and the menu buttons with their pop-up menus.
#include "controls/caption_bar.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"
#include "controls/resource.h"
#include "platform/core/gbk.h"

namespace {
// Draws and runs the caption bar of a frame window: system buttons, function buttons, title and a
// menu bar made of skinned buttons. RebuildButtons keeps the menu id until the first WM_PAINT,
// then loads the menu, adds the optional submenus and makes one button per entry. Layout works
// from the right edge inwards and leaves in m_titleLimit the room for menu buttons and title.
// Clicks arrive in WindowProc and go to OpenMenuAt or OnFunctionButton. To switch menus the open
// one is cancelled first, and a posted UM_CAPTION_MENU_CLOSED opens the next.
constexpr int kSysButton = 16;   // the system buttons are 16 x 16
constexpr COLORREF kBack = RGB(0x2A, 0x4C, 0x8C);
constexpr COLORREF kMenuText = RGB(0xFF, 0xFF, 0xFF);
// The position k in this table is also the index into m_fn and m_fnRects and the digit in the
// bitmap names, so the order must not change.
constexpr UINT kFnIds[6] = {CCaptionBar::ID_BT0, CCaptionBar::ID_BT1, CCaptionBar::ID_BT2,
                            CCaptionBar::ID_BT3, CCaptionBar::ID_BT4, CCaptionBar::ID_BT5};

// The GBK byte count serves as a text width: a Chinese character counts 2 and an ASCII one 1, so
// "文件(F)" gives 7. The layouts multiply it by a width per byte.
int GbkLength(const std::string& utf8) { return (int)Utf8ToGbk(utf8).size(); }

std::string WithoutAmpersands(const std::string& s) {
  std::string t;
  for (char ch : s)
    if (ch != '&') t.push_back(ch);
  return t;
}

// Draws a system button without skin bitmaps. The values of which are the indexes of m_sys: 0 a
// cross, 1 one frame or, when maximised, two overlapping frames, 2 a line at the bottom.
void DrawGlyph(CDC* dc, const RECT& r, int which, bool maximised, bool pressed) {
  dc->FillSolidRect(&r, pressed ? RGB(0x60, 0x80, 0xC0) : RGB(0x40, 0x64, 0xA8));
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* old = dc->SelectObject(&pen);
  const int l = r.left + 4, t = r.top + 4, rr = r.right - 4, b = r.bottom - 4;
  if (which == 0) {
    dc->MoveTo(l, t);
    dc->LineTo(rr, b);
    // LineTo leaves out its end point, so the second stroke starts at rr - 1 and aims at l - 1 to
    // cover the same columns as the first.
    dc->MoveTo(rr - 1, t);
    dc->LineTo(l - 1, b);
  } else if (which == 1) {
    // With a null brush Rectangle draws outlines only; a filled front frame would hide part of the
    // one behind it.
    CGdiObject* ob = dc->SelectStockObject(NULL_BRUSH);
    if (maximised) {
      dc->Rectangle(l + 2, t, rr, b - 2);
      dc->Rectangle(l, t + 2, rr - 2, b);
    } else {
      dc->Rectangle(l, t, rr, b);
    }
    dc->SelectObject(ob);
  } else {
    dc->MoveTo(l, b - 1);
    dc->LineTo(rr, b - 1);
  }
  dc->SelectObject(old);
}

// Left and Right in the top level of an open caption menu switch menus, as
// in a menu bar; inside a submenu they keep their meaning.
class CMenuKeyFilter : public QObject {
public:
  explicit CMenuKeyFilter(CCaptionBar* bar) : m_bar(bar) {}
  // Installed on the whole application while a menu is tracked, so it sees events of every object
  // and must let all but menu keys pass. Returning true keeps the key from the menu itself.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    // A menu whose parent is another menu is a submenu, where Left and Right keep their usual
    // work.
    if (!menu || qobject_cast<QMenu*>(menu->parentWidget())) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Left) {
      m_bar->OnMenuKey(VK_LEFT);
      return true;
    }
    if (key == Qt::Key_Right) {
      QAction* a = menu->activeAction();
      if (a && a->menu()) return false;   // Right opens the item's submenu
      m_bar->OnMenuKey(VK_RIGHT);
      return true;
    }
    return false;
  }

private:
  CCaptionBar* m_bar;
};
}  // namespace

CCaptionBar::CCaptionBar() {
  SetBackgroundColor(kBack);
  // The cursor position is read through this callable, in screen coordinates, by both the hover
  // check and OnMenuKey. They compare their results, so they need the same source.
  cursorPos = [] {
    const QPoint p = QCursor::pos();
    return POINT{p.x(), p.y()};
  };
}

CCaptionBar::~CCaptionBar() {
  // The filter holds a pointer to this bar and may still be installed if the bar goes while a menu
  // is open, so it is taken off the application before it is deleted.
  if (m_keyFilter) {
    qApp->removeEventFilter(m_keyFilter);
    delete m_keyFilter;
  }
  DestroyMenuButtons();
}

// An explicitly set frame wins; otherwise the top-level widget is used if it is a CWnd. The result
// can be null, and callers have to check it.
CWnd* CCaptionBar::Frame() {
  if (m_frame) return m_frame;
  QWidget* w = window();
  return dynamic_cast<CWnd*>(w);
}

HWND CCaptionBar::MainWnd() {
  CWnd* f = Frame();
  return f ? f->GetSafeHwnd() : nullptr;
}

void CCaptionBar::SendCommand(UINT id) {
  if (HWND h = MainWnd()) ::SendMessage(h, WM_COMMAND, id, 0);
}

// Places the entries from left to right and leaves an empty rectangle for each one that no longer
// fits; Layout hides those buttons. For 7 bytes at cx 1000, edition 1, start 18 and rebuild true,
// 7 x 7.85 is cut to 54, less 4 is 50: the rectangle runs from 18 to 68 and the next starts at 69.
std::vector<RECT> CCaptionBar::LayoutMenuButtons(const std::vector<std::string>& texts, int cx, int start,
                                                 int titleLimit, int edition, bool rebuild) {
  const double factor = cx < 900 ? 7.0 : (edition == 12 ? 7.8 : 7.85);
  std::vector<RECT> rects(texts.size(), RECT{0, 0, 0, 0});
  int x = start;
  bool ended = false;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (ended) continue;
    int w = (int)(GbkLength(texts[i]) * factor);
    if (rebuild) w -= 4;
    if (w < 0) w = 0;
    SetRect(&rects[i], x, 2, x + w, 22);
    x += w + 1;
    // The next slot as wide as this one must still end left of the title limit.
    if (x + w > titleLimit - 5) ended = true;
  }
  return rects;
}

void CCaptionBar::CreateFixedButtons() {
  CResourceScope skin(g_SkinModule);
  for (int k = 0; k < 6; ++k) {
    const bool web = k >= 4;
    // Button 4 needs webButton, and button 5 needs webButton and webButton2. A button not made
    // stays null in m_fn, which LayoutFunctionButtons takes as absent.
    if (web && !(k == 4 ? m_options.webButton : (m_options.webButton && m_options.webButton2))) continue;
    const std::string text = FunctionButtonText(kFnIds[k], m_options);
    auto b = std::make_unique<CSkinButton>(kFnIds[k], text, CSkinButton::kPush, 0, 1, RGB(0, 255, 0));
    b->SetTextColors(kMenuText, kMenuText, kMenuText);
    const std::string n = "IDB_CAPTIONBAR_BT" + std::to_string(k) + "_N";
    const std::string d = "IDB_CAPTIONBAR_BT" + std::to_string(k) + "_D";
    const char* names[9] = {nullptr, nullptr, n.c_str(), nullptr, nullptr, d.c_str(), nullptr, nullptr, n.c_str()};
    b->LoadBitmapsByName(names);
    b->SetBackgroundColor(kBack);
    // The rectangle is empty here because the bar's width is not known yet; Layout moves the
    // button to its place.
    if (!b->Create(text.c_str(), WS_CHILD | WS_VISIBLE, RECT{}, this, kFnIds[k])) continue;
    b->SetTakesFocus(false);
    b->SetText(text);
    m_fn[k] = std::move(b);
  }
}

void CCaptionBar::LayoutFunctionButtons(int cx) {
  // The minimise button's place, whether or not it shows.
  const int minLeft = cx - 5 - 3 * kSysButton - 4;
  SIZE size[6] = {};
  {
    CResourceScope skin(g_SkinModule);
    for (int k = 0; k < 6; ++k)
      if (m_fn[k]) size[k] = g_GdiHelper.LoadBitmapSizeByName(("IDB_CAPTIONBAR_BT" + std::to_string(k) + "_N").c_str());
  }
  // Sets a button against the given right edge and returns its left edge, which is the next
  // button's right edge. A missing button has size 0 and therefore takes no room.
  auto place = [&](int k, int right) {
    SetRect(&m_fnRects[k], right - size[k].cx, 1, right, 1 + size[k].cy);
    return m_fnRects[k].left;
  };
  for (RECT& r : m_fnRects) SetRectEmpty(&r);
  const bool web4 = m_fn[4] != nullptr, web5 = m_fn[5] != nullptr;
  int right;
  // With rightWebBtn the web buttons stand next to the system buttons, 5 outermost, with a gap of
  // 1, and buttons 0 to 3 follow to their left. Otherwise 0 to 3 come first and the web buttons go
  // to the left end.
  if ((web4 || web5) && m_options.rightWebBtn) {
    right = minLeft - 10;
    if (web5) right = place(5, right) - 1;
    if (web4) right = place(4, right) - 1;
    right = place(0, right);
  } else {
    right = place(0, minLeft - 10);
  }
  right = place(1, right);
  right = place(2, right);
  right = place(3, right);
  int limit = right;
  if ((web4 || web5) && !m_options.rightWebBtn) {
    if (web4) limit = right = place(4, right);
    if (web5) limit = place(5, right);
  }
  // The left edge of the leftmost function button. The menu buttons and the title must end before
  // it, so this function has to run before LayoutMenuButtons and GetTitleRect.
  m_titleLimit = limit;
  for (int k = 0; k < 6; ++k)
    if (m_fn[k]) m_fn[k]->MoveWindow(&m_fnRects[k], FALSE);
}

void CCaptionBar::Layout(int cx, bool rebuild) {
  // System buttons: close at the right edge (cx - 5), then restore, then minimise.
  const int right = cx - 5;
  SetRect(&m_sys[0], right - kSysButton, 2, right, 2 + kSysButton);
  SetRect(&m_sys[1], m_sys[0].left - 2 - kSysButton, 2, m_sys[0].left - 2, 2 + kSysButton);
  SetRect(&m_sys[2], m_sys[1].left - 2 - kSysButton, 2, m_sys[1].left - 2, 2 + kSysButton);
  // Terminal mode keeps just the close button. An empty rectangle is skipped by Paint and cannot
  // be hit by PtInRect, so no other test is needed.
  if (m_terminalMode) {
    SetRectEmpty(&m_sys[1]);
    SetRectEmpty(&m_sys[2]);
  }
  LayoutFunctionButtons(cx);
  m_menuRects = LayoutMenuButtons(m_menuTexts, cx, m_logoWidth + (rebuild ? 2 : 0), m_titleLimit, m_options.edition,
                                  rebuild);
  for (size_t i = 0; i < m_menuButtons.size() && i < m_menuRects.size(); ++i) {
    const RECT& r = m_menuRects[i];
    m_menuButtons[i]->MoveWindow(&r, FALSE);
    // An entry that did not fit has an empty rectangle; its button is hidden but stays in the
    // list, so the indexes still match the menu positions.
    m_menuButtons[i]->ShowWindow(r.right > r.left ? SW_SHOW : SW_HIDE);
  }
}

void CCaptionBar::DestroyMenuButtons() {
  for (auto& b : m_menuButtons)
    if (b) b->DestroyWindow();
  m_menuButtons.clear();
}

// Inserts the optional submenus into the loaded menu from position 5 on. It must run before
// RebuildButtons reads the menu texts, or these entries would get no buttons.
void CCaptionBar::InsertSubmenus() {
  m_insertedTitles.clear();
  m_dsPosition = -1;
  int pos = 5;
  auto insert = [&](CMenu& sub, const std::string& title) {
    // Detach hands the popup over to m_menu; if the local object kept the handle, its destructor
    // would destroy a menu still in use. The position and the title list advance only after a
    // successful insertion.
    if (m_menu.InsertMenu((UINT)pos, MF_BYPOSITION | MF_POPUP, (std::uintptr_t)sub.Detach(), title.c_str())) {
      m_insertedTitles.push_back(title);
      ++pos;
    }
  };
  if (m_options.hasDs) {
    CNewMenu ds;
    ds.CreatePopupMenu();
    if (buildDsMenu) buildDsMenu(&ds);
    m_dsPosition = pos;
    insert(ds, m_options.dsName.empty() ? std::string("扩展行情") : m_options.dsName);
  }
  if (m_options.level2Extras) {
    CNewMenu depth;
    depth.CreatePopupMenu();
    const struct {
      UINT id;
      const char* text;
    } items[] = {{33191, "机构评测和诊断\t18"}, {33621, "研究报告平台\t19"}, {33701, "个股DDE决策"},
                 {33702, "个股SUP决策"},        {33703, "个股多空阵线"},     {0, nullptr},
                 {33704, "板块DDE和SUP决策"},   {33705, "板块全景图"},       {33706, "关联报价分析"},
                 {33707, "主力轨迹图"},         {33708, "主力风向标"},       {0, nullptr},
                 {33620, "权证盘口王"},         {33619, "权证盘口王设置"}};
    // An id of 0 in the table stands for a separator.
    for (const auto& it : items) {
      if (it.id)
        depth.AppendMenu(MF_STRING, it.id, it.text);
      else
        depth.AppendMenu(MF_SEPARATOR);
    }
    if (m_options.kqs) {
      depth.AppendMenu(MF_SEPARATOR);
      depth.AppendMenu(MF_STRING, 5323, "权证闪电手\t25");
    }
    if (m_options.rightsHaveE) {
      depth.AppendMenu(MF_SEPARATOR);
      depth.AppendMenu(MF_STRING, 5324, "深度资金分析");
    }
    if (!m_options.noAdvert) {
      depth.AppendMenu(MF_SEPARATOR);
      depth.AppendMenu(MF_STRING, 5326, "苇航会员服务中心");
    }
    insert(depth, "深度(&G)");
  }
  auto webList = [&](const std::vector<caption_web_page>& pages, UINT first, const std::string& name) {
    if (pages.empty()) return;
    CNewMenu list;
    list.CreatePopupMenu();
    for (size_t i = 0; i < pages.size(); ++i) {
      // A page without a URL becomes a separator but still uses up its index, so the command stays
      // first + i: if page 1 is a separator, page 2 keeps first + 2.
      if (pages[i].url.empty())
        list.AppendMenu(MF_SEPARATOR);
      else
        list.AppendMenu(MF_STRING, first + (UINT)i, pages[i].name.c_str());
    }
    insert(list, name);
  };
  webList(m_options.webPages, kWebPageFirst, m_options.webListName);
  webList(m_options.webPages2, kWebPage2First, m_options.webListName2);
  // AdjustSubmenu finds the menus behind the inserted ones with this count: with three inserted at
  // 5, 6 and 7, tools is 8 and help is 9.
  m_insertedCount = (int)m_insertedTitles.size();
}

void CCaptionBar::RebuildButtons(UINT menuId) {
  m_pendingMenu = menuId;
  // Before the first paint only the id is remembered; WM_PAINT then calls this method again with
  // it. Until that happens Paint draws the entries as plain labels.
  if (!m_painted) return;
  DestroyMenuButtons();
  m_menu.DestroyMenu();
  m_menuLoaded = m_menu.LoadMenu(menuId) != 0;
  if (m_menuLoaded) {
    m_menu.LoadToolBar(128);
    // Must come before the texts are read below, so that the inserted submenus are counted and get
    // buttons. If the menu cannot be loaded, the previous texts stay, and TrackAt finds no submenu
    // to open.
    InsertSubmenus();
    m_menuTexts.clear();
    for (int i = 0; i < m_menu.GetMenuItemCount(); ++i) m_menuTexts.push_back(m_menu.GetMenuString((UINT)i, MF_BYPOSITION));
  }
  // One skinned menu button per entry.
  CResourceScope skin(g_SkinModule);
  COLORREF tl = (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "MyCaptionBar_MenuBt", 0);
  COLORREF br = (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "MyCaptionBar_MenuBt", 1);
  COLORREF text = (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "MyCaptionBar_MenuBt", 2);
  // Three zeros are taken as a skin without these colours, and built-in ones are used. A skin that
  // sets all three to black is treated the same way.
  if (tl == 0 && br == 0 && text == 0) {
    tl = RGB(0x10, 0x30, 0x50);
    br = RGB(0xB0, 0xD0, 0xF0);
    text = kMenuText;
  }
  const char* names[9] = {nullptr, nullptr, "IDB_CAPTIONBAR_MENUBK_N", nullptr, nullptr, "IDB_CAPTIONBAR_MENUBK_D",
                          nullptr, nullptr, "IDB_CAPTIONBAR_MENUBK_N"};
  for (size_t i = 0; i < m_menuTexts.size(); ++i) {
    // The id carries the menu position: WindowProc subtracts kMenuButtonBase to get the index
    // back. The ampersands that mark shortcut letters in a menu are removed from the button text.
    auto b = std::make_unique<CSkinButton>(kMenuButtonBase + (UINT)i, WithoutAmpersands(m_menuTexts[i]),
                                           CSkinButton::kMenu, 0, 0, RGB(0, 255, 0));
    b->LoadBitmapsByName(names);
    b->SetFrameColors(tl, br);
    b->SetTextColors(text, text, text);
    b->SetMargins(0, 0, 1, 1, 0, 0);
    b->SetBackgroundColor(kBack);
    if (!b->Create(WithoutAmpersands(m_menuTexts[i]).c_str(), WS_CHILD | WS_VISIBLE, RECT{}, this,
                   kMenuButtonBase + (UINT)i))
      continue;
    b->SetTakesFocus(false);
    m_menuButtons.push_back(std::move(b));
  }
  RECT c;
  GetClientRect(&c);
  // The buttons were created with empty rectangles, so they get their size and visibility here.
  Layout(c.right, true);
  Invalidate(FALSE);
}

// Gives null for an index out of range, so TrackAt can ask again after its menu loop, when the
// buttons may have been rebuilt.
CSkinButton* CCaptionBar::GetMenuButton(int i) const {
  return i >= 0 && i < (int)m_menuButtons.size() ? m_menuButtons[(size_t)i].get() : nullptr;
}

int CCaptionBar::GetCheckedMenuButton() const {
  for (size_t i = 0; i < m_menuButtons.size(); ++i)
    if (m_menuButtons[i]->GetCheck()) return (int)i;
  return -1;
}

// Fits a submenu to the current options just before each opening. The same menu is opened many
// times, so an entry is deleted before it is inserted again; otherwise it would appear twice. An
// entry deleted without a replacement stays away until RebuildButtons loads the menu anew.
void CCaptionBar::AdjustSubmenu(int index, CMenu* sub) {
  const caption_options& o = m_options;
  const int tools = 5 + m_insertedCount, help = tools + 1;
  if (index == 0) {
    sub->DeleteMenu(931, MF_BYCOMMAND);
    const bool upDown = (o.premiumConnected) || o.canUpDownZxg;
    if (upDown) {
      sub->DeleteMenu(34051, MF_BYCOMMAND);
      sub->DeleteMenu(34052, MF_BYCOMMAND);
      // Each insertion goes directly before command 9280, so the entries appear in the order of
      // the calls: 34051, 34052, then 34066 and 931 when they apply.
      sub->InsertMenu(9280, MF_BYCOMMAND | MF_STRING, 34051, "上传个性化数据");
      sub->InsertMenu(9280, MF_BYCOMMAND | MF_STRING, 34052, "下载个性化数据");
      if (!o.premiumConnected) {
        sub->DeleteMenu(34066, MF_BYCOMMAND);
        sub->InsertMenu(9280, MF_BYCOMMAND | MF_STRING, 34066, "查看自选股排名");
      }
    }
    if (o.hasVoma) sub->InsertMenu(9280, MF_BYCOMMAND | MF_STRING, 931, "苇航Zu");
  } else if (index == 1) {
    if (CMenu* layouts = sub->GetSubMenu(8)) {
      while (layouts->GetMenuItemCount() > 9) layouts->DeleteMenu((UINT)(layouts->GetMenuItemCount() - 1), MF_BYPOSITION);
      if (appendLayoutItems) appendLayoutItems(layouts);
    }
  } else if (index == 4) {
    // The configured hot key goes before the web page name: if both are set, 2322 is the entry
    // renamed with F11 and 2321 is left as loaded. The tab puts F11 in the shortcut column.
    if (o.hkeyConfigured) {
      sub->DeleteMenu(2322, MF_BYCOMMAND);
      sub->InsertMenu(33768, MF_BYCOMMAND | MF_STRING, 2322, (o.hkeyMenuName + "\tF11").c_str());
    } else if (!o.f11WebPageName.empty()) {
      sub->DeleteMenu(2321, MF_BYCOMMAND);
      sub->InsertMenu(33768, MF_BYCOMMAND | MF_STRING, 2321, (o.f11WebPageName + "\tF11").c_str());
    }
    if (!o.addZxStr.empty()) {
      sub->DeleteMenu(32970, MF_BYCOMMAND);
      sub->InsertMenu(32998, MF_BYCOMMAND | MF_STRING, 32970, o.addZxStr.c_str());
    }
    if (!o.hasWebInfo && !o.webInfoUrlSet) sub->DeleteMenu(33308, MF_BYCOMMAND);
    if (!o.videoFlag) sub->DeleteMenu(33739, MF_BYCOMMAND);
  } else if (index == m_dsPosition && m_dsPosition >= 0) {
    while (sub->GetMenuItemCount() > 0) sub->DeleteMenu(0, MF_BYPOSITION);
    if (buildDsMenu) buildDsMenu(sub);
  } else if (index == tools) {
    sub->RemoveMenu(4000, MF_BYCOMMAND);
  } else if (index == help) {
    if (!o.emailStr.empty()) {
      sub->DeleteMenu(32968, MF_BYCOMMAND);
      sub->InsertMenu(9282, MF_BYCOMMAND | MF_STRING, 32968, o.emailStr.c_str());
    }
    if (!o.helpWebStr.empty()) {
      sub->DeleteMenu(32969, MF_BYCOMMAND);
      sub->InsertMenu(9282, MF_BYCOMMAND | MF_STRING, 32969, o.helpWebStr.c_str());
    }
  }
}

void CCaptionBar::OpenMenuAt(int index) {
  if (index < 0 || index >= (int)m_menuButtons.size()) return;
  // The wanted button is checked before an open menu is cancelled, because UM_CAPTION_MENU_CLOSED
  // opens whatever is checked. Going from menu 2 to 3: button 3 is checked, menu 2 closes,
  // TrackAt(2) unchecks button 2 only, and the posted message then finds 3 and tracks it.
  for (size_t i = 0; i < m_menuButtons.size(); ++i) m_menuButtons[i]->SetCheck((int)i == index ? 1 : 0);
  m_lastChecked = index;
  if (m_openMenu) {
    // The open menu closes; the frame leaves its loop and tells the bar,
    // which then opens the menu of the checked button.
    if (HWND h = MainWnd()) ::SendMessage(h, WM_CANCELMODE, 0, 0);
    return;
  }
  TrackAt(index);
}

void CCaptionBar::TrackAt(int index) {
  CSkinButton* button = GetMenuButton(index);
  CMenu* sub = m_menuLoaded ? m_menu.GetSubMenu(index) : nullptr;
  // An entry without a submenu opens nothing, and its button must not stay checked, or the next
  // closing of a menu would try to open it.
  if (!button || !sub) {
    if (button) button->SetCheck(0);
    return;
  }
  AdjustSubmenu(index, sub);
  // Stays set after the popup has closed, until UM_CAPTION_MENU_CLOSED clears it. The frame must
  // therefore call OnFrameExitMenuLoop; without that call the next click would send a cancel and
  // open nothing.
  m_openMenu = sub->GetSafeHmenu();
  const RECT r = m_menuRects[(size_t)index];
  POINT pt{r.left, r.bottom};
  ClientToScreen(&pt);
  if (!m_keyFilter) m_keyFilter = new CMenuKeyFilter(this);
  qApp->installEventFilter(m_keyFilter);
  // Runs its own message loop and returns when the menu closes. Meanwhile hover messages and keys
  // can call OpenMenuAt, and the filter is installed for just this time.
  sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, MainWnd());
  qApp->removeEventFilter(m_keyFilter);
  // The button is fetched again, since the pointer from above may be stale if the buttons were
  // rebuilt while the menu was open.
  if (CSkinButton* b = GetMenuButton(index)) b->SetCheck(0);
}

void CCaptionBar::OnFrameExitMenuLoop() {
  // Posted rather than sent, so the frame's own handling of the closing ends before the bar starts
  // the next menu loop.
  if (m_openMenu) PostMessage(UM_CAPTION_MENU_CLOSED, 0, 0);
}

void CCaptionBar::OnMenuKey(UINT vk) {
  if (!m_openMenu || m_menuButtons.empty()) return;
  int n = 0;
  // Counts the visible buttons, so the arrow keys go round among these and do not reach an entry
  // that did not fit.
  for (const RECT& r : m_menuRects) n += r.right > r.left;
  if (n <= 0) return;
  const int cur = std::max(0, m_lastChecked);
  // Adding n before taking the remainder avoids a negative index: with 8 buttons, Left from 0
  // gives 7, and Right from 7 gives 0.
  const int next = vk == VK_LEFT ? (cur + n - 1) % n : (cur + 1) % n;
  // As in a menu bar, a cursor resting on another button does not take the
  // menu back until the mouse moves.
  m_keyCursor = cursorPos ? cursorPos() : POINT{};
  m_keySwitched = true;
  OpenMenuAt(next);
}

void CCaptionBar::SetTitle(const std::string& text) {
  m_title = text;
  Invalidate(FALSE);
}

RECT CCaptionBar::GetSystemRect(int which) const { return which >= 0 && which < 3 ? m_sys[which] : RECT{}; }

RECT CCaptionBar::GetTitleRect() const {
  RECT r{0, 0, 0, 0};
  int a = m_logoWidth;
  for (const RECT& m : m_menuRects)
    if (m.right > m.left) a = m.right;
  const int limit = m_titleLimit;
  const int width = GbkLength(m_title) * 6;
  // The title is left out when it does not fit between the last visible menu button and the title
  // limit. The empty rectangle tells Paint to draw none.
  if (limit - a - 10 < width) return r;
  // Centres the title in the free room. With a = 500, limit = 800 and 20 bytes of text, the width
  // is 120 and left is 505 + 170 / 2 = 590, which leaves 90 on each side.
  const int left = a + 5 + (limit - a - width - 10) / 2;
  SetRect(&r, left, 2, left + width, 2 + kSysButton + 2);
  return r;
}

// Takes the visible buttons out of the clip region of dc, so that later drawing does not cover
// them. Empty rectangles belong to hidden buttons and are skipped.
void CCaptionBar::ExcludeChildRects(CDC* dc) {
  for (const RECT& r : m_sys)
    if (r.right > r.left) dc->ExcludeClipRect(&r);
  for (const RECT& r : m_fnRects)
    if (r.right > r.left) dc->ExcludeClipRect(&r);
  for (const RECT& r : m_menuRects)
    if (r.right > r.left) dc->ExcludeClipRect(&r);
}

void CCaptionBar::Paint(CDC* dc, const RECT& c) {
  CBitmap bk;
  {
    CResourceScope skin(g_SkinModule);
    if (LoadSkinBitmap("IDB_CAPTIONBAR_BK", &bk)) {
      g_GdiHelper.DrawBitmapStretched(dc, &bk, 0, 0, c.right, c.bottom);
    } else {
      dc->FillGradientRect(&c, RGB(0x3A, 0x64, 0xB0), kBack, false);
    }
  }
  dc->SetBkMode(TRANSPARENT);
  // The logo: a small mark in the logo area.
  dc->FillSolidRect(1 + 1, 5, 14, 14, RGB(0xE0, 0x30, 0x30));
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc->SelectObject(&font);
  if (m_menuButtons.empty()) {
    // Before the buttons exist the entries are drawn as labels.
    dc->SetTextColor(kMenuText);
    for (size_t i = 0; i < m_menuRects.size() && i < m_menuTexts.size(); ++i) {
      RECT r = m_menuRects[i];
      if (r.right <= r.left) continue;
      dc->DrawText(WithoutAmpersands(m_menuTexts[i]), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  RECT tr = GetTitleRect();
  if (tr.right > tr.left) {
    dc->SetTextColor(RGB(0xFF, 0, 0));
    RECT wide = tr;
    // The width of 6 per byte is an estimate. The text is aligned to the right, so a wider one
    // runs into these 40 extra pixels on the left and is not cut.
    wide.left -= 40;
    dc->DrawText(m_title, &wide, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc->SelectObject(old);
  CWnd* f = Frame();
  const bool maximised = f && f->isMaximized();
  // The system buttons in the skin's looks (normal, pressed), drawn in code without the skin.
  CResourceScope skin(g_SkinModule);
  for (int k = 0; k < 3; ++k) {
    const RECT& r = m_sys[k];
    if (r.right <= r.left) continue;
    const char* kind = k == 0 ? "CLOSEBT" : k == 1 ? (maximised ? "STOREBT" : "MAXBT") : "MINBT";
    // The name is put together from button and state: the middle button pressed in a maximised
    // frame asks for IDB_CAPTIONBAR_SYS_STOREBT_D. If the skin lacks the bitmap, DrawGlyph draws
    // the button.
    const std::string name = std::string("IDB_CAPTIONBAR_SYS_") + kind + (m_pressed == k ? "_D" : "_N");
    CBitmap face;
    if (LoadSkinBitmap(name.c_str(), &face))
      g_GdiHelper.DrawBitmapStretched(dc, &face, r.left, r.top, RectWidth(r), RectHeight(r));
    else
      DrawGlyph(dc, r, k, maximised, m_pressed == k);
  }
}

// The commands are posted, so the mouse handler that calls this has returned before the frame
// acts; closing the frame may destroy the bar.
void CCaptionBar::OnButton(UINT id) {
  CWnd* f = Frame();
  if (!f) return;
  switch (id) {
    case ID_CLOSE: f->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case ID_RESTORE: f->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case ID_MINIMIZE: f->PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case ID_MAXIMIZE: f->PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    default: break;
  }
}

// Tells which command a click on the button sends, or 0 when it opens a link, a menu or a program
// or does nothing. The cases must follow those of OnFunctionButton, or the answer no longer fits
// the click.
UINT CCaptionBar::FunctionButtonCommand(UINT id) const {
  const caption_options& o = m_options;
  switch (id) {
    case ID_BT0: return o.captionQsWebUrl.empty() ? (o.edition == 8 ? 33029u : 9280u) : 0u;
    case ID_BT1:
      if (o.edition == 8) return 611;
      return o.addedWt1Name.empty() && o.addedWt2Name.empty() ? 33029u : 0u;
    case ID_BT2: return 605;
    case ID_BT3: return o.captionHqUrl.empty() ? 372u : 0u;
    case ID_BT4:
      if (o.edition == 13) return 0;
      return o.webButtonUrl.empty() && o.kqs ? 5323u : 0u;
    default: return 0;
  }
}

// Chooses the caption by the same options that decide the button's action, so a new case in
// OnFunctionButton needs its text here. CreateFixedButtons reads it when the buttons are made.
std::string CCaptionBar::FunctionButtonText(UINT id, const caption_options& o) {
  switch (id) {
    case ID_BT0:
      if (!o.captionQsWebUrl.empty()) return "券商网站";
      return o.edition == 8 ? "交易委托" : "访问网站";
    case ID_BT1: return o.edition == 8 ? "交易" : "交易委托";
    case ID_BT2: return "财经资讯";
    case ID_BT3: return o.captionHqUrl.empty() ? "行情" : "行情网页";
    case ID_BT4:
      if (o.edition == 13) return "苇航Zu";
      return o.webButtonUrl.empty() && o.kqs ? "权证闪电手" : "网页";
    case ID_BT5: return "网页";
    default: return "";
  }
}

CSkinButton* CCaptionBar::FunctionButton(UINT id) const {
  for (int k = 0; k < 6; ++k)
    if (kFnIds[k] == id) return m_fn[k].get();
  return nullptr;
}

void CCaptionBar::EnableFunctionButton(UINT id, bool on) {
  CSkinButton* b = FunctionButton(id);
  // Returns early when the state is already right, which saves a redraw on repeated calls.
  if (!b || (b->IsWindowEnabled() != FALSE) == on) return;
  b->EnableWindow(on ? TRUE : FALSE);
  const COLORREF c = on ? kMenuText : RGB(0x90, 0x9C, 0xB4);
  b->SetTextColors(c, c, c);
  b->Invalidate();
}

void CCaptionBar::OnFunctionButton(UINT id) {
  const caption_options& o = m_options;
  auto link = [&](const std::string& url) {
    if (openLink) openLink(url, o.mainWebPageInsideOpen);
  };
  switch (id) {
    case ID_BT0:
      if (!o.captionQsWebUrl.empty())
        link(o.captionQsWebUrl);
      else
        SendCommand(o.edition == 8 ? 33029 : 9280);
      break;
    case ID_BT1:
      if (o.edition == 8) {
        SendCommand(611);
      } else if (!o.addedWt1Name.empty() || !o.addedWt2Name.empty()) {
        CNewMenu menu;
        menu.CreatePopupMenu();
        // Command 33002 is added either before or after the two optional entries: f12SelectWt
        // moves it from the top to the bottom.
        if (!o.f12SelectWt) menu.AppendMenu(MF_STRING, 33002, o.addedWtName.c_str());
        if (!o.addedWt1Name.empty()) menu.AppendMenu(MF_STRING, 33003, o.addedWt1Name.c_str());
        if (!o.addedWt2Name.empty()) menu.AppendMenu(MF_STRING, 33004, o.addedWt2Name.c_str());
        if (o.f12SelectWt) menu.AppendMenu(MF_STRING, 33002, o.addedWtName.c_str());
        POINT pt{m_fnRects[1].left, m_fnRects[1].bottom};
        ClientToScreen(&pt);
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, MainWnd());
      } else {
        SendCommand(33029);
      }
      break;
    case ID_BT2: SendCommand(605); break;
    case ID_BT3:
      if (!o.captionHqUrl.empty())
        link(o.captionHqUrl);
      else
        SendCommand(372);
      break;
    case ID_BT4:
    case ID_BT5: {
      if (id == ID_BT4 && o.edition == 13) {
        if (launchProgram) launchProgram(o.programDir + "WOXA\\Zu.exe", "TYPE:10");
        break;
      }
      const std::string& url = id == ID_BT4 ? o.webButtonUrl : o.webButtonUrl2;
      std::string scheme = url.substr(0, 4);
      for (char& ch : scheme) ch = (char)std::tolower((unsigned char)ch);
      if (scheme == "http")
        link(url);
      else if (!url.empty()) {
        if (launchProgram) launchProgram(url, "");
      } else if (id == ID_BT4 && o.kqs) {
        SendCommand(5323);
      }
      break;
    }
    default: break;
  }
}

LRESULT CCaptionBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Decoded for every message, but a position only for the mouse messages, whose coordinates are
  // relative to the bar.
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE:
      // The bar never keeps the keyboard: a click on it or its buttons
      // leaves the keys with the page.
      setFocusPolicy(Qt::NoFocus);
      CreateFixedButtons();
      return 0;
    case WM_SIZE:
      Layout(LOWORD(lParam), false);
      return 0;
    // Reports the background as erased: Paint covers the whole client area through the memory
    // bitmap, and erasing first would flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      if (!m_painted) {
        // Set before the call below, because RebuildButtons returns early while it is false.
        m_painted = true;
        if (m_pendingMenu) RebuildButtons(m_pendingMenu);
      }
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { Paint(dc, c); });
      return 0;
    }
    case UM_SKINBUTTON_CLICKED: {
      const UINT id = (UINT)lParam;
      // Menu buttons are recognised by their id range, which ends with the number of buttons that
      // exist now; an id left over from a longer menu falls through to OnFunctionButton, which
      // ignores unknown ones.
      if (id >= kMenuButtonBase && id < kMenuButtonBase + m_menuButtons.size()) {
        OpenMenuAt((int)(id - kMenuButtonBase));
        return 0;
      }
      if (id == ID_CLOSE || id == ID_RESTORE || id == ID_MINIMIZE || id == ID_MAXIMIZE) {
        OnButton(id);
        return 0;
      }
      OnFunctionButton(id);
      return 0;
    }
    case UM_SKINBUTTON_REPEAT: {
      // The checked menu button asks every 50 ms: a cursor over another
      // menu button opens that button's menu.
      if (!m_openMenu) return 0;
      POINT s = cursorPos ? cursorPos() : POINT{};
      if (m_keySwitched) {
        // After a switch by key the cursor may still lie over the old button. Until it moves away
        // from the remembered point, hovering is ignored, or the menu would jump straight back.
        if (s == m_keyCursor) return 0;
        m_keySwitched = false;
      }
      ScreenToClient(&s);
      const int checked = GetCheckedMenuButton();
      for (size_t i = 0; i < m_menuRects.size(); ++i) {
        const RECT& r = m_menuRects[i];
        if ((int)i != checked && r.right > r.left && PtInRect(&r, s)) {
          OpenMenuAt((int)i);
          break;
        }
      }
      return 0;
    }
    case UM_CAPTION_MENU_CLOSED: {
      // Cleared before TrackAt, which sets it again if a menu opens. After an ordinary closing no
      // button is checked, and the bar stays at rest.
      m_openMenu = nullptr;
      const int checked = GetCheckedMenuButton();
      if (checked >= 0) TrackAt(m_lastChecked >= 0 ? m_lastChecked : checked);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      for (int k = 0; k < 3; ++k)
        if (PtInRect(&m_sys[k], p)) {
          m_pressed = k;
          Invalidate(FALSE);
          return 0;
        }
      // Before the buttons exist a click on an entry opens it as well.
      if (m_menuButtons.empty())
        for (size_t i = 0; i < m_menuRects.size(); ++i)
          if (m_menuRects[i].right > m_menuRects[i].left && PtInRect(&m_menuRects[i], p)) return 0;
      CWnd* f = Frame();
      if (f && !f->isMaximized()) {
        // The drag is measured in screen coordinates, because the bar moves with the frame and
        // client coordinates would shift under the cursor.
        m_dragOrigin = POINT{QCursor::pos().x(), QCursor::pos().y()};
        m_dragging = true;
        SetCapture();
      } else if (f && m_logoWidth > 20 && p.x < m_logoWidth && !m_options.corpWeb.empty() && openLink) {
        openLink("http://" + m_options.corpWeb, false);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_dragging && (wParam & MK_LBUTTON)) {
        CWnd* f = Frame();
        const QPoint now = QCursor::pos();
        if (f) f->move(f->pos() + QPoint(now.x() - m_dragOrigin.x, now.y() - m_dragOrigin.y));
        // The origin follows the cursor, so each message moves the frame by the last step alone;
        // from 100 to 103 to 105 the frame moves 3 and then 2.
        m_dragOrigin = POINT{now.x(), now.y()};
      }
      return 0;
    case WM_LBUTTONUP: {
      if (m_dragging) {
        m_dragging = false;
        ReleaseCapture();
      }
      const int was = m_pressed;
      m_pressed = -1;
      Invalidate(FALSE);
      // A system button acts when the mouse is released over the one that was pressed; releasing
      // elsewhere cancels it. m_pressed was cleared before, so the button is drawn normal again in
      // both cases.
      if (was >= 0 && PtInRect(&m_sys[was], p)) {
        CWnd* f = Frame();
        const bool maximised = f && f->isMaximized();
        OnButton(was == 0 ? ID_CLOSE : was == 2 ? ID_MINIMIZE : (maximised ? ID_RESTORE : ID_MAXIMIZE));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      CWnd* f = Frame();
      if (f) f->PostMessage(WM_SYSCOMMAND, f->isMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
