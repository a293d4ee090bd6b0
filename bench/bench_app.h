// What the drawing benchmarks share: a Qt application on the offscreen
// platform with a colour scheme and the draw kit's objects made once, and a
// memory drawing surface.
#pragma once
#include <QGuiApplication>

#include "common/draw_kit.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

inline void EnsureSchemedApp(const char* programName) {
  static QGuiApplication* app = [programName] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[64] = {};
    qstrncpy(name, programName, sizeof name);
    static char* argv[] = {name, nullptr};
    auto* a = new QGuiApplication(argc, argv);
    scheme_record scheme{};
    for (int i = 0; i < 36; ++i) scheme.colors[i] = RGB(i * 7 + 1, 200 - i, 40 + i);
    ApplyColorScheme(scheme);
    g_DrawKit.CreateSchemeObjects();
    return a;
  }();
  (void)app;
}

// A w x h memory bitmap selected into its drawing context.
struct BenchSurface {
  CDC dc;
  CBitmap bmp;
  BenchSurface(int w, int h) {
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(nullptr, w, h);
    dc.SelectObject(&bmp);
  }
};
