// The parameter panel: text layout with the fields at their markers, the
// spin and edit rules, and the values written into the engine's record.
#include "formula/desc_form_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/calc_engine.h"
#include "platform/core/gbk.h"

namespace {

// Turns a formula's parameter text into rows with gaps for edit fields, and keeps fields, engine
// record and owner in step. SetIndex fetches the formula's record, Relayout breaks its text into
// rows and PlaceFields moves the controls onto the gaps. Edits go back through OnSpin or
// ApplyValues, which write the engine's record for the current period slot first and then notify
// the owner. Measure must run before Relayout, and Relayout before PlaceFields, since each uses
// the numbers the one before it left in the members.
constexpr int kScrollBarWidth = 16;
constexpr int kEditWidth = 40;        // the edit; its spin sits to the right of it
constexpr int kSpinWidth = 12;

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Cuts line into rows of c bytes from its start; a double-byte character
// that a row end would cut gets a blank in front of it so it starts the next
// row (the line is changed in place).
std::vector<std::string> CutRows(std::string& line, int c) {
  // With c = 4, "abc" followed by a double-byte character has its lead byte at offset 3, the row's
  // last byte. A blank goes in at 3, the row becomes "abc " and the character opens the next row.
  // A line of exactly c bytes stays one row.
  std::vector<std::string> rows;
  std::size_t pos = 0;
  while (line.size() - pos > (std::size_t)c) {
    // Walk the characters of the row: does the last byte start a double-byte one?
    std::size_t i = pos;
    const std::size_t end = pos + (std::size_t)c;
    bool cut = false;
    while (i < end) {
      if (IsLead((unsigned char)line[i]) && i + 1 < line.size()) {
        if (i + 1 == end) cut = true;
        i += 2;
      } else {
        ++i;
      }
    }
    if (cut) line.insert(end - 1, 1, ' ');
    rows.push_back(line.substr(pos, (std::size_t)c));
    pos = end;
  }
  rows.push_back(line.substr(pos));
  return rows;
}

}  // namespace

