// The common dialogs over Qt's file, colour and font dialogs, with the test hook.
#include "platform/gui/common_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <cstring>

namespace {
// Carries out the common dialogs by passing one common_dialog_request through RunCommonDialog,
// which reads the question from it and writes the answer back into it. The dialog classes fill the
// request in their constructors, and DoModal runs it; their getters then read the answer from that
// same request. An installed hook is asked before any Qt dialog and sees the same request, so
// callers take the same path either way. On cancel, the Qt branches leave the request's answer
// fields as they were.
std::function<int(common_dialog_request&)>& Hook() {
  static auto* h = new std::function<int(common_dialog_request&)>;
  return *h;
}
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }

// The end of the string counts as a separator, so a last part without a closing '|' is kept too.
// Empty parts are then dropped from the end only: "a|*.a||" splits into "a", "*.a", "", "" and
// leaves two.
std::vector<std::string> Split(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= filter.size(); ++i)
    if (i == filter.size() || filter[i] == '|') {
      parts.push_back(filter.substr(start, i - start));
      start = i + 1;
    }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  return parts;
}

QWidget* ParentWidget(CWnd* p) { return p ? p->window() : nullptr; }
}  // namespace

// Walks the parts in pairs of name and pattern; a last name without a pattern is dropped.
// "Text(*.txt;*.log)|*.txt;*.log||" gives "Text (*.txt *.log)", as Qt separates patterns by
// spaces.
std::vector<std::string> ConvertFileFilter(const std::string& filter) {
  std::vector<std::string> parts = Split(filter), out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string pat = parts[i + 1];
    for (auto& c : pat)
      if (c == ';') c = ' ';
    std::string name = parts[i];
    size_t paren = name.find('(');   // "文本文件(*.txt)": Qt reads the patterns from the parentheses
    if (paren != std::string::npos) name = name.substr(0, paren);
    out.push_back(name + " (" + pat + ")");
  }
  return out;
}

CCommonDialogHook::CCommonDialogHook(std::function<int(common_dialog_request&)> fn) : m_fn(std::move(fn)) {
  // The stored function captures this, so it must not outlive the object; the destructor clears it
  // for that reason.
  Hook() = [this](common_dialog_request& r) {
    // Recorded before m_fn runs, so Requests() holds what was asked and not what the hook
    // answered.
    m_requests.push_back(r);
    return m_fn ? m_fn(r) : IDCANCEL;
  };
}
CCommonDialogHook::~CCommonDialogHook() { Hook() = nullptr; }

