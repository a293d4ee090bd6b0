// The alert settings pages and dialogs.
#include "formula/warn_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "controls/select_stock_dlg.h"
#include "data/stock_table.h"
#include "formula/desc_form_dlg.h"
#include "formula/index_note_dlg.h"
#include "formula/services/formula_hooks.h"
#include "platform/core/gbk.h"
#include "platform/core/sound.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/common_dialogs.h"

namespace {

// Prices, percentages and ratios within this distance of zero count as "not set" throughout the
// price and volume rules, so float noise in a field is not taken for a condition.
constexpr float kTol = 0.0001f;
constexpr UINT kKeyDelete = 0x2E;

// The format must take exactly one double. snprintf cuts the text at 63 characters and always
// terminates it.
std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
// A field value: the shortest text that shows it ("5", "0.1", "150").
std::string Num(float v) {
  char b[32];
  // Tries more and more significant digits until the text reads back as the same float: 0.1 stops
  // at one digit, 1.25 at three. Nine digits are enough for any finite float, so the return after
  // the loop is reached only for a value that equals nothing, such as NaN.
  for (int p = 1; p <= 9; ++p) {
    std::snprintf(b, sizeof b, "%.*g", p, (double)v);
    if (std::strtof(b, nullptr) == v) return b;
  }
  return b;
}
// strtof reads the leading number and ignores the rest, so an empty or non-numeric field counts as
// 0. The callers rely on that: 0 is either raised to a field's minimum or taken as "not set".
float ReadFloat(const CEdit& e) { return std::strtof(e.GetWindowText().c_str(), nullptr); }
int ReadInt(const CEdit& e) { return std::atoi(e.GetWindowText().c_str()); }

// Copies seven bytes into eight zeroed ones, so the result is terminated even if the source fills
// all seven. The source must have at least seven readable bytes.
std::string Code6(const char* code) {
  char c[8] = {};
  std::memcpy(c, code, 7);
  return c;
}

// The security chooser 313 of the pages.
std::vector<int> DefaultChooseStocks(CWnd* parent) {
  // Cancelling and choosing nothing both give an empty list, so callers cannot tell the two apart
  // and need not.
  CSelectStockDlg dlg(parent);
  if (dlg.DoModal() != IDOK) return {};
  std::vector<int> chosen;
  // The index is held below both the dialog's count and the real length of its vector; negative
  // entries are left out, so the callers receive only usable table numbers.
  for (int i = 0; i < dlg.m_count && i < (int)dlg.m_stocks.size(); ++i)
    if (dlg.m_stocks[(std::size_t)i] >= 0) chosen.push_back(dlg.m_stocks[(std::size_t)i]);
  return chosen;
}

void BrowseWave(CWnd* parent, CEdit* edit) {
  // OFN_NOCHANGEDIR keeps the process's current directory where it was, so browsing for a sound
  // does not redirect relative paths used elsewhere. On Cancel the edit keeps its text.
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST,
                  "声音文件(*.wav)|*.wav|全部类型|*.*||", parent);
  if (dlg.DoModal() == IDOK) edit->SetWindowText(dlg.GetPathName());
}

void TestWave(const CEdit& edit) {
  const std::string path = edit.GetWindowText();
  if (path.empty()) {
    AppMessageBox(nullptr, "请选择声音文件!", MB_ICONERROR);
    return;
  }
  // An installed hook takes over the playing entirely. Without one, SND_ASYNC returns at once, so
  // the page does not freeze while the sound runs.
  if (g_TestWaveSound) g_TestWaveSound(path.c_str());
  else PlaySoundA(path.c_str(), nullptr, SND_ASYNC);
}

// The sound choice at top y: no sound, the speaker or a wave file (1373..1375);
// the file's name (1806, at most 78 bytes) with browse (1603) and test (1604)
// in the row at top y2.
void CreateSoundRows(CWnd* page, CButton (&sounds)[3], CEdit& wave, CButton& browse, CButton& test, int y, int y2) {
  // The three buttons stand in the order of the stored sound value: 0 none, 1 speaker, 2 wave
  // file. Both option pages turn the button index straight into that value, so the order must not
  // change. WS_GROUP on the first button starts the radio group that the other two belong to.
  const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
  sounds[0].Create("无声音", radio | WS_GROUP, RECT{12, y, 100, y + 20}, page, 1373);
  sounds[1].Create("系统扬声器声音", radio, RECT{104, y, 230, y + 20}, page, 1374);
  sounds[2].Create("指定声音文件", radio, RECT{234, y, 350, y + 20}, page, 1375);
  wave.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{12, y2, 300, y2 + 20}, page, 1806);
  // The limit applies to the text as typed. The pages cut once more after converting to GBK,
  // because the stored length is counted in GBK bytes.
  wave.SetLimitText(78);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  browse.Create("..", button, RECT{304, y2, 330, y2 + 20}, page, 1603);
  test.Create("测试", button, RECT{334, y2, 380, y2 + 20}, page, 1604);
}

// Takes GBK text, not the UTF-8 of the edit. The whole array is zeroed first, so no rest of a
// longer old name survives, and with at most 78 bytes copied at least two zero bytes end the
// string.
void CopyWave(const std::string& gbk, char out[80]) {
  std::memset(out, 0, 80);
  std::memcpy(out, gbk.data(), std::min<std::size_t>(gbk.size(), 78));
}
// The extra 81st byte ends the string even when all 80 stored bytes are in use. The result is
// still GBK and must go through GbkToUtf8 before it is shown.
std::string WaveOf(const char in[80]) {
  char b[81] = {};
  std::memcpy(b, in, 80);
  return b;
}

// A sheet of the frame: OK and Cancel, no Apply button.
class CWarnSheet : public CPropertySheet {
public:
  CWarnSheet(const char* title, CWnd* parent) : CPropertySheet(title, parent) {}
  BOOL OnInitDialog() override {
    const BOOL r = CPropertySheet::OnInitDialog();
    // The base class sets the sheet up first; the button is hidden afterwards, and a sheet that
    // has none is left alone.
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->ShowWindow(SW_HIDE);
    return r;
  }
};

}  // namespace

// When set, this replaces the built-in chooser for both pages that add securities. It must return
// numbers of the stock table; an empty vector means nothing was chosen.
std::function<std::vector<int>(CWnd*)> g_ChooseWarnStocks;
// When set, this receives the wave path from the test buttons instead of PlaySoundA.
std::function<void(const char*)> g_TestWaveSound;

// ---- rules --------------------------------------------------------------------------

radar_page_values RadarPageFromOptions(const radar_options& o) {
  // The options hold fractions and plain yuan, the page holds percent and units of ten thousand
  // yuan. An upRatio of 0.05 becomes 5, and a bigAmount of 1500000 becomes 150. The wave name
  // stays in GBK here; Show converts it for the edit.
  radar_page_values v;
  v.newHigh = o.newHighOn;
  v.newLow = o.newLowOn;
  v.bigBuy = o.bigBuyOn;
  v.bigSell = o.bigSellOn;
  v.lowOpen = o.lowOpenOn;
  v.highOpen = o.highOpenOn;
  v.upOn = o.upOn;
  v.up = o.upRatio * 100.0f;
  v.downOn = o.downOn;
  v.down = o.downRatio * 100.0f;
  v.singleOn = o.singleOn;
  v.single = o.singleRatio * 100.0f;
  v.amountOn = o.bigAmountOn;
  v.amount = o.bigAmount * 0.0001f;
  v.volumeOn = o.bigVolumeOn;
  v.share = o.bigVolumeShare * 100.0f;
  v.limitOn = o.limitOn;
  v.repeatOn = o.repeatOn;
  v.repeatWindow = o.repeatWindow;
  v.repeatCount = o.repeatCount;
  v.sound = o.sound;
  v.wave = WaveOf(o.wave);
  v.popup = o.popup;
  return v;
}

// The inverse of RadarPageFromOptions: every factor here must undo the one used there, or values
// would drift each time the sheet is opened and confirmed. A page value of 5 percent goes back to
// 0.05, and an amount of 150 to 1500000.
void RadarPageToOptions(const radar_page_values& v, radar_options* o) {
  o->newHighOn = v.newHigh;
  o->newLowOn = v.newLow;
  o->bigBuyOn = v.bigBuy;
  o->bigSellOn = v.bigSell;
  o->lowOpenOn = v.lowOpen;
  o->highOpenOn = v.highOpen;
  o->upOn = v.upOn;
  o->upRatio = v.up * 0.01f;
  o->downOn = v.downOn;
  o->downRatio = v.down * 0.01f;
  o->singleOn = v.singleOn;
  o->singleRatio = v.single * 0.01f;
  o->bigAmountOn = v.amountOn;
  o->bigAmount = v.amount * 10000.0f;
  o->bigVolumeOn = v.volumeOn;
  o->bigVolumeShare = v.share * 0.01f;
  o->limitOn = v.limitOn;
  o->repeatOn = v.repeatOn;
  o->repeatWindow = v.repeatWindow;
  o->repeatCount = v.repeatCount;
  o->sound = v.sound;
  CopyWave(v.wave, o->wave);
  o->popup = v.popup;
  // The repeat window, in minutes as the page labels it, is passed on even when the repeat check
  // itself is off.
  RaiseBigVolumeRetention(v.repeatWindow);
}

