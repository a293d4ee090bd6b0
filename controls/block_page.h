// CBlockPage: the page "用户板块管理" of the sheet "用户板块设置", where the
// user keeps his lists: the favourites, the condition stocks and the user
// sectors on the left, the securities of the chosen list on the right;
// sectors are created, deleted, renamed and moved, securities added (the
// keyboard spirit), removed, moved, exported and imported as .EBK files and
// picked out of a piece of text. The sheet's owner writes what the page
// leaves behind (current, the members and the two flags) when it closes.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"

class CBlockPage : public CPropertyPage {
public:
  enum : UINT {
    IDD = 248,
    IDC_NEW = 257, IDC_DELETE_BLOCK = 258, IDC_RENAME = 259,
    IDC_BLOCK_UP = 1594, IDC_BLOCK_DOWN = 1595,
    IDC_ADD = 1011, IDC_REMOVE = 1010, IDC_CLEAR = 1012,
    IDC_IMPORT = 911, IDC_EXPORT = 910, IDC_IMPORT_TEXT = 912,
    IDC_STOCK_UP = 1592, IDC_STOCK_DOWN = 1593,
    IDC_MEMBERS = 1028, IDC_SECTORS = 1029, IDC_LABEL = 1034
  };
  static constexpr int kMaxRows = 402;

  CBlockPage();

  // Left behind for the sheet's owner.
  int current = -1;             // the list shown: 0 favourites, 1 condition stocks, n + 2 user sector n
  std::vector<std::int32_t> members;   // stock numbers, at most 6,000
  int membersModified = 0;      // the members differ from the list's file
  int sectorsChanged = 0;       // a user sector was created, deleted, renamed or moved
  int busy = 0;                 // the keyboard spirit is open for adding

  // The list's file into the members (keys of unknown securities skipped,
  // at most 6,000); a missing file gives none.
  void LoadMembers(int listNumber);
  // The members into the list's file (replaced atomically); 0 after telling
  // the user "不能打开板块股文件!不能将选股结果存盘!" (also when the shown
  // list's file is there but could not be read: it is never written over).
  int SaveMembers(int listNumber);

  // The button handlers (the tests call them as a click does).
  void OnSelectSector(int row);
  void OnNewBlock();
  void OnDeleteBlock();
  void OnRenameBlock();
  void MoveBlock(int up);
  // Adds the security of a keyboard-spirit choice (kind 0: market digit and
  // code; 20 and up: extended market kind - 20, two digits and the code).
  // 1 when it was appended.
  int AddChoice(int kind, const std::string& text);
  void OnAdd(const std::string& firstChar = "");
  void OnRemove();
  void OnClear();
  void MoveStock(int up);
  void OnExport();
  void OnImport();
  void OnImportText();
  // Appends the securities the recogniser finds in the text (GBK bytes) that
  // are not members yet; the number appended.
  int ImportFromText(const std::string& gbkText);

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CListCtrl& MemberList() { return m_members; }
  CListCtrl& SectorList() { return m_sectors; }
  CColorLabel& Label() { return m_label; }
  CButton* Button(UINT id);
  const std::vector<std::string>& RowNames() const { return m_names; }
  int SelectedSector() const { return m_sectors.GetNextItem(-1, LVNI_SELECTED); }
  void SelectSector(int row);
  // The member rows as the user sees them (UTF-8 names).
  std::vector<std::string> MemberNames() const;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void FillSectors();
  void RefreshMembers();
  void UpdateLabel();
  void EnableMemberButtons(BOOL on);
  bool AppendMember(int stockNumber);

  std::vector<std::string> m_names;   // sector rows (UTF-8)
  CImageList m_memberImages, m_sectorImages;
  CListCtrl m_members, m_sectors;
  CColorLabel m_label;
  CStatic m_labelCaption;
  CButton m_buttons[15];
  bool m_filling = false;
  bool m_unreadable = false;   // the shown list's file exists but could not be read
};

// The sheet "用户板块设置": the user sector page first, the colour page
// second. Afterwards: with OK and changed members the shown list's file is
// written and the active view told to reload its list; with OK or Cancel
// block.clr is written and the caches rebuilt, and after a change of the
// sector list block.cfg is written, the trees, grid tabs and grids follow.
// Returns IDOK or IDCANCEL.
int RunBlockSheet(CWnd* owner);
