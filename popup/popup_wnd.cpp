// The pop-up notice window and its link labels.
#include "popup/popup_wnd.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "platform/core/gbk.h"

namespace {

// The low byte is red and the third one blue, so 0x00C86432 gives red 50, green 100, blue 200; the
// top byte is dropped.
QColor FromColorRef(std::uint32_t c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

QString FromGbk(const std::string& s) { return QString::fromStdString(GbkToUtf8(s)); }

// The text with its web addresses made into links (the rest escaped).
QString WithLinks(const QString& text) {
  static const QRegularExpression address(QStringLiteral(R"((https?://[^\s<>"]+))"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString out;
  int at = 0;
  // The text between matches and the addresses are escaped piece by piece; escaping the finished
  // string instead would turn the anchor tags into plain text.
  for (auto it = address.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
    const QString a = m.captured(1).toHtmlEscaped();
    out += QStringLiteral("<a href=\"") + a + QStringLiteral("\">") + a + QStringLiteral("</a>");
    at = m.capturedEnd();
  }
  out += text.mid(at).toHtmlEscaped();
  // Line breaks are replaced after the escaping, so the tags survive, and CRLF goes first: in the
  // other order a stray carriage return would stay before the break.
  out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
  out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return out;
}

// The five caption icons: small coloured marks.
void DrawIcon(QPainter& p, int index, int x, int y) {
  static const QRgb colors[] = {0xff2a6fc9, 0xffe08a00, 0xffd02020, 0xff20a040, 0xff7040b0};
  static const char* letters[] = {"i", "!", "!", "√", "?"};
  if (index < 0 || index > 4) index = 0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgb(colors[index]));
  p.drawEllipse(QRectF(x + 0.5, y + 0.5, 15, 15));
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(x, y, 16, 16), Qt::AlignCenter, QString::fromUtf8(letters[index]));
  p.restore();
}

}  // namespace

std::function<bool(const std::string&)> g_NuvikOpenAddress;

bool IsOpenableAddress(const std::string& address) {
  // Blanks, control bytes and DEL are refused on the raw bytes, before QUrl can re-encode them.
  // With the unsigned type, bytes from 0x80 up compare as 128 or more, so UTF-8 text passes this
  // step.
  for (unsigned char c : address)
    if (c < 0x21 || c == 0x7f) return false;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool OpenAddress(const std::string& address) {
  if (!IsOpenableAddress(address)) return false;
  // The rule is applied first, so a replacement function sees only addresses that passed it.
  if (g_NuvikOpenAddress) return g_NuvikOpenAddress(address);
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

// ---- CLinkLabel ----

CLinkLabel::CLinkLabel(QWidget* parent, const QString& text, std::function<void()> onClick)
    : QLabel(text, parent), m_onClick(std::move(onClick)) {
  QFont f(QString::fromUtf8("宋体"));
  f.setPixelSize(12);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setGeometry(-100, -100, m_givenWidth, 13);
}

void CLinkLabel::SetLinkText(const QString& text) {
  setText(text);
  update();
}

void CLinkLabel::enterEvent(QEnterEvent* e) {
  QLabel::enterEvent(e);
  if (!m_hover) {
    m_hover = true;
    update();
  }
}

void CLinkLabel::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  if (m_hover) {
    m_hover = false;
    update();
  }
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_onClick) m_onClick();
}

