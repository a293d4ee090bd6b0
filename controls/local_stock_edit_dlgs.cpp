// The three settings dialogs of the local instruments.
#include "controls/local_stock_edit_dlgs.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "common/code_rules.h"
#include "common/globals.h"
#include "controls/select_stock_dlg.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"

namespace {

// The three dialogs share these texts and helpers and follow one pattern. OnInitDialog creates the
// controls and fills them from record, Form reads them back, Check returns the first refusal or an
// empty string, and OnOK writes record only once Check has passed. Cancelling therefore leaves the
// fields of an edited record as they were.
constexpr const char* kCodeText = "请填写完整品种代码后3位.";
constexpr const char* kNameText = "请填写品种简称,要求不多于8个字符或4个汉字.";
constexpr const char* kSameCode = "已经有相同代码的品种,请作修改.";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;

std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Blank text must return here, because substr with npos as its start would throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
// 1 to 8 bytes of GBK.
bool NameFits(const std::string& utf8) {
  // The limit counts GBK bytes after trimming, not characters or UTF-8 bytes: three letters and
  // two Chinese characters make 3 + 4 = 7 and fit.
  const std::size_t n = Utf8ToGbk(Trim(utf8)).size();
  return n >= 1 && n <= 8;
}
// The three code characters: letters or digits only, so that the code names a file.
bool CodeFits(const std::string& code3) {
  // The lambda takes unsigned char because isalnum is undefined for negative values, which bytes
  // of multi-byte text can be.
  return code3.size() == 3 && std::all_of(code3.begin(), code3.end(), [](unsigned char c) { return std::isalnum(c); });
}
void Label(CWnd* parent, const char* text, RECT r) {
  auto* s = new CStatic;
  s->Create(text, kChild, r, parent);
}
void Button(CWnd* parent, const char* text, RECT r, UINT id) {
  auto* b = new CButton;
  b->Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, parent, id);
}
void Fill(CComboBox& c, std::initializer_list<const char*> items, int sel) {
  for (const char* t : items) c.AddString(t);
  // A stored value outside the list, such as one from a damaged record, falls back to the first
  // item instead of leaving the box without a selection.
  c.SetCurSel(sel >= 0 && sel < c.GetCount() ? sel : 0);
}
// Today's local date in the YYYYMMDD form used by baseDate. tm_year counts from 1900 and tm_mon
// from 0, so 108, 7 and 8 give 20080808.
int Today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}
// Drops the fixed three-character prefix that the dialog shows as a label: "393001" gives "001".
// The empty code of a new record gives an empty string.
std::string Code3(const char* code) {
  const std::string c(FieldText(code, 7));
  return c.size() > 3 ? c.substr(3) : std::string();
}

}  // namespace

// ---- combined index ----------------------------------------------------------

CLocalIndexEditDlg::CLocalIndexEditDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(560, 420); }

// The tests run in order and only the first failure is reported. The date and the edit index are
// parameters, so no window is needed to call it. Without a loaded store the test for a duplicate
// code is skipped.
std::string CLocalIndexEditDlg::Check(const local_index_form& f, int editIndex, int today) {
  if (!CodeFits(Trim(f.code3))) return kCodeText;
  if (!NameFits(f.name)) return kNameText;
  // YYYYMMDD numbers sort in calendar order, so plain integer comparison is enough here and in the
  // next test.
  if (f.baseDate < 19901219) return "基准时间太早,请作调节.";
  // The picker gives the day at midnight: today is already past, tomorrow is not.
  if (f.baseDate > today) return "基准时间不得为未来时间,请作调节.";
  if (f.baseValue < 1) return "基准数值至少应为1,请作调节.";
  if (f.baseValue > 100000.0001) return "基准数值不得大于100000,请作调节.";
  // Both ends are allowed: 0 and 100 pass, -1 and 101 are refused.
  if (f.skipNew < 0) return "新股剔除交易日数不得为负,请作调节.";
  if (f.skipNew > 100) return "新股剔除交易日数不得大于100,请作调节.";
  if (f.samples.empty()) return "无样本股,请作调节.";
  const std::string code = "393" + Trim(f.code3);
  if (g_LocalStockStore && g_LocalStockStore->IsIndexCodeUsed(code.c_str(), editIndex)) return kSameCode;
  return {};
}

