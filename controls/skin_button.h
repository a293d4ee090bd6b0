// CSkinButton: the program's bitmap button. Its face is cut from skin
// bitmaps (left end, right end, stretched middle) for each of three looks
// (normal, pressed, hover); a caption is drawn over it in a per-look colour.
// Clicks are posted to the parent as UM_SKINBUTTON_CLICKED (wParam 0,
// lParam = the notification id). CCaptionText: a text its owner draws into a
// rectangle. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/window.h"

inline constexpr UINT UM_SKINBUTTON_HOVER = 2024;
inline constexpr UINT UM_SKINBUTTON_CLICKED = 2025;
inline constexpr UINT UM_SKINBUTTON_REPEAT = 2026;

// Loads a bitmap resource by name (the current resource handle first, then
// the program's own table) into bmp; FALSE when there is none or it is no
// readable picture.
BOOL LoadSkinBitmap(const char* name, CBitmap* bmp);
// The region of every pixel of bmp whose colour is not transparent, at (x, y).
void BitmapToRegion(const CBitmap& bmp, COLORREF transparent, int x, int y, CRgn* out);

class CSkinButton : public CWnd {
public:
  enum Type { kPush = 0, kTab = 2, kMenu = 3 };
  enum Look { kNormal = 0, kHover = 1, kPressed = 2 };

  CSkinButton();
  CSkinButton(UINT id, const std::string& textUtf8, int type, int align = 0, int region = 1,
              COLORREF transparent = RGB(0, 255, 0));
  void Init(UINT id, const std::string& textUtf8, int type, int align, int region, COLORREF transparent);
  // A button of a bar (the caption bar's menus and functions) leaves the
  // keyboard with the page: a click does not take the focus.
  void SetTakesFocus(bool takes);

  // Nine names (each may be null): normal left, right, middle; pressed left,
  // right, middle; hover left, right, middle. A name that does not load leaves its slot empty.
  void LoadBitmapsByName(const char* const names[9]);
  void CopyBitmaps(const CBitmap* const bitmaps[9]);
  CSkinButton& SetTextColors(COLORREF normal, COLORREF pressed, COLORREF hover);
  CSkinButton& SetFontStyles(int normal, int pressed, int hover);
  CSkinButton& SetFontSizes(int normal, int pressed, int hover);
  CSkinButton& SetMargins(int ndx, int ndy, int pdx, int pdy, int hdx, int hdy);
  CSkinButton& SetFrameColors(COLORREF topLeft, COLORREF bottomRight);
  CSkinButton& SetTooltipText(const std::string& textUtf8);
  void SetText(const std::string& textUtf8);
  const std::string& GetText() const { return m_text; }
  void SetCheck(int checked);
  int GetCheck() const { return m_checked; }
  int GetLook() const { return m_state; }
  UINT GetNotifyId() const { return m_notifyId; }
  // Draws extra decoration after the face (the login window's focus frame).
  void SetFocusPainter(std::function<void(CSkinButton*, CDC*, const RECT&)> painter) { m_focusPainter = std::move(painter); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Paint();
  void Refresh();
  int DrawLook() const { return (m_type == kTab && m_checked) ? kPressed : m_state; }
  bool PointInside(POINT p) const;
  void Click();

  UINT m_notifyId = 0;
  bool m_trackingNeeded = true;
  bool m_buttonDown = false;
  bool m_takesFocus = true;
  CBitmap m_bitmaps[9];
  COLORREF m_textColor[3] = {0, 0, 0};
  int m_fontStyle[3] = {0, 0, 0};
  int m_fontSize[3] = {12, 12, 12};
  int m_type = kPush;
  int m_state = kNormal;
  std::string m_text;
  int m_checked = 0;
  int m_align = 0;
  int m_region = 1;
  COLORREF m_transparent = RGB(0, 255, 0);
  std::string m_tooltip;
  int m_margins[6] = {0, 0, 0, 0, 0, 0};
  COLORREF m_frameTopLeft = RGB(128, 128, 128);
  COLORREF m_frameBottomRight = RGB(255, 255, 255);
  std::function<void(CSkinButton*, CDC*, const RECT&)> m_focusPainter;
};

// A text that its owner window draws into a rectangle of the owner.
class CCaptionText {
public:
  void SetOwner(CWnd* owner) { m_owner = owner; }
  void SetRect(int l, int t, int r, int b) { m_rect = RECT{l, t, r, b}; }
  void SetRect(const RECT& r) { m_rect = r; }
  void GetRect(RECT* out) const { *out = m_rect; }
  const RECT& Rect() const { return m_rect; }
  void SetColor(COLORREF c) { m_color = c; }
  COLORREF GetColor() const { return m_color; }
  void SetText(const std::string& textUtf8);
  const std::string& GetText() const { return m_text; }
  void Draw(CDC* dc, UINT format) const;
  void DrawWithFont(CDC* dc, UINT format, COLORREF color, int height, const char* face, int weight = FW_NORMAL) const;

private:
  RECT m_rect{};
  std::string m_text;
  COLORREF m_color = 0;
  CWnd* m_owner = nullptr;
};
