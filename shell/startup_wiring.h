// What the start-up connects between the subsystems: the hooks the lower
// layers leave for the application (the securities table's load steps, the
// sectors, the message box, beep and message pump), the skin library, the sector files and draw objects of the look, the
// data objects and the formula engine, each made at its start-up step and
// freed at exit. UI thread only.
#pragma once
#include <string>

// Program entry, once the QApplication exists: the Qt dispatcher and message
// box (PlatformGuiInit), the Qt beep and the Qt message pump of long loops.
// The pump dispatches nothing while the main frame is not ready and never
// drops a queued event.
void InstallGuiBackends();

// Start of InitInstance: the securities table's hooks (InstallStockTableHooks:
// after the home lists the base data, the system and combined-index sectors,
// the capital changes; the extended-market reference data after the extended
// codes) with the sectors' hooks into the table, the code rules and the
// industry table. Calling it again replaces the hooks by the same ones.
void InstallSubsystemHooks();

// After the edition's resources: the skin, the edition's resource library
// module into g_SkinModule, else the standard skin res_vop; null when neither
// loads (controls then draw without skin bitmaps).
void LoadSkinModule(const std::string& resourceLibrary);

// After the colour scheme was distributed: block.cfg, block.clr (defaults in
// scheme entries 31 and 29) and the draw kit's scheme pens, brushes and fonts.
// The fonts need the GUI application; without one no scheme objects are made.
void ReadSectorFilesAndDrawObjects();

// The data objects after the login, in order: the local instruments (loaded),
// the industry table (loaded, then its rules), the day-statistics store
// (opened, pumping messages during merges), the securities table loaded with
// the offline flag. Objects left by an earlier start are freed first. Returns
// the table's Load result (0 after it told the user why).
int LoadDataObjects(int offline);

// Whether the securities table holds the security (false without a table).
bool IsKnownSecurity(const char* code, int market);

// The formula engine (CreateCalcEngine; its result is not checked) and the
// formula editor dialog behind it.
void StartFormulaEngine();
// Tells the user of a formula library or an indicator template file found
// unreadable or damaged by the engine's start (each once); UI thread.
void TellFormulaFileTroubles();

// Exit: the draw kit's scheme objects, the securities table (which saves its
// quotes), the local instruments, the industry table, the day-statistics
// store, the formula engine and the skin library. Safe after any partial start.
void FreeStartupObjects();