// The caller sets editIndex, record and samples before the dialog opens, since they are read here
// once to fill the controls.
BOOL CLocalIndexEditDlg::OnInitDialog() {
  SetWindowText("组合品种设置");
  Label(this, "品种代码: 393", RECT{10, 12, 100, 30});
  m_code.Create(kEditStyle, RECT{100, 10, 150, 32}, this, IDC_CODE);
  m_code.SetLimitText(3);
  Label(this, "品种简称:", RECT{170, 12, 240, 30});
  m_name.Create(kEditStyle, RECT{240, 10, 340, 32}, this, IDC_NAME);
  Label(this, "基准日期:", RECT{10, 44, 90, 62});
  m_baseDate.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{100, 42, 220, 64}, this, IDC_BASE_DATE);
  m_baseDate.SetFormat("yyyy-MM-dd");
  Label(this, "基准数值:", RECT{240, 44, 310, 62});
  m_baseValue.Create(kEditStyle, RECT{310, 42, 400, 64}, this, IDC_BASE_VALUE);
  Label(this, "加权方式:", RECT{10, 76, 90, 94});
  // The rectangle of a drop-down combo includes its opened list, which is why it reaches down to
  // 260 across the rows below.
  m_weighting.Create(kComboStyle, RECT{100, 74, 260, 260}, this, IDC_WEIGHTING);
  Label(this, "新股剔除交易日数:", RECT{270, 76, 400, 94});
  m_skip.Create(kEditStyle, RECT{400, 74, 450, 96}, this, IDC_SKIP);
  Label(this, "作者:", RECT{10, 108, 90, 126});
  m_author.Create(kEditStyle, RECT{100, 106, 260, 128}, this, IDC_AUTHOR);
  Label(this, "说明:", RECT{10, 140, 90, 158});
  m_description.Create(kEditStyle, RECT{100, 138, 450, 160}, this, IDC_DESCRIPTION);
  m_samples.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                   RECT{10, 170, 440, 370}, this, IDC_SAMPLES);
  m_samples.InsertColumn(0, "证券代码", LVCFMT_LEFT, 80);
  m_samples.InsertColumn(1, "证券简称", LVCFMT_LEFT, 80);
  Button(this, "新增证券", RECT{450, 170, 550, 196}, IDC_ADD);
  Button(this, "移除证券", RECT{450, 202, 550, 228}, IDC_REMOVE);
  Button(this, "清空列表", RECT{450, 234, 550, 260}, IDC_CLEAR);
  m_status.Create("", kChild, RECT{10, 380, 330, 400}, this, IDC_STATUS);
  m_status.SetTextColor(RGB(240, 0, 0));
  Button(this, "确定", RECT{360, 378, 450, 404}, IDOK);
  Button(this, "取消", RECT{460, 378, 550, 404}, IDCANCEL);
  // A new instrument starts from a cleared record with these two defaults, so anything the caller
  // put in record is dropped. The samples vector is not reset and keeps what the caller gave it.
  const bool isNew = editIndex < 0;
  if (isNew) {
    record = local_index_record{};
    record.base_date = 20080808;
    record.base_value = 1000.f;
  }
  // The position in this list is the number stored in record.weighting. New choices belong at the
  // end; inserting or reordering would change the meaning of records already saved.
  Fill(m_weighting, {"流通股本加权", "流通股分级靠档", "总股本加权", "价格权重(不复权)", "价格权重(等比前复权)",
                     "价格权重(等比后复权)", "同等权重"},
       record.weighting);
  m_code.SetText(Code3(record.code));
  m_name.SetText(GbkToUtf8(FieldText(record.name, sizeof record.name)));
  m_baseDate.SetDate(record.base_date);
  char buf[32];
  // OnOK reads the value back from this text, so two decimals are what remains: 1000.126 is shown,
  // and then saved, as 1000.13.
  std::snprintf(buf, sizeof buf, "%.2f", (double)record.base_value);
  m_baseValue.SetText(buf);
  m_skip.SetText(std::to_string(record.skip_new_days));
  m_author.SetText(GbkToUtf8(FieldText(record.author, sizeof record.author)));
  // The author can be typed only while the instrument is new; later edits show it read-only, and
  // OnOK writes the same text back.
  m_author.SetReadOnly(isNew ? FALSE : TRUE);
  m_description.SetText(GbkToUtf8(FieldText(record.description, sizeof record.description)));
  FillSamples();
  return CDialog::OnInitDialog();
}

