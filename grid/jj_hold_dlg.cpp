// The fund holdings dialog.
#include "grid/jj_hold_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/fund_holdings.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "platform/core/gbk.h"

namespace {

// Lists the holdings behind one grid row and draws them as a pie. Modes 0 to 2 show the stocks of
// one fund, mode 3 the funds that hold one stock. OnInitDialog loads the tables, FundHoldLines
// picks the matching lines, and FundHoldPie turns these into slices in whole degrees. The caller
// must set m_mode, m_code, m_totalNet and m_caption before running the dialog, because they are
// read while it opens.
constexpr float kNo = kReportNoValue;
// Slice i takes entry i modulo 11, so the twelfth slice has the colour of the first again.
const COLORREF kSliceColours[] = {RGB(255, 0, 0),   RGB(0, 160, 0),   RGB(0, 0, 255),   RGB(255, 160, 0),
                                  RGB(160, 0, 160), RGB(0, 160, 160), RGB(160, 80, 0),  RGB(255, 0, 255),
                                  RGB(80, 80, 160), RGB(128, 128, 0), RGB(192, 192, 192)};

// Accepts null, so LineOf can pass on a failed lookup; the value and percentage then come out as
// 0.
float PriceOf(const security_record* s) {
  quote_record q{};
  if (!s || !g_StockTable || !g_StockTable->GetQuote(s, &q)) return 0.f;
  return q.last >= 0.0001f ? q.last : q.prev_close;
}

std::string Fixed(float v, int decimals) {
  if (std::fabs(v - kNo) < 0.5f || !std::isfinite(v)) return "---";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, (double)v);
  return buf;
}

// The code and name shown are passed in, but the price is looked up by the holding's own stock
// code, since in mode 3 the line is labelled with the fund. At a price of 20, 50000 shares are
// worth 1000000, which is 4 percent of a net value of 25000000.
jj_hold_line LineOf(const fund_holding& h, const std::string& code, const std::string& name, float net) {
  jj_hold_line l;
  l.code = code;
  l.name = name;
  l.shares = h.shares;
  l.change = h.shares - h.prevShares;
  const security_record* s = g_StockTable ? g_StockTable->FindStockAnyMarket(h.code.c_str()) : nullptr;
  l.value = PriceOf(s) * h.shares;
  l.percent = net > 0.f && std::isfinite(net) ? l.value * 100.f / net : kNo;
  return l;
}

}  // namespace

// An unreadable record is skipped and reading goes on, whereas the grid's LoadRecords stops there.
// Indices here need not match the grid's.
void ReadFundTables(std::vector<fund_base>* funds, std::vector<fund_hold>* holds) {
  funds->clear();
  holds->clear();
  const std::size_t nf = std::min<std::size_t>((std::size_t)std::max(0, g_FundCount), g_Funds.size() / kFundBaseSize);
  for (std::size_t i = 0; i < nf; ++i) {
    fund_base f;
    if (ReadFundBase(g_Funds.data() + i * kFundBaseSize, kFundBaseSize, &f)) funds->push_back(std::move(f));
  }
  const std::size_t nh =
      std::min<std::size_t>((std::size_t)std::max(0, g_FundHoldingCount), g_FundHoldings.size() / kFundHoldSize);
  for (std::size_t i = 0; i < nh; ++i) {
    fund_hold h;
    if (ReadFundHold(g_FundHoldings.data() + i * kFundHoldSize, kFundHoldSize, &h)) holds->push_back(std::move(h));
  }
}

std::vector<jj_hold_line> FundHoldLines(int mode, const std::string& code, float totalNet,
                                        const std::vector<fund_base>& funds, const std::vector<fund_hold>& holds) {
  std::vector<jj_hold_line> out;
  if (mode >= 0 && mode <= 2) {
    const std::string key = code.substr(0, 6);
    for (const fund_hold& h : holds) {
      if (h.code != key) continue;
      for (int i = 0; i < h.count && i < kFundHoldMost; ++i) {
        const security_record* s = g_StockTable ? g_StockTable->FindStockAnyMarket(h.items[i].code.c_str()) : nullptr;
        const std::string name = s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : std::string();
        out.push_back(LineOf(h.items[i], h.items[i].code, name, totalNet));
      }
      // Only the first record of the fund is used, as in the grid's m_holdOf.
      break;
    }
    return out;
  }
  if (mode != 3) return out;
  for (const fund_hold& h : holds) {
    for (int i = 0; i < h.count && i < kFundHoldMost; ++i) {
      if (h.items[i].code != code) continue;
      std::string name;
      // Stays 0 when no base record matches the holder, and LineOf then gives the percentage no
      // value.
      float net = 0.f;
      for (const fund_base& f : funds)
        if (f.code.substr(0, 6) == h.code) {
          name = GbkToUtf8(f.name);
          net = f.totalNet;
          break;
        }
      out.push_back(LineOf(h.items[i], h.code, name, net));
      // A fund record adds at most one line, even if it names the stock twice.
      break;
    }
    if (out.size() >= 6000) break;
  }
  return out;
}

