// The main frame's warrant order-book commands: 33620 "权证盘口王" opens (or
// restores) the order-book window of the form the settings choose, 33619
// "权证盘口王设置" closes both forms and runs the settings dialog; and the
// services the windows use: the fast order-book feed module Olvane (loaded
// from the program folder only) and the trading module's flash orders.
// UI thread only.
#pragma once
#include <string>

class CMainFrame;

// Fills g_KqsServices over the loaded modules (idempotent).
void InstallKqsServices();
void RunWarrantBook(CMainFrame& f);
void RunWarrantSettings(CMainFrame& f);
// The feed server: [FHOST] of the protected host file, else of kivcomte.dbk
// when that read failed or gave an address shorter than 8 characters.
// False when neither holds one.
bool ReadFeedHost(std::string* address, int* port);