// Works on page values alone and in page units, so 5 means 5 percent and an amount of 150 means
// 1.5 million yuan. Neither the controls nor g_RadarOptions change until the caller shows the
// result and the user confirms it.
void RadarPageDefaults(radar_page_values* v) {
  // The sound choice and the file name are carried over, so restoring the defaults does not
  // discard the user's own sound.
  const int sound = v->sound;
  const std::string wave = v->wave;
  radar_page_values d;
  d.up = 5;
  d.down = 5;
  d.upOn = d.downOn = 1;       // kinds 3, 4
  d.amountOn = 1;              // kind 6
  d.singleOn = 1;              // kinds 7, 8
  d.volumeOn = 1;              // kind 5
  d.newHigh = d.newLow = 0;
  d.limitOn = 0;
  d.repeatOn = 0;
  d.bigBuy = d.bigSell = 1;
  d.lowOpen = d.highOpen = 1;
  d.single = 1.2f;
  d.share = 0.1f;
  d.amount = 150;
  d.repeatWindow = 5;
  d.repeatCount = 3;
  d.popup = 1;
  d.sound = sound;
  d.wave = wave;
  *v = d;
}

// Keyed by control id, in the unit the field shows: the up and down limits need at least 1
// percent, so 0.5 typed there becomes 1. An emptied field reads as 0 and so also ends at its
// minimum. There is no upper limit, and an unknown id gives the value back unchanged.
float RaiseToFieldMinimum(UINT editId, float value) {
  float lo;
  switch (editId) {
    case 1279:
    case 1280: lo = 1.0f; break;
    case 1281: lo = 0.1f; break;
    case 1283: lo = 10.0f; break;
    case 1284: lo = 0.001f; break;
    default: return value;
  }
  return value < lo ? lo : value;
}

// Returns the text of the first rule broken, or an empty string when the values are acceptable.
// The order decides the message: a negative price with a prompt attached is reported as a missing
// price, since that test comes before the one for negative values.
std::string CheckPriceVolValues(const price_vol_values& v, int newConditionCheck) {
  if (v.upperPrompt != 0 && v.upper < kTol) return "请输入上破价!";
  if (v.lowerPrompt != 0 && v.lower < kTol) return "请输入下破价!";
  if (v.upper < -kTol || v.lower < -kTol) return "上破价或下破价必须不小于0!";
  // Applies only when both prices are set, since 0 turns a side off. Equal prices are refused too:
  // 10 and 10 fail, 10.01 and 10 pass.
  if (v.upper > kTol && v.lower > kTol && !(v.upper > v.lower)) return "上破价不能少于下破价!";
  // Only a caller that sets newConditionCheck insists on at least one condition. Otherwise an
  // entry may be stored empty, which keeps the stock listed with nothing to watch.
  if (newConditionCheck && v.upper < kTol && v.lower < kTol && v.turnover < kTol && v.premium < kTol && !v.crossing)
    return "请输入价量等条件(至少应输入一种条件)!";
  // The limits here match the clamps of PriceVolToEntry: 300 percent is stored as 30000, and 100
  // percent of premium as 10000. Change both places together.
  if (v.turnover < -kTol || v.turnover > 300.0f) return "换手必须在0到300之间!";
  if (v.premium < -kTol || v.premium > 100.0f) return "折/溢率必须在0到100之间!";
  return "";
}

// Gives the change against the previous close in percent, without the sign "%". An unset price or
// an unknown previous close gives an empty text, which also keeps the division from meeting zero.
std::string PriceChangeText(float price, float prevClose) {
  if (price <= kTol || prevClose <= kTol) return "";
  const double pct = (double)(price - prevClose) * 100.0 / prevClose;
  // Rounds the magnitude and puts the sign back, so rises and falls round alike: 1.236 gives 1.24
  // and -1.236 gives -1.24.
  const double rounded = pct >= 0 ? std::floor(pct * 100.0 + 0.5) / 100.0 : -std::floor(-pct * 100.0 + 0.5) / 100.0;
  return Fmt("%.2f", rounded);
}

// Rounds to the price step of the security: three decimals when asked for, two in every other
// case. With a previous close of 12.34, 10 percent gives 13.574 and so 13.57, and -5 percent gives
// 11.723 and so 11.72.
float PriceFromPercent(int percent, float prevClose, int decimals) {
  const double p = (1.0 + percent / 100.0) * prevClose;
  const double f = decimals == 3 ? 1000.0 : 100.0;
  return (float)(std::floor(p * f + 0.5) / f);
}

// The table keeps turnover and premium as whole hundredths of a percent, so a stored 350 is shown
// as 3.5. Prices are taken over as they are.
price_vol_values PriceVolFromEntry(const warn_condition_stock& c) {
  price_vol_values v;
  v.upper = c.upperPrice;
  v.lower = c.lowerPrice;
  v.upperPrompt = c.upperPrompt;
  v.lowerPrompt = c.lowerPrompt;
  v.crossing = c.crossing;
  v.turnover = c.turnover / 100.0f;
  v.premium = c.premium / 100.0f;
  return v;
}

// Writes only the condition fields; code and market stay, so the entry still belongs to the same
// security.
void PriceVolToEntry(const price_vol_values& v, warn_condition_stock* c) {
  c->upperPrice = v.upper;
  c->lowerPrice = v.lower;
  c->upperPrompt = (std::uint8_t)v.upperPrompt;
  c->lowerPrompt = (std::uint8_t)v.lowerPrompt;
  c->crossing = (std::uint8_t)(v.crossing ? 1 : 0);
  // Adding 0.5 before the cast rounds to the nearest hundredth: 3.456 becomes 346. The clamp comes
  // before the narrowing, because a negative or too large number would otherwise wrap around in 16
  // bits.
  c->turnover = (std::uint16_t)std::clamp((int)(v.turnover * 100.0f + 0.5f), 0, 30000);
  c->premium = (std::uint16_t)std::clamp((int)(v.premium * 100.0f + 0.5f), 0, 10000);
}

// Builds display rows only and leaves the table as it is. Because entries can be skipped, a row's
// position says nothing about its place in g_ConditionStocks; callers must go through r.entry.
std::vector<condition_stock_row> ConditionStockRows() {
  std::vector<condition_stock_row> rows;
  if (!g_StockTable) return rows;
  for (int i = 0; i < g_ConditionStockCount && i < kConditionStockMax; ++i) {
    const warn_condition_stock& c = g_ConditionStocks[i];
    const std::string code = Code6(c.code);
    // Entries hold code and market rather than a table number, so the number is looked up afresh
    // on each call.
    const int n = g_StockTable->FindIndex(code.c_str(), c.market);
    // An entry without a security stays in the table but shows no row; the
    // entries after it are listed as usual.
    security_record* s = n >= 0 ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) continue;
    condition_stock_row r;
    r.entry = i;
    r.stock = n;
    // Image 2 marks an entry in which a prompt is attached to a price that is really set; a prompt
    // without a price, or a price without a prompt, keeps image 0.
    r.image = ((c.upperPrice > kTol && c.upperPrompt) || (c.lowerPrice > kTol && c.lowerPrompt)) ? 2 : 0;
    r.cols[0] = code;
    char name[18] = {};
    // Seventeen bytes into a zeroed buffer of eighteen keep the name terminated before it is
    // converted.
    std::memcpy(name, s->name, 17);
    r.cols[1] = GbkToUtf8(name);
    const float pc = s->prev_close;
    auto price = [](float v) { return v > kTol ? Fmt("%7.3f", v) : std::string("-"); };
    r.cols[2] = price(pc);
    r.cols[3] = price(c.upperPrice);
    r.cols[4] = price(c.lowerPrice);
    r.cols[5] = c.crossing ? "开" : "";
    // Shown only strictly between 0 and the storage limit: 350 appears as 3.50, while 0 and 30000
    // appear as a dash. The premium column follows the same pattern with 10000.
    r.cols[6] = c.turnover > 0 && c.turnover < 30000 ? Fmt("%7.2f", c.turnover / 100.0) : "-";
    r.cols[7] = c.premium > 0 && c.premium < 10000 ? Fmt("%7.2f", c.premium / 100.0) : "-";
    rows.push_back(r);
  }
  return rows;
}

