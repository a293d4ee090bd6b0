// CProgressWnd: the small modeless pop-up that long computations on the UI
// thread show while they run - a text line, a colour progress bar and a
// cancel button " 取消 ", with the title followed by the percentage done
// ("%s [%d%%]"). The computation steps it and pumps the event queue through
// PeekAndPump, which reports a cancel (button or Esc). Optionally modal: the
// main window is disabled until the window goes. UI thread only.
//
//   CProgressWnd progress(nullptr, "正在计算，请稍等...", TRUE);
//   progress.GoModal("Progress", FALSE);
//   progress.SetRange(0, n, 1);
//   for (int i = 0; i < n; ++i) {
//     progress.SetText("%s", name[i]);
//     progress.StepIt();
//     if (i % 10 == 0 && progress.PeekAndPump(TRUE)) break;   // cancelled
//   }
#pragma once
#include <memory>
#include <string>
#include "controls/color_progress_ctrl.h"
#include "platform/gui/window.h"

// A one-line text label (no prefix, no word wrap).
class CPlainStatic : public CWnd {
public:
  void SetFont(CFont* font) { m_font = font; }
  void SetText(const std::string& textUtf8);
  const std::string& GetText() const { return m_text; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  CFont* m_font = nullptr;
  std::string m_text;
};

// A push button that sends WM_COMMAND (its id) to its parent when clicked.
class CPlainButton : public CWnd {
public:
  void SetFont(CFont* font) { m_font = font; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  CFont* m_font = nullptr;
  bool m_down = false;
};

class CProgressWnd : public CWnd {
public:
  static constexpr UINT kTextId = 11;
  static constexpr UINT kBarId = 501;
  static constexpr UINT kCancelId = 10;

  CProgressWnd();   // not created yet
  // Sets the defaults, takes the title and creates the window at once.
  CProgressWnd(CWnd* parent, const char* title, BOOL smooth);
  ~CProgressWnd() override;   // DestroyWindow

  // The owner is parent, else the main window. FALSE when a window cannot be created.
  BOOL Create(CWnd* parent, const char* title, BOOL smooth);
  // Creates the window (with the main window as parent) when there is none
  // (the title is used only then), disables the main window and becomes modal.
  BOOL GoModal(const char* title = "Progress", BOOL smooth = TRUE);

  // Only while the window exists: the bar's range, then the step.
  void SetRange(int lower, int upper, int step = 1);
  int SetStep(int step);          // the previous step
  // The bar's previous position; without a window only the stored position.
  int SetPos(int pos);
  int StepIt();
  // Formats into 512 bytes and shows it in the text line (only while the window exists).
  void SetText(const char* format, ...);
  // Lets queued events through; non-zero once cancelled (at once when already).
  int PeekAndPump(BOOL cancelOnEsc = TRUE);
  void Show();
  void Hide();
  // Ends the modal state (enabling the main window again), then destroys the window.
  BOOL DestroyWindow();

  bool IsCancelled() const { return m_cancelled != 0; }
  bool IsModal() const { return m_modal != 0; }
  bool IsCreated() const { return m_created; }
  const std::string& GetTitle() const { return m_title; }
  CColorProgressCtrl* GetBar() { return &m_bar; }
  CPlainStatic* GetTextLine() { return &m_text; }
  CPlainButton* GetCancelButton() { return &m_cancel; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void OnCancel();
  void SetWindowSize(int lines, int width);
  CWnd* MainWindow() const;

  int m_cancelled = 0;
  int m_modal = 0;
  int m_position = 0;
  int m_lastPercent = -1;
  int m_step = 1;
  int m_upper = 100;
  int m_lower = 0;
  int m_lines = 2;
  CPlainStatic m_text;
  CColorProgressCtrl m_bar;
  CPlainButton m_cancel;
  std::string m_title = "Progress";
  std::string m_cancelLabel = " 取消 ";
  CFont m_font;
  bool m_created = false;
  bool m_pumping = false;
  BOOL m_cancelOnEsc = TRUE;
};
