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
// The rating feature: the server offered the institution data (the
// after-login update brought hq_cache\jggrade.dat into the user folder).
int RatingDataOffered(const std::string& privatePath);
// UM_SHOW_RATING_DIALOG: the dialog of the security by number.
void ShowNuvikRatingDialog(int stockNo);
// At the frame's close: the dialog goes.
void ExitNuvik();