// Returns how many entries were really added, which may be fewer than were asked for: unknown
// numbers and securities already in the table are passed over silently. Only a full table sets the
// cut flag, and the caller may pass null for it.
int AppendConditionStocks(const std::vector<int>& stockNumbers, bool* cut) {
  if (cut) *cut = false;
  int added = 0;
  for (int n : stockNumbers) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) continue;
    // This test stands before the one for a full table, so choosing a stock that is already listed
    // does not report a cut.
    if (FindConditionStockByCode(s->code, s->market) >= 0) continue;
    if (g_ConditionStockCount >= kConditionStockMax) {
      if (cut) *cut = true;
      break;
    }
    warn_condition_stock& c = g_ConditionStocks[g_ConditionStockCount++];
    // Clears whatever the array place held before. The new entry therefore starts with no price,
    // prompt or other condition, and the zero after the six copied code bytes ends the code.
    std::memset(&c, 0, sizeof c);
    std::memcpy(c.code, s->code, 6);
    c.market = (std::uint8_t)s->market;
    ++added;
  }
  return added;
}

// Works in two passes. The entries are first only marked, so the caller's indexes stay right for
// the whole first loop; then the rest moves together. Removing 1 and 3 out of five leaves the old
// 0, 2 and 4 at 0, 1 and 2. Indexes obtained before the call are no longer valid after it.
// Out-of-range indexes are ignored and duplicates do no harm.
void RemoveConditionEntries(const std::vector<int>& entries) {
  for (int e : entries)
    if (e >= 0 && e < g_ConditionStockCount) std::strcpy(g_ConditionStocks[e].code, "-1");
  int k = 0;
  // k never runs ahead of i, so an entry is read before its place is written, and the order of the
  // remaining entries is kept.
  for (int i = 0; i < g_ConditionStockCount; ++i)
    if (std::strcmp(g_ConditionStocks[i].code, "-1") != 0) g_ConditionStocks[k++] = g_ConditionStocks[i];
  // Zeroes the places behind the new end, so no copy of a moved or removed entry lingers there.
  for (int i = k; i < g_ConditionStockCount; ++i) std::memset(&g_ConditionStocks[i], 0, sizeof g_ConditionStocks[i]);
  g_ConditionStockCount = k;
}

// Besides building rows this refreshes the slots: each listed slot gets the formula's present
// number. Slots that are free, unnamed or unknown to the library give no row, so r.slot is the
// only way back to g_FormulaConditions.
std::vector<formula_condition_row> FormulaConditionRows() {
  std::vector<formula_condition_row> rows;
  if (!g_CalcInterface) return rows;
  for (int k = 0; k < kFormulaSlots; ++k) {
    formula_condition_slot& slot = g_FormulaConditions[k];
    if (slot.number < 0 || !slot.name[0]) continue;
    char name[51] = {};
    std::memcpy(name, slot.name, 50);
    // The name identifies the formula; the stored number is only its position in the library and
    // may be out of date. It is written back below because the formula dialog selects its list
    // entry by that number.
    const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(1, name);
    if (!info) continue;   // kept for a library that knows it again
    slot.number = info->number;
    formula_condition_row r;
    r.slot = k;
    char n[15] = {}, d[51] = {};
    std::memcpy(n, info->name, 14);
    std::memcpy(d, info->desc, 50);
    r.text = GbkToUtf8(n) + " " + GbkToUtf8(d);
    // A slot holds sixteen parameters, so a larger count must not be followed past the array.
    const int count = std::min<int>(info->paramCount, 16);
    for (int p = 0; p < count; ++p) {
      if (p) r.params += ", ";
      // Parameters are shown as whole numbers, with the fraction cut off in the display only.
      // Three parameters 5, 10 and 20 read "5, 10, 20".
      r.params += std::to_string((int)slot.params[p]);
    }
    r.enabled = slot.enabled;
    rows.push_back(r);
  }
  return rows;
}

// Searches from the top down, so new conditions fill the highest free place first. A negative
// number marks a free slot; -1 is returned when none is left.
int HighestFreeFormulaSlot() {
  for (int k = kFormulaSlots - 1; k >= 0; --k)
    if (g_FormulaConditions[k].number < 0) return k;
  return -1;
}

// Turns the page's working list into the one to be stored: deletion marks are dropped, as are
// securities the stock table does not know. Without a stock table nothing can be found and the
// result is empty.
std::vector<radar_code_record> RebuildRadarList(const std::vector<radar_code_record>& working) {
  std::vector<radar_code_record> out;
  for (const radar_code_record& w : working) {
    // Market 255 with an empty code is the mark that CWarnInfoPage::OnDelete leaves on a removed
    // record.
    if (w.market == 255 && !w.code[0]) continue;
    security_record* s = g_StockTable ? g_StockTable->FindStock(Code6(w.code).c_str(), w.market) : nullptr;
    if (!s) continue;
    // Starts from a zeroed record and takes code and market from the table, so nothing but these
    // two is carried into the stored list.
    radar_code_record r{};
    std::memcpy(r.code, s->code, 6);
    r.market = (std::uint8_t)s->market;
    out.push_back(r);
  }
  return out;
}

// ---- the radar options page -----------------------------------------------------------

namespace {
// Ties a check box to the page value it edits. The pointer to member lets Show and Read run over
// one table instead of naming every box twice.
struct check_def {
  UINT id;
  const char* text;
  int radar_page_values::*field;
  RECT r;
};
// The position in this table is also the index into m_checks, so a new line needs room in that
// array. The ids are used again in ApplyEnabling.
const check_def kRadarChecks[] = {
    {1272, "创今日新高", &radar_page_values::newHigh, {12, 10, 130, 30}},
    {1273, "创今日新低", &radar_page_values::newLow, {140, 10, 260, 30}},
    {1275, "出现大买挂盘", &radar_page_values::bigBuy, {12, 34, 130, 54}},
    {1276, "出现大卖挂盘", &radar_page_values::bigSell, {140, 34, 260, 54}},
    {1277, "低开长阳", &radar_page_values::lowOpen, {12, 58, 130, 78}},
    {1278, "高开长阴", &radar_page_values::highOpen, {140, 58, 260, 78}},
    {1310, "涨幅突破临界比率:", &radar_page_values::upOn, {12, 84, 170, 104}},
    {1311, "涨幅跌破临界比率:", &radar_page_values::downOn, {12, 108, 170, 128}},
    {1312, "异常单笔涨跌比率:", &radar_page_values::singleOn, {12, 132, 170, 152}},
    {1314, "巨额成交门限值:", &radar_page_values::amountOn, {12, 156, 170, 176}},
    {1315, "大量成交", &radar_page_values::volumeOn, {12, 180, 100, 200}},
    {1274, "涨停跌停预警", &radar_page_values::limitOn, {270, 10, 400, 30}},
    {1804, "", &radar_page_values::repeatOn, {12, 204, 30, 224}},
    {1286, "弹出列表对话框", &radar_page_values::popup, {270, 34, 400, 54}},
};
// Exactly one of the two member pointers is set. Show and Read test field first and use intField
// without a further test, so a line with both null would dereference a null member pointer.
struct edit_def {
  UINT id;
  float radar_page_values::*field;
  int radar_page_values::*intField;
  RECT r;
};
// The position is the index into m_edits. Float lines go through RaiseToFieldMinimum by their id;
// the two integer lines are read as they stand.
const edit_def kRadarEdits[] = {
    {1279, &radar_page_values::up, nullptr, {174, 84, 234, 104}},
    {1280, &radar_page_values::down, nullptr, {174, 108, 234, 128}},
    {1281, &radar_page_values::single, nullptr, {174, 132, 234, 152}},
    {1283, &radar_page_values::amount, nullptr, {174, 156, 234, 176}},
    {1284, &radar_page_values::share, nullptr, {204, 180, 264, 200}},
    {1297, nullptr, &radar_page_values::repeatWindow, {34, 204, 74, 224}},
    {1298, nullptr, &radar_page_values::repeatCount, {184, 204, 224, 224}},
};
// Taken from the tables themselves, so the loops follow when a line is added or removed.
constexpr int kRadarCheckCount = (int)std::size(kRadarChecks);
constexpr int kRadarEditCount = (int)std::size(kRadarEdits);
}  // namespace

COtherWarnPage::COtherWarnPage() : CPropertyPage(IDD, "雷达选项") { SetInitialSize(440, 330); }

