// The signal screening window.
#include "formula/clever_xg_dlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "controls/select_block_dlg.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "formula/kline_patterns.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "common/state/main_window.h"

namespace {

// Shows which securities answer each of a fixed set of questions, taking the answers from an
// engine that has already run. A tab change rebuilds the question list and opens its first line; a
// chosen question then either fills m_results and the result list or, in note mode, looks up its
// text in the notes file. A timer renews the quote columns without asking the engine again.
// Opening a security and saving to a block both work on m_results, whose order matches the list
// rows.
constexpr UINT kModelessClosed = 167;
const char* const kTabNames[6] = {"低进定式", "高进定式", "高出定式", "低出定式", "基本指标", "技术指标"};
const char* const kTechnical[6] = {"BIAS买入指示", "SAR买入指示", "KDJ买入指示", "RSI买入指示", "MACD买入指示",
                                   "MTM买入指示"};

std::string Fmt(const char* f, double v) {
  char b[48];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

}  // namespace

std::vector<clever_question> CleverQuestions(int tab) {
  std::vector<clever_question> q;
  if (tab >= 0 && tab <= 4) {
    for (int i = 0; i < KlinePatternFamilySize(tab); ++i) {
      // The entry number is the tab times 100 plus the position, so the third entry of tab 2 is
      // 202. The question's id is the entry's own type, not this number.
      const kline_pattern_entry* e = KlinePatternEntry(tab * 100 + i);
      q.push_back({e->name, e->type});
    }
  } else if (tab == 5) {
    for (int i = 0; i < 6; ++i) q.push_back({kTechnical[i], 301 + i});
  }
  return q;
}

// Tab 4 with id 203 gives JB0002 and tab 5 with id 301 gives JS0000. The result must stay six
// characters long, because FindCleverNote compares exactly six.
std::string CleverNoteId(int tab, int id) {
  char b[16];
  if (tab <= 3) std::snprintf(b, sizeof b, "XG%04d", id);
  else if (tab == 4) std::snprintf(b, sizeof b, "JB%04d", id - 201);
  else std::snprintf(b, sizeof b, "JS%04d", id - 301);
  return b;
}

std::string FindCleverNote(const std::string& text, const std::string& id) {
  std::string out;
  bool in = false;
  std::size_t at = 0;
  while (at < text.size()) {   // a final line break ends the last line, it starts none
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Dropping the carriage return lets files with either kind of line end give the same text,
    // since one is added back on output.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '?') {
      // A second header ends the note, so when an id occurs twice only its first note is returned.
      if (in) break;
      in = line.size() >= 7 && line.compare(1, 6, id) == 0;
    } else if (in) {
      out += line + "\r\n";
    }
    if (end == text.size()) break;
    at = end + 1;
  }
  return out;
}

clever_row MakeCleverRow(const security_record& s, const quote_record& q) {
  clever_row r;
  r.name = GbkToUtf8(std::string(s.name, strnlen(s.name, sizeof s.name)));
  // Before the first trade of the day the last price is 0, and the previous close stands in for
  // it.
  const float price = q.last >= 0.0001f ? q.last : q.prev_close;
  security_record copy = s;
  r.price = Fmt(GetPriceDecimals(&copy) == 3 ? "%.3f" : "%.2f", price);
  // A last price of 10.50 on a previous close of 10.00 gives 5.00. No trade yet gives 0.00, and no
  // previous close leaves the column blank.
  if (q.prev_close > 0.0001f)
    r.change = Fmt("%7.2f", q.last < 0.0001f ? 0.0 : (q.last - q.prev_close) / q.prev_close * 100.0);
  const bool index = IsIndexSecurity(&s) != 0;
  // A volume_unit of 100, a volume of 50000 and float_shares of 10000 give 5000000 / 1000000 =
  // 5.00 percent. Indexes stay blank.
  if (!index && s.float_shares > 1)
    r.turnover = Fmt("%7.2f", (double)s.volume_unit * q.volume / (s.float_shares * 100.0));
  const float total = s.finance[0];
  // Annualised earnings need the months the report covers: none without them.
  if (!index && total > 1 && s.report_months > 0.0001f) {
    // Earnings of 3000 over 3 months with a total of 10000 come to 3000 * 12 / 3 / 10000 = 1.2 a
    // year, so a price of 24 gives 20.00. A loss leaves the column blank.
    const double e = s.finance[26] * 12.0 / s.report_months / total;
    const double p = q.last > 0.0001f ? q.last : q.prev_close > 0.0001f ? q.prev_close : 0.0;
    if (e > 0.0001 && p > 0) r.pe = Fmt("%7.2f", p / e);
  }
  return r;
}

