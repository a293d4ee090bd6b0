// The keyboard spirit's pop-up and its openers.
#include "controls/kbd_wizard_wnd.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/small_helpers.h"
#include "controls/gdi_helper.h"
#include "controls/list_helpers.h"
#include "controls/resource.h"
#include "data/kbd_choice.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "common/state/main_window.h"

namespace {

constexpr COLORREF kShapeKey = RGB(0, 255, 0);
constexpr RECT kCaption{0, 0, 173, 22};
constexpr RECT kCloseBox{150, 3, 167, 20};

KbdWizardRunner g_runner = nullptr;

std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The pop-up's picture when the skin has none: a framed panel with a caption
// strip and a close box, its corners in the shape key.
void EnsureSkinBitmap() {
  CBitmap probe;
  if (LoadBitmapResource(&probe, CKbdWizardWnd::kSkinBitmap)) return;
  QImage img(173, 228, QImage::Format_RGB32);
  img.fill(QColor(236, 240, 246));
  QPainter p(&img);
  p.fillRect(0, 0, 173, 22, QColor(48, 88, 160));
  p.setPen(QColor(20, 40, 86));
  p.drawRect(0, 0, 172, 227);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(6, 0, 120, 22), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8("键盘精灵"));
  p.drawRect(150, 3, 16, 16);
  p.drawLine(154, 7, 162, 15);
  p.drawLine(162, 7, 154, 15);
  p.end();
  const QRgb key = qRgb(0, 255, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3 - i; ++j) {
      img.setPixel(i, j, key);
      img.setPixel(172 - i, j, key);
      img.setPixel(i, 227 - j, key);
      img.setPixel(172 - i, 227 - j, key);
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  RegisterProgramResource(RT_BITMAP, ResourceIdName(CKbdWizardWnd::kSkinBitmap).c_str(),
                          std::string_view(bytes.constData(), (std::size_t)bytes.size()));
}

int RunPopup(CKbdWizardWnd* wnd) { return g_runner ? g_runner(wnd) : wnd->DoModal(); }

// The spirit between the key that opens it and its end. Keys come faster
// than the pop-up takes the focus: those typed before it is shown, and those
// the window system still hands to the window that had the focus, reach the
// views. While a spirit is pending or open every such key goes to it, in the
// order typed, so that none is lost, doubled or taken by a view.
struct spirit_state {
  bool pending = false;         // opening queued, the pop-up not shown yet
  CKbdWizardWnd* open = nullptr;  // the pop-up while it runs
  std::string text;             // UTF-8, what was typed while pending
  bool accept = false;          // Enter came while pending
  bool cancel = false;          // Escape (or the text emptied) while pending
};
spirit_state g_spirit;

bool SpiritActive() { return g_spirit.pending || g_spirit.open; }
// The pick or the cancel has happened, the choice is not carried out yet.
bool SpiritDone() {
  return (g_spirit.pending && (g_spirit.accept || g_spirit.cancel)) || (g_spirit.open && g_spirit.open->Ended());
}

// Keys typed after the spirit's Enter or Escape, before its choice is
// carried out (a fast typist's F5, the next code): they belong to the page
// the choice shows, so they wait and then go to the window that has the
// keyboard, one key per turn of the event loop, as if just typed.
struct held_key {
  QEvent::Type type;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  bool autoRepeat;
  ushort count;
};
std::vector<held_key> g_heldKeys;
QPointer<QWidget> g_heldKeysTo;   // a window the choice opened, else none
QPointer<QWidget> g_heldKeysHome; // the window the spirit was opened from

void HoldKey(const QKeyEvent* k) {
  if (k->type() == QEvent::KeyRelease) {
    // Only the release of a key whose press waits: the key that ended the
    // spirit is not the page's.
    bool pressed = false;
    for (const held_key& h : g_heldKeys)
      if (h.type == QEvent::KeyPress && h.key == k->key()) pressed = true;
    if (!pressed) return;
  }
  g_heldKeys.push_back(held_key{k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), (ushort)k->count()});
}

