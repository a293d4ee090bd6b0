/*
 * Defines the one shared drawn-lines store and the fixed table of eight special chart types.
 */
#include "units/fxt/services/draw_line_store.h"

CDrawLineStore g_DrawLineStore;

const special_chart_entry g_SpecialCharts[8] = {
    {"EQUVOL", "等量图", 0}, {"EQUK", "等量Ｋ线", 0}, {"CAN", "压缩图", 0},   {"OX", "圈叉图", 0},
    {"OXHL", "高低圈叉图", 0}, {"TPO", "四度空间", 0}, {"TBL", "新三价线", 0}, {"TOW", "宝塔线", 0},
};
const int g_SpecialChartCount = 8;