void CLinkLabel::paintEvent(QPaintEvent*) {
  // The text is drawn here and not by QLabel, so that its colour can follow m_hover, which the
  // enter and leave handlers set before they ask for a repaint.
  QPainter p(this);
  p.setFont(font());
  p.setPen(m_hover ? QColor(255, 0, 0) : QColor(19, 44, 124));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ---- CPopUpWnd ----

CPopUpWnd::CPopUpWnd(QWidget* parent, const popup_style& style, const std::string& title, const std::string& content,
                     const std::string& details)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_from(FromColorRef(style.gradientFrom)),
      m_to(FromColorRef(style.gradientTo)),
      m_textBack(FromColorRef(style.textBack)),
      m_textColor(FromColorRef(style.textColor)),
      m_title(title),
      m_content(content),
      m_details(details),
      m_secondLink(style.secondLink != 0),
      m_icon(style.icon <= 4 ? style.icon : 0),
      m_closeSeconds(style.closeSeconds),
      m_parent(parent) {
  // The notice has no Qt parent to delete it; close(), called by the timer or the close button,
  // does. A holder needs a guarded pointer, like the QPointer in nuvik.cpp, whose null state also
  // lets the next notice open.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without tracking, moves would arrive only while a button is held and the close button would
  // show no hover state.
  setMouseTracking(true);
  m_text = new QTextBrowser(this);
  m_text->setReadOnly(true);
  // Both kinds of opening are off, so a click just emits anchorClicked and the address goes
  // through OpenLinkInText to the check in OpenAddress.
  m_text->setOpenLinks(false);
  m_text->setOpenExternalLinks(false);
  m_text->setFrameShape(QFrame::NoFrame);
  {
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    m_text->setFont(f);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Base, m_textBack);
    pal.setColor(QPalette::Text, m_textColor);
    m_text->setPalette(pal);
  }
  connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { OpenLinkInText(u); });
  m_link1 = new CLinkLabel(this, QString::fromUtf8("[查看详情]"), [this] {
    // Queued, so the click handler returns before the address is opened; with this as context, the
    // call is dropped if the notice is gone by then.
    QMetaObject::invokeMethod(this, [this] { OpenDetails(); }, Qt::QueuedConnection);
  });
  // strnlen keeps the read inside the 104 bytes even when the field is full and has no NUL.
  std::string second(style.secondLinkText, strnlen(style.secondLinkText, sizeof style.secondLinkText));
  // m_parent turns null when the host's window is destroyed, and a click then does nothing. The
  // posted event belongs to Qt, which deletes it.
  m_link2 = new CLinkLabel(this, second.empty() ? QString::fromUtf8("[未知]") : FromGbk(second), [this] {
    if (m_parent)
      QCoreApplication::postEvent(m_parent, new QEvent(QEvent::Type((int)QEvent::User + (int)UM_POPUP_SECOND_LINK)));
  });
  if (m_closeSeconds > 0) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { close(); });
    m_timer->start(m_closeSeconds * 1000);
  }
  // The bottom-right corner of the parent.
  const int w = style.width > 0 ? style.width : 1, h = style.height > 0 ? style.height : 1;
  QRect pr = parent ? QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()) : QRect(0, 0, w, h);
  // QRect::right() is left + width - 1, hence the + 1. A parent at x 100, 800 wide, has right()
  // 899; a notice 300 wide goes to 899 + 1 - 300 = 600 and ends at the same edge.
  setGeometry(pr.right() + 1 - w, pr.bottom() + 1 - h, w, h);
  // Needed here because a hidden widget gets its resize event only once it is shown.
  Layout();
}

CPopUpWnd::~CPopUpWnd() = default;

int CPopUpWnd::LinkBand() const { return (!m_details.empty() || m_secondLink) ? 25 : 0; }

QRect CPopUpWnd::CloseRect() const { return QRect(width() - 3 - kCloseSize, 4, kCloseSize, kCloseSize); }

void CPopUpWnd::Layout() {
  const int W = width(), H = height(), band = LinkBand();
  // The second corner is inclusive, hence the - 1. With W 300, H 200 and a band of 25 the corners
  // are (2, 25) and (293, 172), an area of 292 by 148.
  m_contentRect = QRect(QPoint(kLeftEdge - 2, kCaptionHeight), QPoint(W - kRightEdge - 2 - 1, H - kBottomEdge - band - 1));
  m_text->setGeometry(m_contentRect);
  if (!m_details.empty()) {
    m_link1->setGeometry(W - kRightEdge - 68, H - kBottomEdge - band, 60, band);
    m_link1->show();
  } else {
    m_link1->hide();
  }
  if (m_secondLink) {
    m_link2->setGeometry(W - kRightEdge - 220, H - kBottomEdge - band, 150, band);
    m_link2->show();
  } else {
    m_link2->hide();
  }
  m_inner = QRect(QPoint(kLeftEdge - 2, kCaptionHeight), QPoint(W - kRightEdge + 2 - 1, H - kBottomEdge - 1));
}