BOOL COtherWarnPage::OnInitDialog() {
  const DWORD check = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  for (int i = 0; i < kRadarCheckCount; ++i)
    m_checks[i].Create(kRadarChecks[i].text, check, kRadarChecks[i].r, this, kRadarChecks[i].id);
  for (int i = 0; i < kRadarEditCount; ++i)
    m_edits[i].Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, kRadarEdits[i].r, this, kRadarEdits[i].id);
  const DWORD label = WS_CHILD | WS_VISIBLE;
  m_labels[0].Create("%", label, RECT{238, 84, 256, 104}, this);
  m_labels[1].Create("%", label, RECT{238, 108, 256, 128}, this);
  m_labels[2].Create("%", label, RECT{238, 132, 256, 152}, this);
  m_labels[3].Create("万元", label, RECT{238, 156, 280, 176}, this);
  m_labels[4].Create("量份额占流通盘", label, RECT{100, 180, 202, 200}, this);
  m_labels[5].Create("%为大量", label, RECT{268, 180, 330, 200}, this);
  m_labels[6].Create("分钟大量成交>", label, RECT{78, 204, 180, 224}, this);
  m_labels[7].Create("次", label, RECT{228, 204, 250, 224}, this);
  m_labels[8].Create("提示:单笔异常,巨额或大量成交等雷达项可能由于网络延时等原因不能监控到", label, RECT{12, 300, 430, 320}, this);
  CreateSoundRows(this, m_sound, m_wave, m_browse, m_test, 232, 260);
  m_defaults.Create("系统缺省设置", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{300, 204, 430, 226}, this, 1598);
  // Loaded once the controls exist, since Show writes to all of them. m_values stays behind as the
  // base that Read starts from.
  m_values = RadarPageFromOptions(g_RadarOptions);
  Show(m_values);
  return CPropertyPage::OnInitDialog();
}

// Writes a set of values to the controls only; neither m_values nor the options change. Both the
// first display and the defaults button come through here.
void COtherWarnPage::Show(const radar_page_values& v) {
  for (int i = 0; i < kRadarCheckCount; ++i) m_checks[i].SetCheck(v.*(kRadarChecks[i].field) ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < kRadarEditCount; ++i)
    m_edits[i].SetText(kRadarEdits[i].field ? Num(v.*(kRadarEdits[i].field)) : std::to_string(v.*(kRadarEdits[i].intField)));
  for (int k = 0; k < 3; ++k) m_sound[k].SetCheck(v.sound == k ? BST_CHECKED : BST_UNCHECKED);
  m_wave.SetText(GbkToUtf8(v.wave));
  // The enabling reads the check states back from the controls, so it has to come after they are
  // set.
  ApplyEnabling();
}

// Starts from m_values, so a value without a control would keep what it had. Float fields are
// raised to their minimum here as well, because OK can arrive while a field still holds a lower
// number.
radar_page_values COtherWarnPage::Read() const {
  radar_page_values v = m_values;
  for (int i = 0; i < kRadarCheckCount; ++i) v.*(kRadarChecks[i].field) = m_checks[i].GetCheck() == BST_CHECKED ? 1 : 0;
  for (int i = 0; i < kRadarEditCount; ++i) {
    if (kRadarEdits[i].field) v.*(kRadarEdits[i].field) = RaiseToFieldMinimum(kRadarEdits[i].id, ReadFloat(m_edits[i]));
    else v.*(kRadarEdits[i].intField) = ReadInt(m_edits[i]);
  }
  // With no button checked the choice falls back to "no sound".
  v.sound = 0;
  for (int k = 0; k < 3; ++k)
    if (m_sound[k].GetCheck() == BST_CHECKED) v.sound = k;
  // Converts first and cuts afterwards, because the 78 counts GBK bytes and the same Chinese text
  // has a different length in UTF-8.
  v.wave = Utf8ToGbk(m_wave.GetWindowText()).substr(0, 78);
  return v;
}

// Derives the enabled state of each dependent field from the check boxes themselves, so it can be
// called after any click without knowing what was clicked.
void COtherWarnPage::ApplyEnabling() {
  auto on = [&](UINT id) {
    for (int i = 0; i < kRadarCheckCount; ++i)
      if (kRadarChecks[i].id == id) return m_checks[i].GetCheck() == BST_CHECKED;
    return false;
  };
  auto edit = [&](UINT id) -> CEdit& {
    for (int i = 0; i < kRadarEditCount; ++i)
      if (kRadarEdits[i].id == id) return m_edits[i];
    // Only there so that the lambda can return a reference for an id not in the table; the ids
    // used below are all listed.
    return m_edits[0];
  };
  edit(1279).EnableWindow(on(1310));
  edit(1280).EnableWindow(on(1311));
  edit(1281).EnableWindow(on(1312));
  edit(1283).EnableWindow(on(1314));
  edit(1297).EnableWindow(on(1804));
  edit(1298).EnableWindow(on(1804));
  // File name, browse and test make sense only with the third choice, the wave file.
  const bool wave = m_sound[2].GetCheck() == BST_CHECKED;
  m_browse.EnableWindow(wave);
  m_test.EnableWindow(wave);
  m_wave.EnableWindow(wave);
}

void COtherWarnPage::OnOK() {
  // Without the controls there is nothing to read, and reading anyway would replace the stored
  // options with empty fields.
  if (!m_wave.GetSafeHwnd()) return;
  m_values = Read();
  RadarPageToOptions(m_values, &g_RadarOptions);
}

LRESULT COtherWarnPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // Raises a float field as soon as it is left, so the user sees the value that will be stored.
    // The text is rewritten only if the number changed; otherwise the user's own spelling stays.
    if (code == EN_KILLFOCUS) {
      for (int i = 0; i < kRadarEditCount; ++i)
        if (kRadarEdits[i].id == id && kRadarEdits[i].field) {
          const float v = ReadFloat(m_edits[i]), raised = RaiseToFieldMinimum(id, v);
          if (raised != v) m_edits[i].SetText(Num(raised));
        }
    } else if (code == BN_CLICKED) {
      switch (id) {
        case 1603: BrowseWave(this, &m_wave); return 0;
        case 1604: TestWave(m_wave); return 0;
        // Reads the controls first, because RadarPageDefaults keeps the sound and file it finds in
        // the values passed to it. The result is only shown; OK stores it.
        case 1598: {
          radar_page_values v = Read();
          RadarPageDefaults(&v);
          Show(v);
          return 0;
        }
        // Any other click may have changed a check box or radio button. It still goes on to the
        // base class, so buttons that are not handled here keep their normal effect.
        default: ApplyEnabling(); break;
      }
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- the radar scope page ---------------------------------------------------------------

CWarnInfoPage::CWarnInfoPage() : CPropertyPage(IDD, "其它设置") { SetInitialSize(440, 330); }

BOOL CWarnInfoPage::OnInitDialog() {
  m_group.Create("监控范围", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{8, 6, 200, 96}, this, 0);
  const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
  m_radios[0].Create("所有A股", radio | WS_GROUP, RECT{18, 24, 190, 44}, this, 1846);
  m_radios[1].Create("自选股", radio, RECT{18, 46, 190, 66}, this, 1847);
  m_radios[2].Create("自设监控股票", radio, RECT{18, 68, 190, 88}, this, 1848);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS, RECT{8, 104, 200, 290}, this, IDC_LIST);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_add.Create("添加", button, RECT{8, 296, 68, 320}, this, IDC_ADD);
  m_delete.Create("删除", button, RECT{74, 296, 134, 320}, this, IDC_DELETE);
  m_clear.Create("清空", button, RECT{140, 296, 200, 320}, this, IDC_CLEAR);
  m_text.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, RECT{212, 10, 430, 290}, this, IDC_TEXT);
  m_text.SetText("市场雷达优先级:\r\n\r\n 1.连续大量\r\n 2.停板预警\r\n 3.涨幅突破(跌幅跌破)\r\n 4.巨额成交\r\n 5.大量成交\r\n "
                 "6.单笔异涨(单笔异跌)\r\n 7.低开长阳(高开长阴)\r\n 8.出现大买挂盘(出现大卖挂盘)\r\n9.创今日新高(创今日新低)\r\n");
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 180);
  // The scope indexes the radio buttons and is later written back, so a stored value outside 0 to
  // 2 is brought into range first.
  m_scope = std::clamp<int>(g_WarnScope, 0, 2);
  for (int k = 0; k < 3; ++k) m_radios[k].SetCheck(m_scope == k ? BST_CHECKED : BST_UNCHECKED);
  // Adding, deleting and clearing touch only this copy. OnOK puts it in place of the global list,
  // so leaving the sheet without OK leaves that list as it was.
  m_working = g_RadarCustomList;
  FillList();
  EnableListControls();
  return CPropertyPage::OnInitDialog();
}

// Only scope 2, the user's own list, makes use of the list and its buttons. The contents are kept
// while they are disabled, so switching back loses nothing.
void CWarnInfoPage::EnableListControls() {
  const bool own = m_scope == 2;
  m_list.EnableWindow(own);
  m_add.EnableWindow(own);
  m_delete.EnableWindow(own);
  m_clear.EnableWindow(own);
}

