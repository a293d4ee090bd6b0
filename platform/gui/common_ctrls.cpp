// Spin, slider, date-time picker, progress bar and rich edit over Qt widgets.
#include "platform/gui/common_ctrls.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace {
// Wraps Qt widgets as Win32-style controls. Each Create builds the widget, connects its signals
// and gives it to CreateHosted; later calls fetch it through GetWidget and a checked cast, and do
// nothing or return a neutral value when the cast gives null. User actions travel to the parent as
// scroll messages, notifications or commands. Slider and date setters block the widget's signals,
// so changes made by code are not reported as the user's. The spin control keeps its own range and
// position, since its widget is only two buttons.
QColor C(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}

// ---- spin ----
BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* w = new QWidget;
  bool horz = style & UDS_HORZ;
  // Both arms are cast to the base class because the conditional operator needs one common type.
  QBoxLayout* l = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : static_cast<QBoxLayout*>(new QVBoxLayout(w));
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* up = new QToolButton;
  auto* down = new QToolButton;
  up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
  down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
  // Holding a button repeats clicked, and so repeats Step.
  up->setAutoRepeat(true);
  down->setAutoRepeat(true);
  // Without focus on the arrows, the keyboard stays with the field being edited.
  up->setFocusPolicy(Qt::NoFocus);
  down->setFocusPolicy(Qt::NoFocus);
  up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A horizontal pair has the decreasing arrow on the left, a vertical pair the increasing one on
  // top.
  if (horz) {
    l->addWidget(down);
    l->addWidget(up);
  } else {
    l->addWidget(up);
    l->addWidget(down);
  }
  QObject::connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
  QObject::connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
  return CreateHosted(w, "", style, rect, parent, id);
}

// With UDS_SETBUDDYINT the kept position overwrites the new buddy's text at once. Null detaches
// the buddy, and GetPos32 then answers from m_pos.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  CWnd* prev = m_buddy;
  m_buddy = buddy;
  if (m_buddy && (m_style & UDS_SETBUDDYINT)) m_buddy->SetWindowText(std::to_string(m_pos));
  return prev;
}

void CSpinButtonCtrl::SetRange32(int lo, int hi) {
  m_lo = lo;
  m_hi = hi;
  // Setting the kept position again pulls it into the new limits and refreshes the buddy.
  SetPos32(m_pos);
}

int CSpinButtonCtrl::SetPos32(int pos) {
  int prev = GetPos32();   // a buddy's number counts as the position
  // The range may be reversed (lo above hi), while std::clamp requires ordered bounds.
  int a = std::min(m_lo, m_hi), b = std::max(m_lo, m_hi);
  m_pos = std::clamp(pos, a, b);
  if (m_buddy && (m_style & UDS_SETBUDDYINT)) m_buddy->SetWindowText(std::to_string(m_pos));
  return prev;
}

// With a number buddy the text the user typed is the position. It is not clamped here: 500 typed
// into a range of 0 to 100 comes back as 500. Empty text or trailing characters, as in "12a", set
// the error and give the last kept position.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
  if (error) *error = FALSE;
  if (m_buddy && (m_style & UDS_SETBUDDYINT)) {
    std::string t = m_buddy->GetWindowText();
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || (end && *end)) {
      if (error) *error = TRUE;
      return m_pos;
    }
    return (int)v;
  }
  return m_pos;
}

