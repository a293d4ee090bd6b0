// CTabControlBar: a resizable control bar holding several page windows, one
// shown at a time, chosen by its tab strip CMySwitchBar2. The main frame's
// function-tree pane (bar 246, "功能树", docked left) and auxiliary pane (bar
// 245, "辅助区", docked at the bottom) are built from it. The bar relays the
// frame's notifications to every page and turns the navigation commands into
// messages to the active page. Texts are UTF-8. UI thread only.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "controls/my_control_bar.h"

// The tab strip of the tabbed bar: up to 20 tabs in one of three looks.
class CMySwitchBar2 : public CWnd {
public:
  static constexpr int kMaxTabs = 20;
  static constexpr int kTextBytes = 48;   // GBK bytes a tab text keeps
  // The plain look; the skinned look (edition skin colours); the account-level
  // look (the user's level text, no tabs, clicks ignored).
  enum Look { kPlain = 0, kSkinned = 1, kAccount = 2 };

  CMySwitchBar2();
  ~CMySwitchBar2() override;

  // 0 when 20 tabs exist, else 1.
  int AddTab(const std::string& textUtf8);
  // An index outside the tabs selects none (-1); redraws.
  void SetCurSel(int index);
  int GetCurSel() const { return m_sel; }
  int GetTabCount() const { return (int)m_texts.size(); }
  std::string GetTabText(int index) const;
  void RemoveAllTabs();
  void SetNotify(HWND target, UINT message) { m_notify = target; m_message = message; }
  void SetMinTabWidth(int px) { m_minWidth = px; }
  void SetMaxTabWidth(int px) { m_maxWidth = px; }
  void SetLook(int look);
  int GetLook() const { return m_look; }
  void SetAccountText(const std::string& textUtf8);
  // The skinned look's seven colours (the skin's "CMySwitchBar2" 0-6 by default).
  void SetSkinColors(const COLORREF colours[7]);

  // The plain geometry's tab width (0 without tabs); the tab under x (-1 none).
  int TabWidth() const;
  int HitTest(int x) const;

  virtual void Draw(CDC* dc, const RECT& client);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Redraw();
  void OnPress(int x);

  HWND m_notify = nullptr;
  UINT m_message = 0;
  int m_minWidth = 10, m_maxWidth = 100;
  int m_sel = -1;
  std::vector<std::string> m_texts;
  int m_look = kPlain;
  std::string m_account;
  COLORREF m_skin[7];
  bool m_skinSet = false;
};

// The "runtime class" of a page: makes the page object (its window is created by the bar).
struct page_class {
  std::function<QWidget*()> create;
};

class CTabControlBar : public CMyControlBar {
public:
  // Messages between the bar, its strip and its pages.
  enum : UINT {
    UM_TAB_CLICKED = 2577,    // strip to bar: wParam the tab
    UM_PAGE_SHOWN = 2578,     // bar to the page that became active
    UM_WEB_BACK = 6464, UM_WEB_FORWARD = 6465, UM_WEB_HOME = 6466,
  };
  static constexpr int kStripId = 616;
  static constexpr int kWebFlags = 30;
  static constexpr int kTitleBytes = 31;
  static constexpr int kKinds = 20;

  CTabControlBar();
  ~CTabControlBar() override;

  // The bar with its tab strip (notify 2577, minimum tab width 18).
  BOOL Create(CWnd* parent, UINT id, const char* titleUtf8, int width, int height, DWORD style) override;
  // For the frame's existing calls: the caption is the bar's title.
  BOOL Create(const char* titleUtf8, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Creates a page with the factory (its "runtime class") and adds a tab.
  // 1, or 0 when the page cannot be made. The bar owns the page.
  int AddPage(const char* titleUtf8, const page_class& pageClass, BOOL web);
  // The frame's form: adds a made page (null: an empty page) with a kind
  // (0-19, -1 none) for TabOfKind and a flag; returns its index.
  int AddPage(const std::string& titleUtf8, QWidget* page, int kind, bool flagged = false);
  // Shows the page and hides the previous one; sends 2578 to it and returns
  // its answer. A bad or the active index changes nothing (0).
  LRESULT SetActivePage(int index);
  // The strip's selected tab.
  int GetActivePage() const { return m_strip.GetCurSel(); }
  int GetActiveIndex() const { return m_active; }
  QWidget* GetPage(int index) const;
  int GetPageCount() const { return (int)m_pages.size(); }
  std::string GetPageTitle(int index) const;
  bool IsWebPage(int index) const { return index >= 0 && index < kWebFlags && m_web[index] != 0; }
  // Sends a relayed message (6432 with 0, 0; 6471-6473, 6480 unchanged) to every page.
  void RelayToPages(UINT message, WPARAM wParam, LPARAM lParam);

  // The frame's page kinds and flags.
  void ClearTabTable();
  int TabOfKind(int kind) const { return kind >= 0 && kind < kKinds ? m_tabOfKind[kind] : -1; }
  bool IsFlagged(int tab) const;
  // Activates tab clamped to the pages (the frame restores saved tabs with it).
  void SetActiveTab(int tab);
  int GetActiveTab() const { return m_pages.empty() ? -1 : m_active; }
  void SetCaption(const std::string& caption) { m_caption = caption; }
  const std::string& GetCaption() const { return m_caption; }
  void SetPreferredSize(int cx, int cy) { SetDockedSize(cx, cy); }
  SIZE GetPreferredSize() const { return SIZE{GetDockedWidth(), GetDockedSize()}; }
  void SetStartFlag(bool on) { m_startFlag = on; }
  bool GetStartFlag() const { return m_startFlag; }
  void SetCloseButton(bool right) { SetCloseButtonRight(right ? TRUE : FALSE); }

  CMySwitchBar2& Strip() { return m_strip; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void OnBarLayout(int cx, int cy) override;
  BOOL OnBarCommand(UINT id) override;

private:
  struct page_record {
    QWidget* window = nullptr;
    std::string title;
    bool flagged = false;
  };
  void UpdateNavButtons();
  int AddMadePage(const char* titleUtf8, QWidget* page, BOOL web);

  CMySwitchBar2 m_strip;
  std::vector<page_record> m_pages;
  int m_active = 0;
  unsigned short m_web[kWebFlags] = {};
  int m_tabOfKind[kKinds];
  std::string m_caption;
  bool m_startFlag = true;
};