// Rebuilds the whole list in vector order, so that row i shows samples[i]. The remove button
// relies on this, and every change to samples has to be followed by a call.
void CLocalIndexEditDlg::FillSamples() {
  m_samples.DeleteAllItems();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string code(FieldText(samples[i].code, sizeof samples[i].code));
    const security_record* s = g_StockTable ? g_StockTable->FindStock(code.c_str(), samples[i].market) : nullptr;
    const int row = m_samples.InsertItem((int)i, code);
    // A security that the stock table does not know, or a table not yet loaded, shows its code in
    // the name column.
    m_samples.SetItemText(row, 1, s ? GbkToUtf8(FieldText(s->name, 8)) : code);
  }
}

// Changes only the vector; the caller redraws with FillSamples, once after a whole batch.
int CLocalIndexEditDlg::AddSample(int stockNumber) {
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNumber) : nullptr;
  if (!s || IsIndexSecurity(s)) return 0;
  const std::string code(FieldText(s->code, sizeof s->code));
  if (g_LocalStockStore && g_LocalStockStore->IsIndexCodeUsed(code.c_str(), -1)) return 0;
  // Market and code are compared together, so the same six characters from another market count as
  // a different security.
  for (const local_sample_record& r : samples)
    if (r.market == s->market && std::strncmp(r.code, s->code, 6) == 0) return 0;
  // The record starts zeroed because the copy below writes just the six code characters, without a
  // terminator.
  local_sample_record r{};
  r.market = s->market;
  std::memcpy(r.code, s->code, 6);
  samples.push_back(r);
  return 1;
}

// Takes the controls as they stand, without trimming or judging; Check and OnOK trim the code and
// the name themselves. Text that is no number reads as 0, so an empty base value is refused by
// Check, while an empty skip count passes as 0.
local_index_form CLocalIndexEditDlg::Form() const {
  local_index_form f;
  f.code3 = m_code.GetText();
  f.name = m_name.GetText();
  f.author = m_author.GetText();
  f.description = m_description.GetText();
  f.baseDate = (int)m_baseDate.GetDate();
  f.baseValue = std::atof(m_baseValue.GetText().c_str());
  // GetCurSel gives -1 when nothing is selected, which becomes the first choice.
  f.weighting = std::max(0, m_weighting.GetCurSel());
  f.skipNew = std::atoi(m_skip.GetText().c_str());
  f.samples = samples;
  return f;
}

// The record receives only the number of samples. The securities themselves stay in the samples
// member, so the caller has to take both after IDOK.
void CLocalIndexEditDlg::OnOK() {
  const local_index_form f = Form();
  const std::string refusal = Check(f, editIndex, Today());
  if (!refusal.empty()) {
    // Returning without EndDialog keeps the dialog open with the user's input.
    m_status.SetWindowText(refusal);
    return;
  }
  const std::string code = "393" + Trim(f.code3);
  std::memset(record.code, 0, sizeof record.code);
  // Check has ensured three characters after the prefix, so code holds exactly the six bytes
  // copied. The field is cleared first so that no byte of an earlier code remains behind them.
  std::memcpy(record.code, code.data(), 6);
  CopyGbkField(record.name, sizeof record.name, Utf8ToGbk(Trim(f.name)));
  CopyGbkField(record.author, 31, Utf8ToGbk(f.author));
  CopyGbkField(record.description, sizeof record.description, Utf8ToGbk(f.description));
  record.sample_count = (std::int16_t)samples.size();
  record.weighting = (std::int16_t)f.weighting;
  record.base_date = f.baseDate;
  record.base_value = (float)f.baseValue;
  record.skip_new_days = f.skipNew;
  EndDialog(IDOK);
}

