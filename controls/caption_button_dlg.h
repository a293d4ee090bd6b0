// CCaptionButtonDlg: a dialog base that draws up to two labelled image
// buttons into its own title bar, left of the system buttons, with hover and
// press looks; a derived dialog creates them in InitCaptionButtons and
// answers OnCaptionButton1 / OnCaptionButton2. CCaptionButton is one such
// button. The window system draws this platform's title bars, so the dialog
// keeps its title strip at the top of its own area (kTitleHeight pixels,
// "window coordinates" below) and feeds its mouse there to the title-bar
// handling. UI thread only.
#pragma once
#include <QImage>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class CCaptionButtonDlg;

class CCaptionButton {
public:
  enum : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
  enum : int { kPush = 0, kToggle = 1 };

  CCaptionButton() = default;
  virtual ~CCaptionButton() = default;

  // The images (count across the strip, the mask colour transparent), the
  // type, the owner, the checked state of a toggle button and the text.
  void Create(const QImage& strip, int count, COLORREF mask, int type, CCaptionButtonDlg* owner, BOOL checked,
              const std::string& textUtf8);
  // A push button takes 0-3, a toggle button 0-7 (plus 4 while checked); others change nothing.
  void SetState(int index);
  int GetState() const { return m_image >= 4 ? m_image - 4 : m_image; }
  int GetImage() const { return m_image; }
  void SetChecked(BOOL on);
  BOOL IsChecked() const { return m_checked; }
  void SetVisible(BOOL on);
  BOOL IsVisible() const { return m_visible; }
  bool IsEnabled() const { return GetState() != kDisabled; }
  bool IsCreated() const { return m_owner != nullptr; }
  const std::string& GetText() const { return m_text; }
  RECT m_rect{};        // in the owner's window coordinates
  int m_pressed = 0;    // 1 between a press on the button and the release
  // Draws the current image and the text into the owner's context.
  void Draw(CDC* dc) const;

private:
  CCaptionButtonDlg* m_owner = nullptr;
  int m_image = 0;
  BOOL m_checked = FALSE;
  BOOL m_visible = FALSE;
  std::vector<QImage> m_images;
  int m_type = kPush;
  std::string m_text;
};

class CCaptionButtonDlg : public CDialog {
public:
  static constexpr int kTitleHeight = 22;
  // The title bar's metrics: frame width and height, caption height, the
  // system buttons' width and height.
  struct caption_metrics {
    int frameX = 0, frameY = 0, caption = kTitleHeight, buttonX = 18, buttonY = 16;
  };
  enum : UINT { kTimer1 = 254, kTimer2 = 253 };

  explicit CCaptionButtonDlg(UINT templateId = 0, CWnd* parent = nullptr);
  ~CCaptionButtonDlg() override;

  virtual void OnCaptionButton1() {}
  virtual void OnCaptionButton2() {}
  virtual void InitCaptionButtons() {}
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Whether the dialog has a title bar (default on); without one it is a plain dialog.
  void SetHasTitleBar(bool on) { m_hasTitle = on; }
  // Places the buttons in the title bar (the geometry of WM_NCPAINT).
  void LayoutCaptionButtons();
  caption_metrics m_metrics;
  bool m_sysMenu = true, m_minMaxBox = false;
  CCaptionButton m_button1, m_button2;
  // The cursor in window coordinates (tests set it; default the real one).
  std::function<POINT()> cursorPos;

protected:
  void RepaintButtons();

private:
  CCaptionButton* HitButton(POINT p);
  void OnTitleMouseMove(POINT p);
  bool OnTitleButtonDown(POINT p);
  void OnTimerTick(UINT id);
  POINT CursorInWindow() const;

  int m_inRepaint = 0;
  bool m_hasTitle = true;
};
