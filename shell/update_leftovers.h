// Tidying up at start-up: user files that older installations kept in the
// home folder move into the per-user folder, and a downloaded resource bundle
// replaces the one in the home folder. Only data and configuration files are
// ever moved: never a program or a library. Nothing is reported; a file that
// cannot be copied stays where it is and is tried again at the next start.
#pragma once
#include <string>

void CleanUpdateLeftovers();
// resBundleFile: the edition's resource bundle file name ("res_vop.rcc").
void TakeOverResourceUpdate(const std::string& resBundleFile);

// Copies a regular file (not a link) over target; false when the source is
// missing, source and target are the same file, the target is read-only or
// the write fails.
bool CopyDataFile(const std::string& fromWin, const std::string& toWin);
// Moves a data file over target with the same checks, never losing a byte:
// renamed within a file system; otherwise copied whole, and the source is
// deleted only when the copy has its size.
bool MoveDataFile(const std::string& fromWin, const std::string& toWin);
