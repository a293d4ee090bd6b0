// The common dialogs: file open and save with filters, folder browser,
// colour and font choice; and a hook with which tests (and tools without a
// display) answer them.
//
//   CFileDialog dlg(FALSE, "txt", "export.txt", OFN_OVERWRITEPROMPT,
//                   "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", frame);
//   if (dlg.DoModal() == IDOK) Save(dlg.GetPathName());
//
//   CCommonDialogHook hook([](common_dialog_request& r) { r.path = "/tmp/a.txt"; return IDOK; });
//
// Without a hook on the offscreen platform every dialog answers IDCANCEL at
// once. Paths and texts are UTF-8. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

enum : DWORD {
  OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
  OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000
};
enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CF_SCREENFONTS = 0x1, CF_EFFECTS = 0x100, CF_INITTOLOGFONTSTRUCT = 0x40 };

// What a common dialog asks, and what the answer fills in.
struct common_dialog_request {
  enum kind_t { OPEN, SAVE, FOLDER, COLOR, FONT } kind = OPEN;
  std::string title;
  std::string filter;                   // the caller's "text|pattern|...||" form
  std::string initialDir, initialName;
  std::string defaultExt;
  DWORD flags = 0;
  // Answers:
  std::string path;                     // OPEN / SAVE / FOLDER
  std::vector<std::string> paths;       // OPEN with OFN_ALLOWMULTISELECT
  int filterIndex = 1;                  // 1-based, as the caller's filter
  COLORREF color = 0;                   // COLOR (in: the initial colour); FONT: the text colour
  LOGFONT font{};                       // FONT (in: the initial font)
};
// Answers every common dialog while the object lives (IDOK or IDCANCEL).
class CCommonDialogHook {
public:
  explicit CCommonDialogHook(std::function<int(common_dialog_request&)> fn);
  ~CCommonDialogHook();
  CCommonDialogHook(const CCommonDialogHook&) = delete;
  CCommonDialogHook& operator=(const CCommonDialogHook&) = delete;
  const std::vector<common_dialog_request>& Requests() const { return m_requests; }

private:
  std::function<int(common_dialog_request&)> m_fn;
  std::vector<common_dialog_request> m_requests;
};
// Runs the hook or the Qt dialog; IDOK or IDCANCEL.
int RunCommonDialog(common_dialog_request& r, CWnd* parent);
// The caller's filter as Qt's name filters: "文本文件 (*.txt)" for each pair.
std::vector<std::string> ConvertFileFilter(const std::string& filter);

class CFileDialog {
public:
  CFileDialog(BOOL openFileDialog, const char* defExt = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr, CWnd* parent = nullptr);
  int DoModal();   // IDOK or IDCANCEL
  void SetTitle(const std::string& t) { m_req.title = t; }
  void SetInitialDir(const std::string& d) { m_req.initialDir = d; }
  std::string GetPathName() const { return m_req.path; }
  std::string GetFileName() const;    // with extension
  std::string GetFileExt() const;     // without the dot
  std::string GetFileTitle() const;   // without extension
  std::string GetFolderPath() const;
  std::vector<std::string> GetPathNames() const { return m_req.paths.empty() && !m_req.path.empty() ? std::vector<std::string>{m_req.path} : m_req.paths; }
  int GetFilterIndex() const { return m_req.filterIndex; }
  void SetFilterIndex(int i) { m_req.filterIndex = i; }

private:
  common_dialog_request m_req;
  CWnd* m_parent;
};

// The folder browser: the chosen folder, or "" when cancelled.
std::string BrowseForFolder(CWnd* parent, const std::string& title, const std::string& initialDir = "");

class CColorDialog {
public:
  explicit CColorDialog(COLORREF init = 0, DWORD flags = 0, CWnd* parent = nullptr);
  int DoModal();
  COLORREF GetColor() const { return m_req.color; }

private:
  common_dialog_request m_req;
  CWnd* m_parent;
};

class CFontDialog {
public:
  explicit CFontDialog(const LOGFONT* init = nullptr, DWORD flags = CF_SCREENFONTS, CWnd* parent = nullptr);
  int DoModal();
  void GetCurrentFont(LOGFONT* lf) const { if (lf) *lf = m_req.font; }
  std::string GetFaceName() const { return m_req.font.lfFaceName; }
  int GetSize() const;   // tenths of a point
  COLORREF GetColor() const { return m_req.color; }
  BOOL IsBold() const { return m_req.font.lfWeight >= 700; }
  BOOL IsItalic() const { return m_req.font.lfItalic != 0; }

private:
  common_dialog_request m_req;
  CWnd* m_parent;
};