// The window a waiting key goes to now.
QWidget* HeldKeyTarget() {
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  if (QWidget* p = QApplication::activePopupWidget()) return p;
  if (g_heldKeysTo && g_heldKeysTo->isVisible()) return g_heldKeysTo;
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible() && !dynamic_cast<CKbdWizardWnd*>(active)) return active;
  // The spirit's window is gone and the window system has not named the
  // next one yet: the main window (the page the choice showed is in it).
  if (QWidget* main = CWnd::FromHandle(GetMainWindowHandle()); main && main->isVisible()) return main;
  if (g_heldKeysHome && g_heldKeysHome->window()->isVisible()) return g_heldKeysHome->window();
  return nullptr;
}

bool g_replayQueued = false;

void ReplayHeldKeys() {
  if (g_heldKeys.empty() || g_replayQueued) return;
  g_replayQueued = true;
  GetUiDispatcher()->RunAsync([] {
    g_replayQueued = false;
    // A key replayed before this one opened a spirit that has already been
    // picked: the rest waits for its choice (which replays them).
    if (g_heldKeys.empty() || SpiritDone()) return;
    const held_key h = g_heldKeys.front();
    g_heldKeys.erase(g_heldKeys.begin());
    if (QWidget* to = HeldKeyTarget()) {
      QWidget* focus = to->focusWidget() ? to->focusWidget() : to;
      QKeyEvent e(h.type, h.key, h.modifiers, h.text, h.autoRepeat, h.count);
      QApplication::sendEvent(focus, &e);
    }
    if (g_heldKeys.empty()) g_heldKeysTo = nullptr;
    else ReplayHeldKeys();
  });
}

bool InsidePopup(QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  return w && g_spirit.open && (w == g_spirit.open || g_spirit.open->isAncestorOf(w));
}

// Takes the keys of the other widgets while the spirit is pending or open.
class CSpiritKeyRoute : public QObject {
protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    if (!qobject_cast<QWidget*>(watched) || !SpiritActive()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (SpiritDone()) {
      HoldKey(k);
      return true;
    }
    if (InsidePopup(watched)) return false;
    if (e->type() == QEvent::KeyRelease) return true;   // the views see no half of a key
    if (g_spirit.open) {
      if (QLineEdit* edit = g_spirit.open->Edit()) {
        QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), (ushort)k->count());
        QApplication::sendEvent(edit, &copy);
      }
      return true;
    }
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: g_spirit.accept = true; return true;
      case Qt::Key_Escape: g_spirit.cancel = true; return true;
      case Qt::Key_Backspace: {
        QString t = QString::fromUtf8(g_spirit.text.c_str());
        t.chop(1);
        g_spirit.text = t.toUtf8().toStdString();
        return true;
      }
      default: break;
    }
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const QString t = k->text();
    if (t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() < 0x7F &&
        QString::fromUtf8(g_spirit.text.c_str()).size() < 8)
      g_spirit.text += t.toUpper().toUtf8().toStdString();
    return true;
  }
};
CSpiritKeyRoute g_route;

void BeginSpirit() {
  if (qApp && !SpiritActive()) qApp->installEventFilter(&g_route);
}
void EndSpirit() {
  g_spirit = spirit_state();
  if (qApp) qApp->removeEventFilter(&g_route);
}

// Runs the pop-up for a window with the text typed so far (and what comes
// while it opens); carries out the choice.
// The visible top-level windows and dialogs (no pop-ups, tool windows or tips).
std::vector<QWidget*> ShownWindows() {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) out.push_back(w);
  return out;
}