CCleverXgDlg::CCleverXgDlg(CWnd* parent, std::unique_ptr<CCleverXgEngine> engine)
    : CDialog(IDD, parent), m_engine(std::move(engine)) {
  SetInitialSize(560, 400);
}

CCleverXgDlg::~CCleverXgDlg() = default;

namespace {
// The three 16 x 16 marks of the question list, side by side on the mask
// colour: the dialog's own (a magnifier), a question with answers today (a
// red dot), a question without (a grey ring).
QImage QuestionMarks() {
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  // Smoothed edges would blend with the mask colour, no longer match it exactly and stay visible
  // as a pink fringe.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(64, 64, 160), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(2, 2, 8, 8));
  p.drawLine(9, 9, 13, 13);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 30));
  p.drawEllipse(QRect(16 + 3, 3, 10, 10));
  p.setPen(QPen(QColor(150, 150, 150), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(32 + 4, 4, 8, 8));
  return strip;
}
}  // namespace

std::string CCleverXgDlg::NotePath() { return g_HomePath + "cleinfo.dat"; }

BOOL CCleverXgDlg::OnInitDialog() {
  SetWindowText("智能选股");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_tabs.Create(tab, RECT{8, 8, 552, 32}, this, IDC_TABS);
  m_questions.Create(tab | LVS_REPORT | LVS_SINGLESEL | WS_BORDER, RECT{8, 36, 180, 360}, this, IDC_QUESTIONS);
  m_questions.InsertColumn(0, "", LVCFMT_LEFT, 136);
  m_marks.Create(16, 16);
  // The mask must equal the strip's fill colour, and the order of the cells must agree with
  // kMarkAnswers and kMarkNone.
  m_marks.Add(QuestionMarks(), RGB(255, 0, 255));
  m_questions.SetImageList(&m_marks, LVSIL_SMALL);
  m_list.Create(tab | LVS_REPORT | LVS_SINGLESEL | WS_BORDER, RECT{186, 36, 552, 330}, this, IDC_RESULTS);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const char* cols[6] = {" 代码", " 名称", " 现价", "涨幅%", "换手%", "市盈(动)"};
  const int widths[6] = {60, 60, 55, 55, 55, 60};
  for (int i = 0; i < 6; ++i) m_list.InsertColumn(i, cols[i], LVCFMT_LEFT, widths[i]);
  // The note takes the same rectangle as the result list and is created hidden; only one of the
  // two is shown at a time.
  m_note.Create(WS_CHILD | WS_BORDER | ES_MULTILINE | ES_READONLY, RECT{186, 36, 552, 330}, this, IDC_NOTE);
  m_count.Create("", child, RECT{186, 338, 300, 356}, this, IDC_COUNT);
  m_count.SetTextColor(RGB(0, 0, 255));
  m_mode.Create("条件注释", tab, RECT{300, 366, 380, 392}, this, IDC_MODE);
  m_analyse.Create("分析", tab, RECT{386, 366, 436, 392}, this, IDC_ANALYSE);
  m_toBlock.Create("存为板块", tab, RECT{442, 366, 502, 392}, this, IDC_TO_BLOCK);
  m_close.Create("关闭", tab, RECT{508, 366, 552, 392}, this, IDCANCEL);
  // The stored position, when it lies on the screen.
  const std::string ini = g_PrivatePath + "user.ini";
  const int top = (int)GetPrivateProfileInt("OTHER", "ZNTOP", 0, ini.c_str());
  const int left = (int)GetPrivateProfileInt("OTHER", "ZNLEFT", 0, ini.c_str());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenW = screen ? screen->geometry().width() : 0, screenH = screen ? screen->geometry().height() : 0;
  // A missing entry reads as 0, which fails the test on top, so a first start keeps the default
  // position. Without a screen the sizes are 0 and the test fails as well.
  if (top > 10 && top < screenH - 10 && left > -20 && left < screenW + 20) {
    RECT r;
    GetWindowRect(&r);
    MoveWindow(left, top, r.right - r.left, r.bottom - r.top);
  }
  for (int i = 0; i < 6; ++i) m_tabs.InsertItem(i, kTabNames[i]);
  m_noteMode = false;
  m_note.ShowWindow(SW_HIDE);
  m_list.ShowWindow(SW_SHOW);
  m_tabs.SetCurSel(0);
  SelectTab(0);
  // The refresh interval follows the request timeout but is never shorter than one second.
  SetTimer(kRefreshTimer, (UINT)std::max(RequestTimeoutMs(), 1000));
  if (!FileExists(NotePath())) m_mode.ShowWindow(SW_HIDE);
  return CDialog::OnInitDialog();
}

