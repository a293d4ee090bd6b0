// The hyperlink control and the opening of its target.
#include "controls/hyperlink.h"

#include <cctype>
#include <cstdio>

#include "common/app_msgbox.h"
#include "platform/core/process.h"

namespace {

// While null, Click uses OpenLinkTarget.
HyperLinkOpener g_opener = nullptr;
// While null, there is no second attempt and the first error code is reported.
HtmlHandlerReader g_htmlReader = nullptr;

// Only s is folded to lower case, so prefix must be given in lower case. An s shorter than prefix
// does not match.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i)
    if (i >= s.size() || std::tolower((unsigned char)s[i]) != prefix[i]) return false;
  return true;
}

// The part of the handler's command line before the target goes in.
std::string HandlerPrefix(const std::string& line) {
  // The quoted form is looked for first so that its opening quote is cut too: app "%1" leaves app
  // and a blank, where a search for %1 alone would leave an unclosed quote. A line without %1 is
  // kept whole.
  std::size_t pos = line.find("\"%1\"");
  if (pos == std::string::npos) pos = line.find("%1");
  return pos == std::string::npos ? line : line.substr(0, pos);
}

// The web address to hand the desktop, or empty when the target is none.
std::string WebAddress(const std::string& target) {
  if (!IsWebLinkTarget(target)) return {};
  return StartsWithNoCase(target, "www.") ? "http://" + target : target;
}

// The shell's "open" of a web address through the registered HTML handler.
int OpenWithHtmlHandler(const std::string& target) {
  std::string line;
  if (!g_htmlReader || !g_htmlReader(&line)) return -1;   // the first result stands
  // Split before the target is added, so blanks or quotes in the target cannot break it into
  // further arguments.
  std::vector<std::string> argv = SplitCommandLine(HandlerPrefix(line));
  if (argv.empty()) return SE_ERR_FNF;
  argv.push_back(target);   // one argument, whatever it holds
  // 33 is just the lowest value above the 32 that Click tests against.
  return StartProcess(argv) > 0 ? 33 : SE_ERR_FNF;
}

}  // namespace

// Both the prefix and every byte must pass; an empty target fails at the prefix. The bytes are
// read as unsigned, so UTF-8 bytes from 0x80 up are not mistaken for values below 0x20.
bool IsWebLinkTarget(const std::string& target) {
  const bool web = StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://") ||
                   StartsWithNoCase(target, "www.");
  if (!web) return false;
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7F) return false;   // no control characters in an address
  return true;
}

void SetHyperLinkOpener(HyperLinkOpener opener) { g_opener = opener; }
void SetHtmlHandlerReader(HtmlHandlerReader reader) { g_htmlReader = reader; }

int OpenLinkTarget(const std::string& target) {
  const std::string address = WebAddress(target);
  if (address.empty()) return SE_ERR_NOASSOC;
  return ShellOpen(address) ? 33 : SE_ERR_FNF;
}

// Gives text only. OpenWithHtmlHandler does not use it; it passes the target as a separate
// argument.
std::string HtmlHandlerCommand(const std::string& line, const std::string& target) {
  return HandlerPrefix(line) + " " + target;
}

// The flag any records that an argument has begun, even one without characters. So a "b c"  ""
// gives three arguments: a, b c and an empty one, while the double blank adds nothing. Quotes are
// dropped, and an unclosed one groups up to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  // The last argument has no blank after it to push it.
  if (any) out.push_back(cur);
  return out;
}

std::string HyperLinkErrorText(int code) {
  switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case SE_ERR_FNF: return "The specified file was not found.";
    case SE_ERR_PNF: return "The specified path was not found.";
    case SE_ERR_ACCESSDENIED: return "The operating system denied\naccess to the specified file.";
    case SE_ERR_OOM: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case SE_ERR_SHARE: return "A sharing violation occurred. ";
    case SE_ERR_ASSOCINCOMPLETE: return "The filename association is\nincomplete or invalid.";
    case SE_ERR_DDETIMEOUT: return "The DDE transaction could not\nbe completed because the request timed out.";
    case SE_ERR_DDEFAIL: return "The DDE transaction failed.";
    case SE_ERR_DDEBUSY:
      return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case SE_ERR_NOASSOC: return "There is no application associated\nwith the given filename extension.";
    case SE_ERR_DLLNOTFOUND: return "The specified dynamic-link library was not found.";
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Unknown Error (%d) occurred.", code);
      return buf;
    }
  }
}

CHyperLink::CHyperLink() { setCursor(Qt::ArrowCursor); }

void CHyperLink::SetURL(const std::string& target) {
  m_target = target;
  // Before the window is made there is no tip yet; PreSubclassWindow then creates it with the
  // stored target. The visible text does not change here.
  if (m_tip.IsCreated()) m_tip.UpdateTipText(target.c_str(), this, 1);
}

void CHyperLink::SetColours(COLORREF link, COLORREF visited) {
  m_linkColour = link;
  m_visitedColour = visited;
  Invalidate();
}