void RunSpirit(CWnd* view, QPointer<QObject> alive, int* busy) {
  const bool viewGone = view && !alive;
  g_heldKeysHome = view && alive ? view : nullptr;
  if (viewGone || g_spirit.cancel || Trimmed(g_spirit.text).empty()) {
    EndSpirit();
    if (busy && !viewGone) *busy = 0;
    ReplayHeldKeys();
    return;
  }
  CKbdWizardWnd wnd(nullptr);
  wnd.text = g_spirit.text;
  wnd.fullSearch = 1;
  wnd.acceptAtStart = g_spirit.accept;
  RECT r{0, 0, 0, 0};
  if (view) view->GetWindowRect(&r);
  wnd.anchor = POINT{r.right, r.bottom};
  g_spirit.pending = false;
  g_spirit.open = &wnd;
  const int result = RunPopup(&wnd);
  EndSpirit();
  if (busy && (!view || alive)) *busy = 0;
  // The keys typed after the pick reach what the choice shows: queued now,
  // so that a dialog the choice runs gets them while it is open.
  ReplayHeldKeys();
  if (result == IDOK && wnd.chosenKind != -1) {
    const std::vector<QWidget*> before = ShownWindows();
    ExecuteKbdChoice(wnd.chosenKind, wnd.chosenText.c_str());
    // A window the choice opened (81 综合排名 ...) has the keyboard, as a
    // window manager gives it to a new window: the spirit handed it back to
    // its own window as it closed, and that may come after the new window's.
    QWidget* opened = nullptr;
    for (QWidget* w : ShownWindows())
      if (std::find(before.begin(), before.end(), w) == before.end()) opened = w;
    if (opened) {
      opened->activateWindow();
      g_heldKeysTo = opened;
    }
  }
}

// Opens the spirit for a window with text: at once while nothing waits in the
// event queue's order, else after the keys queued before it.
void OpenFor(CWnd* view, const std::string& textUtf8, int* busy) {
  if (SpiritActive()) {   // a spirit is on its way: the text joins it
    g_spirit.text += textUtf8;
    return;
  }
  BeginSpirit();
  g_spirit.pending = true;
  g_spirit.text = textUtf8;
  if (busy) *busy = 1;
  QPointer<QObject> alive(view);
  // The pop-up opens from the event loop, after the key that opened it has
  // returned: keys sent right behind it (a fast typist, a paste, a test
  // typing into the focus widget) join the text instead of waiting behind a
  // modal loop or reaching the view.
  GetUiDispatcher()->RunAsync([view, alive, busy] { RunSpirit(view, alive, busy); });
}

}  // namespace

void SetKbdWizardRunner(KbdWizardRunner runner) { g_runner = runner; }

CKbdWizardWnd::CKbdWizardWnd(CWnd* parent) : CWnd(parent), results(kMaxItems), items(kMaxItems) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

CKbdWizardWnd::~CKbdWizardWnd() {
  if (m_watchingClicks && qApp) qApp->removeEventFilter(this);
  if (m_loop) m_loop->quit();
}