// Mode 3 sets each fund's shares against the sum of the lines, so the slices fill the circle apart
// from rounding. The other modes use percent of net value, which need not reach 100, and close the
// circle with a remainder slice.
std::vector<jj_pie_part> FundHoldPie(int mode, const std::vector<jj_hold_line>& lines) {
  std::vector<jj_pie_part> out;
  auto label = [](const jj_hold_line& l, double pct) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "  %.2f%%", pct);
    return (l.name.empty() ? l.code : l.name) + buf;
  };
  int used = 0;
  if (mode == 3) {
    // Odd figures (negative, infinite, not a number) count as nothing.
    auto shares = [](const jj_hold_line& l) { return std::isfinite(l.shares) && l.shares > 0 ? (double)l.shares : 0.0; };
    double total = 0;
    for (const jj_hold_line& l : lines) total += shares(l);
    if (!std::isfinite(total) || total <= 0) return out;
    for (const jj_hold_line& l : lines) {
      const double pct = shares(l) * 100.0 / total;
      // Rounding could pass 360, so each slice is held to the degrees left. Eleven equal holders
      // get 33 each, and the last one the remaining 30.
      const int d = std::clamp((int)std::lround(pct * 3.6), 0, 360 - used);
      used += d;
      out.push_back({d, label(l, pct)});
    }
    return out;
  }
  double sum = 0;
  for (const jj_hold_line& l : lines) {
    if (std::fabs(l.percent - kNo) < 0.5f || !std::isfinite(l.percent) || l.percent <= 0) continue;
    // Cuts what would go beyond 100: lines of 60 and 55 become 60 and 40, and the label shows the
    // cut figure.
    const double pct = std::min<double>(l.percent, 100.0 - sum);
    if (pct <= 0) break;
    sum += pct;
    const int d = std::clamp((int)std::lround(pct * 3.6), 0, 360 - used);
    used += d;
    out.push_back({d, label(l, pct)});
  }
  // With lines of 60 and 25, 216 and 90 degrees are used, so the rest gets 54 degrees and the
  // label 15.00%. Without usable lines no remainder is drawn.
  if (!out.empty() && 360 - used > 0) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "其他  %.2f%%", std::max(0.0, 100.0 - sum));
    out.push_back({360 - used, buf});
  }
  return out;
}

CJjHoldDlg::CJjHoldDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("基金持股");
  SetInitialSize(720, 420);
}

BOOL CJjHoldDlg::OnInitDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  m_label.Create(m_caption.c_str(), child, RECT{10, 8, 710, 26}, this);
  list.Create(child | (DWORD)LVS_REPORT | (DWORD)LVS_SHOWSELALWAYS, RECT{10, 30, 470, 370}, this, IDC_LIST);
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  pie.Create(child, RECT{478, 30, 710, 370}, this, IDC_PIE);
  m_ok.Create("关闭", child | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{620, 380, 710, 408}, this, IDOK);
  const bool stock = m_mode == 3;
  const char* const cols[6] = {stock ? "基金代码" : "股票代码", stock ? "基金名称" : "股票名称", "持股(万股)",
                               "季增(万股)", "市值(万)", stock ? "占基金净值%" : "占净值%"};
  const int widths[6] = {62, 74, 74, 70, 82, 78};
  for (int c = 0; c < 6; ++c) list.InsertColumn(c, cols[c], c < 2 ? LVCFMT_LEFT : LVCFMT_RIGHT, widths[c]);
  // Must come before ReadFundTables, which only decodes what is already in the global tables.
  LoadFundHoldings();
  std::vector<fund_base> funds;
  std::vector<fund_hold> holds;
  ReadFundTables(&funds, &holds);
  lines = FundHoldLines(m_mode, m_code, m_totalNet, funds, holds);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const jj_hold_line& l = lines[i];
    const int row = list.InsertItem((int)i, l.code);
    if (row < 0) break;
    list.SetItemText(row, 1, l.name);
    // Shares and yuan are scaled to 10,000s for display only; lines keeps the full figures that
    // FundHoldPie reads below.
    list.SetItemText(row, 2, Fixed(l.shares * 0.0001f, 2));
    list.SetItemText(row, 3, Fixed(l.change * 0.0001f, 2));
    list.SetItemText(row, 4, Fixed(l.value * 0.0001f, 2));
    list.SetItemText(row, 5, Fixed(l.percent, 2));
  }
  pie.RemoveAllSlices();
  pie.SetTitle(stock ? "持股比例:" : "占净值比例:");
  const std::vector<jj_pie_part> parts = FundHoldPie(m_mode, lines);
  for (std::size_t i = 0; i < parts.size(); ++i)
    pie.AddSlice(kSliceColours[i % std::size(kSliceColours)], RGB(255, 255, 255), parts[i].degrees, parts[i].label);
  return CDialog::OnInitDialog();
}
