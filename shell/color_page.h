// CColorPage: the colour page "配色" of the options sheet. The user picks one
// of the schemes of scheme.dat, or changes single colours, which makes a
// copy of the shown scheme into the user's own scheme 0 ("自定义"). What OK
// does with the choice is in plain functions the tests call. UI thread only.
#pragma once
#include <string>

#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"
#include "shell/color_schemes.h"

class CMainFrame;

// The scheme entries the page offers, in the order of its swatches.
constexpr int kColorPageEntries = 17;
struct color_page_entry {
  int entry;          // index into scheme_record::colors
  int also;           // a second entry set with it (the quote lists' own), -1 none
  const char* name;   // UTF-8
};
extern const color_page_entry kColorPageEntry[kColorPageEntries];

// What the page leaves behind: the chosen scheme and the user's own scheme.
struct color_choice {
  int chosen = 0;
  scheme_record custom = {};
  int edited = 0;   // a colour was changed on the page
};
// The choice as the schemes stand now (the current scheme, scheme 0).
color_choice ReadColorChoice();
// Copies a change of entry (0..35) to colour into the choice: the scheme
// shown (chosen) becomes the user's own with that one colour changed, and
// the user's own is chosen. Other entries are ignored.
void EditChoiceColor(color_choice& c, int entry, COLORREF colour);
// Takes the choice into g_SchemeTable; 1 when the current scheme's colours
// or its index changed (the caller then redistributes and saves).
int ApplyColorChoice(const color_choice& c);
// After ApplyColorChoice returned 1: distributes the current scheme, has the
// drawing kit rebuild its objects and every open view and the frame's bars
// draw again, then writes scheme.dat. 0 when the file could not be written
// or was not readable at the start (then it is kept as it is); the user is
// told, and the new colours stay for this run.
int TakeNewColors(CMainFrame* frame);
// The drawing kit rebuilds its pens, brushes and fonts from the look settings
// as they are now, and every open view and the frame's bars draw again.
void RedrawWithNewLook(CMainFrame* frame);

class CColorPage : public CPropertyPage {
public:
  enum : UINT { IDD = 306, IDC_SCHEMES = 1301, IDC_SCHEME_LABEL = 1302, IDC_PREVIEW = 1303, IDC_SWATCH1 = 1310,
                IDC_NAME1 = 1330, IDC_NOTE = 1350 };

  CColorPage();
  BOOL OnInitDialog() override;
  // 应用: the choice is taken at once (as OK takes it), the sheet stays open.
  BOOL OnApply() override;
  // Takes the page's choice as the sheet's OK or Apply does; 1 when the
  // colours changed.
  int TakeChoice(CMainFrame* frame);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The colour of entry (0..35) of the scheme the page shows.
  COLORREF ShownColor(int entry) const;
  // A scheme chosen in the list (index into g_SchemeTable).
  void ChooseScheme(int index);
  // A left click on swatch i (0..kColorPageEntries-1): the colour dialog.
  void OnSwatch(int i);
  static RECT SwatchRect(int i);

  CListBox& Schemes() { return m_schemes; }
  color_choice m_choice;

  // A swatch or the preview: draws from the page's shown scheme.
  class CColorBox : public CWnd {
  public:
    CColorPage* page = nullptr;
    int slot = -1;   // swatch index; -1 the preview
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };
  CColorBox& Swatch(int i) { return m_swatches[i]; }
  CColorBox& Preview() { return m_preview; }

private:
  void Redraw();
  CListBox m_schemes;
  CStatic m_label;
  CColorBox m_preview;
  CColorBox m_swatches[kColorPageEntries];
  CStatic m_names[kColorPageEntries];
  CStatic m_note;
};