void CCleverXgDlg::SelectTab(int tab) {
  if (tab < 0 || tab > 5) return;
  m_tab = tab;
  m_questions.DeleteAllItems();
  const auto qs = CleverQuestions(tab);
  for (std::size_t i = 0; i < qs.size(); ++i) {
    // A null vector asks the engine for the count alone, which is enough to pick the mark.
    const int answers = !m_engine ? 0
                        : tab <= 3 ? m_engine->FindByPattern(qs[i].id, nullptr)
                                   : m_engine->FindByFlags(qs[i].id, nullptr);
    m_questions.InsertItem((int)i, qs[i].name, answers > 0 ? kMarkAnswers : kMarkNone);
    m_questions.SetItemData((int)i, (std::uintptr_t)qs[i].id);
  }
  // A line number belongs to one tab, so the old one is dropped before the new list gets its
  // selection.
  m_question = -1;
  if (!qs.empty()) {
    m_questions.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_questions.EnsureVisible(0);
    ShowQuestion(0);
  }
}

void CCleverXgDlg::ShowQuestion(int line) {
  if (line < 0 || line >= m_questions.GetItemCount()) return;
  m_question = line;
  const int id = (int)m_questions.GetItemData(line);
  if (!m_noteMode) {
    m_results.clear();
    if (m_engine) {
      if (m_tab <= 3) m_engine->FindByPattern(id, &m_results);
      else m_engine->FindByFlags(id, &m_results);
    }
    FillResults(true);
    char b[32];
    std::snprintf(b, sizeof b, "选出%d支", (int)m_results.size());
    m_count.SetWindowText(b);
  } else {
    std::string text;
    ReadWholeFile(NotePath(), &text, (std::size_t)4 << 20);
    // The search runs on the GBK bytes, before conversion. The second byte of a GBK character is
    // never below 0x40, so it cannot pass for a line break or a question mark.
    m_note.SetWindowText(GbkToUtf8(FindCleverNote(text, CleverNoteId(m_tab, id))));
  }
}

// With rebuild the rows are made anew from m_results; without it only the value columns are
// rewritten, so the rows and their order stay put while quotes change.
void CCleverXgDlg::FillResults(bool rebuild) {
  if (rebuild) {
    m_list.DeleteAllItems();
    for (std::size_t i = 0; i < m_results.size(); ++i) {
      const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(m_results[i]) : nullptr;
      m_list.InsertItem((int)i, s ? std::string(s->code, strnlen(s->code, 6)) : std::string());
      // The index goes through an unsigned 16-bit type so that a negative one is not widened with
      // sign bits; readers cast it back the same way.
      m_list.SetItemData((int)i, (std::uintptr_t)(std::uint16_t)m_results[i]);
    }
    m_result = -1;
  }
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    const security_record* s =
        g_StockTable ? g_StockTable->GetStockByIndex((std::int16_t)(std::uint16_t)m_list.GetItemData(i)) : nullptr;
    // A row whose security cannot be found keeps the text it has.
    if (!s) continue;
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    const clever_row r = MakeCleverRow(*s, q);
    m_list.SetItemText(i, 1, r.name);
    m_list.SetItemText(i, 2, r.price);
    m_list.SetItemText(i, 3, r.change);
    m_list.SetItemText(i, 4, r.turnover);
    m_list.SetItemText(i, 5, r.pe);
  }
  if (!rebuild && m_result >= 0 && m_result < m_list.GetItemCount())
    m_list.SetItemState(m_result, LVIS_SELECTED, LVIS_SELECTED);
}