// Asks the parent first: a nonzero answer to UDN_DELTAPOS cancels the step. Only a step that takes
// effect is followed by the scroll message.
BOOL CSpinButtonCtrl::Step(int delta) {
  int cur = GetPos32();
  NMUPDOWN n;
  n.hdr.code = UDN_DELTAPOS;
  n.iPos = cur;
  n.iDelta = m_lo <= m_hi ? delta : -delta;   // a reversed range counts down as it goes up
  if (NotifyParent(&n.hdr)) return FALSE;
  int a = std::min(m_lo, m_hi), b = std::max(m_lo, m_hi);
  // The delta is read back from n, so a value written there during the notification counts.
  int next = cur + n.iDelta;
  if (next < a || next > b) {
    if (!(m_style & UDS_WRAP)) return FALSE;
    // Wraps to the opposite limit, whatever the size of the step: in 0 to 10, a step up from 10
    // gives 11 and so 0.
    next = next < a ? b : a;
  }
  // The position is stored before the message goes out, so a handler that calls GetPos32 sees the
  // new value.
  SetPos32(next);
  // The message carries only the low 16 bits of the position: 70000 arrives as 4464. A handler for
  // larger ranges has to ask GetPos32.
  if (CWnd* p = GetParent())
    ::SendMessage(p->GetSafeHwnd(), (m_style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, (unsigned)m_pos),
                  reinterpret_cast<LPARAM>(GetSafeHwnd()));
  return TRUE;
}

// ---- slider ----
namespace {
QSlider* Sl(QWidget* w) { return qobject_cast<QSlider*>(w); }
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* s = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
  s->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
  UINT msg = (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  auto send = [this, msg](UINT code, int pos) {
    if (CWnd* p = GetParent())
      ::SendMessage(p->GetSafeHwnd(), msg, MAKEWPARAM(code, (unsigned)pos), reinterpret_cast<LPARAM>(GetSafeHwnd()));
  };
  QObject::connect(s, &QSlider::sliderMoved, this, [send](int v) { send(TB_THUMBTRACK, v); });
  // The end of a drag sends the final position first, then TB_ENDTRACK, so a handler may ignore
  // the tracking messages and act once.
  QObject::connect(s, &QSlider::sliderReleased, this, [send, s] {
    send(TB_THUMBPOSITION, s->value());
    send(TB_ENDTRACK, 0);
  });
  QObject::connect(s, &QSlider::actionTriggered, this, [send, s](int action) {
    UINT code;
    switch (action) {
      // Larger values count as "down", as with scroll bars, whichever way the slider is drawn.
      case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
      // Drags also arrive here as an action; they are dropped because sliderMoved already reports
      // them.
      default: return;
    }
    // Qt emits actionTriggered before the value changes. sliderPosition() already holds the new
    // position, while value() would still give the old one.
    send(code, s->sliderPosition());
    send(TB_ENDTRACK, 0);
  });
  return CreateHosted(s, "", style, rect, parent, id);
}

void CSliderCtrl::SetRange(int lo, int hi, BOOL) {
  if (QSlider* s = Sl(GetWidget())) {
    QSignalBlocker b(s);
    // Reversed bounds are put in order: 10 and 0 give a range of 0 to 10.
    s->setRange(std::min(lo, hi), std::max(lo, hi));
  }
}
int CSliderCtrl::GetRangeMin() const { return Sl(GetWidget()) ? Sl(GetWidget())->minimum() : 0; }
int CSliderCtrl::GetRangeMax() const { return Sl(GetWidget()) ? Sl(GetWidget())->maximum() : 0; }
// Qt clamps to the current range, so SetRange has to come first: a new QSlider ends at 99, and
// SetPos(150) on it would give 99.
void CSliderCtrl::SetPos(int pos) {
  if (QSlider* s = Sl(GetWidget())) {
    QSignalBlocker b(s);
    s->setValue(pos);
  }
}
int CSliderCtrl::GetPos() const { return Sl(GetWidget()) ? Sl(GetWidget())->value() : 0; }
void CSliderCtrl::SetTicFreq(int f) {
  // A negative interval becomes 0, which leaves the spacing of the ticks to Qt.
  if (QSlider* s = Sl(GetWidget())) s->setTickInterval(std::max(0, f));
}
int CSliderCtrl::SetPageSize(int size) {
  QSlider* s = Sl(GetWidget());
  if (!s) return 0;
  int prev = s->pageStep();
  s->setPageStep(size);
  return prev;
}
int CSliderCtrl::SetLineSize(int size) {
  QSlider* s = Sl(GetWidget());
  if (!s) return 0;
  int prev = s->singleStep();
  s->setSingleStep(size);
  return prev;
}

// ---- date-time picker ----
namespace {
QDateTimeEdit* Dt(QWidget* w) { return qobject_cast<QDateTimeEdit*>(w); }
QDateTime FromTime(std::time_t t) { return QDateTime::fromSecsSinceEpoch((qint64)t); }
}  // namespace

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* d = new QDateTimeEdit(QDateTime::currentDateTime());
  // The whole mask is compared because DTS_TIMEFORMAT has several bits, one of them shared with
  // DTS_UPDOWN; testing for nonzero would turn a date field with arrows into a time field.
  bool timeOnly = (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
  d->setDisplayFormat(timeOnly ? "HH:mm:ss" : "yyyy-MM-dd");
  d->setCalendarPopup(!timeOnly && !(style & DTS_UPDOWN));
  // Fires for user edits; SetTime and SetRange block it.
  QObject::connect(d, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
    NMDATETIMECHANGE n;
    n.hdr.code = DTN_DATETIMECHANGE;
    n.time = (std::time_t)v.toSecsSinceEpoch();
    NotifyParent(&n.hdr);
  });
  return CreateHosted(d, "", style, rect, parent, id);
}