BOOL CKbdWizardWnd::Start() {
  if (m_started) return TRUE;
  EnsureSkinBitmap();
  SIZE size = g_GdiHelper.LoadBitmapSize(kSkinBitmap);
  if (size.cx <= 0 || size.cy <= 0) size = SIZE{173, 228};
  const int x = std::max(0, (int)anchor.x - 1 - (int)size.cx), y = std::max(0, (int)anchor.y - 1 - (int)size.cy);
  if (!Create("Kiv", WS_POPUP, RECT{x, y, x + size.cx, y + size.cy}, nullptr)) return FALSE;
  CRgn shape;
  g_GdiHelper.BitmapIdToRegion(&shape, kSkinBitmap, kShapeKey);
  SetWindowRgn(&shape, FALSE);

  QFont font(QString::fromUtf8("WenQuanYi Micro Hei"));
  font.setPixelSize(14);
  font.setWeight(QFont::Medium);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("edit1024");
  m_edit->setGeometry(4, 24, 165, 22);
  m_edit->setFont(font);
  m_edit->setMaxLength(8);
  m_edit->installEventFilter(this);
  m_list = new QListWidget(this);
  m_list->setObjectName("list1026");
  m_list->setGeometry(4, 48, 165, 176);
  m_list->setFont(font);
  m_list->setFocusPolicy(Qt::NoFocus);
  {
    // The colour list's selected line: yellow on dark blue.
    QPalette pal = m_list->palette();
    const auto qc = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      pal.setColor(g, QPalette::Highlight, qc(kColorListSelectedFill));
      pal.setColor(g, QPalette::HighlightedText, qc(kColorListSelectedText));
    }
    m_list->setPalette(pal);
  }
  QObject::connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
    const QString upper = t.toUpper();
    if (upper != t) {   // the edit upper-cases what is typed
      const int at = m_edit->cursorPosition();
      m_edit->setText(upper);
      m_edit->setCursorPosition(at);
      return;
    }
    FillList();
  });
  QObject::connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnOK(); });

  m_started = true;
  m_filling = true;
  m_edit->setText(QString::fromUtf8(text.c_str()).left(8).toUpper());
  m_filling = false;
  m_edit->setCursorPosition(m_edit->text().size());
  if (QWidget* was = QApplication::activeWindow(); was && was != this) m_returnTo = was;
  // Opened from a modal window (the sector settings take codes typed into
  // them) the pop-up is modal too: else that window blocks it, and the
  // window system hands its keys back to the dialog.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) setWindowModality(Qt::ApplicationModal);
  if (qApp && !m_watchingClicks) {
    qApp->installEventFilter(this);
    m_watchingClicks = true;
  }
  ShowWindow(SW_SHOW);
  raise();
  activateWindow();
  m_edit->setFocus();
  FillList();
  if (acceptAtStart && !m_ended) OnOK();   // Enter came before the pop-up was shown
  return TRUE;
}

int CKbdWizardWnd::DoModal() {
  if (!Start()) return IDCANCEL;
  if (!m_ended) {
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
  }
  return m_result;
}

void CKbdWizardWnd::EndDialog(int result) {
  if (m_ended) return;
  m_ended = true;
  m_result = result;
  if (m_watchingClicks && qApp) qApp->removeEventFilter(this);
  m_watchingClicks = false;
  // The keyboard goes back before the pop-up hides, so that keys typed right
  // after it (a fast typist's next code) reach that window, not nowhere.
  if (m_returnTo && m_returnTo->isVisible() && (isActiveWindow() || !QApplication::activeWindow()))
    m_returnTo->activateWindow();
  hide();
  if (m_loop) m_loop->quit();
}

void CKbdWizardWnd::FillList() {
  if (!m_edit || !m_list || m_ended || m_filling) return;
  const std::string typed = Trimmed(m_edit->text().toUtf8().toStdString());
  text = typed;
  for (kbd_item& item : items) item = kbd_item{};
  m_lineItems.clear();
  m_list->setUpdatesEnabled(false);
  m_list->clear();
  count = 0;
  if (typed.empty()) {
    m_list->setUpdatesEnabled(true);
    if (!keepOpen) EndDialog(IDCANCEL);
    return;
  }
  const std::string gbk = Utf8ToGbk(typed);
  count = MatchWizardInput(gbk.c_str(), fullSearch, kMaxItems, results.data());
  const bool letters = typed[0] >= 'A' && typed[0] <= 'Z';
  for (int i = 0; i < count; ++i) {
    std::string line;
    int colour = 0;
    if (!DescribeKbdCandidate(results[(std::size_t)i], letters, &items[(std::size_t)i], &line, &colour)) continue;
    auto* row = new QListWidgetItem(QString::fromUtf8(line.c_str()));
    // The colour list's colours of the item's colour index.
    const COLORREF c = ColorListTextColor(colour);
    row->setForeground(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    m_list->addItem(row);
    m_lineItems.push_back(i);
  }
  if (m_list->count() > 0) m_list->setCurrentRow(0);
  m_list->setUpdatesEnabled(true);
}

void CKbdWizardWnd::OnOK() {
  chosenKind = -1;
  chosenText.clear();
  const int row = m_list ? m_list->currentRow() : -1;
  if (row >= 0 && row < (int)m_lineItems.size()) {
    const kbd_item& item = items[(std::size_t)m_lineItems[(std::size_t)row]];
    chosenKind = item.kind;
    chosenText = item.text;
  }
  EndDialog(IDOK);
}

bool CKbdWizardWnd::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::NonClientAreaMouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() != this) m_clickedElsewhere = true;
    if (watched != m_edit) return false;
  }
  if (watched != m_edit && watched != this) return false;
  if (watched == m_edit && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    switch (k->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        QApplication::sendEvent(m_list, e);   // the selection moves, the caret stays
        return true;
      case Qt::Key_Home:
      case Qt::Key_End:
        if (!ctrl) break;
        QApplication::sendEvent(m_list, e);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: OnOK(); return true;
      case Qt::Key_Escape: EndDialog(IDCANCEL); return true;
      default: break;
    }
  }
  return CWnd::eventFilter(watched, e);
}

