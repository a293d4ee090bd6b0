/*
 * Hands out one borrowed registry pointer, null until one is installed.
 */
#include "common/state/view_registry.h"

namespace {
IViewRegistry* g_viewRegistry = nullptr;
}

void SetViewRegistry(IViewRegistry* registry) { g_viewRegistry = registry; }
IViewRegistry* GetViewRegistry() { return g_viewRegistry; }