BOOL CDateTimeCtrl::SetTime(std::time_t t) {
  QDateTimeEdit* d = Dt(GetWidget());
  if (!d) return FALSE;
  QDateTime v = FromTime(t);
  // Qt would move an out-of-range time to the nearest limit; here it is refused and the shown time
  // stays.
  if (v < d->minimumDateTime() || v > d->maximumDateTime()) return FALSE;
  QSignalBlocker b(d);
  d->setDateTime(v);
  return TRUE;
}

DWORD CDateTimeCtrl::GetTime(std::time_t* t) const {
  QDateTimeEdit* d = Dt(GetWidget());
  if (!d) return GDT_NONE;
  if (t) *t = (std::time_t)d->dateTime().toSecsSinceEpoch();
  return GDT_VALID;
}

// Takes the date as one decimal number: 20240315 splits into 2024, 3 and 15. A date that does not
// exist, such as 20230229, is refused. The time of day is kept, and SetTime applies the range
// check.
BOOL CDateTimeCtrl::SetDate(long ymd) {
  QDate date((int)(ymd / 10000), (int)(ymd / 100 % 100), (int)(ymd % 100));
  if (!date.isValid()) return FALSE;
  QDateTimeEdit* d = Dt(GetWidget());
  if (!d) return FALSE;
  QDateTime v(date, d->time());
  return SetTime((std::time_t)v.toSecsSinceEpoch());
}

// The reverse of SetDate: 2024, 3 and 15 give 20240315. 0 means there is no widget.
long CDateTimeCtrl::GetDate() const {
  QDateTimeEdit* d = Dt(GetWidget());
  if (!d) return 0;
  QDate x = d->date();
  return (long)x.year() * 10000 + x.month() * 100 + x.day();
}

BOOL CDateTimeCtrl::SetRange(std::time_t earliest, std::time_t latest) {
  QDateTimeEdit* d = Dt(GetWidget());
  if (!d || earliest > latest) return FALSE;
  QSignalBlocker b(d);
  // Qt moves a current time outside the new limits into them; the blocker keeps that move from
  // reaching the parent.
  d->setDateTimeRange(FromTime(earliest), FromTime(latest));
  return TRUE;
}

BOOL CDateTimeCtrl::GetRange(std::time_t* earliest, std::time_t* latest) const {
  QDateTimeEdit* d = Dt(GetWidget());
  if (!d) return FALSE;
  if (earliest) *earliest = (std::time_t)d->minimumDateTime().toSecsSinceEpoch();
  if (latest) *latest = (std::time_t)d->maximumDateTime().toSecsSinceEpoch();
  return TRUE;
}