param_text_layout LayoutParamText(const char* textGbk, int columns, int blanks) {
  param_text_layout out;
  std::fill(std::begin(out.fieldRow), std::end(out.fieldRow), -1);
  std::fill(std::begin(out.fieldCol), std::end(out.fieldCol), -1);
  if (!textGbk) return out;
  // At least 4 columns and 1 blank, so the divisions by c below are defined and every marker
  // leaves a gap.
  const int c = std::max(columns, 4);
  const int g = std::max(blanks, 1);
  std::string text(textGbk);
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : text) {
    // CR LF ends a line once, because the second byte finds cur empty. For the same reason blank
    // lines in the text vanish.
    if (ch == '\r' || ch == '\n') {
      if (!cur.empty()) lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  int rowBase = 0;
  int found = 0;
  for (std::string& line : lines) {
    CutRows(line, c);
    std::size_t pos = 0;
    while ((pos = line.find("Param#", pos)) != std::string::npos) {
      // Counts numbered markers too, so a third marker without a number stands for parameter 3
      // whatever the first two named.
      ++found;
      // The marker names its parameter: one or two digits (at most 16).
      std::size_t digits = 0;
      int n = 0;
      while (digits < 2 && pos + 6 + digits < line.size() && line[pos + 6 + digits] >= '0' &&
             line[pos + 6 + digits] <= '9') {
        const int next = n * 10 + (line[pos + 6 + digits] - '0');
        // The second digit is taken only while the number stays within 16: "Param#16" is parameter
        // 16, but "Param#17" is parameter 1 and the 7 stays as text.
        if (digits == 1 && next > kParamFields) break;
        n = next;
        ++digits;
      }
      if (digits == 0) n = found;
      line.erase(pos, 6 + digits);
      const int col = (int)(pos % (std::size_t)c);
      // A field is not split over two rows. With c = 20, a marker at column 17 and g = 6, only 3
      // columns remain, so 3 blanks fill the row and the field starts at column 0 of the next. At
      // column 0 nothing is moved, as a new row would offer no more room.
      if (col > 0 && g > c - col) {
        line.insert(pos, (std::size_t)(c - col), ' ');
        pos += (std::size_t)(c - col);
      }
      line.insert(pos, (std::size_t)g, ' ');
      // The first marker of a parameter gets the field. A repeated one, or a number 0, still
      // leaves its blanks but places nothing.
      if (n >= 1 && n <= kParamFields && out.fieldRow[n - 1] < 0) {
        out.fieldRow[n - 1] = rowBase + (int)(pos / (std::size_t)c);
        out.fieldCol[n - 1] = (int)(pos % (std::size_t)c);
      }
      pos += (std::size_t)g;
    }
    std::vector<std::string> rows = CutRows(line, c);
    rowBase += (int)rows.size();
    for (auto& r : rows) out.rows.push_back(std::move(r));
  }
  return out;
}

std::string FormatParamValue(float v) {
  // Tries rising precision until the text reads back as the same float; 9 significant digits are
  // enough for any float. 10 stops at precision 1 as "1e+01", which the whole-number step below
  // turns into "10".
  if (!std::isfinite(v)) return "0";
  char buf[48];
  for (int prec = 1; prec <= 9; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, (double)v);
    if ((float)std::strtod(buf, nullptr) == v) break;
  }
  // Whole numbers up to the float's exact range without an exponent.
  if (std::strchr(buf, 'e') && std::fabs(v) < 1e9f && v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", (double)v);
  return buf;
}

float ParseParamValue(const std::string& text, float lo, float hi) {
  double v = std::atof(text.c_str());
  if (!std::isfinite(v)) v = 0;
  float f = (float)v;
  // The lower limit is tested last, so it wins should lo ever exceed hi.
  if (f > hi) f = hi;
  if (f < lo) f = lo;
  return f;
}

float SpinParamValue(float value, int delta, float step, float lo, float hi) {
  // Written as a negation so that a NaN step also falls back to 1.
  if (!(step > 0) || !std::isfinite(step)) step = 1;
  float v = value + (float)delta * step;
  // The overshoot is dropped: 99 plus a step of 5 with a maximum of 100 gives the minimum, not the
  // minimum plus 4.
  if (v > hi) v = lo;
  if (v < lo) v = hi;
  return v;
}

// Position k in both tables belongs to parameter k. The ids have gaps, so a notification is
// matched by searching kSpinIds, not by subtraction.
const UINT CDescFormDlg::kEditIds[kParamFields] = {1397, 1398, 1399, 1400, 1401, 1402, 1407, 1430,
                                                    1431, 1432, 1433, 1434, 1435, 1436, 1437, 1438};
const UINT CDescFormDlg::kSpinIds[kParamFields] = {1270, 1271, 1272, 1273, 1274, 1275, 1490, 1491,
                                                    1492, 1493, 1494, 1495, 1496, 1497, 1498, 1499};

CDescFormDlg::CDescFormDlg() = default;
CDescFormDlg::~CDescFormDlg() = default;

BOOL CDescFormDlg::CreatePanel(CWnd* parent, const RECT& r, UINT id) {
  if (!Create("", WS_CHILD | WS_VISIBLE | WS_VSCROLL, r, parent, id)) return FALSE;
  SetBackgroundColor(RGB(255, 255, 255));
  m_font.CreateSimple("宋体", -12, FW_NORMAL);
  for (int k = 0; k < kParamFields; ++k) {
    m_edits[k].Create(WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, RECT{0, 0, kEditWidth, 18}, this, kEditIds[k]);
    m_spins[k].Create((DWORD)WS_CHILD | (DWORD)UDS_ALIGNRIGHT | (DWORD)UDS_ARROWKEYS, RECT{kEditWidth, 0, kEditWidth + kSpinWidth, 18}, this,
                      kSpinIds[k]);
    // The spin's own position is not used as the value; OnSpin takes only the direction from the
    // notification.
    m_spins[k].SetRange32(-1000000, 1000000);
  }
  // Set once all fields exist, so that a WM_SIZE arriving during creation does not try to place
  // them.
  m_created = true;
  if (m_rect.right <= m_rect.left) GetClientRect(&m_rect);
  return TRUE;
}

// Does not move the window: the rectangle only feeds the width used in Relayout. The owner is kept
// as a plain pointer and must stay valid as long as the panel can notify it; null means no
// messages.
void CDescFormDlg::SetContext(int left, int top, int right, int bottom, CWnd* owner) {
  m_rect = m_initialRect = RECT{left, top, right, bottom};
  m_owner = owner;
}

int CDescFormDlg::ParamCount() const { return m_info ? std::min<int>(m_info->paramCount, kParamFields) : 0; }

void CDescFormDlg::Measure() {
  // The width is set once, to 52 pixels. If no device context can be had, the character size keeps
  // its former value, at first 6 by 12.
  if (m_fieldWidth < 0) m_fieldWidth = kEditWidth + kSpinWidth;
  CDC* dc = GetDC();
  if (!dc) return;
  CFont* old = dc->SelectObject(&m_font);
  const SIZE s = dc->GetTextExtent("X");
  dc->SelectObject(old);
  ReleaseDC(dc);
  if (s.cx > 0) m_cw = s.cx;
  if (s.cy > 0) m_ch = s.cy;
}

// Leaves m_scroll and the controls alone. Callers bring the scroll position within the new limit
// and then call PlaceFields.
void CDescFormDlg::Relayout() {
  m_layout = param_text_layout{};
  std::fill(std::begin(m_layout.fieldRow), std::end(m_layout.fieldRow), -1);
  std::fill(std::begin(m_layout.fieldCol), std::end(m_layout.fieldCol), -1);
  if (!m_info || ParamCount() == 0 || !m_info->paramText) {
    m_scrollLimit = 0;
    return;
  }
  RECT cr;
  GetClientRect(&cr);
  const int width = std::max<int>(RectWidth(cr), RectWidth(m_rect));
  // A width of 316 with 6-pixel characters gives (316 - 16) / 6 = 50 columns, and a 52-pixel field
  // takes 52 / 6 + 1 = 9 blanks.
  const int columns = std::max(4, (width - kScrollBarWidth) / std::max(1, m_cw));
  m_layout = LayoutParamText(m_info->paramText, columns, m_fieldWidth / std::max(1, m_cw) + 1);
  // One row more than the text has, so the last field can scroll clear of the lower edge. Ten rows
  // of 20 pixels make 220; in a client height of 150 the limit is 70.
  const int total = (m_ch + 8) * ((int)m_layout.rows.size() + 1);
  m_scrollLimit = std::max(0, total - RectHeight(cr));
}

void CDescFormDlg::HideParamControls() {
  for (int k = 0; k < kParamFields; ++k) {
    m_edits[k].ShowWindow(SW_HIDE);
    m_spins[k].ShowWindow(SW_HIDE);
  }
}

void CDescFormDlg::PlaceFields() {
  const int count = ParamCount();
  // Runs over all 16 fields, not just count, so those left from a formula with more parameters are
  // hidden.
  for (int k = 0; k < kParamFields; ++k) {
    if (k >= count || m_layout.fieldRow[k] < 0) {
      m_edits[k].ShowWindow(SW_HIDE);
      m_spins[k].ShowWindow(SW_HIDE);
      continue;
    }
    const int x = std::max(0, m_layout.fieldCol[k] * m_cw + 2);
    // The field starts 2 pixels above its text row (6 against 8 in PaintPanel) and is 4 pixels
    // taller than a character, which centres the text on it.
    const int y = m_layout.fieldRow[k] * (m_ch + 8) + 6 - m_scroll;
    m_edits[k].MoveWindow(x, y, m_fieldWidth - kSpinWidth, m_ch + 4);
    m_spins[k].MoveWindow(x + m_fieldWidth - kSpinWidth, y, kSpinWidth, m_ch + 4);
    m_spins[k].SetBuddy(&m_edits[k]);
    m_edits[k].ShowWindow(SW_SHOW);
    m_spins[k].ShowWindow(SW_SHOW);
  }
}

// Given values reach only the fields and m_values here; the engine's record keeps its own until
// ApplyValues or a spin step writes it.
void CDescFormDlg::SetIndex(int group, int number, int periodSlot, int clear, int useGiven, const float* given) {
  std::fill(std::begin(m_values), std::end(m_values), 0.f);
  std::fill(std::begin(m_initial), std::end(m_initial), 0.f);
  m_scroll = 0;
  m_slot = std::clamp(periodSlot, 0, 11);
  Measure();
  // Points into the engine's own record, so later writes through m_info change what the engine
  // holds.
  m_info = (!clear && g_CalcInterface) ? g_CalcInterface->GetIndexInfo(group, (long)number) : nullptr;
  Relayout();
  const int count = ParamCount();
  for (int k = 0; k < count; ++k) {
    const tag_INDEXPARAM p = m_info->params[k];
    float v = p.value[m_slot];
    // With limits 1 and 100 a given 250 shows the default. A NaN fails both comparisons and does
    // the same.
    if (useGiven && given) v = (given[k] >= p.minValue && given[k] <= p.maxValue) ? given[k] : p.defValue;
    m_values[k] = m_initial[k] = v;
    m_edits[k].SetText(FormatParamValue(v));
  }
  PlaceFields();
  Invalidate();
}

void CDescFormDlg::TellOwner() {
  // Sent, not posted: the owner's handler has finished before this returns, so callers store the
  // new values first.
  if (m_owner) m_owner->SendMessage(UM_INDEX_PARAM_CHANGED, 0, 0);
}

void CDescFormDlg::ApplyValues(float* out) {
  if (!m_info) return;
  // Without a description no field is visible, so nothing is read back and out receives the
  // current values unchanged.
  if (m_info->paramText) {
    const int count = ParamCount();
    for (int k = 0; k < count; ++k) {
      const tag_INDEXPARAM p = m_info->params[k];
      const float v = ParseParamValue(m_edits[k].GetText(), p.minValue, p.maxValue);
      m_info->params[k].value[m_slot] = v;
      m_values[k] = v;
      // Shows the value after clamping, so a typed 250 with a maximum of 100 turns into 100 in the
      // field.
      m_edits[k].SetText(FormatParamValue(v));
    }
    TellOwner();
  }
  // Copies all 16 floats whatever the parameter count, so out must have room for them; the unused
  // ones are 0.
  if (out) std::memcpy(out, m_values, sizeof m_values);
}

void CDescFormDlg::RestoreDefaults() {
  if (!m_info) return;
  const int count = ParamCount();
  for (int k = 0; k < count; ++k) {
    const float def = m_info->params[k].defValue;
    m_info->params[k].value[m_slot] = def;
    m_values[k] = def;
    m_edits[k].SetText(FormatParamValue(def));
  }
  HideParamControls();
  PlaceFields();
  Invalidate();
}

void CDescFormDlg::OnSpin(int k, int delta) {
  if (!m_info || k >= ParamCount()) return;
  const tag_INDEXPARAM p = m_info->params[k];
  // Starts from the text in the field, so a number typed but not yet applied counts.
  double typed = std::atof(m_edits[k].GetText().c_str());
  if (!std::isfinite(typed)) typed = 0;
  const float v = SpinParamValue((float)typed, delta, p.step, p.minValue, p.maxValue);
  m_info->params[k].value[m_slot] = v;
  m_values[k] = v;
  m_edits[k].SetText(FormatParamValue(v));
  TellOwner();
}

void CDescFormDlg::ScrollTo(int pos) {
  const int p = std::clamp(pos, 0, m_scrollLimit);
  if (p == m_scroll) return;
  m_scroll = p;
  PlaceFields();
  Invalidate();
}

void CDescFormDlg::PaintPanel(CDC* dc) {
  RECT cr;
  GetClientRect(&cr);
  dc->FillSolidRect(&cr, RGB(255, 255, 255));
  if (!m_info) return;
  CFont* old = dc->SelectObject(&m_font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  if (m_info->paramCount == 0) {
    dc->TextOut(1, 8, "本指标无参数需要设置");
  } else if (m_info->paramText) {
    // Each character on its column (a double-byte one takes two), so the
    // text after a field starts where the field's blanks end whatever the
    // face's own widths.
    for (std::size_t r = 0; r < m_layout.rows.size(); ++r) {
      const std::string& row = m_layout.rows[r];
      const int y = -m_scroll + (int)r * (m_ch + 8) + 8;
      for (std::size_t i = 0; i < row.size();) {
        const bool wide = (unsigned char)row[i] >= 0x81 && i + 1 < row.size();
        const std::size_t n = wide ? 2 : 1;
        // Blanks are skipped since the background is already filled.
        if (row[i] != ' ') dc->TextOut(1 + (int)i * m_cw, y, GbkToUtf8(row.substr(i, n)));
        i += n;
      }
    }
  }
  dc->SelectObject(old);
}

LRESULT CDescFormDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      PaintPanel(&dc);
      return 0;
    }
    // Reports the background as erased, because PaintPanel fills the whole client area itself;
    // erasing as well would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      if (m_created && m_info) {
        Relayout();
        // A larger window can lower the limit, so the position is cut back before the fields are
        // placed by it.
        m_scroll = std::min(m_scroll, m_scrollLimit);
        PlaceFields();
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->code == UDN_DELTAPOS) {
        for (int k = 0; k < kParamFields; ++k)
          if (hdr->idFrom == kSpinIds[k]) OnSpin(k, reinterpret_cast<NMUPDOWN*>(hdr)->iDelta);
        return 1;   // the panel sets the text itself
      }
      break;
    }
    case WM_VSCROLL: {
      RECT cr;
      GetClientRect(&cr);
      // A line is 1% and a page 10% of the client height: 3 and 30 pixels at 300.
      const int line = std::max(1, RectHeight(cr) / 100), page = std::max(1, RectHeight(cr) / 10);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(m_scroll - line); break;
        case SB_LINEDOWN: ScrollTo(m_scroll + line); break;
        case SB_PAGEUP: ScrollTo(m_scroll - page); break;
        case SB_PAGEDOWN: ScrollTo(m_scroll + page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: ScrollTo((int)HIWORD(wParam)); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(m_scrollLimit); break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The cast to short keeps the sign of the wheel delta. One notch of 120 moves one row.
      ScrollTo(m_scroll - (short)HIWORD(wParam) / 120 * (m_ch + 8));
      return 0;
    case WM_MOUSEACTIVATE: return 3;   // never takes activation on a click
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        // Posted, so this handler returns before the parent begins to close.
        if (CWnd* p = GetParent()) p->PostMessage(WM_CLOSE, 0, 0);
        return 0;
      }
      if (wParam >= VK_F1 && wParam <= VK_F12) return 0;
      break;
    case UM_INDEX_PARAM_RESTORE:
      std::memcpy(m_initial, m_values, sizeof m_initial);
      return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
