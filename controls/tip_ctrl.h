// CTipCtrl: a tooltip window over tool areas of other windows. It pops up
// when the mouse (relayed to it by the tool windows) rests over a tool for
// its initial delay, and draws itself either as the plain pale-yellow tip
// (style 0) or as a two-part tip (style 1): a title band with a yellow
// gradient over a pale-yellow body. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/window.h"

// Which delay SetDelayTime sets.
enum : int { TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3 };
// Tooltip window styles.
enum : DWORD { TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02 };

class CTipCtrl : public CWnd {
public:
  CTipCtrl();
  ~CTipCtrl() override;

  // Creates the tip window and adds the owner as a tool with an empty text:
  // maximum tip width 500, the style (values above 1 count as 0), initial
  // delay 150 ms, inactive. FALSE without an owner or when the window fails.
  virtual BOOL Create(CWnd* owner, int style = 0, DWORD tipStyle = 0);
  BOOL IsCreated() const { return m_made; }

  // The text to show, without any "\r". Style 0: all of it is the body;
  // style 1: up to the first "\n" the title, the rest the body (no "\n":
  // no title, all body).
  void SetTipText(const char* textUtf8);
  // A tool: an area of a window (null rect: its whole client area) with its
  // text. FALSE for a null window. Then SetTipText(text).
  BOOL AddTool(CWnd* wnd, const char* textUtf8, const RECT* rect = nullptr, UINT id = 0);
  // The tool's new text (when there is such a tool), then SetTipText(text).
  void UpdateTipText(const char* textUtf8, CWnd* wnd, UINT id = 0);
  void DelTool(CWnd* wnd, UINT id = 0);
  // With the tip window made: UpdateTipText(text, wnd, 0) and active while
  // the text is not empty.
  void ShowTip(CWnd* wnd, const std::string& textUtf8);
  // With the tip window made: AddTool, then active.
  void AddToolAndActivate(CWnd* wnd, const char* textUtf8, const RECT* rect, UINT id);
  // 0 without a window; else DelTool(wnd, 0), inactive and 1.
  BOOL RemoveTool(CWnd* wnd);

  void Pop();                 // hides the tip now
  void Activate(BOOL on);     // an inactive tip never shows (and hides)
  void Update();              // shows the current text again (at the mouse when it was hidden)
  void SetMaxTipWidth(int width) { m_maxWidth = width; }
  // The previous delay, or -1 when which is not TTDT_RESHOW, TTDT_AUTOPOP or TTDT_INITIAL.
  int SetDelayTime(int which, int ms);
  int GetDelayTime(int which) const;
  void SetStyle(int style) { m_style = (style == 1) ? 1 : 0; }

  // A mouse message of a tool window (client coordinates in lParam): a move
  // over a tool starts the initial delay, anything else hides the tip.
  void RelayEvent(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Shows the tip at a screen point now (when active with text); TRUE when shown.
  BOOL PopupAt(POINT screen);

  BOOL IsActive() const { return m_active; }
  int GetTipStyle() const { return m_style; }
  int GetMaxTipWidth() const { return m_maxWidth; }
  const std::string& GetTitle() const { return m_title; }
  const std::string& GetBody() const { return m_body; }
  bool HasText() const { return !m_title.empty() || !m_body.empty(); }
  // Colours of the two-part tip.
  COLORREF m_titleTop = RGB(255, 255, 180), m_titleBottom = RGB(185, 185, 12), m_titleText = RGB(0, 0, 0);
  COLORREF m_bodyColor = RGB(255, 255, 225), m_bodyText = RGB(0, 0, 0);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  // Runs after the plain drawing of every paint; style 1 paints the two-part tip over it.
  virtual void DrawTip(CDC* dc);

private:
  struct Tool {
    CWnd* wnd;
    RECT rect;
    bool wholeWindow;
    UINT id;
    std::string text;
  };
  Tool* FindTool(CWnd* wnd, UINT id);
  const Tool* ToolAt(CWnd* wnd, POINT client) const;
  SIZE MeasureTip();
  void PaintPlain(CDC* dc);

  bool m_made = false;
  BOOL m_active = FALSE;
  int m_style = 0;
  DWORD m_tipStyle = 0;
  int m_maxWidth = -1;
  int m_delay[4] = {0, 100, 5000, 500};   // automatic, reshow, auto-pop, initial
  std::string m_title, m_body;
  std::vector<Tool> m_tools;
  POINT m_pending{0, 0};
  bool m_showPending = false;
  std::string m_pendingText;   // a move over a tool waits for the initial delay
  CFont m_font;
};
