// The XML grid pages of the quote grid as the fuzzer and the corpus replay
// test drive them: the trend navigation files (categories, groups, pages)
// and the page files (a title, columns, rows of securities). Any bytes in,
// no crash, no read or write out of bounds, no hang; what a reader takes
// keeps the bounds the grid view relies on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/file_readers.h"
#include "grid/xml_pages.h"

namespace fuzz {

// A broken promise of the readers: abort, so that the fuzzer keeps the input.
inline void XmlPagesCheck(bool ok) {
  if (!ok) std::abort();
}

// What the grid view does with a navigation it took: the file name and
// ordinal of every page, the category of every group.
inline void WalkXmlNavigation(const xml_navigation& nav) {
  XmlPagesCheck((int)nav.categories.size() <= kXmlMaxCategories && (int)nav.groups.size() <= kXmlMaxGroups &&
                (int)nav.items.size() <= kXmlMaxItems);
  g_XmlNav = nav;
  for (int g = 0; g < (int)nav.groups.size(); ++g) {
    XmlPagesCheck(FindTendGroupIndex(g) >= 0);
    GetGroupItems(g);
  }
  for (int i = 0; i < (int)nav.items.size(); ++i) {
    const xml_item& it = nav.items[(std::size_t)i];
    XmlPagesCheck(it.group >= 0 && it.group < (int)nav.groups.size());
    XmlPagesCheck(it.text.size() <= (std::size_t)kXmlMaxText && it.tip.size() <= (std::size_t)kXmlMaxText);
    // The page file stays in the cache folder.
    const std::string name = GetTendItemFileName(it);
    XmlPagesCheck(name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                  name.find("..") == std::string::npos);
    XmlPagesCheck(GetTendItemOrdinal(i) >= 0);
  }
  GetTendItemOrdinal(-1);
  GetTendItemOrdinal((int)nav.items.size());
  FindTendGroupIndex((int)nav.groups.size());
  g_XmlNav = xml_navigation{};
}

// The first byte chooses the navigation file's kind; the rest is read as a
// navigation file (as text and from the data folder, twice so that its
// categories meet again) and as a page file.
inline void RunXmlPages(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  if (size == 0) return;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  xml_navigation nav;
  if (ParseXmlNavigation(text, data[0] % 3, &nav, &error)) {
    ParseXmlNavigation(text, (data[0] + 1) % 3, &nav, &error);
    WalkXmlNavigation(nav);
  } else {
    XmlPagesCheck(!error.empty() && nav.items.empty() && nav.groups.empty() && nav.categories.empty());
  }
  const std::string path = PutFile("tend_std.xml", data + 1, size - 1);
  if (!path.empty()) {
    LoadXmlNavigation(std::filesystem::path(path).parent_path().string() + "/");
    WalkXmlNavigation(g_XmlNav);
    g_XmlNavErrors.clear();
  }
  xml_page page;
  if (ParseXmlPage(text, &page, &error)) {
    XmlPagesCheck(!page.columns.empty() && (int)page.columns.size() <= kXmlMaxColumns &&
                  (int)page.rows.size() <= kXmlMaxRows);
    int texts = 0;
    for (const xml_page_column& c : page.columns) {
      XmlPagesCheck(c.field >= XF_CODE && c.field <= XF_TEXT);
      if (c.field == XF_TEXT) XmlPagesCheck(c.text == texts++);
    }
    for (const xml_page_row& r : page.rows)
      XmlPagesCheck(r.code.size() <= 8 && r.market >= 0 && r.market <= 63 && (int)r.texts.size() <= texts);
  } else {
    XmlPagesCheck(!error.empty());
  }
}

}  // namespace fuzz
