// The usage-note dialog.
#include "formula/index_note_dlg.h"

#include <cstring>

#include "common/calc_engine.h"
#include "formula/select_index_dlg.h"
#include "platform/core/gbk.h"

// Resolves a formula to a caption and usage note in UTF-8, then shows both when the dialog is
// created. The setters only store strings and touch no control, so they must run before
// OnInitDialog; a formula that isn't found leaves the earlier strings in place.
CIndexNoteDlg::CIndexNoteDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(420, 300); }

void CIndexNoteDlg::Take(const char* nameGbk, const char* noteGbk, std::size_t nameLen) {
  m_caption = "[" + GbkToUtf8(std::string(FieldText(nameGbk, nameLen))) + "]指标用法";
  m_note = (noteGbk && *noteGbk) ? GbkToUtf8(noteGbk) : std::string("无用法注释");
}

void CIndexNoteDlg::SetIndex(int group, const char* nameGbk) {
  tag_INDEXINFO* info = (g_CalcInterface && nameGbk) ? g_CalcInterface->GetIndexInfo(group, nameGbk) : nullptr;
  if (!info) return;
  m_caption = "[" + GbkToUtf8(nameGbk) + "]指标用法";
  m_note = (info->note && *info->note) ? GbkToUtf8(info->note) : std::string("无用法注释");
}

// A nonzero special ignores group and reads the built-in table, so it works without an engine; the
// range check guards that table's index.
void CIndexNoteDlg::SetIndexByNumber(int group, int number, int special) {
  const tag_INDEXINFO* info = nullptr;
  if (special) {
    if (number >= 0 && number < kSpecialIndicatorCount) info = &SpecialIndicators()[number];
  } else if (g_CalcInterface) {
    info = g_CalcInterface->GetIndexInfo(group, (long)number);
  }
  if (info) Take(info->name, info->note, sizeof info->name);
}

// Only whole CR LF pairs go; a lone CR or LF stays. "a\r\nb\nc" gives "\r\nab\nc", and "\r\r\n"
// keeps its first CR.
std::string CIndexNoteDlg::ShownText(const std::string& note) {
  std::string t;
  for (std::size_t i = 0; i < note.size(); ++i) {
    if (note[i] == '\r' && i + 1 < note.size() && note[i + 1] == '\n') {
      ++i;
      continue;
    }
    t.push_back(note[i]);
  }
  return "\r\n" + t;
}

BOOL CIndexNoteDlg::OnInitDialog() {
  m_text.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, RECT{8, 8, 412, 256}, this, IDC_NOTE);
  m_ok.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{330, 264, 410, 290}, this, IDOK);
  m_text.SetText(ShownText(m_note));
  SetWindowText(m_caption);
  return CDialog::OnInitDialog();
}
