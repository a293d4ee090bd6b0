// Modules loaded by name at run time (shared libraries).
// A module is looked up in the program's own folder only, never in the
// current directory or the library search path. "Wendal.dll", "Wendal" and
// "libWendal.so" all name the file libWendal.so (or Wendal.so) there.
#pragma once
#include <string>

struct HMODULE__;
using HMODULE = HMODULE__*;

// Null when the module is missing or fails to load; the reason is kept for GetModuleError.
HMODULE LoadModule(const std::string& name);
// Loads from a given folder (tests, plug-in folders below the program folder).
HMODULE LoadModuleFrom(const std::string& dir, const std::string& name);
// The entry point by name, or null.
void* GetProcAddress(HMODULE m, const char* name);
void FreeModule(HMODULE m);
std::string GetModuleError();
// Overrides the folder modules are looked up in (tests); empty restores ProgramDir().
void SetModuleDir(const std::string& dir);
