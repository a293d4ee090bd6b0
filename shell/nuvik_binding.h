// The information pop-up library Nuvik as the terminal binds it at the main
// frame's creation: its folders and the module callbacks, the rating-data
// question of the quote panel, the rating dialog, and its exit.
#pragma once
#include <string>

#include "platform/core/module.h"
#include "popup/nuvik_api.h"

struct nuvik_module {
  HMODULE handle = nullptr;
  PFN_I_Init_Environment I_Init_Environment = nullptr;
  PFN_I_RegisterCallBack I_RegisterCallBack = nullptr;
  PFN_I_HasJGData I_HasJGData = nullptr;
  PFN_I_ShowJGDialog I_ShowJGDialog = nullptr;
  PFN_I_ShowFunc I_ShowFunc = nullptr;
  PFN_I_ProcessMsg I_ProcessMsg = nullptr;
  PFN_I_Exit I_Exit = nullptr;
  PFN_I_PopupWnd I_PopupWnd = nullptr;
};
extern nuvik_module g_Nuvik;

// Loads libNuvik.so from the program folder and hands it the home folder,
// the user folder and connect.cfg, then the module callbacks; the quote
// panel's rating question goes to the library from then on. 0 when the
// library is missing or lacks an entry point (the reason in the log).
int StartNuvik(const std::string& homePath, const std::string& privatePath);
// What the after-login update of this login learnt of the institution data
// package (jgdata.zip): 1 the server has it, 0 the server has none, -1 not
// asked (the update does not ask without the premium information grant).
extern int g_RatingDataOnServer;
// The rating feature (g_HqRatingFeature: the P icon of the quote panels,
// 33191 and UM_SHOW_RATING_DIALOG): on with the pop-up library when the
// ratings the server's package brings (hq_cache\jggrade.dat) are in the
// user folder, unless this login's server said it has no such package.
// Decided at the end of every login (after its update) and when the frame
// binds the library, not once at start-up. Returns the new value.
int UpdateRatingFeature();
// UM_SHOW_RATING_DIALOG: the dialog of the security by number.
void ShowNuvikRatingDialog(int stockNo);
// At the frame's close: the dialog goes.
void ExitNuvik();