// Rebuilds the rows from m_working. Deletion marks and securities that are not found give no row,
// so a row index must not be used as an index into m_working.
void CWarnInfoPage::FillList() {
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  if (!g_StockTable) return;
  for (const radar_code_record& w : m_working) {
    if (w.market == 255 && !w.code[0]) continue;
    security_record* s = g_StockTable->FindStock(Code6(w.code).c_str(), w.market);
    if (!s) continue;
    char name[18] = {};
    std::memcpy(name, s->name, 17);
    const int row = m_list.InsertItem(m_list.GetItemCount(), GbkToUtf8(name), 0);
    // The table number kept with the row leads OnDelete back to the security, independent of the
    // row's position.
    if (row >= 0) m_list.SetItemData(row, (std::uintptr_t)g_StockTable->StockNumberOf(s));
  }
}

void CWarnInfoPage::OnAdd() {
  const std::vector<int> chosen = g_ChooseWarnStocks ? g_ChooseWarnStocks(this) : DefaultChooseStocks(this);
  for (int n : chosen) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) continue;
    // A deletion mark has lost its code and so does not match, which means a stock deleted earlier
    // can be added again and gets a new record at the end.
    bool known = false;
    for (const radar_code_record& w : m_working)
      known = known || (w.market == (std::uint8_t)s->market && std::strncmp(w.code, s->code, 7) == 0);
    if (known) continue;
    radar_code_record r{};
    std::memcpy(r.code, s->code, 6);
    r.market = (std::uint8_t)s->market;
    m_working.push_back(r);
  }
  FillList();
}

// Records are marked instead of erased, and the list control is refilled only after the loop, so
// the walk over the selected rows is not disturbed. RebuildRadarList drops the marks on OK.
void CWarnInfoPage::OnDelete() {
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex((int)m_list.GetItemData(row)) : nullptr;
    if (!s) continue;
    for (radar_code_record& w : m_working)
      if (w.market == (std::uint8_t)s->market && std::strncmp(w.code, s->code, 7) == 0) {
        w.market = 255;
        std::memset(w.code, 0, sizeof w.code);
      }
  }
  FillList();
}

// Also serves the clear button. It empties the working copy and the display; g_RadarCustomList is
// not touched.
void CWarnInfoPage::OnCancel() {
  m_working.clear();
  FillList();
}

void CWarnInfoPage::OnOK() {
  // Keeps the stored scope and list when the page's controls do not exist, since m_scope and
  // m_working are filled only in OnInitDialog.
  if (!m_list.GetSafeHwnd()) return;
  g_WarnScope = (std::uint8_t)m_scope;
  g_RadarCustomList = RebuildRadarList(m_working);
}

LRESULT CWarnInfoPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      // m_scope follows each click, so OnOK stores the member and does not have to ask the radio
      // buttons.
      case 1846: m_scope = 0; EnableListControls(); return 0;
      case 1847: m_scope = 1; EnableListControls(); return 0;
      case 1848: m_scope = 2; EnableListControls(); return 0;
      case IDC_ADD: OnAdd(); return 0;
      case IDC_DELETE: OnDelete(); return 0;
      case IDC_CLEAR: OnCancel(); return 0;
      default: break;
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- the condition stocks and formula conditions -----------------------------------------

CAbsWarnPage::CAbsWarnPage(int mode) : CPropertyPage(IDD, mode == 0 ? "预警股票" : "公式设置"), m_mode(mode ? 1 : 0) {
  // One class serves two tabs. Mode 0 edits the condition stocks, any other value counts as 1 and
  // edits the formula conditions; each method below branches on m_mode.
  SetInitialSize(500, 330);
}

BOOL CAbsWarnPage::OnInitDialog() {
  m_label.Create(m_mode == 0 ? "可修改上破下破价等" : "在公式前打勾启用", WS_CHILD | WS_VISIBLE, RECT{8, 6, 490, 24}, this,
                 IDC_LABEL);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{8, 28, 490, 290}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);   // the formula rows draw their own tick marks
  if (m_mode == 0) {
    const char* titles[8] = {"股票代码", "股票名称", "昨收价", "上破价", "下破价", "均线", "换手(%)", "折溢率(%)"};
    int widths[8] = {70, 70, 60, 50, 50, 40, 58, 68};
    // The three price columns take a price of four digits and three
    // decimals whole in the list's font (narrower, 60.1... showed of 60.100).
    if (QWidget* w = m_list.GetWidget()) {
      // Measures a wide sample price with the list's own font and adds 12 pixels of margin. The
      // maximum below can only widen a column, so a small font keeps the fixed widths.
      const int price = w->fontMetrics().horizontalAdvance(QStringLiteral(" 9999.999")) + 12;
      for (int c = 2; c <= 4; ++c) widths[c] = std::max(widths[c], price);
    }
    for (int c = 0; c < 8; ++c) m_list.InsertColumn(c, titles[c], LVCFMT_LEFT, widths[c]);
  } else {
    m_list.InsertColumn(0, "预警公式", LVCFMT_LEFT, 250);
    m_list.InsertColumn(1, "公式参数", LVCFMT_LEFT, 150);
  }
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_add.Create(m_mode == 0 ? "添加股票" : "添加公式", button, RECT{8, 296, 98, 320}, this, IDC_ADD);
  m_modify.Create("修改设置", button, RECT{104, 296, 194, 320}, this, IDC_MODIFY);
  m_delete.Create(m_mode == 0 ? "删除股票" : "删除公式", button, RECT{200, 296, 290, 320}, this, IDC_DELETE);
  m_clear.Create("清空列表", button, RECT{296, 296, 386, 320}, this, IDC_CLEAR);
  FillList();
  if (!m_rowData.empty()) {
    // Selects the first row, so that Modify and Delete have something to work on at once.
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_current = 0;
  }
  return CPropertyPage::OnInitDialog();
}

// The tick exists twice: in m_checks, which OnOK stores, and as a sign before the formula's text.
// Changing it only through this method keeps the two together.
void CAbsWarnPage::SetRowCheck(int row, int on) {
  if (row < 0 || row >= (int)m_checks.size()) return;
  m_checks[(size_t)row] = on ? 1 : 0;
  const std::string text = m_list.GetItemText(row, 0);
  // Each box sign takes three bytes in UTF-8 and the space one, hence the four. Removing the old
  // sign first keeps them from piling up with every click.
  const std::string bare = text.size() >= 4 && (text.rfind("☑ ", 0) == 0 || text.rfind("☐ ", 0) == 0) ? text.substr(4) : text;
  m_list.SetItemText(row, 0, std::string(on ? "☑ " : "☐ ") + bare);
}

// Rebuilds the list and the vectors beside it. m_rowData maps a row to its place in the global
// table: an entry index in mode 0, a slot number in mode 1. It must be refreshed after every
// change to those tables, because removals move entries.
void CAbsWarnPage::FillList() {
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  m_rowData.clear();
  m_checks.clear();
  if (m_mode == 0) {
    for (const condition_stock_row& r : ConditionStockRows()) {
      const int row = m_list.InsertItem(m_list.GetItemCount(), r.cols[0], r.image);
      // A row that could not be inserted gets no m_rowData element either, which keeps the vector
      // in step with the list.
      if (row < 0) continue;
      for (int c = 1; c < 8; ++c) m_list.SetItemText(row, c, r.cols[c]);
      m_list.SetItemData(row, (std::uintptr_t)r.stock);
      m_rowData.push_back(r.entry);
    }
  } else {
    for (const formula_condition_row& r : FormulaConditionRows()) {
      const int row = m_list.InsertItem(m_list.GetItemCount(), r.text, 1);
      if (row < 0) continue;
      m_list.SetItemText(row, 1, r.params);
      m_list.SetItemData(row, (std::uintptr_t)r.slot);
      m_rowData.push_back(r.slot);
      // The element must exist before SetRowCheck is called, since that method ignores rows beyond
      // the end of m_checks.
      m_checks.push_back(0);
      SetRowCheck(row, r.enabled);
    }
  }
}

