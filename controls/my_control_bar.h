// CMyControlBar: a dockable pane whose docked size the user changes by
// dragging its splitter edge (the edge that faces the frame's centre). It
// carries a skinned close button and small icon buttons that hide, float and
// size it, and fixed commands for one third, two thirds and the whole frame.
// The frame docks it (SetDockSide) and lays it out from GetDockedSize /
// GetDockedWidth; the bar asks the frame to lay out again through
// onRecalcLayout. The base of CTabControlBar. UI thread only.
#pragma once
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/owner_buttons.h"
#include "controls/skin_button.h"

class QRubberBand;

class CMyControlBar : public CWnd {
public:
  // The bar's commands, sent by its buttons or posted by the frame.
  enum : UINT {
    ID_BAR_HIDE = 1000, ID_BAR_FLOAT = 1001, ID_BAR_THIRD = 1002, ID_BAR_TWO_THIRDS = 1003, ID_BAR_WHOLE = 1004,
    ID_BAR_BACK = 1010, ID_BAR_FORWARD = 1011, ID_BAR_HOME = 1012, ID_BAR_CLOSE_BUTTON = 9607
  };
  // The control ids of the frame's dock bars; any other side is floating.
  enum : int { kDockTop = 59419, kDockLeft = 59420, kDockRight = 59421, kDockBottom = 59422, kFloating = 0 };
  static constexpr int kMinSize = 32;
  static constexpr int kSplitterWidth = 3;
  static constexpr int kTitleHeight = 22;

  CMyControlBar();
  ~CMyControlBar() override;

  // Stores width as the docked width and height as the docked height and
  // creates the window (hidden unless style has WS_VISIBLE). FALSE when a
  // button cannot be made.
  virtual BOOL Create(CWnd* parent, UINT id, const char* titleUtf8, int width, int height, DWORD style);
  virtual BOOL IsFloating() const { return !IsDocked(); }
  // Before creation: flat hide and float buttons; the six size and navigation buttons.
  virtual void SetButtonOptions(BOOL flat, BOOL sizeButtons);
  void SetShowGripper(BOOL on) { m_gripper = on ? 1 : 0; }
  BOOL GetShowGripper() const { return m_gripper; }
  void SetCloseButtonRight(BOOL on) { m_closeRight = on ? 1 : 0; }
  BOOL GetCloseButtonRight() const { return m_closeRight; }
  // The button icons: 0 hide, 1 float (vertical), 2 float (horizontal),
  // 3-5 the size commands, 6-8 back, forward, home. Returns the previous list.
  const std::vector<QImage>* SetImageList(const std::vector<QImage>* icons);
  // Default icons drawn in code, 13 x 13.
  static const std::vector<QImage>& DefaultIcons();

  // Command 1004 when set, else 1002.
  void SetFullSize(BOOL full);
  void PostRestoreSize() { PostMessage(WM_COMMAND, ID_BAR_THIRD, 0); }
  // After the frame changed size: applies the whole-frame command again when in full size.
  void ReapplyFullSize();
  BOOL IsFullSize() const { return m_fullSize; }
  int GetDockedSize() const { return m_dockedHeight; }
  int GetDockedWidth() const { return m_dockedWidth; }
  void SetDockedSize(int width, int height) { m_dockedWidth = width; m_dockedHeight = height; }
  SIZE GetFloatingSize() const { return SIZE{m_floatWidth, m_floatHeight}; }

  // Docking, done by the frame.
  void SetDockSide(int side);
  int GetDockSide() const { return m_dockSide; }
  bool IsDocked() const { return m_dockSide >= kDockTop && m_dockSide <= kDockBottom; }
  bool IsHorizontal() const { return m_dockSide == kDockTop || m_dockSide == kDockBottom; }
  bool IsVertical() const { return m_dockSide == kDockLeft || m_dockSide == kDockRight; }

  // The size the frame gives the docked bar: the dock bar's length + 4 (or
  // 32767 stretched) along the edge, the docked size across it.
  SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal, int dockBarLength) const;
  // The client area less the borders and the splitter (what the frame's
  // non-client area would take), and the splitter strip itself.
  RECT GetInnerRect() const;
  RECT GetSplitterRect() const;
  bool IsTracking() const { return m_tracking != 0; }
  // The icon button of a command (1000-1012), or null; the close button.
  CMyButton* GetButton(UINT id);
  CSkinButton& CloseButton() { return m_close; }

  // The frame's side of the bar.
  std::function<void()> onRecalcLayout;                // lay the frame out again (posted to idle time)
  std::function<void()> onHidden;                      // the bar was hidden by command 1000
  std::function<SIZE()> frameClientSize;               // default: the parent's client size
  std::function<SIZE()> screenSize;                    // default: the primary screen
  // The auxiliary pane's default height, used by command 1002 on a horizontal bar.
  void SetDefaultDockedHeight(int h) { m_defaultHeight = h; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  // The bar's own layout after a size change (cx, cy the window size).
  virtual void OnBarLayout(int cx, int cy);
  // Commands the bar itself does not handle (1010-1012 go here).
  virtual BOOL OnBarCommand(UINT id);
  virtual void PaintBar(CDC* dc, const RECT& client);
  void RequestLayout();

private:
  void LayoutButtons();
  void OnSizeCommand(UINT id);
  void OnFloatToggle();
  void BeginTrack(POINT p);
  void EndTrack(bool commit);
  int Along(POINT p) const { return IsHorizontal() ? p.y : p.x; }
  SIZE FrameClient() const;
  SIZE Screen() const;

  int m_tracking = 0;
  int m_gripper = 1;
  int m_buttons = 1;
  int m_dockSide = kFloating;
  int m_lastDockSide = kDockLeft;
  int m_minWidth = kMinSize, m_minHeight = kMinSize;
  int m_dockedWidth = 200, m_dockedHeight = 200;
  int m_floatWidth = 900, m_floatHeight = 386;
  int m_trackStart = 0, m_trackNow = 0;
  void ShowTrackBand();
  QPointer<QRubberBand> m_band;   // where the splitter would go, on the frame
  std::unique_ptr<CMyButton> m_iconButtons[8];   // 1000, 1001, 1002, 1003, 1004, 1010, 1011, 1012
  CSkinButton m_close;
  const std::vector<QImage>* m_icons = nullptr;
  int m_flat = 1, m_sizeButtons = 0;
  int m_fullSize = 0;
  int m_closeRight = 1;
  int m_defaultHeight = 160;
  std::string m_title;
};
