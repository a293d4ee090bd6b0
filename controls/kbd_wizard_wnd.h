// CKbdWizardWnd: the keyboard spirit's pop-up. A small top-most window cut to
// the shape of skin bitmap 718, with the typed text in its edit field and the
// candidates of MatchWizardInput in its list; Enter or a double click picks
// a line, Escape, the close button, an empty edit or a click elsewhere closes
// it. HandleWizardKey opens it from any view. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <QPointer>

#include "data/kbd_wizard.h"
#include "platform/core/msgbox.h"
#include "platform/gui/window.h"

class QLineEdit;
class QListWidget;
class QEventLoop;

class CKbdWizardWnd : public CWnd {
public:
  static constexpr UINT kSkinBitmap = 718;
  static constexpr UINT kEditId = 1024, kListId = 1026;
  static constexpr int kMaxItems = 6000;

  explicit CKbdWizardWnd(CWnd* parent = nullptr);
  ~CKbdWizardWnd() override;

  // Shows the pop-up and runs until it ends; IDOK with chosenKind and
  // chosenText set (kind -1 when no line was selected), else IDCANCEL.
  int DoModal();
  // The first half of DoModal: creates, places and fills the window (the
  // tests drive it from there). FALSE when the window cannot be made.
  BOOL Start();
  void EndDialog(int result);
  bool Ended() const { return m_ended; }
  int Result() const { return m_result; }

  // Rebuilds the list from the edit's text (every text change runs it).
  void FillList();
  // Takes the selected line's item and ends with IDOK.
  void OnOK();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  QLineEdit* Edit() const { return m_edit; }
  QListWidget* List() const { return m_list; }

  // Set by the opener before DoModal.
  std::string text;        // UTF-8, at most 8 characters
  int fullSearch = 0;
  int keepOpen = 0;        // 0: an empty edit closes the pop-up
  int acceptAtStart = 0;   // 1: Enter was typed before the pop-up was shown: pick at once
  POINT anchor{0, 0};      // the lower right corner goes one pixel above and left of it
  // The result.
  int chosenKind = -1;
  std::string chosenText;  // the item's text (GBK codes, keys, ids)

  std::vector<std::int32_t> results;   // candidate numbers, room for 6,000
  int count = 0;
  std::vector<kbd_item> items;         // one per candidate

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QLineEdit* m_edit = nullptr;
  QListWidget* m_list = nullptr;
  std::vector<int> m_lineItems;   // list line -> item
  QEventLoop* m_loop = nullptr;
  // The window that had the keyboard when the pop-up opened: it gets it back
  // as the pop-up closes.
  QPointer<QWidget> m_returnTo;
  bool m_started = false, m_ended = false;
  // A mouse button was pressed in another window of the program while the
  // pop-up was open: its losing the activation is the user's click elsewhere.
  bool m_clickedElsewhere = false;
  bool m_watchingClicks = false;
  int m_result = IDCANCEL;
  bool m_filling = false;
};

// The opener of the views, for WM_CHAR: a digit, a letter, '.' or '?' opens
// the pop-up modally with that character at the view's lower right corner
// (busy is 1 until it ends) and carries out the choice; returns 1. The pop-up
// opens through the UI dispatcher, after this key's handling: until it ends,
// every key typed into another window of the program goes to it in order
// (those before it is shown join its text, Enter picks the first line as soon
// as it is shown, Escape drops it), so no key is lost to the view or typed
// twice. A Chinese character starts or extends the collection of
// g_WizardInput and sets the main window's timer 100 to 10 ms; returns 0.
// Anything else: 0.
int HandleWizardKey(UINT message, WPARAM wParam, CWnd* view, int* busy);
// Timer 100 of the main window: stops it and runs the pop-up with the
// collected text at the lower right corner of the window that received it.
void RunCollectedWizardInput(HWND mainWindow);
// How the opener runs the pop-up (the tests replace it); null restores the
// modal run. Returns the dialog's result.
using KbdWizardRunner = int (*)(CKbdWizardWnd* wnd);
void SetKbdWizardRunner(KbdWizardRunner runner);