void CAbsWarnPage::OnAdd() {
  if (m_mode == 0) {
    // Checked before the chooser opens, so the user does not pick stocks that cannot be taken.
    if (g_ConditionStockCount >= kConditionStockMax) {
      AppMessageBox(GetSafeHwnd(), "预警股票数太多，不能再添加!", MB_ICONINFORMATION);
      return;
    }
    const std::vector<int> chosen = g_ChooseWarnStocks ? g_ChooseWarnStocks(this) : DefaultChooseStocks(this);
    if (chosen.empty()) return;
    // The condition switch is remembered only after the early returns above, so every path that
    // turns it off also reaches the line that restores it.
    const int saved = g_ConditionWarnOn;
    g_ConditionWarnOn = 0;   // no condition pass on a half-changed table
    bool cut = false;
    AppendConditionStocks(chosen, &cut);
    if (cut) {
      char text[64];
      std::snprintf(text, sizeof text, "仅加入了前面%d只股票.", kConditionStockMax);
      AppMessageBox(GetSafeHwnd(), text, MB_ICONINFORMATION);
    }
    FillList();
    const int last = m_list.GetItemCount() - 1;
    if (last >= 0) {
      // Row -1 addresses all rows. The old selection has to go, because OnModify works on the
      // first selected row and would otherwise open an earlier one.
      m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
      m_list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m_list.EnsureVisible(last);
      m_current = last;
      if (chosen.size() == 1) OnModify();
    }
    // Restored only here, after the condition dialog called above has closed, so the checks also
    // rest while that dialog is open.
    g_ConditionWarnOn = saved;
    return;
  }
  const int free = HighestFreeFormulaSlot();
  if (free < 0) {
    AppMessageBox(GetSafeHwnd(), "预警公式条件太多，不能再添加!", MB_ICONINFORMATION);
    return;
  }
  CFormulaWarnDlg dlg(nullptr);
  // An empty slot tells the dialog that no formula is chosen yet, and it then starts with the
  // first one.
  FreeFormulaSlot(&dlg.m_slot);
  dlg.m_edit = 0;
  if (dlg.DoModal() != IDOK) return;
  // The dialog worked on its own copy, so Cancel above leaves the table untouched. A new condition
  // starts enabled.
  g_FormulaConditions[free] = dlg.m_slot;
  g_FormulaConditions[free].enabled = 1;
  FillList();
}

// Edits the first selected row only, also when several are selected. The row is translated through
// m_rowData, and both dialogs edit copies that are written back on OK alone.
void CAbsWarnPage::OnModify() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0 || row >= (int)m_rowData.size()) return;
  if (m_mode == 0) {
    const int entry = m_rowData[(size_t)row];
    if (entry < 0 || entry >= g_ConditionStockCount) return;
    warn_condition_stock& c = g_ConditionStocks[entry];
    const std::string code = Code6(c.code);
    OpenSecurity(code.c_str(), (std::int16_t)c.market, 0);
    CPriceVolWarnDlg dlg(this);
    dlg.m_values = PriceVolFromEntry(c);
    dlg.m_stock = g_StockTable ? g_StockTable->FindIndex(code.c_str(), c.market) : -1;
    // Lets the user confirm an entry with every condition empty; CheckPriceVolValues then skips
    // its "at least one" rule.
    dlg.m_newCheck = 0;
    // Hides the dialog's delete and all-settings buttons, which this page does not need: it has
    // its own delete button and is itself part of the settings.
    dlg.m_extraButtons = 0;
    if (dlg.DoModal() != IDOK) return;
    PriceVolToEntry(dlg.m_values, &c);
    FillList();
    // Refilling dropped the selection. The same row number still fits, because editing neither
    // moves nor removes an entry.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  const int slot = m_rowData[(size_t)row];
  CFormulaWarnDlg dlg(nullptr);
  dlg.m_slot = g_FormulaConditions[slot];
  // Editing keeps the formula fixed and changes its parameters only; the dialog disables its
  // formula list for this.
  dlg.m_edit = 1;
  if (dlg.DoModal() != IDOK) return;
  g_FormulaConditions[slot] = dlg.m_slot;
  FillList();
}

void CAbsWarnPage::OnDelete() {
  // The entries are collected before anything is removed, because removal and refilling change
  // both the rows and m_rowData.
  std::vector<int> picked;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    if (row < (int)m_rowData.size()) picked.push_back(m_rowData[(size_t)row]);
  if (picked.empty()) return;
  if (m_mode == 0) {
    RemoveConditionEntries(picked);
  } else {
    for (int slot : picked) FreeFormulaSlot(&g_FormulaConditions[slot]);
  }
  FillList();
}

