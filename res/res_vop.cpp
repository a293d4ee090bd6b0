// The standard edition's resource library (res_vop): the skin bitmaps of the
// caption bar, the control bars, the login window and the status line's
// icons, the skin's colour table "IDR_COLOR" and the login window's layout
// text. The pictures are drawn here in code, once, when the library is first
// asked; bitmaps are handed out as 24-bit BMP files, texts as 8-bit text without a terminator.
//
// The one export, KivwFindResource(type, name, &size), returns the bytes of a
// resource (type 2 bitmaps, 23 texts) or null.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

using Colour = std::uint32_t;   // 0x00BBGGRR

constexpr Colour Rgb(int r, int g, int b) { return (Colour)((r & 255) | ((g & 255) << 8) | ((b & 255) << 16)); }
constexpr Colour kKey = Rgb(0, 255, 0);   // the mask colour the skin's users cut out

int R(Colour c) { return c & 255; }
int G(Colour c) { return (c >> 8) & 255; }
int B(Colour c) { return (c >> 16) & 255; }

Colour Mix(Colour a, Colour b, double t) {
  auto m = [t](int x, int y) { return (int)std::lround(x + (y - x) * t); };
  return Rgb(m(R(a), R(b)), m(G(a), G(b)), m(B(a), B(b)));
}

void Put16(std::string& s, unsigned v) {
  s += (char)(v & 255);
  s += (char)((v >> 8) & 255);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A 24-bit bottom-up BMP file of w x h pixels.
std::string Bmp(int w, int h, const std::function<Colour(int, int)>& px) {
  const int stride = (w * 3 + 3) & ~3;
  const unsigned imageSize = (unsigned)(stride * h);
  std::string s;
  s.reserve(54 + imageSize);
  s += "BM";
  Put32(s, 54 + imageSize);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, (unsigned)w);
  Put32(s, (unsigned)h);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, imageSize);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (int y = h - 1; y >= 0; --y) {
    int n = 0;
    for (int x = 0; x < w; ++x, n += 3) {
      const Colour c = px(x, y);
      s += (char)B(c);
      s += (char)G(c);
      s += (char)R(c);
    }
    for (; n < stride; ++n) s += '\0';
  }
  return s;
}

// A button face: vertical gradient, 1-pixel border, corners in the key colour.
std::string Face(int w, int h, Colour top, Colour bottom, Colour border, bool roundCorners) {
  return Bmp(w, h, [=](int x, int y) -> Colour {
    const bool corner = roundCorners && ((x == 0 || x == w - 1) && (y == 0 || y == h - 1));
    if (corner) return kKey;
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return border;
    return Mix(top, bottom, h > 1 ? (double)y / (h - 1) : 0);
  });
}

// One of the four caption buttons with its glyph: 0 close, 1 restore, 2 minimise, 3 maximise.
std::string SysButton(int glyph, int state) {
  const int w = 18, h = 18;
  const Colour base = state == 0 ? Rgb(40, 70, 120) : state == 1 ? Rgb(20, 40, 80) : Rgb(70, 110, 170);
  const Colour ink = glyph == 0 && state == 2 ? Rgb(255, 220, 220) : Rgb(235, 240, 250);
  return Bmp(w, h, [=](int x, int y) -> Colour {
    if ((x == 0 || x == w - 1) && (y == 0 || y == h - 1)) return kKey;
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return Rgb(20, 30, 50);
    const int gx = x - 4, gy = y - 4;   // a 10 x 10 glyph area
    bool on = false;
    if (gx >= 0 && gx < 10 && gy >= 0 && gy < 10) {
      switch (glyph) {
        case 0: on = gx == gy || gx == 9 - gy || gx + 1 == gy || gx == 10 - gy; break;
        case 1: on = ((gy == 3 || gy == 9) && gx <= 6) || ((gx == 0 || gx == 6) && gy >= 3) ||
                     ((gy == 0) && gx >= 3) || (gx == 9 && gy <= 6) || (gx == 3 && gy <= 2) ||
                     (gy == 6 && gx >= 7);
          break;
        case 2: on = gy >= 8; break;
        case 3: on = gy <= 1 || gy == 9 || gx == 0 || gx == 9; break;
      }
    }
    return on ? ink : base;
  });
}

