// Indicator and information titles of the menu tables.
#include "data/menu_titles.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "data/kbd_commands.h"
#include "platform/core/gbk.h"

// Fills fixed-width menu rows and keyboard command lines with UTF-8 titles whose length is limited
// by their GBK form. The two indicator builders look each name up in the formula engine through
// IndicatorText, and the information builder takes its texts from g_InfoTitles and
// g_InfoMenuSwitches. Nothing is remembered between calls, so a later change in the engine, the
// titles or the switches shows only after the builder has run again.
char g_FuncMenuRows[kFuncMenuRowCount][kFuncMenuRowBytes];
std::int16_t g_FuncMenuIndicatorCount = 0;
info_menu_switches g_InfoMenuSwitches;

const char* const g_BuiltinIndicators[22] = {"MACD", "DMI", "DMA",     "FSL", "TRIX", "BRAR", "CR",  "VR",
                                             "OBV",  "ASI", "EMV",     "VOL-KIV", "RSI", "WR", "SAR", "KDJ",
                                             "CCI",  "ROC", "MTM",     "BOLL", "PSY",  "MCST"};

namespace {

// A UTF-8 text cut to at most maxBytes of its GBK form, on a character boundary.
std::string CutGbk(const std::string& utf8, std::size_t maxBytes) {
  const std::string gbk = Utf8ToGbk(utf8);
  // The limit counts GBK bytes, two to a Chinese character: a limit of 20 keeps ten of them, which
  // usually take 30 bytes in the UTF-8 result.
  return GbkToUtf8(std::string_view(gbk.data(), GbkSafeLength(gbk, maxBytes)));
}

// "name" + "description" of a built-in indicator (UTF-8), empty when unknown.
std::string IndicatorText(const char* name, const char* between) {
  // No engine and an unknown name both end in an empty text, which the callers replace with a
  // fixed title.
  const tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, name) : nullptr;
  if (!info) return "";
  return GbkToUtf8(FieldText(info->name, sizeof info->name)) + between +
         GbkToUtf8(FieldText(info->desc, sizeof info->desc));
}

void SetRowText(int row, const std::string& utf8) {
  if (row < 0 || row >= kFuncMenuRowCount) return;
  char* text = g_FuncMenuRows[row] + 3;
  // Only the text is cleared and rewritten; the three bytes of number prefix before it stay.
  std::memset(text, 0, kFuncMenuRowBytes - 3);
  std::snprintf(text, kFuncMenuRowBytes - 3, "%s", utf8.c_str());
}

}  // namespace

void BuildIndicatorTitles() {
  for (int i = 0; i < 22; ++i) {
    const std::string t = IndicatorText(g_BuiltinIndicators[i], "");
    SetRowText(kFuncMenuIndicatorRow + i, t.empty() ? "未知指标" : CutGbk(t, 20));
  }
  g_FuncMenuIndicatorCount = 22;
}

void BuildIndicatorMenu() {
  int first = -1;
  for (int i = 0; i < kKbdCommandCount && g_KbdCommands[i].key[0] && first < 0; ++i)
    if (g_KbdCommands[i].command == 301) first = i;
  // Without a command 301 ahead of the first empty key, the table is left as it is.
  if (first < 0) return;
  for (int j = 1; j <= 22 && first + j - 1 < kKbdCommandCount; ++j) {
    kbd_command& c = g_KbdCommands[first + j - 1];
    const std::string t = IndicatorText(g_BuiltinIndicators[j - 1], "");
    char head[8];
    std::snprintf(head, sizeof head, ".3%02d ", j);
    // The prefix counts towards the 39 bytes: ".301 " takes five and leaves 34 for the title.
    const std::string line = t.empty() ? std::string("未知指标") : CutGbk(head + t, 39);
    std::snprintf(c.line, sizeof c.line, "%s", line.c_str());
  }
}

void BuildInfoMenuTitles() {
  int row = kFuncMenuInfoRow;
  // Rows are handed out without gaps: after five titles in rows 110 to 114, the first switch that
  // is on gets row 115.
  const auto add = [&](const std::string& text) { SetRowText(row++, CutGbk(text, 70)); };
  for (int n = 1; n <= g_InfoTitleCount && n <= 20; ++n) add(g_InfoTitles[(std::size_t)n - 1]);
  if (g_InfoMenuSwitches.infoHost) add("财经资讯");
  if (g_InfoMenuSwitches.webInfo) add("服务资讯");
  if (g_InfoMenuSwitches.externInfo) add("外挂资讯");
}
