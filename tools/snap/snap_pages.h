// The list of pages snap renders. A page makes its view of the fixture
// market at the given size and returns the picture; views add their pages
// to the list in snap_pages.cpp.
#pragma once
#include <QImage>
#include <functional>
#include <string>
#include <vector>

struct snap_page {
  std::string name;    // the PNG's base name
  std::string about;   // one line for --list
  std::function<QImage(int width, int height)> render;
};

const std::vector<snap_page>& SnapPages();
