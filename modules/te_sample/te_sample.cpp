// TE_Sample: the smallest complete chart-panel plug-in. Each module unit
// that hosts it gets its own label inside the unit's window, showing the
// plug-in's name, the panel size and the last message it was handed.
// TE_SAMPLE_NAME renames it, TE_SAMPLE_INCOMPLETE leaves out TE_ProcMsg and
// TE_SAMPLE_UNTERMINATED fills its whole name field (builds used by the
// terminal's tests).
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <map>

#include "pages/te_plugin_api.h"

#ifndef TE_SAMPLE_NAME
#define TE_SAMPLE_NAME "SamplePanel"
#endif
#define TE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct instance {
  QLabel* label = nullptr;
  int width = 0, height = 0;
  unsigned lastMessage = 0;
};
std::map<int, instance>& Instances() {
  static std::map<int, instance> m;
  return m;
}
KV_CALC_DATA_IO g_calc = nullptr;
KV_PLUGIN_COMMAND g_command = nullptr;
int g_inits = 0;

void Refresh(instance& in) {
  if (!in.label) return;
  char text[160];
  std::snprintf(text, sizeof text, "%s %dx%d msg %u", TE_SAMPLE_NAME, in.width, in.height, in.lastMessage);
  in.label->setText(QString::fromUtf8(text));
  in.label->setGeometry(0, 0, in.width, in.height);
}

}  // namespace

TE_EXPORT void TE_GetModuleInfo(char* info) {
  if (!info) return;
  std::memset(info, 0, TE_INFO_SIZE);
  info[0] = 1;   // the block's version
#ifdef TE_SAMPLE_UNTERMINATED
  std::memset(info + TE_INFO_NAME_OFFSET, 'U', TE_INFO_SIZE - TE_INFO_NAME_OFFSET);   // a name without its end
#else
  std::strncpy(info + TE_INFO_NAME_OFFSET, TE_SAMPLE_NAME, TE_INFO_SIZE - TE_INFO_NAME_OFFSET - 1);
#endif
}

TE_EXPORT void TE_RegisterCallBack(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command) {
  g_calc = calc;
  g_command = command;
}

TE_EXPORT void TE_InitModule(const char*, const char*, int) { ++g_inits; }

TE_EXPORT int TE_ShowModule(QWidget* parent, char* buffer, int unitIndex) {
  if (!parent) return 0;
  instance& in = Instances()[unitIndex];
  if (!in.label) in.label = new QLabel(parent);
  in.label->show();
  Refresh(in);
  if (buffer) buffer[0] = 0;
  return 1;
}

TE_EXPORT void TE_ArrangeWnd(int width, int height, int unitIndex) {
  instance& in = Instances()[unitIndex];
  in.width = width;
  in.height = height;
  Refresh(in);
}

#ifndef TE_SAMPLE_INCOMPLETE
TE_EXPORT std::intptr_t TE_ProcMsg(unsigned message, std::uintptr_t, std::intptr_t, int unitIndex) {
  instance& in = Instances()[unitIndex];
  in.lastMessage = message;
  Refresh(in);
  return 0;
}
#endif

TE_EXPORT void TE_ExitModule(int unitIndex) {
  auto it = Instances().find(unitIndex);
  if (it == Instances().end()) return;
  // The label belongs to the unit's window, which the terminal destroys.
  Instances().erase(it);
}

// For the tests: how often TE_InitModule ran.
TE_EXPORT int TE_SampleInitCount() { return g_inits; }
