// The Qt Multimedia backend of PlaySoundA: a wave file plays through a sound
// effect on the GUI thread; machines without an audio output stay silent.
#pragma once

// Installs the backend (PlatformGuiInit calls it). Calling it again changes nothing.
void InstallQtSound();
// True when Qt Multimedia is built in and an audio output exists.
bool QtSoundAvailable();