void CDateTimeCtrl::SetFormat(const std::string& f) {
  // The string is a Qt pattern such as "yyyy-MM-dd" and goes to the widget unconverted.
  if (QDateTimeEdit* d = Dt(GetWidget())) d->setDisplayFormat(QString::fromStdString(f));
}

// ---- progress ----
namespace {
QProgressBar* Pb(QWidget* w) { return qobject_cast<QProgressBar*>(w); }
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* p = new QProgressBar;
  p->setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
  p->setTextVisible(false);
  p->setRange(0, 100);
  p->setValue(0);
  return CreateHosted(p, "", style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lo, int hi) {
  // Qt resets the bar when its value lies outside the new range, so set the position after the
  // range.
  if (QProgressBar* p = Pb(GetWidget())) p->setRange(std::min(lo, hi), std::max(lo, hi));
}
void CProgressCtrl::GetRange(int& lo, int& hi) const {
  QProgressBar* p = Pb(GetWidget());
  lo = p ? p->minimum() : 0;
  hi = p ? p->maximum() : 0;
}
int CProgressCtrl::SetPos(int pos) {
  QProgressBar* p = Pb(GetWidget());
  if (!p) return 0;
  int prev = p->value();
  // Clamped first because QProgressBar ignores a value outside its range, and the bar would stay
  // where it was.
  p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
  return prev;
}
int CProgressCtrl::GetPos() const { return Pb(GetWidget()) ? Pb(GetWidget())->value() : 0; }
// Like SetPos, returns the position before the move.
int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }
int CProgressCtrl::SetStep(int step) {
  int prev = m_step;
  m_step = step;
  return prev;
}
int CProgressCtrl::StepIt() {
  QProgressBar* p = Pb(GetWidget());
  if (!p) return 0;
  int prev = p->value();
  int next = prev + m_step;
  // With 0 to 100 and a step of 10, 95 goes to 105 and wraps to 0 + 5 - 1 = 4. The clamp below
  // catches a step larger than the whole range.
  if (next > p->maximum()) next = p->minimum() + (next - p->maximum()) - 1;   // wraps as the common control does
  p->setValue(std::clamp(next, p->minimum(), p->maximum()));
  return prev;
}
void CProgressCtrl::SetBarColor(COLORREF c) {
  if (QProgressBar* p = Pb(GetWidget())) {
    // Changes one role in a copy of the palette, so the other colours stay.
    QPalette pal = p->palette();
    pal.setColor(QPalette::Highlight, C(c));
    p->setPalette(pal);
  }
}