void CPopUpWnd::ShowContent() {
  Layout();
  m_web = false;
  // Tested on the GBK bytes, where ASCII letters are unchanged; shorter content simply does not
  // match. Mixed case such as "Http" takes the other branch, where WithLinks still finds the
  // address.
  const std::string head = m_content.substr(0, 4);
  if (head == "http" || head == "HTTP") {
    // The address shown as a link the user opens in the browser.
    m_web = true;
    const QString a = FromGbk(m_content).toHtmlEscaped();
    m_text->setHtml(QString::fromUtf8("网页内容: ") + QStringLiteral("<a href=\"") + a + QStringLiteral("\">") + a +
                    QStringLiteral("</a>"));
  } else {
    m_text->setHtml(WithLinks(FromGbk(m_content)));
  }
}

void CPopUpWnd::OpenDetails() {
  if (!m_details.empty()) OpenAddress(m_details);
}

void CPopUpWnd::OpenLinkInText(const QUrl& url) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // An address clicked in the text passes the same check as the details address. Override cursors
  // form a stack, so the restore has to pair with the set above.
  OpenAddress(url.toString().toStdString());
  QGuiApplication::restoreOverrideCursor();
}

void CPopUpWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
  update();
}

void CPopUpWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int W = width(), H = height();
  QLinearGradient back(0, 0, W, 0);
  back.setColorAt(0, m_from);
  back.setColorAt(1, m_to);
  p.fillRect(rect(), back);
  // The caption strip and the edges.
  QLinearGradient strip(0, 0, 0, kCaptionHeight);
  strip.setColorAt(0, QColor(120, 160, 210));
  strip.setColorAt(1, QColor(70, 110, 170));
  p.fillRect(0, 0, W, kCaptionHeight, strip);
  p.fillRect(0, H - kBottomEdge, W, kBottomEdge, QColor(70, 110, 170));
  p.fillRect(0, kCaptionHeight, kLeftEdge, H - kBottomEdge - kCaptionHeight, QColor(70, 110, 170));
  p.fillRect(W - kRightEdge, kCaptionHeight, kRightEdge, H - kBottomEdge - kCaptionHeight, QColor(70, 110, 170));
  DrawIcon(p, m_icon, kLeftEdge, 4);
  QFont f(QString::fromUtf8("宋体"));
  f.setPixelSize(12);
  p.setFont(f);
  p.setPen(Qt::black);
  // drawText with a point takes the baseline, so the ascent is added to put the top of the title
  // at y 7.
  p.drawText(QPoint(kLeftEdge + 19, 7 + QFontMetrics(f).ascent()), FromGbk(m_title));
  // The close button: normal, hover, pressed.
  const QRect c = CloseRect();
  const QColor face = m_closeState == 2 ? QColor(150, 40, 40) : m_closeState == 1 ? QColor(220, 70, 70)
                                                                                  : QColor(90, 130, 190);
  p.fillRect(c, face);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(c.left() + 4, c.top() + 4, c.right() - 4, c.bottom() - 4);
  p.drawLine(c.right() - 4, c.top() + 4, c.left() + 4, c.bottom() - 4);
}

void CPopUpWnd::SetCloseState(int state) {
  if (state == m_closeState) return;
  m_closeState = state;
  update(CloseRect());
}

void CPopUpWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (m_dragging) {
    move(e->globalPosition().toPoint() - m_dragFrom);
    return;
  }
  const bool over = CloseRect().contains(at);
  // A press that began on the button stays armed when the pointer leaves: pressed look over it,
  // hover look off it. Without such a press the states are hover and normal.
  if (over) SetCloseState(m_pressOnClose ? 2 : 1);
  else SetCloseState(m_pressOnClose ? 1 : 0);
}

void CPopUpWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  if (CloseRect().contains(at)) {
    m_pressOnClose = true;
    SetCloseState(2);
  } else {
    m_dragging = true;
    // Taken in screen coordinates, as local ones shift while the window moves. With the pointer at
    // (500, 400) and the corner at (450, 380) it is (50, 20); a move to (510, 400) then puts the
    // corner at (460, 380).
    m_dragFrom = e->globalPosition().toPoint() - frameGeometry().topLeft();
  }
}

void CPopUpWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_dragging = false;
  // The notice closes only when press and release both fall on the button, so this is read before
  // m_pressOnClose is cleared.
  const bool onClose = m_pressOnClose && CloseRect().contains(e->position().toPoint());
  m_pressOnClose = false;
  SetCloseState(0);
  if (onClose) close();
}
