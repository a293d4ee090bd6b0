// The edition's resource bundle: the dialogs' texts, bitmaps and strings of
// one edition, a Qt binary resource file named after the edition's library
// ("res_vop.dll" is the bundle "res_vop.rcc"), registered under ":/edition".
// Looked up in the home folder, then beside the program.
#pragma once
#include <string>

// "res_pelm.dll" -> "res_pelm.rcc"; any other extension is replaced the same way.
std::string EditionBundleFileName(const std::string& libraryName);
// Registers the bundle; false when no readable bundle of ours is found.
bool LoadEditionResources(const std::string& libraryName);
// Unregisters it (no-op when none is loaded).
void FreeEditionResources();
// The path of the loaded bundle, empty when none.
std::string LoadedEditionBundle();