// ---- rich edit ----
namespace {
QTextEdit* Te(QWidget* w) { return qobject_cast<QTextEdit*>(w); }
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* t = new QTextEdit;
  t->setReadOnly(style & ES_READONLY);
  // Pasted text loses its formatting; colours and weight come from AppendText.
  t->setAcceptRichText(false);
  t->setLineWrapMode((style & ES_AUTOHSCROLL) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  t->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  QObject::connect(t, &QTextEdit::textChanged, this, [this] { NotifyCommand(EN_CHANGE); });
  return CreateHosted(t, "", style, rect, parent, id);
}

void CRichEditCtrl::SetText(const std::string& text) {
  QTextEdit* t = Te(GetWidget());
  if (!t) return;
  // Covers both the clear and the append, so replacing the text sends no EN_CHANGE. AppendText
  // called on its own does send it.
  QSignalBlocker b(t);
  t->clear();
  AppendText(text);
}

std::string CRichEditCtrl::GetText() const {
  QTextEdit* t = Te(GetWidget());
  return t ? t->toPlainText().toStdString() : std::string();
}

void CRichEditCtrl::AppendText(const std::string& text, COLORREF color, bool bold) {
  QTextEdit* t = Te(GetWidget());
  if (!t) return;
  // A separate cursor on the document leaves the user's selection alone, and it can insert even
  // when the widget is read-only.
  QTextCursor c(t->document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setForeground(C(color == CLR_DEFAULT ? m_default : color));
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  QString s = QString::fromStdString(text);
  // CRLF becomes one line end; a lone CR passes through.
  s.replace("\r\n", "\n");
  c.insertText(s, f);
}

void CRichEditCtrl::SetDefaultColor(COLORREF c) {
  // Kept even without a widget. Later AppendText calls use it, while text already appended has its
  // own colour and does not change.
  m_default = c;
  if (QTextEdit* t = Te(GetWidget())) {
    QPalette p = t->palette();
    p.setColor(QPalette::Text, C(c));
    t->setPalette(p);
  }
}

void CRichEditCtrl::SetBackgroundColor(COLORREF c) {
  if (QTextEdit* t = Te(GetWidget())) {
    QPalette p = t->palette();
    p.setColor(QPalette::Base, C(c));
    t->setPalette(p);
  }
}

void CRichEditCtrl::SetReadOnly(BOOL on) {
  if (QTextEdit* t = Te(GetWidget())) t->setReadOnly(on);
}

void CRichEditCtrl::SetFontFace(const std::string& face, int px) {
  if (QTextEdit* t = Te(GetWidget())) {
    QFont f(QString::fromStdString(face));
    // A size of 0 or less leaves the font's default size.
    if (px > 0) f.setPixelSize(px);
    t->setFont(f);
    t->document()->setDefaultFont(f);
  }
}

// Counts paragraphs: a long line wrapped over several rows is one.
int CRichEditCtrl::GetLineCount() const {
  QTextEdit* t = Te(GetWidget());
  return t ? t->document()->blockCount() : 0;
}

void CRichEditCtrl::LineScroll(int lines) {
  if (QTextEdit* t = Te(GetWidget())) {
    QScrollBar* s = t->verticalScrollBar();
    // The scroll bar works in pixels, so lines are converted: 3 lines at a spacing of 16 move it
    // by 48. Negative counts scroll up, and Qt stops at either end.
    s->setValue(s->value() + lines * t->fontMetrics().lineSpacing());
  }
}

int CRichEditCtrl::GetFirstVisibleLine() const {
  QTextEdit* t = Te(GetWidget());
  if (!t) return 0;
  // Looks up the text just inside the top left corner. The result counts paragraphs from 0, so a
  // paragraph scrolled halfway out is still the first visible one.
  QTextCursor c = t->cursorForPosition(QPoint(2, 2));
  return c.blockNumber();
}

void CRichEditCtrl::SetSel(int start, int end) {
  QTextEdit* t = Te(GetWidget());
  if (!t) return;
  // characterCount includes the closing paragraph separator, so "abc" counts 4 and n is 3, the
  // last valid cursor position.
  int n = t->document()->characterCount() - 1;
  // A negative end means the end of the text: SetSel(0, -1) selects everything.
  if (end < 0 || end > n) end = n;
  QTextCursor c(t->document());
  c.setPosition(std::clamp(start, 0, n));
  c.setPosition(std::clamp(end, 0, n), QTextCursor::KeepAnchor);
  t->setTextCursor(c);
}

std::string CRichEditCtrl::GetSelText() const {
  QTextEdit* t = Te(GetWidget());
  return t ? t->textCursor().selectedText().toStdString() : std::string();
}

void CRichEditCtrl::Copy() {
  if (QTextEdit* t = Te(GetWidget())) t->copy();
}

COLORREF CRichEditCtrl::GetCharColor(int pos) const {
  QTextEdit* t = Te(GetWidget());
  // The closing separator is not a character of the text: in "abc" positions 0 to 2 are valid and
  // 3 gives CLR_DEFAULT.
  if (!t || pos < 0 || pos >= t->document()->characterCount() - 1) return CLR_DEFAULT;
  QTextCursor c(t->document());
  c.setPosition(pos + 1);   // the format of the character before the cursor
  QColor q = c.charFormat().foreground().color();
  return RGB((unsigned)q.red(), (unsigned)q.green(), (unsigned)q.blue());
}