void CAbsWarnPage::OnClear() {
  if (m_list.GetItemCount() <= 0) return;
  const char* question = m_mode == 0 ? "你确定清除所有预警股票吗？" : "你确定清除所有预警公式条件吗？";
  if (AppMessageBox(GetSafeHwnd(), question, MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
  if (m_mode == 0) {
    std::memset(g_ConditionStocks, 0, sizeof g_ConditionStocks);
    g_ConditionStockCount = 0;
  } else {
    // The listed formulas go; a slot of a formula this library does not
    // know is not listed and stays for the settings file.
    for (int slot : m_rowData) FreeFormulaSlot(&g_FormulaConditions[slot]);
  }
  FillList();
}

// Stores only the ticks of the formula rows. The stock page has nothing left to do, as its changes
// went into g_ConditionStocks when they were made.
void CAbsWarnPage::OnOK() {
  if (m_mode != 1 || !m_list.GetSafeHwnd()) return;
  for (int row = 0; row < (int)m_rowData.size(); ++row) g_FormulaConditions[m_rowData[(size_t)row]].enabled = RowCheck(row);
}

LRESULT CAbsWarnPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ADD: OnAdd(); return 0;
      case IDC_MODIFY: OnModify(); return 0;
      case IDC_DELETE: OnDelete(); return 0;
      case IDC_CLEAR: OnClear(); return 0;
      default: break;
    }
  } else if (message == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->idFrom == IDC_LIST) {
      if (h->code == NM_DBLCLK) {
        OnModify();
        return 0;
      }
      if (h->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == kKeyDelete) {
        // Posted instead of called, so the list finishes handling the key before its rows are
        // replaced. The high word is 0, which equals BN_CLICKED, so the message takes the same
        // path as the delete button.
        PostMessage(WM_COMMAND, IDC_DELETE, 0);
        return 0;
      }
      if (h->code == NM_CLICK && m_mode == 1) {
        // A click on the box in front of the formula ticks or unticks it.
        const NMITEMACTIVATE* a = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // The strip of 20 pixels at the left holds the box sign. There is no return here, so the
        // click still reaches the base class.
        if (a->iItem >= 0 && a->ptAction.x < 20) SetRowCheck(a->iItem, !RowCheck(a->iItem));
      }
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- the condition options page -------------------------------------------------------------

COtherWarn2Page::COtherWarn2Page() : CPropertyPage(IDD, "其它设置") { SetInitialSize(440, 200); }

BOOL COtherWarn2Page::OnInitDialog() {
  m_popup = g_ConditionAlertOptions.popup;
  m_sound = g_ConditionAlertOptions.sound;
  m_wave = WaveOf(g_ConditionAlertOptions.wave);
  m_popupCheck.Create("弹出列表对话框", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{12, 12, 200, 32}, this, 1286);
  CreateSoundRows(this, m_sounds, m_waveEdit, m_browse, m_test, 44, 74);
  m_popupCheck.SetCheck(m_popup ? BST_CHECKED : BST_UNCHECKED);
  for (int k = 0; k < 3; ++k) m_sounds[k].SetCheck(m_sound == k ? BST_CHECKED : BST_UNCHECKED);
  m_waveEdit.SetText(GbkToUtf8(m_wave));
  return CPropertyPage::OnInitDialog();
}

// Takes the controls into the members and then into the shared options. If no sound button is
// checked, m_sound keeps the value loaded when the page opened.
void COtherWarn2Page::OnOK() {
  if (!m_waveEdit.GetSafeHwnd()) return;
  m_popup = m_popupCheck.GetCheck() == BST_CHECKED ? 1 : 0;
  for (int k = 0; k < 3; ++k)
    if (m_sounds[k].GetCheck() == BST_CHECKED) m_sound = k;
  m_wave = Utf8ToGbk(m_waveEdit.GetWindowText()).substr(0, 78);
  g_ConditionAlertOptions.popup = m_popup;
  g_ConditionAlertOptions.sound = m_sound;
  CopyWave(m_wave, g_ConditionAlertOptions.wave);
}

LRESULT COtherWarn2Page::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    if (id == 1603) {
      BrowseWave(this, &m_waveEdit);
      return 0;
    }
    if (id == 1604) {
      TestWave(m_waveEdit);
      return 0;
    }
    if (id >= 1373 && id <= 1375) {
      // Only the third button, the wave file, needs the name, browse and test controls. The click
      // then goes on to the base class.
      const bool wave = id == 1375;
      m_browse.EnableWindow(wave);
      m_test.EnableWindow(wave);
      m_waveEdit.EnableWindow(wave);
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- dialog 356 ---------------------------------------------------------------------------------

CPriceVolWarnDlg::CPriceVolWarnDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("修改价量条件预警");
  SetInitialSize(420, 330);
}

// Returns 0 when the security is unknown. PriceChangeText and StepPercent both treat that as "no
// previous close" and do nothing with the percentages.
float CPriceVolWarnDlg::PrevClose() const {
  const security_record* s = g_StockTable && m_stock >= 0 ? g_StockTable->GetStockByIndex(m_stock) : nullptr;
  return s ? s->prev_close : 0.0f;
}

BOOL CPriceVolWarnDlg::OnInitDialog() {
  security_record* s = g_StockTable && m_stock >= 0 ? g_StockTable->GetStockByIndex(m_stock) : nullptr;
  std::string title;
  if (s) {
    char name[18] = {};
    std::memcpy(name, s->name, 17);
    title = GbkToUtf8(name) + " [" + Code6(s->code) + "]";
    m_decimals = GetPriceDecimals(s);
  }
  const DWORD label = WS_CHILD | WS_VISIBLE;
  const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  m_title.Create(title.c_str(), label, RECT{12, 8, 400, 26}, this, IDC_TITLE);
  m_title.SetTextColor(RGB(0, 0, 255));
  m_labels[0].Create("上破价:", label, RECT{12, 36, 70, 56}, this);
  m_upper.Create(edit, RECT{72, 36, 150, 56}, this, IDC_UPPER);
  m_spins[0].Create(WS_CHILD | WS_VISIBLE, RECT{150, 36, 166, 56}, this, IDC_UPPER_SPIN);
  m_upperPct.Create(edit | ES_READONLY, RECT{172, 36, 230, 56}, this, IDC_UPPER_PCT);
  m_spins[2].Create(WS_CHILD | WS_VISIBLE, RECT{230, 36, 246, 56}, this, IDC_UPPER_PCT_SPIN);
  m_labels[1].Create("交易提示:", label, RECT{252, 36, 316, 56}, this, 5030);
  m_upperPrompt.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, RECT{318, 36, 400, 160}, this, IDC_UPPER_PROMPT);
  m_labels[2].Create("下破价:", label, RECT{12, 64, 70, 84}, this);
  m_lower.Create(edit, RECT{72, 64, 150, 84}, this, IDC_LOWER);
  m_spins[1].Create(WS_CHILD | WS_VISIBLE, RECT{150, 64, 166, 84}, this, IDC_LOWER_SPIN);
  m_lowerPct.Create(edit | ES_READONLY, RECT{172, 64, 230, 84}, this, IDC_LOWER_PCT);
  m_spins[3].Create(WS_CHILD | WS_VISIBLE, RECT{230, 64, 246, 84}, this, IDC_LOWER_PCT_SPIN);
  m_labels[3].Create("交易提示:", label, RECT{252, 64, 316, 84}, this, 5031);
  m_lowerPrompt.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, RECT{318, 64, 400, 190}, this, IDC_LOWER_PROMPT);
  m_crossing.Create("启用分时线上穿和下破均线预警(分时线金叉和死叉)", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                    RECT{12, 94, 400, 114}, this, IDC_CROSSING);
  // The unit signs stand right of their edits (inside the label's text they
  // were drawn under the edit).
  m_labels[4].Create("换手达到:", label, RECT{12, 122, 82, 142}, this);
  m_turnover.Create(edit, RECT{84, 122, 150, 142}, this, IDC_TURNOVER);
  m_percent[0].Create("%", label, RECT{154, 122, 174, 142}, this);
  m_labels[5].Create("ETF基金折/溢率达到:", label, RECT{12, 150, 148, 170}, this);
  m_premium.Create(edit, RECT{150, 150, 216, 170}, this, IDC_PREMIUM);
  m_percent[1].Create("%", label, RECT{220, 150, 240, 170}, this);
  m_note.Create("股价上穿上破价或下穿下破价,分时线和均线交叉,换手达到某比率,或者折/溢率(ETF专用)达到某比率,则进行预警.为0表示不启用.",
                label, RECT{12, 180, 400, 230}, this, IDC_NOTE);
  m_note.SetTextColor(RGB(128, 128, 128));
  // The explanation runs over its lines, from the top (one line cut it off at the edge).
  if (auto* l = qobject_cast<QLabel*>(m_note.GetWidget())) {
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_ok.Create("确定", button | BS_DEFPUSHBUTTON, RECT{232, 290, 312, 316}, this, IDOK);
  m_cancel.Create("取消", button, RECT{320, 290, 400, 316}, this, IDCANCEL);
  m_delete.Create("删除条件", button, RECT{12, 290, 92, 316}, this, IDC_DELETE);
  m_all.Create("所有设置", button, RECT{100, 290, 180, 316}, this, IDC_ALL);
  // The two buttons are created in either case and only hidden, so the members stay valid for
  // callers that want them.
  if (!m_extraButtons) {
    m_delete.ShowWindow(SW_HIDE);
    m_all.ShowWindow(SW_HIDE);
  }
  // The order of the texts is the stored prompt value: 0 none, 1 buy, 2 sell. The selection index
  // is read and written without translation.
  for (CComboBox* c : {&m_upperPrompt, &m_lowerPrompt})
    for (const char* t : {"无", "买入", "卖出"}) c->AddString(t);
  // Brings a stored prompt outside the three texts into range, so that one of them is selected.
  m_upperPrompt.SetCurSel(std::clamp(m_values.upperPrompt, 0, 2));
  m_lowerPrompt.SetCurSel(std::clamp(m_values.lowerPrompt, 0, 2));
  m_upper.SetText(Num(m_values.upper));
  m_lower.SetText(Num(m_values.lower));
  m_crossing.SetCheck(m_values.crossing ? BST_CHECKED : BST_UNCHECKED);
  m_turnover.SetText(Num(m_values.turnover));
  m_premium.SetText(Num(m_values.premium));
  // The percentages are computed from the price edits, so these must have their text first.
  RefreshPercent(0);
  RefreshPercent(1);
  return CDialog::OnInitDialog();
}

void CPriceVolWarnDlg::RefreshPercent(int which) {
  CEdit& price = which == 0 ? m_upper : m_lower;
  CEdit& pct = which == 0 ? m_upperPct : m_lowerPct;
  // A price edit is created before its percentage edit, so a change of the price can be reported
  // while there is nothing to write to.
  if (!pct.GetSafeHwnd()) return;
  pct.SetText(PriceChangeText(ReadFloat(price), PrevClose()));
}

// Moves the price by 0.01 per step, also for three-decimal securities: 1.234 goes to 1.244. It
// stops at 0, which means the side is not used.
void CPriceVolWarnDlg::StepPrice(int which, int delta) {
  CEdit& price = which == 0 ? m_upper : m_lower;
  float v = ReadFloat(price) + 0.01f * (float)delta;
  if (v < 0) v = 0;
  price.SetText(Fmt(m_decimals == 3 ? "%.3f" : "%.2f", v));
  RefreshPercent(which);
}

void CPriceVolWarnDlg::StepPercent(int which, int delta) {
  CEdit& pct = which == 0 ? m_upperPct : m_lowerPct;
  CEdit& price = which == 0 ? m_upper : m_lower;
  const float pc = PrevClose();
  // Without a previous close a percentage cannot be turned into a price, so the arrows have no
  // effect.
  if (pc <= kTol) return;
  const int whole = (int)std::strtof(pct.GetWindowText().c_str(), nullptr) + delta;
  const float p = PriceFromPercent(whole, pc, m_decimals);
  price.SetText(Fmt(m_decimals == 3 ? "%.3f" : "%.2f", p));
  RefreshPercent(which);
}

void CPriceVolWarnDlg::OnOK() {
  // The input is gathered in a local, so a refused or cancelled dialog leaves m_values as the
  // caller set them.
  price_vol_values v;
  v.upper = ReadFloat(m_upper);
  v.lower = ReadFloat(m_lower);
  // GetCurSel gives -1 when nothing is selected; that becomes 0, no prompt.
  v.upperPrompt = std::max(0, m_upperPrompt.GetCurSel());
  v.lowerPrompt = std::max(0, m_lowerPrompt.GetCurSel());
  v.crossing = m_crossing.GetCheck() == BST_CHECKED ? 1 : 0;
  v.turnover = ReadFloat(m_turnover);
  v.premium = ReadFloat(m_premium);
  const std::string refused = CheckPriceVolValues(v, m_newCheck);
  if (!refused.empty()) {
    // Keeps the message with the dialog. The return below leaves the dialog open with the user's
    // input, so it can be corrected.
    m_refused = refused;
    AppMessageBox(GetSafeHwnd(), refused.c_str(), MB_ICONWARNING);
    return;
  }
  m_values = v;
  EndDialog(IDOK);
}

