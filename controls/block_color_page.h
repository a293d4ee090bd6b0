// CBlockColorPage: the page "用户板块颜色" of the sheet "用户板块设置": eight
// slots, each a colour swatch and the name of the list bound to it; the
// securities of a bound list show their names in its colour. The page edits
// g_BlockColors in place (the sheet's owner writes block.clr and rebuilds the
// caches when the sheet closes, with OK or Cancel). UI thread only.
#pragma once
#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"

class CBlockColorPage : public CPropertyPage {
public:
  enum : UINT { IDD = 818, IDC_SWATCH1 = 1946, IDC_NAME1 = 1957, IDC_NOTE = 1965 };

  CBlockColorPage();

  // The swatch and name rectangles of slot i (0..7) in page coordinates.
  static RECT SwatchRect(int i);
  static RECT NameRect(int i);
  // A left click on swatch i: the colour dialog; on name i: the chooser.
  void OnSwatch(int i);
  void OnName(int i);
  // A right click on name i frees the slot.
  void ClearSlot(int i);
  // The name text shown for slot i (UTF-8).
  std::string NameText(int i) const;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The swatch of a slot: a small window filled with the slot's colour that
  // reports a left click to the page.
  class CSwatch : public CWnd {
  public:
    int slot = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };
  CSwatch& Swatch(int i) { return m_swatches[i]; }
  CStatic& NameCtrl(int i) { return m_names[i]; }

protected:
  // Clicks on the names (left: choose, right: free the slot).
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void UpdateName(int i);
  CSwatch m_swatches[8];
  CStatic m_names[8];
  CStatic m_note;
};
