// The modal Qt message box behind PlatformMessageBox (and so AppMessageBox).
#pragma once
#include <string>
#include "platform/core/msgbox.h"

class QMessageBox;
class QWidget;

// Installs the Qt box as the message-box backend and the Chinese texts of
// the standard buttons (below). Needs the QApplication. A call from another
// thread is carried to the UI thread and waits there.
void InstallQtMessageBox();

// The system's text of a standard button in this Chinese interface ("确定",
// "取消", "是", "否" ...); an empty text for a button it does not know.
std::string StandardButtonText(int qtStandardButton);
// Makes every standard button of the program's Qt dialogs (message boxes,
// button boxes, file and colour dialogs) read in Chinese. Installed once.
void InstallStandardButtonTexts();

// Builds the box for a MB_ type without showing it: caption, plain text,
// icon, buttons and default button. The caller owns it.
QMessageBox* CreateQtMessageBox(const std::string& textUtf8, const std::string& captionUtf8, UINT type,
                                QWidget* parent = nullptr);
// The window a box belongs over: the modal window in front, else the
// active window, else the largest window shown; null when none is.
QWidget* MessageBoxOwner();
// Shows it modally and returns IDOK, IDCANCEL, IDYES ...; closing the box
// without a button gives the Cancel (or only) button's ID, else the default's.
int ShowQtMessageBox(const std::string& textUtf8, const std::string& captionUtf8, UINT type);
// After a modal window (a dialog, a message box) closed: had, the widget that
// had the keyboard before it, gets it back and its top-level window is active
// again (without a window manager nobody else does it), unless another window
// took over or is modal. Safe on null; UI thread.
void GiveKeyboardBack(QWidget* had);