LRESULT CKbdWizardWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      CPaintDC dc(this);
      g_GdiHelper.DrawBitmapId(&dc, kSkinBitmap, 0, 0, 0, 0);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (Inside(kCloseBox, x, y)) {
        EndDialog(IDCANCEL);
      } else if (Inside(kCaption, x, y) && windowHandle()) {
        windowHandle()->startSystemMove();   // the caption drags the pop-up
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE || !m_started || m_ended) return 0;
      {
        // A click elsewhere, another program or a dialog coming up ends the
        // pop-up. The program's own window it came from taking the
        // activation back without a click (a late activation of the window
        // system, a progress window that ended) does not: the pop-up takes it
        // again, and the keys typed meanwhile reach it through the route.
        QWidget* now = QApplication::activeWindow();
        QWidget* main = CWnd::FromHandle(GetMainWindowHandle());
        const bool back = !m_clickedElsewhere && now && now != this && !QApplication::activeModalWidget() &&
                          !QApplication::activePopupWidget() && (now == m_returnTo || now == main);
        if (!back) {
          EndDialog(IDCANCEL);
          return 0;
        }
        QPointer<CKbdWizardWnd> self(this);
        GetUiDispatcher()->RunAsync([self] {
          if (!self || self->m_ended || !self->isVisible()) return;
          self->raise();
          self->activateWindow();
          if (self->m_edit) self->m_edit->setFocus();
        });
      }
      return 0;
    case WM_CLOSE: EndDialog(IDCANCEL); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

int HandleWizardKey(UINT message, WPARAM wParam, CWnd* view, int* busy) {
  if (message != WM_CHAR) return 0;
  const char32_t c = (char32_t)wParam;
  if (c >= 0x80) {
    QString one = QString::fromUcs4(&c, 1);
    const std::string gbk = Utf8ToGbk(one.toUtf8().toStdString());
    if (gbk.empty() || (unsigned char)gbk[0] < 0x81) return 0;
    if (!g_WizardInput.collecting || g_WizardInput.view != view)
      StartWizardInput(view, gbk.data(), (int)gbk.size());
    else
      AppendWizardInput(gbk.data(), (int)gbk.size());   // a character past the 19 bytes is dropped
    HWND main = GetMainWindowHandle();
    if (main) {
      ::KillTimer(main, 100);
      ::SetTimer(main, 100, 10);
    }
    return 0;
  }
  const bool opens = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '?';
  if (!opens) return 0;
  const char typed[2] = {(char)c, 0};
  OpenFor(view, typed, busy);
  return 1;
}

void RunCollectedWizardInput(HWND mainWindow) {
  if (mainWindow) ::KillTimer(mainWindow, 100);
  if (!g_WizardInput.collecting || !g_WizardInput.text[0]) {
    ClearWizardInput();
    return;
  }
  CWnd* view = g_WizardInput.view;
  const std::string text = GbkToUtf8(g_WizardInput.text);
  ClearWizardInput();
  OpenFor(view, text, nullptr);
}