// Handles the three buttons that change the sample list; everything else, OK and Cancel included,
// goes on to CDialog.
LRESULT CLocalIndexEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ADD: {
        CSelectStockDlg dlg(this);
        dlg.multiple = 1;
        // The loop is bounded by both the count and the vector's size. Securities that AddSample
        // turns down are passed over without a message, and the rest of the selection is still
        // added.
        if (dlg.DoModal() == IDOK)
          for (int i = 0; i < dlg.m_count && i < (int)dlg.m_stocks.size(); ++i) AddSample(dlg.m_stocks[(std::size_t)i]);
        FillSamples();
        return 0;
      }
      case IDC_REMOVE: {
        // The list allows one selected row, and its number is the index in samples. With no
        // selection the result is -1 and nothing is erased.
        const int r = m_samples.GetNextItem(-1, LVNI_SELECTED);
        if (r >= 0 && r < (int)samples.size()) samples.erase(samples.begin() + r);
        FillSamples();
        return 0;
      }
      case IDC_CLEAR:
        samples.clear();
        FillSamples();
        return 0;
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- external instrument -----------------------------------------------------

CLocalExternEditDlg::CLocalExternEditDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(560, 330); }

// Refuses a bad code, a bad name or a code already in use, in that order. The path and the column
// choices are not examined here and are stored as entered.
std::string CLocalExternEditDlg::Check(const local_extern_form& f, int editIndex) {
  if (!CodeFits(Trim(f.code3))) return kCodeText;
  if (!NameFits(f.name)) return kNameText;
  const std::string code = "397" + Trim(f.code3);
  if (g_LocalStockStore && g_LocalStockStore->IsExternalCodeUsed(code.c_str(), editIndex)) return kSameCode;
  return {};
}

