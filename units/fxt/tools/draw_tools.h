// The figures of the drawing tools 4106..4130, shared by the analysis chart
// and the intraday chart: geometry from the anchor pixels, drawing (normal or
// as an exclusive-or rubber band), labels, handles and hit tests. The charts
// convert anchors to pixels and call CDrawLineStore::PaintLine / HitTest.
#pragma once
#include <string>

#include "platform/core/win_types.h"
#include "data/draw_line_store.h"

class CDC;

// Tool commands.
enum : int {
  kToolSelect = 4105, kToolSegment = 4106, kToolLine = 4107, kToolGolden = 4108, kToolPercent = 4109,
  kToolBand = 4110, kToolRegBand = 4111, kToolRegBandExt = 4112, kToolRegLine = 4113, kToolCycle = 4114,
  kToolFibo = 4115, kToolSpeed = 4116, kToolGann = 4117, kToolText = 4118, kToolRect = 4119, kToolArc = 4120,
  kToolGannTime = 4121, kToolUpMark = 4122, kToolDownMark = 4123, kToolChannel = 4124, kToolParallel = 4125,
  kToolDelete = 4126, kToolGoldPrice = 4127, kToolGoldTarget = 4128, kToolArrow = 4129, kToolRay = 4130,
  kToolHideAll = 4150, kToolBrowse = 4149, kToolEdit = 4151, kToolRefresh = 4148
};

// The tool's name as the dialogs show it ("无法识别" for others) and the number
// of anchors they list.
const char* DrawToolName(int tool);
int DrawToolAnchorRows(int tool);
// The status and tool-tip text of a drawing command (empty for others).
const char* DrawToolTip(int command);
// The label of a drawing-bar button: the tool tip shortened to two or four
// characters (a bar button shows four on two lines), distinct for every
// button of the bar ("" for an unknown command).
const char* DrawToolLabel(int command);

// Kinds of tools: three anchors (channel, parallel, golden target), one
// anchor (text, up and down marks), the regression tools, the series tools.
bool DrawToolThreePoint(int tool);
bool DrawToolOnePoint(int tool);
bool DrawToolRegression(int tool);
bool DrawToolSeries(int tool);
// Anchors a line of the tool stores (0 for commands that draw nothing).
int DrawToolStoredAnchors(int tool);
// Anchor k (0, 1, 2) of a stored line; the record is packed, so its fields
// are read and written by value.
int DrawLineAnchorTime(const draw_line_record& r, int k);
float DrawLineAnchorValue(const draw_line_record& r, int k);
void SetDrawLineAnchor(draw_line_record& r, int k, int time, float value);

// Extends the line (x1, y1)-(x2, y2) to the vertical edges: mode 0 nothing,
// 1 a ray through point 2, 2 both ways. False for other modes.
bool ExtendLine(int& x1, int& y1, int& x2, int& y2, int mode, int left, int top, int right, int bottom);

// The 240-step scale of the intraday chart: x of position t in [left, right].
int IntradayStepX(int t, int left, int right);

// The text note's font height for a stored size (1..50; else -14).
int DrawTextFontHeight(int size);
// The face of the text notes (setting "FONTNAME2").
std::string DrawTextFontFace();
