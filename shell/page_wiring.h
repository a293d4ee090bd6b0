// What the start-up connects between the shell and the pages: the user
// options the arrangement reads, the shell's operations behind the pages'
// service hooks, and the chart-panel plug-ins with the modules' callbacks.
// UI thread only.
#pragma once

// Copies the user options and the connect.cfg switches into the pages'
// settings and installs the hooks the shell can serve. Calling it again
// copies the options again.
void InstallPageWiring();
// Step 27: the chart-panel plug-ins of the program folder (g_TeModules),
// handed the modules' two callbacks. Returns how many loaded.
int LoadChartPlugins();