BOOL CLocalExternEditDlg::OnInitDialog() {
  SetWindowText("外部品种设置");
  Label(this, "数据文件:", RECT{10, 12, 80, 30});
  m_path.Create(kEditStyle, RECT{80, 10, 470, 32}, this, IDC_PATH);
  Button(this, "...", RECT{476, 10, 510, 32}, IDC_BROWSE);
  Label(this, "品种代码: 397", RECT{10, 44, 100, 62});
  m_code.Create(kEditStyle, RECT{100, 42, 150, 64}, this, IDC_CODE);
  m_code.SetLimitText(3);
  Label(this, "品种简称:", RECT{170, 44, 240, 62});
  m_name.Create(kEditStyle, RECT{240, 42, 340, 64}, this, IDC_NAME);
  Label(this, "日期格式:", RECT{10, 76, 80, 94});
  m_dateFormat.Create(kComboStyle, RECT{80, 74, 210, 260}, this, IDC_DATE_FORMAT);
  Label(this, "分隔符:", RECT{220, 76, 280, 94});
  m_separator.Create(kComboStyle, RECT{280, 74, 400, 260}, this, IDC_SEPARATOR);
  Label(this, "忽略行数:", RECT{410, 76, 480, 94});
  m_skip.Create(kEditStyle, RECT{480, 74, 530, 96}, this, IDC_SKIP);
  // The control ids of the ten column boxes do not form one run, so they are listed instead of
  // being computed from i.
  const UINT columnIds[10] = {1982, 1983, 1403, 1404, 1405, 1406, 1407, 1408, 1409, 1410};
  for (int i = 0; i < 10; ++i) {
    // Five boxes to a row: i = 7, the eighth column, gives x = 10 + 2 * 105 = 220 and y = 110 + 56
    // = 166.
    const int x = 10 + (i % 5) * 105, y = 110 + (i / 5) * 56;
    Label(this, ("第" + std::to_string(i + 1) + "列:").c_str(), RECT{x, y, x + 100, y + 18});
    m_columns[i].Create(kComboStyle, RECT{x, y + 20, x + 100, y + 220}, this, columnIds[i]);
  }
  Label(this, "成交量比例:", RECT{10, 230, 90, 248});
  m_scale.Create(kComboStyle, RECT{90, 228, 200, 360}, this, IDC_SCALE);
  m_status.Create("", kChild, RECT{10, 296, 330, 316}, this, IDC_STATUS);
  m_status.SetTextColor(RGB(240, 0, 0));
  Button(this, "确定", RECT{360, 292, 450, 318}, IDOK);
  Button(this, "取消", RECT{460, 292, 550, 318}, IDCANCEL);
  // A new instrument keeps the form's defaults: tab as the separator, the first seven columns
  // running from date to amount in the order of the list below, and the last three skipped.
  local_extern_form f;
  if (editIndex >= 0) {
    f.path = GbkToUtf8(FieldText(record.source_path, sizeof record.source_path));
    f.code3 = Code3(record.code);
    f.name = GbkToUtf8(FieldText(record.name, sizeof record.name));
    f.dateFormat = record.date_format;
    f.separator = record.separator;
    f.skipLines = record.skip_lines;
    f.volumeScale = record.volume_scale;
    for (int i = 0; i < 10; ++i) f.columns[i] = record.columns[i];
  }
  // As with the weighting, the positions in this list and the next three are what the record
  // stores: date format 5 is YYYY-MM-DD and separator 2 is the tab.
  Fill(m_dateFormat, {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD", "MM-DD-YYYY", "DD-MM-YYYY", "YYYY-MM-DD", "YYYYMMDD"},
       f.dateFormat);
  Fill(m_separator, {"逗号(,)", "分号(;)", "制表Tab(\t)", "空格( )"}, f.separator);
  // Position n stands for a factor of 1/10^n, so 3 is 1/1000.
  Fill(m_scale, {"原始比例", "1/10", "1/100", "1/1000", "1/10000"}, f.volumeScale);
  for (int i = 0; i < 10; ++i)
    Fill(m_columns[i], {"无效跳过", "数据日期", "开盘价格", "最高价格", "最低价格", "收盘价格", "成交数量", "成交金额"},
         f.columns[i]);
  m_path.SetText(f.path);
  m_code.SetText(f.code3);
  m_name.SetText(f.name);
  m_skip.SetText(std::to_string(f.skipLines));
  return CDialog::OnInitDialog();
}

// The path and the code are trimmed here already, so OnOK can join the code to its prefix
// directly. The name is still raw and is trimmed where it is used.
local_extern_form CLocalExternEditDlg::Form() const {
  local_extern_form f;
  f.path = Trim(m_path.GetText());
  f.code3 = Trim(m_code.GetText());
  f.name = m_name.GetText();
  f.dateFormat = std::max(0, m_dateFormat.GetCurSel());
  f.separator = std::max(0, m_separator.GetCurSel());
  // Negative counts become 0, as does text that is no number.
  f.skipLines = std::max(0, std::atoi(m_skip.GetText().c_str()));
  f.volumeScale = std::max(0, m_scale.GetCurSel());
  for (int i = 0; i < 10; ++i) f.columns[i] = std::max(0, m_columns[i].GetCurSel());
  return f;
}

// The numeric choices are narrowed to 16 bits for the record; as list positions they are far below
// that limit.
void CLocalExternEditDlg::OnOK() {
  const local_extern_form f = Form();
  const std::string refusal = Check(f, editIndex);
  if (!refusal.empty()) {
    m_status.SetWindowText(refusal);
    return;
  }
  const std::string code = "397" + f.code3;
  std::memset(record.code, 0, sizeof record.code);
  // Six bytes exactly: the prefix and the three characters that Check has demanded.
  std::memcpy(record.code, code.data(), 6);
  CopyGbkField(record.name, sizeof record.name, Utf8ToGbk(Trim(f.name)));
  CopyGbkField(record.source_path, sizeof record.source_path, Utf8ToGbk(f.path));
  record.skip_lines = f.skipLines;
  record.date_format = (std::int16_t)f.dateFormat;
  record.separator = (std::int16_t)f.separator;
  for (int i = 0; i < 10; ++i) record.columns[i] = (std::int16_t)f.columns[i];
  record.volume_scale = (std::int16_t)f.volumeScale;
  EndDialog(IDOK);
}

LRESULT CLocalExternEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BROWSE) {
    const std::string current = Trim(m_path.GetText());
    // The path already entered is offered as the starting file name. OFN_NOCHANGEDIR keeps
    // browsing from moving the process's current directory, on which relative paths elsewhere
    // would depend.
    CFileDialog dlg(TRUE, "TXT", current.c_str(), OFN_HIDEREADONLY | OFN_NOCHANGEDIR, "文本文件(*.TXT)|*.TXT||", this);
    // Cancelling the file dialog leaves the path field as it was.
    if (dlg.DoModal() == IDOK) m_path.SetText(dlg.GetPathName());
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- delisted instrument -----------------------------------------------------

CLocalPtStkEditDlg::CLocalPtStkEditDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(520, 330); }