std::string CloseGlyph(int w, int h, Colour back, Colour ink) {
  return Bmp(w, h, [=](int x, int y) -> Colour {
    const int gx = x - 2, gy = y - 2, n = w - 4;
    const bool on = gx >= 0 && gy >= 0 && gx < n && gy < n && (gx == gy || gx == n - 1 - gy);
    return on ? ink : back;
  });
}

// The login window: a framed panel with a title band, its corners cut out.
std::string LoginWindow() {
  const int w = 420, h = 300;
  return Bmp(w, h, [=](int x, int y) -> Colour {
    const int r = 6;
    auto outside = [&](int cx, int cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r; };
    if ((x < r && y < r && outside(r, r)) || (x >= w - r && y < r && outside(w - r - 1, r)) ||
        (x < r && y >= h - r && outside(r, h - r - 1)) || (x >= w - r && y >= h - r && outside(w - r - 1, h - r - 1)))
      return kKey;
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return Rgb(30, 50, 90);
    if (y < 70) return Mix(Rgb(36, 72, 140), Rgb(70, 120, 200), y / 69.0);
    return Mix(Rgb(236, 242, 250), Rgb(214, 224, 240), (y - 70) / (double)(h - 71));
  });
}

// The status line's state icons: 16 x 16 on the status line's mask grey.
constexpr Colour kIconKey = Rgb(192, 192, 192);
constexpr double kPi = 3.14159265358979323846;

// A shape sampled at pixel centres: its edge pixels in the border colour, the
// inside from `fill`, the rest in the mask grey.
std::string Glyph(const std::function<bool(double, double)>& inside, const std::function<Colour(int, int)>& fill,
                  Colour border) {
  return Bmp(16, 16, [=](int x, int y) -> Colour {
    auto in = [&](int px, int py) { return inside(px + 0.5, py + 0.5); };
    if (!in(x, y)) return kIconKey;
    if (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)) return border;
    return fill(x, y);
  });
}

// The company link: a globe with its meridian and two parallels.
std::string LinkIcon() {
  const double c = 7.5;
  return Glyph([=](double x, double y) { return std::hypot(x - c, y - c) < 7.2; },
               [=](int x, int y) -> Colour {
                 const double dx = x + 0.5 - c, dy = y + 0.5 - c;
                 const double e = dx * dx / 9.0 + dy * dy / 42.0;
                 if (std::fabs(dx) < 0.6 || std::fabs(e - 1.0) < 0.2 || std::fabs(dy) < 0.6 || std::fabs(std::fabs(dy) - 4) < 0.5)
                   return Rgb(20, 70, 160);
                 return Mix(Rgb(140, 200, 255), Rgb(50, 120, 210), (y + 0.5) / 16.0);
               },
               Rgb(10, 40, 110));
}