int RunCommonDialog(common_dialog_request& r, CWnd* parent) {
  if (Hook()) {
    int res = Hook()(r);
    // Any hook result other than IDOK counts as a cancel.
    return res == IDOK ? IDOK : IDCANCEL;
  }
  // Tested after the hook, so a hook can still answer on the offscreen platform, where a modal
  // dialog would wait for input that no user can give.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return IDCANCEL;
  QWidget* pw = ParentWidget(parent);
  switch (r.kind) {
    case common_dialog_request::OPEN:
    case common_dialog_request::SAVE: {
      QFileDialog d(pw, Q(r.title));
      d.setAcceptMode(r.kind == common_dialog_request::OPEN ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      d.setFileMode(r.kind == common_dialog_request::SAVE ? QFileDialog::AnyFile
                    : (r.flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                        : QFileDialog::ExistingFile);
      QStringList filters;
      for (auto& f : ConvertFileFilter(r.filter)) filters << Q(f);
      if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // The caller's index is 1-based and may be out of range: with two filters, 0 becomes 1 and
        // 5 becomes 2. The - 1 below turns it into a list index.
        int i = std::clamp(r.filterIndex, 1, (int)filters.size());
        d.selectNameFilter(filters[i - 1]);
      }
      if (!r.initialDir.empty()) d.setDirectory(Q(r.initialDir));
      if (!r.initialName.empty()) d.selectFile(Q(r.initialName));
      if (!r.defaultExt.empty()) d.setDefaultSuffix(Q(r.defaultExt));
      // Qt asks before overwriting by default, so the question has to be switched off when the
      // flag is missing.
      if (!(r.flags & OFN_OVERWRITEPROMPT)) d.setOption(QFileDialog::DontConfirmOverwrite);
      if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return IDCANCEL;
      // A request can be run more than once; without the clear, the files of an earlier run would
      // stay in the list.
      r.paths.clear();
      for (const QString& f : d.selectedFiles()) r.paths.push_back(f.toStdString());
      r.path = r.paths.front();
      r.filterIndex = (int)filters.indexOf(d.selectedNameFilter()) + 1;
      return IDOK;
    }
    case common_dialog_request::FOLDER: {
      QString dir = QFileDialog::getExistingDirectory(pw, Q(r.title), Q(r.initialDir));
      if (dir.isEmpty()) return IDCANCEL;
      r.path = dir.toStdString();
      return IDOK;
    }
    case common_dialog_request::COLOR: {
      QColor c = QColorDialog::getColor(QColor(GetRValue(r.color), GetGValue(r.color), GetBValue(r.color)), pw, Q(r.title));
      if (!c.isValid()) return IDCANCEL;
      r.color = RGB((unsigned)c.red(), (unsigned)c.green(), (unsigned)c.blue());
      return IDOK;
    }
    case common_dialog_request::FONT: {
      QFont init(QString::fromUtf8(r.font.lfFaceName));
      // Only the size of lfHeight counts, so -16 and 16 both give 16 pixels; 0 keeps Qt's default
      // size.
      if (r.font.lfHeight) init.setPixelSize(std::abs((int)r.font.lfHeight));
      init.setBold(r.font.lfWeight >= 700);
      init.setItalic(r.font.lfItalic);
      bool ok = false;
      QFont f = QFontDialog::getFont(&ok, init, pw, Q(r.title));
      if (!ok) return IDCANCEL;
      // Starts from the caller's LOGFONT so that fields not set below keep their values.
      LOGFONT lf = r.font;
      std::string face = f.family().toStdString();
      // The zero fill together with the - 1 in the copy keeps the face name terminated, even when
      // a long one is cut.
      std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
      std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
      // pixelSize() is -1 for a font sized in points, so the size is then converted at 96 dpi and
      // rounded: 10 points give 13.33, hence 13 pixels and an lfHeight of -13.
      int px = f.pixelSize() > 0 ? f.pixelSize() : (int)(f.pointSizeF() * 96.0 / 72.0 + 0.5);
      lf.lfHeight = -px;
      lf.lfWeight = f.bold() ? 700 : 400;
      lf.lfItalic = f.italic() ? 1 : 0;
      lf.lfUnderline = f.underline() ? 1 : 0;
      lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
      r.font = lf;
      return IDOK;
    }
  }
  return IDCANCEL;
}

CFileDialog::CFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags, const char* filter, CWnd* parent)
    : m_parent(parent) {
  m_req.kind = open ? common_dialog_request::OPEN : common_dialog_request::SAVE;
  if (defExt) m_req.defaultExt = defExt;
  if (fileName) m_req.initialName = fileName;
  m_req.flags = flags;
  if (filter) m_req.filter = filter;
}

// The suffix test also covers paths that a hook filled in. With "txt" as default, "/tmp/a" becomes
// "/tmp/a.txt", while "/tmp/a.csv" stays as it is.
int CFileDialog::DoModal() {
  int r = RunCommonDialog(m_req, m_parent);
  if (r == IDOK && m_req.kind == common_dialog_request::SAVE && !m_req.defaultExt.empty() && !m_req.path.empty() &&
      QFileInfo(Q(m_req.path)).suffix().isEmpty())
    m_req.path += "." + m_req.defaultExt;   // the default extension of a name typed without one
  return r;
}

std::string CFileDialog::GetFileName() const { return QFileInfo(Q(m_req.path)).fileName().toStdString(); }
std::string CFileDialog::GetFileExt() const { return QFileInfo(Q(m_req.path)).suffix().toStdString(); }
std::string CFileDialog::GetFileTitle() const { return QFileInfo(Q(m_req.path)).completeBaseName().toStdString(); }
std::string CFileDialog::GetFolderPath() const { return QFileInfo(Q(m_req.path)).path().toStdString(); }

std::string BrowseForFolder(CWnd* parent, const std::string& title, const std::string& initialDir) {
  common_dialog_request r;
  r.kind = common_dialog_request::FOLDER;
  r.title = title;
  r.initialDir = initialDir;
  return RunCommonDialog(r, parent) == IDOK ? r.path : std::string();
}

CColorDialog::CColorDialog(COLORREF init, DWORD flags, CWnd* parent) : m_parent(parent) {
  m_req.kind = common_dialog_request::COLOR;
  m_req.color = init;
  m_req.flags = flags;
}
int CColorDialog::DoModal() { return RunCommonDialog(m_req, m_parent); }

CFontDialog::CFontDialog(const LOGFONT* init, DWORD flags, CWnd* parent) : m_parent(parent) {
  m_req.kind = common_dialog_request::FONT;
  if (init) m_req.font = *init;
  m_req.flags = flags;
}
int CFontDialog::DoModal() { return RunCommonDialog(m_req, m_parent); }
// Works back from whole pixels at 96 dpi, so a chosen size may not return exactly: 10 points are
// stored as 13 pixels and read as 98 tenths.
int CFontDialog::GetSize() const {
  int px = std::abs((int)m_req.font.lfHeight);
  return (int)(px * 72.0 / 96.0 * 10 + 0.5);
}
