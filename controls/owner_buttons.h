// The small owner-drawn buttons: CMyButton (flat icon button of the control
// bars, sunken while pressed, a raised hot edge while the mouse is over it),
// CFlatButton (flat push button with hover edge, icons and six colours, and a
// checkbox mode), CIconButton (16 x 16 icon on a coloured face),
// CFlatTextButton (framed text button with a "current" mark) and
// CColorButton (a colour swatch). Each paints itself and tells its parent of
// a click with WM_COMMAND (MAKEWPARAM(id, kButtonClicked), the button's
// handle). Icons are images (the image list's picture of the button). UI
// thread only.
#pragma once
#include <QImage>
#include <string>

#include "platform/gui/window.h"

// The notification code of a click in WM_COMMAND's high word.
inline constexpr UINT kButtonClicked = 0;

// The common press-and-release behaviour: a click is a release inside after a press inside.
class COwnerButton : public CWnd {
public:
  BOOL Create(const char* textUtf8, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  bool IsPressed() const { return m_pressed; }
  bool IsHot() const { return m_hot; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  virtual void Draw(CDC* dc, const RECT& r) = 0;
  virtual void OnClicked() {}
  virtual void OnHotChanged() {}
  void SetHot(bool hot);
  bool CursorInside() const;
  bool m_pressed = false;   // held down with the cursor inside
  bool m_down = false;      // held down
  bool m_hot = false;
};

class CMyButton : public COwnerButton {
public:
  // The button's picture, drawn over the whole client area.
  virtual void SetIcon(const QImage& icon, int width, int height);
  // Draws the button non-flat (a raised edge at rest).
  void SetFlat(bool flat) { m_flat = flat; }
  // Whether any CMyButton shows its hot edge now (one flag for all of them).
  static bool HotEdgeShown() { return s_hotEdge != nullptr; }
  static const CMyButton* HotEdgeOwner() { return s_hotEdge; }
  ~CMyButton() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // One tick of the hot-edge timer (the 10 ms timer 1); tests call it directly.
  void HotTick();

protected:
  void Draw(CDC* dc, const RECT& r) override;

private:
  QImage m_icon;
  int m_iconW = 0, m_iconH = 0;
  bool m_flat = true;
  static const CMyButton* s_hotEdge;
};

class CFlatButton : public COwnerButton {
public:
  enum : int { kImageLeft = 0, kImageTop = 1, kImageRight = 2 };
  void SetIcon(const QImage& hot, const QImage& normal);
  void SetAlign(int alignment, BOOL repaint);
  // 0, or 3 for an index above 5. Colours: 0 background hot, 1 text hot,
  // 2 background normal, 3 text normal, 4 background focus, 5 text focus.
  int SetColor(BYTE index, COLORREF colour, BOOL repaint);
  COLORREF GetColor(BYTE index) const { return index < 6 ? m_colors[index] : 0; }
  void SetDefaultColors(BOOL repaint);
  void SetDrawBorder(BOOL on, BOOL repaint);
  void SetDrawTransparent(BOOL on) { m_transparent = on ? 1 : 0; }
  void SetCheckBox(BOOL on) { m_checkBox = on ? 1 : 0; }
  bool IsTicked() const { return m_ticked != 0; }
  // Whether the last paint drew the text (it is left out when it does not fit).
  bool TextDrawn() const { return m_textDrawn; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void Draw(CDC* dc, const RECT& r) override;
  void OnClicked() override;
  virtual void OnDrawBackground(CDC* dc, const RECT* r);
  virtual void OnDrawBorder(CDC* dc, const RECT* r);

private:
  int m_transparent = 0;
  int m_checkBox = 0;
  int m_align = kImageLeft;
  int m_drawBorder = 1;
  COLORREF m_colors[6] = {RGB(128, 128, 128), 0, RGB(128, 128, 128), 0, RGB(128, 128, 128), 0};
  int m_ticked = 0;
  QImage m_hotIcon, m_normalIcon;
  bool m_textDrawn = false;
};

class CIconButton : public COwnerButton {
public:
  void SetIcon(const QImage& icon);
  void SetDrawFrame(BOOL on);
  void SetColors(COLORREF face, COLORREF hover, COLORREF disabled) { m_face = face; m_hover = hover; m_disabled = disabled; }

protected:
  void Draw(CDC* dc, const RECT& r) override;

private:
  QImage m_icon;
  bool m_frame = true;
  COLORREF m_face = RGB(240, 240, 240), m_hover = RGB(181, 189, 214), m_disabled = RGB(132, 132, 132);
};

class CFlatTextButton : public COwnerButton {
public:
  void SetTextColor(COLORREF c);
  void SetHoverBkColor(COLORREF c);
  void SetHoverTextColor(COLORREF c);
  void SetCurrent(BOOL on);
  BOOL IsCurrent() const { return m_current; }

protected:
  void Draw(CDC* dc, const RECT& r) override;

private:
  BOOL m_current = FALSE;
  COLORREF m_face = RGB(240, 240, 240), m_text = RGB(0, 0, 0);
  COLORREF m_hoverFace = RGB(240, 240, 240), m_hoverText = RGB(255, 255, 255);
};

class CColorButton : public COwnerButton {
public:
  // Returns the previous colour.
  COLORREF SetColor(COLORREF c);
  COLORREF GetColor() const { return m_color; }
  void Redraw() { Invalidate(); }

protected:
  void Draw(CDC* dc, const RECT& r) override;

private:
  COLORREF m_color = RGB(255, 255, 255);
};