void CHyperLink::SetVisited(BOOL visited) {
  m_visited = visited ? TRUE : FALSE;
  Invalidate();
}

void CHyperLink::SetUnderline(BOOL underline) {
  m_underline = underline ? TRUE : FALSE;
  Invalidate();
}

void CHyperLink::SetNotify(HWND window, UINT message) {
  m_notifyWnd = window;
  m_notifyMsg = message;
}

void CHyperLink::SetHandCursor(BOOL hand) { setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor); }

// Target and text stand in for each other when one is empty. This has to come before FitToText,
// which measures the window text, and the client rectangle is read after the resize so that the
// tip covers the final area.
void CHyperLink::PreSubclassWindow() {
  // A static control reports clicks only with this style.
  ModifyStyle(0, SS_NOTIFY);
  const std::string text = GetWindowText();
  if (m_target.empty()) m_target = text;
  if (text.empty() && !m_target.empty()) SetWindowText(m_target);
  if (m_fitToText) FitToText();
  RECT rc;
  GetClientRect(&rc);
  if (m_tip.Create(this, 0)) m_tip.AddToolAndActivate(this, m_target.c_str(), &rc, 1);
}

// Shrinks or grows the window to the text while keeping the edge or centre that its alignment
// style fixes. With left 10, right 110, SS_CENTER and a text 40 wide, mid is 60, left becomes 40
// and right 80. The height always becomes that of the text; without SS_CENTERIMAGE the top stays.
void CHyperLink::FitToText() {
  const std::string text = GetWindowText();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(GetFont());
  const SIZE ext = dc.GetTextExtent(text);
  // QRect::right() and bottom() lie one pixel inside the exclusive edges RECT uses, hence left
  // plus width and top plus height.
  const QRect g = geometry();
  RECT r{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  if (GetStyle() & SS_CENTERIMAGE) {
    const int mid = (r.top + r.bottom) / 2;
    r.top = mid - ext.cy / 2;
    r.bottom = r.top + ext.cy;
  } else {
    r.bottom = r.top + ext.cy;
  }
  if (GetStyle() & SS_CENTER) {
    const int mid = (r.left + r.right) / 2;
    r.left = mid - ext.cx / 2;
  } else if (GetStyle() & SS_RIGHT) {
    r.left = r.right - ext.cx;
  }
  r.right = r.left + ext.cx;
  MoveWindow(&r, TRUE);
}

// Sets up the context for drawing the text. The null brush is static because its address is
// returned, and all links share it; with the transparent mode, nothing is painted behind the
// letters.
CBrush* CHyperLink::CtlColor(CDC* dc) {
  static CBrush none = [] {
    CBrush b;
    b.CreateNullBrush();
    return b;
  }();
  dc->SetTextColor(m_visited ? m_visitedColour : m_linkColour);
  if (m_underline) {
    if (m_underlineFont.IsNull()) {
      LOGFONT lf;
      // If the font cannot be read, m_underlineFont stays null, the text is drawn without it, and
      // the next call tries again.
      if (GetFont()->GetLogFont(&lf)) {
        lf.lfUnderline = 1;
        m_underlineFont.CreateFontIndirect(&lf);
      }
    }
    if (!m_underlineFont.IsNull()) dc->SelectObject(&m_underlineFont);
  }
  dc->SetBkMode(TRANSPARENT);
  return &none;
}

BOOL CHyperLink::OnClicked() {
  Click();
  return TRUE;
}

void CHyperLink::Click() {
  // Message 0 means no notification. With one set, the link is not marked visited here; that is
  // left to the receiver.
  if (m_notifyMsg) {
    ::PostMessage(m_notifyWnd, m_notifyMsg, 0, 0);
    return;
  }
  // Two attempts at most. If the first gives 2 and the handler 33, the click succeeds; if the
  // handler gives -1, the 2 stands and is reported. The web test is repeated here because an
  // installed opener may be given other kinds of target, which must not reach the handler.
  int result = g_opener ? g_opener(m_target) : OpenLinkTarget(m_target);
  if (result <= 32 && IsWebLinkTarget(m_target)) {
    const int second = OpenWithHtmlHandler(WebAddress(m_target));
    if (second >= 0) result = second;
  }
  if (result > 32) {
    SetVisited(TRUE);
    // Paints the visited colour at once instead of waiting for the next paint message.
    UpdateWindow();
    return;
  }
  MessageBeep(MB_ICONEXCLAMATION);
  AppMessageBox(GetSafeHwnd(), ("Unable to open hyperlink:\n\n" + HyperLinkErrorText(result)).c_str(), MB_ICONEXCLAMATION);
}

LRESULT CHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    // The tip only gets to see the mouse messages; they still go on to the base class below.
    case WM_MBUTTONUP: m_tip.RelayEvent(this, message, wParam, lParam); break;
    default: break;
  }
  return CStaticText::WindowProc(message, wParam, lParam);
}
