// The desktop keyring as the program's secret store (Qt Keychain on the
// desktop's secret service). Without the library, or when no keyring
// answers, nothing is installed and no password is remembered. UI thread.
#pragma once

// Installs the keyring store when the build has Qt Keychain and a keyring
// answers within a few seconds; returns whether one is installed.
bool InstallDesktopSecretStore();
