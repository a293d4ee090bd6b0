// Wave sounds: PlaySoundA plays a .wav file through the backend the GUI
// installs (Qt Multimedia); without a backend, or where the machine has no
// audio output, it is silent and reports failure. Any thread may call it;
// the backend runs on the GUI thread.
#pragma once
#include "platform/core/win_types.h"

enum : DWORD { SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_FILENAME = 0x00020000 };

// Plays the file (UTF-8 path, Windows or POSIX form) once; flags other than
// SND_ASYNC are ignored. TRUE when the sound was started, FALSE for an empty
// path, a missing file or no audio output.
BOOL PlaySoundA(const char* pathUtf8, void* module, DWORD flags);

// The backend: plays the resolved file, true when it started.
using WaveBackend = bool (*)(const char* resolvedPath);
void SetWaveBackend(WaveBackend backend);
// Sounds asked for so far (for the tests), started or not.
int WaveRequestCount();
