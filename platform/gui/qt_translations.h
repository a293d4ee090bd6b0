// Qt's own texts in Chinese: the file, colour, font and print dialogs, the
// print preview and the standard buttons read as the rest of the terminal.
#pragma once
#include <string>

// Loads Qt's Chinese catalogues (qtbase_zh_CN, and the web view's
// qtwebengine_zh_CN where installed) from Qt's translations folder and
// installs them on the application. Returns the number of catalogues
// installed (0 when none was found: Qt's texts stay English, nothing else
// changes). Calling it again installs nothing more. GUI thread only, after
// the application object exists.
int InstallQtTranslations();

// The folder the catalogues are looked up in ("" when Qt names none).
std::string QtTranslationsFolder();
