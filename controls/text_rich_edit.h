// CTextRichEdit: the read-only rich edit of the text views, in the text font
// of the user settings and the text-view colours of the colour scheme, with a
// context menu from the shared menu 181 (its submenu by the menu type; the
// fundamental-text menu, type 3, also lists the server's text sources).
// UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/common_ctrls.h"

// The text font of the user settings (face "宋体" by default).
struct text_font {
  std::string face = "宋体";
  int height = 12;
  int weight = 400;
};

class CTextRichEdit : public CRichEditCtrl {
public:
  static constexpr UINT kContextMenu = 181;
  static constexpr UINT kFirstSourceCommand = 33769;

  // A negative type: no menu of its own.
  void SetMenuType(int type) { m_menuType = type; }
  int GetMenuType() const { return m_menuType; }
  void SetTextFont(const text_font& f) { m_font = f; }
  // The remote text sources for the type 3 menu (1 to 3 names).
  void SetTextSources(const std::vector<std::string>& names) { m_sources = names; }
  // Drawing off, the font, read-only, the text and background colours, drawing on.
  void ApplyFont();
  // The character set the font takes: ANSI for the face "System" on the NT
  // family (compared without case), the default one otherwise.
  static int FontCharset(const std::string& face, bool ntFamily);
  // Where the menu's commands go (the main window; default the top-level window).
  void SetCommandTarget(HWND target) { m_target = target; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void ShowMenu(POINT client);
  int m_menuType = 0;
  text_font m_font;
  std::vector<std::string> m_sources;
  HWND m_target = nullptr;
};
