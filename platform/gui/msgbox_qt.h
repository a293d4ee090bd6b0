// The modal Qt message box behind PlatformMessageBox (and so AppMessageBox).
#pragma once
#include <string>
#include "platform/core/msgbox.h"

class QMessageBox;
class QWidget;

// Installs the Qt box as the message-box backend. Needs the QApplication.
// A call from another thread is carried to the UI thread and waits there.
void InstallQtMessageBox();

// Builds the box for a MB_ type without showing it: caption, plain text,
// icon, buttons and default button. The caller owns it.
QMessageBox* CreateQtMessageBox(const std::string& textUtf8, const std::string& captionUtf8, UINT type,
                                QWidget* parent = nullptr);
// Shows it modally and returns IDOK, IDCANCEL, IDYES ...; closing the box
// without a button gives the Cancel (or only) button's ID, else the default's.
int ShowQtMessageBox(const std::string& textUtf8, const std::string& captionUtf8, UINT type);
