// CHyperLink: a static text that behaves as a link. It is drawn coloured
// and underlined, shows its target in a tooltip, and a click opens the
// target with the desktop (web addresses only, with a fall-back through the
// registered HTML handler and an error box) or, with a notify message set,
// posts that message to a window instead. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "controls/static_ctrl.h"
#include "controls/tip_ctrl.h"

// ShellExecute-style results: above 32 is success.
enum : int {
  SE_ERR_FNF = 2, SE_ERR_PNF = 3, SE_ERR_ACCESSDENIED = 5, SE_ERR_OOM = 8, SE_ERR_SHARE = 26,
  SE_ERR_ASSOCINCOMPLETE = 27, SE_ERR_DDETIMEOUT = 28, SE_ERR_DDEFAIL = 29, SE_ERR_DDEBUSY = 30,
  SE_ERR_NOASSOC = 31, SE_ERR_DLLNOTFOUND = 32
};

class CHyperLink : public CStaticText {
public:
  CHyperLink();

  void SetURL(const std::string& targetUtf8);
  const std::string& GetURL() const { return m_target; }
  void SetColours(COLORREF link, COLORREF visited);
  COLORREF GetLinkColour() const { return m_linkColour; }
  COLORREF GetVisitedColour() const { return m_visitedColour; }
  void SetVisited(BOOL visited);
  BOOL GetVisited() const { return m_visited; }
  void SetUnderline(BOOL underline);
  BOOL GetUnderline() const { return m_underline; }
  // Resize the window to its text when it is made (on by default).
  void SetAutoSize(BOOL fit) { m_fitToText = fit; }
  // A click then posts message to window (wParam 0, lParam 0) and opens nothing.
  void SetNotify(HWND window, UINT message);
  // The cursor over the link: the arrow, or the hand.
  void SetHandCursor(BOOL hand);
  CTipCtrl& GetToolTip() { return m_tip; }

  // What a click does (the reflected click of the static).
  void Click();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  CBrush* CtlColor(CDC* dc) override;
  BOOL OnClicked() override;
  void PreSubclassWindow() override;

private:
  void FitToText();

  COLORREF m_linkColour = RGB(0, 128, 0);
  COLORREF m_visitedColour = RGB(128, 128, 64);
  BOOL m_visited = FALSE;
  BOOL m_underline = TRUE;
  BOOL m_fitToText = TRUE;
  std::string m_target;
  CFont m_underlineFont;   // the window's font with underlining, made on first use
  CTipCtrl m_tip;
  HWND m_notifyWnd = nullptr;
  UINT m_notifyMsg = 0;
};

// Opening a link target the way the shell's "open" does; returns a result
// above 32 on success, else one of the SE_ERR_ codes. The default opens
// http and https addresses (and "www." ones as http) with the desktop's
// handler and refuses every other target with SE_ERR_NOASSOC, so that a
// configured text never starts a program or opens a local file.
using HyperLinkOpener = int (*)(const std::string& targetUtf8);
void SetHyperLinkOpener(HyperLinkOpener opener);   // null restores the default
int OpenLinkTarget(const std::string& targetUtf8);
// Whether a target is a web address the links may open.
bool IsWebLinkTarget(const std::string& targetUtf8);

// The registered HTML handler's command line ("...%1..."); false when it
// cannot be read (this desktop keeps no such registry: none by default).
using HtmlHandlerReader = bool (*)(std::string* commandLine);
void SetHtmlHandlerReader(HtmlHandlerReader reader);
// The handler's command line for a target: cut before the first "%1"
// standing between double quotes (the opening quote too), else before the
// first %1; then a space and the target.
std::string HtmlHandlerCommand(const std::string& commandLine, const std::string& target);
// The command line split into arguments (double quotes group, no shell).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The error text of a failed open (after "Unable to open hyperlink:\n\n").
std::string HyperLinkErrorText(int code);