LRESULT CPriceVolWarnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == IDC_UPPER || id == IDC_LOWER) && code == EN_CHANGE) RefreshPercent(id == IDC_UPPER ? 0 : 1);
    if ((id == IDC_UPPER || id == IDC_LOWER) && code == EN_KILLFOCUS) {
      CEdit& e = id == IDC_UPPER ? m_upper : m_lower;
      // A negative, empty or unreadable price becomes a plain "0" when the field is left, which is
      // how the dialog shows a side that is not used.
      if (ReadFloat(e) <= kTol) e.SetText("0");
    }
    if (code == BN_CLICKED && id == IDC_DELETE) {
      // The dialog ends as if cancelled, so a caller that offers this button has to look at
      // m_deleteRequest after IDCANCEL to learn that the entry is to go.
      m_deleteRequest = 1;
      EndDialog(IDCANCEL);
      return 0;
    }
    if (code == BN_CLICKED && id == IDC_ALL) {
      EndDialog(IDCANCEL);
      // Posted, so the main frame handles the command from its message queue after this handler
      // has returned, not inside it. Without an engine or frame the dialog just closes.
      if (g_WarnEngine && g_WarnEngine->MainFrame()) g_WarnEngine->MainFrame()->PostMessage(WM_COMMAND, 33719, 0);
      return 0;
    }
  } else if (message == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->code == UDN_DELTAPOS) {
      // The arrow up raises the value.
      const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1;
      switch (h->idFrom) {
        // A result other than 0 tells the spin control not to move its own position. The value
        // lives in the edit, not in the control.
        case IDC_UPPER_SPIN: StepPrice(0, delta); return 1;
        case IDC_LOWER_SPIN: StepPrice(1, delta); return 1;
        case IDC_UPPER_PCT_SPIN: StepPercent(0, delta); return 1;
        case IDC_LOWER_PCT_SPIN: StepPercent(1, delta); return 1;
        default: break;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- dialog 901 ---------------------------------------------------------------------------------

CFormulaWarnDlg::CFormulaWarnDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("公式条件预警设置");
  SetInitialSize(440, 360);
  // Marks the slot as holding no formula. A caller that edits an existing condition overwrites it
  // before DoModal.
  FreeFormulaSlot(&m_slot);
}

// Defined here, where CDescFormDlg is a complete type, as deleting the owned panel requires.
CFormulaWarnDlg::~CFormulaWarnDlg() = default;

BOOL CFormulaWarnDlg::OnInitDialog() {
  const DWORD label = WS_CHILD | WS_VISIBLE;
  m_note.Create("注意：条件预警在下载的日线数据中进行,请确保数据完整", label, RECT{12, 8, 430, 26}, this, IDC_NOTE);
  m_note.SetTextColor(RGB(255, 0, 0));
  m_formulaLabel.Create("选股公式", label, RECT{12, 36, 80, 56}, this);
  m_formula.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, RECT{84, 36, 330, 260}, this, IDC_FORMULA);
  m_noteButton.Create("用法注释", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{340, 36, 430, 58}, this, IDC_NOTE_BUTTON);
  m_group.Create("公式参数", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{12, 66, 430, 270}, this, IDC_FRAME);
  m_periodLabel.Create("使用周期:", label, RECT{12, 282, 80, 302}, this);
  m_period.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, RECT{84, 282, 200, 460}, this, IDC_PERIOD);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{260, 320, 340, 346}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{350, 320, 430, 346}, this, IDCANCEL);
  if (m_edit) m_formula.EnableWindow(FALSE);
  // The parameter panel inside the frame: 4 pixels in, 10 more at the top.
  m_panel = std::make_unique<CDescFormDlg>();
  m_panel->CreatePanel(this, RECT{16, 80, 426, 266}, 0x5800);
  m_panel->SetContext(16, 80, 426, 266, this);
  m_panel->HideParamControls();
  const int count = g_CalcInterface ? (int)g_CalcInterface->GetIndexNum(1) : 0;
  tag_INDEXINFO* all = g_CalcInterface ? (*g_CalcInterface)[1] : nullptr;
  // Every formula gets one line and none is skipped, because the position in the box is used as
  // the formula's number, both here and in OnFormulaChanged. Sorting or filtering the lines would
  // select the wrong formula.
  for (int i = 0; i < count && all; ++i) {
    char n[15] = {}, d[51] = {};
    std::memcpy(n, all[i].name, 14);
    std::memcpy(d, all[i].desc, 50);
    char line[96];
    std::snprintf(line, sizeof line, "%-8s - %-16s", n, d);
    m_formula.AddString(GbkToUtf8(line));
  }
  // A new condition starts with the first formula. The number is set only if the library has one;
  // otherwise it stays negative and OnOK refuses to close.
  if (m_slot.number < 0) {
    m_formula.SetCurSel(0);
    if (count > 0) m_slot.number = 0;
  } else {
    m_formula.SetCurSel(m_slot.number);
  }
  for (const char* p : {"1分钟", "5分钟", "15分钟", "30分钟", "60分钟", "日线", "周线", "月线", "多分钟", "多日线", "季线", "年线"})
    m_period.AddString(p);
  const int storedPeriod = m_slot.period;
  m_period.SetCurSel(std::clamp(storedPeriod, 0, 11));
  // Index 5 of the texts above is the day bar. The box is disabled below, so each slot confirmed
  // here carries this period.
  m_slot.period = 5;   // formula conditions run on day bars
  m_period.SetCurSel(5);
  m_period.EnableWindow(FALSE);
  // The number must lie inside the library before the panel may use it. The stored parameters are
  // handed over along with it, so an edited condition shows its own values.
  if (m_slot.number >= 0 && m_slot.number < count)
    m_panel->SetIndex(1, m_slot.number, ZeltarPeriodSlot(PeriodFromCommandIndex(5)), 0, m_edit ? 1 : 0, m_slot.params);
  return CDialog::OnInitDialog();
}

void CFormulaWarnDlg::OnFormulaChanged() {
  const int sel = m_formula.GetCurSel();
  if (sel < 0) return;
  m_slot.number = sel;
  // The old formula's controls are hidden first, since the new one may have fewer parameters. No
  // values are passed, because those in the slot belong to the formula chosen before.
  m_panel->HideParamControls();
  m_panel->SetIndex(1, sel, ZeltarPeriodSlot(PeriodFromCommandIndex(m_slot.period)), 0, 0, nullptr);
}

void CFormulaWarnDlg::OnOK() {
  const tag_INDEXINFO* info = g_CalcInterface && m_slot.number >= 0 ? g_CalcInterface->GetIndexInfo(1, (long)m_slot.number) : nullptr;
  // With no formula behind the number there is nothing to store, so the dialog stays open.
  if (!info) return;
  std::memset(m_slot.name, 0, sizeof m_slot.name);
  // The name must be stored along with the number: FormulaConditionRows finds the formula again by
  // its name. Zeroing the field first ends the text after at most 14 bytes.
  std::memcpy(m_slot.name, info->name, 14);
  std::memset(m_slot.params, 0, sizeof m_slot.params);
  // Starts at zero, so parameters the panel does not fill are stored as 0. The slot must have room
  // for all sixteen floats copied below.
  float values[16] = {};
  m_panel->ApplyValues(values);
  std::memcpy(m_slot.params, values, sizeof values);
  EndDialog(IDOK);
}

LRESULT CFormulaWarnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_FORMULA && code == CBN_SELCHANGE) {
      OnFormulaChanged();
      return 0;
    }
    if (id == IDC_NOTE_BUTTON && code == BN_CLICKED) {
      const tag_INDEXINFO* info =
          g_CalcInterface && m_slot.number >= 0 ? g_CalcInterface->GetIndexInfo(1, (long)m_slot.number) : nullptr;
      if (info) {
        // A terminated copy of the name is handed to the note dialog; the 15th byte stays zero.
        char n[15] = {};
        std::memcpy(n, info->name, 14);
        CIndexNoteDlg dlg(this);
        dlg.SetIndex(1, n);
        dlg.DoModal();
      }
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the sheets -----------------------------------------------------------------------------------

int RunRadarSettingsSheet(CWnd* parent) {
  // The pages outlive the sheet: its destructor takes them out of its window.
  COtherWarnPage options;
  CWarnInfoPage scope;
  CWarnSheet sheet("市场雷达设置", parent);
  // The order of these calls is the order of the tabs. Both pages keep their changes to themselves
  // until their OnOK, so Cancel leaves the radar options, the scope and the custom list as they
  // were.
  sheet.AddPage(&options);
  sheet.AddPage(&scope);
  return (int)sheet.DoModal();
}

int RunConditionSettingsSheet(CWnd* parent) {
  // Two objects of the same class: 0 for the stocks, 1 for the formulas. Adding, modifying,
  // deleting and clearing on these pages write to the global tables at once, so Cancel does not
  // take them back. Only the formula ticks and the options page wait for OK.
  CAbsWarnPage stocks(0), formulas(1);
  COtherWarn2Page options;
  CWarnSheet sheet("条件预警设置", parent);
  sheet.AddPage(&stocks);
  sheet.AddPage(&formulas);
  sheet.AddPage(&options);
  return (int)sheet.DoModal();
}
