// Initial values of the program-wide objects (see globals.h).
#include "common/globals.h"

std::string g_HomePath;
std::string g_PrivatePath;
int g_ListDate = 0;
int g_ListNotCurrent = 0;