// Unlike the other two dialogs, this one also demands the full former code. Its length of exactly
// six is a precondition of the copy in OnOK.
std::string CLocalPtStkEditDlg::Check(const local_delisted_form& f, int editIndex) {
  if (!CodeFits(Trim(f.code3))) return kCodeText;
  if (!NameFits(f.name)) return kNameText;
  const std::string former = Trim(f.formerCode);
  if (former.size() != 6 || !std::all_of(former.begin(), former.end(), [](unsigned char c) { return std::isalnum(c); }))
    return "请填写完整6位品种代码.";
  const std::string code = "394" + Trim(f.code3);
  if (g_LocalStockStore && g_LocalStockStore->IsDelistedCodeUsed(code.c_str(), editIndex)) return kSameCode;
  return {};
}

// Turns each usable line "market,code,name" of the GBK file into one UTF-8 entry: "1,ABC123,XYZ"
// becomes "上海,ABC123,XYZ". Malformed lines are skipped, and an unreadable file gives an empty
// list, so the dialog still works without it.
std::vector<std::string> CLocalPtStkEditDlg::ReadReferenceList() {
  std::vector<std::string> out;
  std::string text;
  if (!ReadWholeFile(g_PrivatePath + "hq_cache\\pttab.dat", &text, (std::size_t)8 << 20)) return out;
  for (const std::string& piece : SplitTextLines(text, 79)) {
    const std::string line = Trim(piece);
    if (line.empty()) continue;
    // When the first comma is missing, c2 takes over npos, so the single test of c2 below covers
    // both. Searching the raw bytes for commas is sound because the second byte of a GBK character
    // is never below 0x40. Further commas stay in the name.
    const auto c1 = line.find(','), c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
    if (c2 == std::string::npos) continue;
    const std::string market = Trim(line.substr(0, c1));
    std::string code = Trim(line.substr(c1 + 1, c2 - c1 - 1)), name = Trim(line.substr(c2 + 1));
    if (market.empty() || code.empty() || name.empty()) continue;
    const int m = std::atoi(market.c_str());
    // Only markets 0 (Shenzhen) and 1 (Shanghai) are listed.
    if (m != 0 && m != 1) continue;
    code = code.substr(0, 6);
    // Shortened while still in GBK, where the limit of 8 bytes applies, so that a name taken from
    // the list is not too long for NameFits.
    name = name.substr(0, GbkSafeLength(name, 8));
    out.push_back(std::string(m ? "上海," : "深圳,") + code + "," + GbkToUtf8(name));
  }
  return out;
}