bool InStar(double x, double y) {
  // A five-pointed star, one point up, centred a little below the middle.
  const double cx = 8.0, cy = 8.6, outer = 7.9, inner = 3.3;
  double px[10], py[10];
  for (int k = 0; k < 10; ++k) {
    const double a = -kPi / 2 + k * kPi / 5, r = k % 2 ? inner : outer;
    px[k] = cx + r * std::cos(a);
    py[k] = cy + r * std::sin(a);
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
  return in;
}

// The feature mark: a star, gold when on, grey when off.
std::string FeatureIcon(bool on) {
  const Colour hi = on ? Rgb(255, 236, 120) : Rgb(236, 236, 236), lo = on ? Rgb(240, 150, 0) : Rgb(150, 150, 150);
  return Glyph(InStar, [=](int, int y) { return Mix(hi, lo, y / 15.0); }, on ? Rgb(150, 80, 0) : Rgb(90, 90, 90));
}

// The radar alert: a scope with two rings, a sweep and a blip; dark grey when off.
std::string RadarIcon(bool on) {
  const double c = 7.5;
  const Colour back = on ? Rgb(0, 70, 30) : Rgb(96, 96, 96), ring = on ? Rgb(40, 200, 90) : Rgb(150, 150, 150),
               sweep = on ? Rgb(120, 255, 150) : Rgb(176, 176, 176);
  return Glyph([=](double x, double y) { return std::hypot(x - c, y - c) < 7.4; },
               [=](int x, int y) -> Colour {
                 const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
                 if (on && std::hypot(dx - 2.5, dy + 2.5) < 1.3) return Rgb(255, 60, 40);   // the blip
                 const double a = std::atan2(-dy, dx);   // counter-clockwise from east
                 if (a > 0.35 && a < 1.2 && d < 6.2) return sweep;
                 if (std::fabs(d - 3.3) < 0.5 || std::fabs(dx) < 0.5 || std::fabs(dy) < 0.5) return ring;
                 return back;
               },
               on ? Rgb(0, 40, 10) : Rgb(64, 64, 64));
}

// The condition alert: a bell, gold when on, grey when off.
std::string BellIcon(bool on) {
  auto inside = [](double x, double y) {
    const double c = 7.5;
    if (std::fabs(x - c) < 1.1 && y > 1.0 && y < 3.0) return true;          // the loop
    if (std::hypot(x - c, y - 13.4) < 1.9) return true;                    // the clapper
    if (y < 6.5) return std::hypot((x - c) / 1.1, y - 6.5) < 4.2;          // the rounded crown
    if (y < 11.0) return std::fabs(x - c) < 4.6 + (y - 6.5) * 0.45;        // the flaring body
    if (y < 12.6) return std::fabs(x - c) < 7.4;                           // the rim
    return false;
  };
  const Colour hi = on ? Rgb(255, 230, 110) : Rgb(230, 230, 230), lo = on ? Rgb(220, 150, 0) : Rgb(140, 140, 140);
  return Glyph(inside, [=](int x, int) { return Mix(hi, lo, std::fabs(x - 5.0) / 8.0); },
               on ? Rgb(130, 70, 0) : Rgb(80, 80, 80));
}

// The system status: a small monitor with three rising bars, in the ten columns its field shows.
std::string SystemIcon() {
  return Bmp(16, 16, [](int x, int y) -> Colour {
    if (x >= 10) return kIconKey;
    if (y >= 1 && y <= 10) {
      if (x == 0 || x == 9 || y == 1 || y == 10) return Rgb(40, 44, 56);
      const int bar = x <= 2 ? 7 : (x == 3 || x == 6 ? 99 : (x <= 5 ? 5 : 3));   // three rising bars
      if (y >= bar && y <= 8) return Rgb(90, 255, 120);
      return Mix(Rgb(30, 70, 140), Rgb(10, 30, 70), (y - 2) / 8.0);
    }
    if (y >= 11 && y <= 12 && x >= 4 && x <= 5) return Rgb(70, 74, 86);
    if (y == 13 && x >= 2 && x <= 7) return Rgb(40, 44, 56);
    return kIconKey;
  });
}

// The index moves under the advance and decline bars, 6 x 7, copied as they
// are onto the button face: up a red arrow head, down a green one, level a
// grey bar; the second variant of each (a stamp below 0) is drawn hollow.
std::string MoveIcon(int kind, bool variant) {
  const Colour face = Rgb(240, 240, 240);
  const Colour ink = kind == 0 ? Rgb(255, 0, 0) : kind == 1 ? Rgb(0, 128, 0) : Rgb(96, 96, 96);
  return Bmp(6, 7, [=](int x, int y) -> Colour {
    bool in = false, edge = false;
    if (kind == 2) {   // level
      in = y >= 2 && y <= 4;
      edge = in && (y == 2 || y == 4 || x == 0 || x == 5);
    } else {   // an arrow pointing up (its tip in row 1) or down (its tip in row 5)
      const int row = kind == 0 ? y - 1 : 5 - y;
      const int half = row < 3 ? row + 1 : 1;   // head rows 0-2, then the stem
      in = row >= 0 && row <= 4 && x >= 3 - half && x <= 2 + half;
      edge = in && (row == 4 || row == 2 || x == 3 - half || x == 2 + half);
    }
    if (!in) return face;
    return !variant || edge ? ink : face;
  });
}

// The scrolling information bar's switch at the left of the status line: a
// strip of text lines, lit when the bar is on.
std::string RollIcon(bool on) {
  return Bmp(16, 16, [=](int x, int y) -> Colour {
    if (x < 1 || x > 14 || y < 2 || y > 13) return kIconKey;
    if (x == 1 || x == 14 || y == 2 || y == 13) return on ? Rgb(20, 60, 140) : Rgb(90, 90, 90);
    if ((y == 5 || y == 8 || y == 11) && x >= 3 && x <= (y == 8 ? 9 : 12)) return on ? Rgb(255, 200, 0) : Rgb(150, 150, 150);
    return on ? Rgb(60, 110, 200) : Rgb(210, 210, 210);
  });
}

// The skin's colour values: lines "key=value", decimal or 0x hexadecimal
// COLORREF values (0x00BBGGRR).
const char kColorText[] =
    "CONTROLBAR_BK_0=0x00F0E0D0\r\n"
    "CONTROLBAR_BK_1=0x00C8A888\r\n"
    "Tree_MyScrollBar_0=0x00302820\r\n"
    "Tree_MyScrollBar_1=0x00605040\r\n"
    "Tree_MyScrollBar_2=0x00907860\r\n"
    "Tree_MyScrollBar_3=0x00B09880\r\n"
    "Tree_MyScrollBar_4=0x00403830\r\n"
    "Tree_MyScrollBar_5=0x00C0C0C0\r\n"
    "Tree_MyScrollBar_6=0x00808080\r\n"
    "Tree_MyScrollBar_7=0x00202020\r\n"
    "Tree_MyScrollBar_8=0x00E0E0E0\r\n"
    "Tree_MyScrollBar_9=0x00A0A0A0\r\n"
    "MyCaptionBar_MenuBt_0=0x00503010\r\n"
    "MyCaptionBar_MenuBt_1=0x00F0D0B0\r\n"
    "MyCaptionBar_MenuBt_2=0x00FFFFFF\r\n"
    "CMySwitchBar2_0=0x00201810\r\n"
    "CMySwitchBar2_1=0x00604830\r\n"
    "CMySwitchBar2_2=0x00403020\r\n"
    "CMySwitchBar2_3=0x00C0C0C0\r\n"
    "CMySwitchBar2_4=0x00FFFFFF\r\n"
    "CMySwitchBar2_5=0x00806040\r\n"
    "CMySwitchBar2_6=0x0000C0FF\r\n"
    "LOGODLG_SELBT_N=0x00FFFFFF\r\n"
    "LOGODLG_SELBT_D=0x0000FFFF\r\n"
    "LOGODLG_SELBT_O=0x00FFFFC0\r\n"
    "LOGODLG_STATUS_STATIC=0x00804020\r\n";

// The login window's layout: 26 rectangles of left, top, width, height.
const char kLoginLayout[] =
    "398,4,18,18,\r\n"                                   // 0 close button
    "90,40,76,24, 170,40,76,24, 250,40,76,24,\r\n"       // 1-3 mode buttons
    "40,86,64,20, 110,84,130,20, 244,84,130,20,\r\n"     // 4 label, 5 login type, 6 branch
    "40,116,64,20, 110,114,200,20,\r\n"                  // 7 label, 8 account
    "344,148,16,16, 362,146,56,20,\r\n"                  // 9 check box, 10 label ("保护帐号" 28 higher)
    "40,146,64,20, 110,144,200,20, 314,144,24,20,\r\n"   // 11 label, 12 password, 13 keyboard
    "40,176,64,20, 110,174,120,20, 110,204,120,20, 314,174,24,20,\r\n"   // 14-17
    "60,246,80,26, 170,246,80,26, 280,246,80,26,\r\n"    // 18 login, 19 offline, 20 cancel
    "20,278,60,18, 90,278,60,18, 160,278,60,18,\r\n"     // 21-23 small buttons
    "40,226,340,16, 230,278,60,18\r\n";                  // 24 status line, 25 button

struct Resources {
  std::map<std::pair<int, std::string>, std::string> items;

  void Add(int type, const std::string& name, std::string bytes) { items[{type, name}] = std::move(bytes); }

  Resources() {
    const int kBitmap = 2, kText = 23;
    Add(kText, "IDR_COLOR", kColorText);
    Add(kText, "IDR_POSITION2_LOGODLG", kLoginLayout);

    Add(kBitmap, "IDB_CAPTIONBAR_BK", Bmp(8, 30, [](int, int y) { return Mix(Rgb(48, 88, 160), Rgb(20, 40, 86), y / 29.0); }));
    const char* sys[4] = {"CLOSEBT", "STOREBT", "MINBT", "MAXBT"};
    const char* states = "NDO";
    for (int g = 0; g < 4; ++g)
      for (int s = 0; s < 3; ++s)
        Add(kBitmap, std::string("IDB_CAPTIONBAR_SYS_") + sys[g] + "_" + states[s], SysButton(g, s));
    for (int i = 0; i <= 5; ++i) {
      Add(kBitmap, "IDB_CAPTIONBAR_BT" + std::to_string(i) + "_N",
          Face(64, 24, Rgb(80, 120, 190), Rgb(40, 70, 130), Rgb(20, 36, 70), true));
      Add(kBitmap, "IDB_CAPTIONBAR_BT" + std::to_string(i) + "_D",
          Face(64, 24, Rgb(30, 56, 110), Rgb(60, 100, 170), Rgb(20, 36, 70), true));
    }
    Add(kBitmap, "IDB_CAPTIONBAR_MENUBK_N", Face(40, 22, Rgb(48, 88, 160), Rgb(30, 60, 120), Rgb(48, 88, 160), false));
    Add(kBitmap, "IDB_CAPTIONBAR_MENUBK_D", Face(40, 22, Rgb(24, 44, 90), Rgb(40, 76, 140), Rgb(16, 30, 60), false));
    Add(kBitmap, "IDB_CONTROLBAR_CLOSEBT_N", CloseGlyph(12, 12, Rgb(208, 224, 240), Rgb(60, 60, 60)));
    Add(kBitmap, "IDB_CONTROLBAR_CLOSEBT_D", CloseGlyph(12, 12, Rgb(136, 168, 200), Rgb(255, 255, 255)));
    Add(kBitmap, "IDB_CONTROLBAR_CLOSEBT_O", CloseGlyph(12, 12, Rgb(176, 200, 228), Rgb(0, 0, 0)));
    Add(kBitmap, "IDB_BT_CLOSE_N", CloseGlyph(18, 18, Rgb(40, 70, 120), Rgb(235, 240, 250)));
    Add(kBitmap, "IDB_BT_CLOSE_D", CloseGlyph(18, 18, Rgb(20, 40, 80), Rgb(255, 255, 255)));
    Add(kBitmap, "IDB_BT_CLOSE_O", CloseGlyph(18, 18, Rgb(200, 60, 50), Rgb(255, 255, 255)));
    Add(kBitmap, "IDB_LOGODLG_WND", LoginWindow());

    // Three-part buttons: left end, right end and stretchable middle per state.
    struct Style { const char* prefix; Colour top, bottom, border; };
    const Style styles[4] = {
        {"IDB_LOGOBT", Rgb(90, 140, 210), Rgb(40, 80, 150), Rgb(20, 40, 90)},
        {"IDB_LOGOBT2", Rgb(230, 236, 246), Rgb(190, 204, 226), Rgb(110, 130, 170)},
        {"IDB_LOGOBT3", Rgb(220, 110, 90), Rgb(170, 60, 40), Rgb(100, 30, 20)},
        {"IDB_LOGOSELBT", Rgb(70, 110, 180), Rgb(36, 66, 126), Rgb(20, 36, 70)},
    };
    for (const Style& st : styles) {
      for (int s = 0; s < 3; ++s) {
        const double shade = s == 0 ? 0.0 : s == 1 ? -0.25 : 0.2;
        auto tone = [&](Colour c) { return shade < 0 ? Mix(c, Rgb(0, 0, 0), -shade) : Mix(c, Rgb(255, 255, 255), shade); };
        const Colour top = tone(st.top), bottom = tone(st.bottom);
        const std::string base = std::string(st.prefix) + "_" + states[s] + "_";
        const int h = 26;
        Add(kBitmap, base + "L", Bmp(4, h, [=](int x, int y) -> Colour {
          if (x == 0 && (y == 0 || y == h - 1)) return kKey;
          if (x == 0 || y == 0 || y == h - 1) return st.border;
          return Mix(top, bottom, y / (double)(h - 1));
        }));
        Add(kBitmap, base + "R", Bmp(4, h, [=](int x, int y) -> Colour {
          if (x == 3 && (y == 0 || y == h - 1)) return kKey;
          if (x == 3 || y == 0 || y == h - 1) return st.border;
          return Mix(top, bottom, y / (double)(h - 1));
        }));
        Add(kBitmap, base + "BK", Bmp(2, h, [=](int, int y) -> Colour {
          if (y == 0 || y == h - 1) return st.border;
          return Mix(top, bottom, y / (double)(h - 1));
        }));
      }
    }
    Add(kBitmap, "IDB_LOGOBT_KEYBOARD_N", Face(24, 20, Rgb(236, 240, 246), Rgb(200, 210, 226), Rgb(110, 130, 170), false));
    Add(kBitmap, "IDB_LOGOBT_KEYBOARD_D", Face(24, 20, Rgb(180, 192, 214), Rgb(220, 228, 240), Rgb(90, 110, 150), false));
    Add(kBitmap, "IDB_LOGOBT_KEY_N", Face(24, 20, Rgb(250, 236, 200), Rgb(226, 200, 150), Rgb(150, 120, 60), false));
    // The status line's icons, by number.
    Add(kBitmap, "#870", LinkIcon());
    Add(kBitmap, "#813", FeatureIcon(true));
    Add(kBitmap, "#465", FeatureIcon(false));
    Add(kBitmap, "#658", RadarIcon(true));
    Add(kBitmap, "#657", RadarIcon(false));
    Add(kBitmap, "#590", BellIcon(true));
    Add(kBitmap, "#595", BellIcon(false));
    Add(kBitmap, "#385", SystemIcon());
    Add(kBitmap, "#273", MoveIcon(0, false));
    Add(kBitmap, "#274", MoveIcon(0, true));
    Add(kBitmap, "#275", MoveIcon(1, false));
    Add(kBitmap, "#269", MoveIcon(1, true));
    Add(kBitmap, "#276", MoveIcon(2, false));
    Add(kBitmap, "#277", MoveIcon(2, true));
    Add(kBitmap, "#409", RollIcon(true));
    Add(kBitmap, "#411", RollIcon(false));
    Add(kBitmap, "IDB_LOGOBT_KEY_D", Face(24, 20, Rgb(214, 190, 140), Rgb(244, 226, 190), Rgb(130, 100, 50), false));
  }
};

const Resources& All() {
  static const Resources r;
  return r;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* KivwFindResource(int type, const char* name,
                                                                                unsigned* size) {
  if (size) *size = 0;
  if (!name) return nullptr;
  const auto& items = All().items;
  auto it = items.find({type, name});
  if (it == items.end()) return nullptr;
  if (size) *size = (unsigned)it->second.size();
  return it->second.data();
}
