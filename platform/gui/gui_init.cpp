// Wiring of the platform layer to Qt.
#include "platform/gui/gui_init.h"

#include "platform/gui/menu_track.h"
#include "platform/gui/msgbox_qt.h"
#include "platform/gui/qt_translations.h"
#include "platform/gui/sound_qt.h"
#include "platform/gui/ui_dispatcher.h"

void PlatformGuiInit() {
  InstallQtDispatcher();
  InstallQtTranslations();   // before the button texts, which then answer first
  InstallQtMessageBox();
  InstallQtMenuTracker();
  InstallQtSound();
}
