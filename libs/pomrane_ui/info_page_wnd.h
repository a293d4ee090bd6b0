// The information module's pages drawn into the windows the terminal gives
// INFO_ShowFunc: a child window filling the given one lists the security's
// information-mine titles (their time and text, the selected one marked),
// the related information, the diary entries or the broadcast. UI thread only.
#pragma once
#include "libs/pomrane/pomrane.h"
#include "platform/gui/window.h"

class CInfoPageWnd : public CWnd {
public:
  static constexpr int kHeaderHeight = 20;
  static constexpr int kRowHeight = 18;
  static constexpr COLORREF kBackground = 0x000000, kHeaderText = 0xFFFFFF, kText = 0xC0C0C0, kTime = 0x00FFFF,
                            kSelectedFill = 0x800000;

  explicit CInfoPageWnd(CWnd* parent);
  // Shows the page and repaints.
  void SetPage(const info_page& page);
  const info_page& Page() const { return m_page; }
  // The row of list entry i (its top), -1 when it is not shown.
  int RowTop(int i) const;
  // The page's caption ("信息地雷 600000" ...).
  std::string Caption() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int EntryCount() const;
  int FirstShown() const;
  info_page m_page;
  CWnd* m_parent;
};

// The page window inside window (null when INFO_ShowFunc has drawn none there).
CInfoPageWnd* FindInfoPageWnd(HWND window);
// Installs the painter of the module's pages (INFO_SetPagePainter).
void InstallInfoPageWindows();