void CCleverXgDlg::ToggleMode() {
  m_noteMode = !m_noteMode;
  m_note.ShowWindow(m_noteMode ? SW_SHOW : SW_HIDE);
  m_list.ShowWindow(m_noteMode ? SW_HIDE : SW_SHOW);
  m_mode.SetWindowText(m_noteMode ? "选出股票" : "条件注释");
  m_analyse.EnableWindow(!m_noteMode);
  m_toBlock.EnableWindow(!m_noteMode);
  m_count.ShowWindow(m_noteMode ? SW_HIDE : SW_SHOW);
  // The pane just uncovered may still show an earlier question, so its content is made again for
  // the current one.
  ShowQuestion(m_question);
}

void CCleverXgDlg::Analyse() {
  const int line = m_list.GetSelectionMark();
  if (line < 0) return;
  m_result = line;
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex((std::int16_t)(std::uint16_t)m_list.GetItemData(line)) : nullptr;
  if (!s) return;
  char code[8] = {};
  std::memcpy(code, s->code, strnlen(s->code, 6));
  // The row number doubles as the position in m_results, so the whole result list can be passed
  // along with the place of the opened security.
  OpenSecurityIfAllowed(code, s->market, m_results.data(), (int)m_results.size(), line, nullptr);
  m_list.SetFocus();
}

void CCleverXgDlg::SaveToBlock() {
  CSelectBlockDlg dlg(this);
  // ClearBlock comes last in the test, so a list is emptied only after a confirmed choice, and
  // nothing is saved when the clearing fails.
  if (dlg.DoModal() != IDOK || dlg.result < -2 || !ClearBlock(dlg.result)) return;
  SaveBlockStocks(m_results.data(), (int)m_results.size(), dlg.result, 1);
}

void CCleverXgDlg::OnCancel() {
  RECT r;
  GetWindowRect(&r);
  const std::string ini = g_PrivatePath + "user.ini";
  WritePrivateProfileString("OTHER", "ZNTOP", std::to_string(r.top).c_str(), ini.c_str());
  WritePrivateProfileString("OTHER", "ZNLEFT", std::to_string(r.left).c_str(), ini.c_str());
  KillTimer(kRefreshTimer);
  // With a main window the dialog does not end itself; it posts its own handle there. Ending it
  // directly is left for running without one.
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

LRESULT CCleverXgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kRefreshTimer) {
    if (!m_noteMode) FillResults(false);
    return 0;
  }
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_TABS && h->code == TCN_SELCHANGE) return SelectTab(m_tabs.GetCurSel()), 0;
    if (h->idFrom == IDC_QUESTIONS && h->code == LVN_ITEMCHANGED) {
      const auto* n = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // Only the line that gains the selection counts, and one already shown is not searched
      // again.
      if ((n->uNewState & LVIS_SELECTED) && n->iItem != m_question) ShowQuestion(n->iItem);
      return 0;
    }
    if (h->idFrom == IDC_RESULTS && h->code == LVN_ITEMCHANGED) {
      const auto* n = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // Remembered so that the timer's refresh can select the same row again.
      if (n->uNewState & LVIS_SELECTED) m_result = n->iItem;
      return 0;
    }
    if (h->idFrom == IDC_RESULTS && h->code == NM_DBLCLK) return Analyse(), 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_MODE) return ToggleMode(), 0;
    if (LOWORD(wParam) == IDC_ANALYSE) return Analyse(), 0;
    if (LOWORD(wParam) == IDC_TO_BLOCK) return SaveToBlock(), 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
