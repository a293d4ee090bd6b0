// A memory drawing context over a colour bitmap, read back pixel by pixel.
#pragma once

#include <vector>

#include "platform/gui/dc.h"

namespace kvtest {

struct MemDC {
  CDC dc;
  CBitmap bmp;
  // A w x h bitmap as it is created.
  MemDC(int w, int h) {
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(nullptr, w, h);
    dc.SelectObject(&bmp);
  }
  // A w x h bitmap filled with bg.
  MemDC(int w, int h, COLORREF bg) : MemDC(w, h) { dc.FillSolidRect(0, 0, w, h, bg); }
  COLORREF at(int x, int y) const { return dc.GetPixel(x, y); }
  int w() const { return bmp.GetBitmapSize().cx; }
  int h() const { return bmp.GetBitmapSize().cy; }
  // Pixels that differ from c, as (x, y) pairs.
  std::vector<POINT> Not(COLORREF c) const {
    std::vector<POINT> v;
    for (int y = 0; y < h(); ++y)
      for (int x = 0; x < w(); ++x)
        if (at(x, y) != c) v.push_back({x, y});
    return v;
  }
};

}  // namespace kvtest
