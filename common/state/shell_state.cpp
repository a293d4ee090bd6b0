// Initial values of the shell's session state and options (see shell_state.h).
#include "common/state/shell_state.h"

char g_AppTitle[38] = "KivW";
int g_TerminalMode = 0;
int g_MainFrameReady = 0;
int g_Online = 0;
int g_Offline = 0;
int g_LoginMode = 0;
int g_NetCondition = 1;
int g_HqRefreshTime = 4;
int g_HighlightVolume = 500;
int g_ShortRefreshHq = 0;
int g_L2ExtraFlag = 0;
int g_TopInfoSwitch = 0;
int g_InfoMineFeature = 0;
int g_InfoMineSwitch = 0;
int g_HkEditionSwitch = 0;