BOOL CLocalPtStkEditDlg::OnInitDialog() {
  SetWindowText("退市品种设置");
  Label(this, "品种代码: 394", RECT{10, 12, 100, 30});
  m_code.Create(kEditStyle, RECT{100, 10, 150, 32}, this, IDC_CODE);
  m_code.SetLimitText(3);
  Label(this, "品种简称:", RECT{170, 12, 240, 30});
  m_name.Create(kEditStyle, RECT{240, 10, 340, 32}, this, IDC_NAME);
  Label(this, "原始市场:", RECT{10, 44, 80, 62});
  // WS_GROUP starts the radio group here and the next button joins it, so that clicking one clears
  // the other.
  m_sz.Create("深圳", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, RECT{80, 42, 140, 64}, this, IDC_SZ);
  m_sh.Create("上海", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, RECT{150, 42, 210, 64}, this, IDC_SH);
  Label(this, "原始代码:", RECT{220, 44, 290, 62});
  m_former.Create(kEditStyle, RECT{290, 42, 370, 64}, this, IDC_FORMER);
  m_former.SetLimitText(6);
  m_reference.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL, RECT{10, 74, 510, 284}, this, IDC_REFERENCE);
  for (const std::string& e : ReadReferenceList()) m_reference.AddString(e);
  m_status.Create("", kChild, RECT{10, 296, 300, 316}, this, IDC_STATUS);
  m_status.SetTextColor(RGB(240, 0, 0));
  Button(this, "确定", RECT{320, 292, 410, 318}, IDOK);
  Button(this, "取消", RECT{420, 292, 510, 318}, IDCANCEL);
  // For a new instrument the text fields stay empty. The market button is set in both cases, and
  // any stored market other than 1 selects Shenzhen.
  if (editIndex >= 0) {
    m_code.SetText(Code3(record.code));
    m_name.SetText(GbkToUtf8(FieldText(record.name, sizeof record.name)));
    m_former.SetText(std::string(FieldText(record.former_code, sizeof record.former_code)));
  }
  (record.former_market == 1 ? m_sh : m_sz).SetCheck(BST_CHECKED);
  return CDialog::OnInitDialog();
}

// Fills in the former market, the former code and the name. The instrument's own three code
// characters are left for the user to choose.
void CLocalPtStkEditDlg::TakeReference(int row) {
  if (row < 0 || row >= m_reference.GetCount()) return;
  const std::string e = m_reference.GetText(row);
  // Without a first comma the second search starts again at 0 and also finds nothing, so the guard
  // below returns before any field has been changed.
  const auto c1 = e.find(','), c2 = e.find(',', c1 == std::string::npos ? 0 : c1 + 1);
  if (c1 == std::string::npos || c2 == std::string::npos) return;
  const bool sh = e.substr(0, c1) == "上海";
  // Both buttons are set explicitly, so exactly one is checked whatever was chosen before.
  m_sh.SetCheck(sh ? BST_CHECKED : BST_UNCHECKED);
  m_sz.SetCheck(sh ? BST_UNCHECKED : BST_CHECKED);
  m_former.SetText(e.substr(c1 + 1, c2 - c1 - 1));
  m_name.SetText(e.substr(c2 + 1));
}

local_delisted_form CLocalPtStkEditDlg::Form() const {
  local_delisted_form f;
  f.code3 = Trim(m_code.GetText());
  f.name = m_name.GetText();
  f.formerCode = Trim(m_former.GetText());
  // The Shanghai button alone decides; with neither button checked the result is 0, Shenzhen.
  f.formerMarket = m_sh.GetCheck() == BST_CHECKED ? 1 : 0;
  return f;
}

// Form has trimmed both codes, so the strings that Check measured are the very ones copied below.
void CLocalPtStkEditDlg::OnOK() {
  const local_delisted_form f = Form();
  const std::string refusal = Check(f, editIndex);
  if (!refusal.empty()) {
    m_status.SetWindowText(refusal);
    return;
  }
  const std::string code = "394" + f.code3;
  std::memset(record.code, 0, sizeof record.code);
  std::memcpy(record.code, code.data(), 6);
  CopyGbkField(record.name, sizeof record.name, Utf8ToGbk(Trim(f.name)));
  record.former_market = (std::int16_t)f.formerMarket;
  std::memset(record.former_code, 0, sizeof record.former_code);
  // Copies six bytes without a terminator; the field was cleared just before, so nothing of a
  // previous code survives.
  std::memcpy(record.former_code, f.formerCode.data(), 6);
  EndDialog(IDOK);
}

LRESULT CLocalPtStkEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_REFERENCE && HIWORD(wParam) == LBN_DBLCLK) {
    // A double-click that hits no entry gives row -1, which TakeReference ignores.
    TakeReference(m_reference.GetCurSel());
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
