// Initial values of the server switches and rights (see server_state.h).
#include "net/services/server_state.h"

// Defines the login-time switches and rights with the values they have before an answer arrives,
// nearly all 0, and keeps the replaceable data version check.
int g_ServerOption80 = 0;
int g_VolumeInLots = 1;
int g_ServerAllowsMin5 = 0;
int g_EtfFeature = 0;
int g_ServerL2Granted = 0;
int g_ServerDate = 0;
int g_ServerSecondsAtSync = 0;
int g_LocalSecondsAtSync = 0;
int g_DsClockOffset = 0;
int g_L2PermSh = 0;
int g_L2PermSz = 0;
int g_HkL2Perm = 0;
int g_DeepFundRight = 0;
int g_DsEnabled = 0;
int g_DsConnected = 0;
int g_TopInfoItemCount = 0;
int g_InfoMineItemCount = 0;

namespace {
int (*g_dataVersionCheck)() = nullptr;
}

// Without a check installed the data counts as current.
int IsDataVersionCurrent() { return g_dataVersionCheck ? g_dataVersionCheck() : 1; }
void SetDataVersionCheck(int (*check)()) { g_dataVersionCheck = check; }
