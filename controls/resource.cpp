/*
 * Looks resources up by type and name in two places: a table inside the program and, when a module
 * handle is set, that module through its exported lookup function. SearchResourceData joins the
 * two, and the bitmap and text loaders go through it, so both follow the current handle. Lookups
 * return views, not copies, so a view lives only as long as its table entry or its module.
 */
#include "controls/resource.h"

#include "platform/gui/dc.h"

#include <QImage>
#include <map>
#include <string>
#include <utility>

HMODULE g_SkinModule = nullptr;

namespace {

HMODULE g_resourceHandle = nullptr;

// Built on first use, so a registration made during static initialisation finds a constructed
// table.
std::map<std::pair<int, std::string>, std::string>& ProgramTable() {
  static std::map<std::pair<int, std::string>, std::string> table;
  return table;
}

}  // namespace

HMODULE GetResourceHandle() { return g_resourceHandle; }
void SetResourceHandle(HMODULE module) { g_resourceHandle = module; }

std::string ResourceIdName(unsigned id) { return "#" + std::to_string(id); }

std::string_view FindResourceData(HMODULE module, const char* name, int type) {
  if (!name || !*name) return {};
  if (!module) {
    auto it = ProgramTable().find({type, name});
    return it == ProgramTable().end() ? std::string_view() : std::string_view(it->second);
  }
  auto fn = (KivwFindResourceFn)GetProcAddress(module, kFindResourceExport);
  if (!fn) return {};
  unsigned size = 0;
  const void* p = fn(type, name, &size);
  if (!p || size == 0) return {};
  return std::string_view((const char*)p, size);
}

std::string_view SearchResourceData(const char* name, int type) {
  if (g_resourceHandle) {
    std::string_view v = FindResourceData(g_resourceHandle, name, type);
    // A module without the resource gives an empty view, so the program's copy steps in.
    if (!v.empty()) return v;
  }
  return FindResourceData(nullptr, name, type);
}

void RegisterProgramResource(int type, const char* name, std::string_view bytes) {
  if (!name) return;
  // Replacing an entry invalidates views already handed out for that key.
  ProgramTable()[{type, name}] = std::string(bytes);
}

BOOL LoadBitmapResource(CBitmap* out, const char* name) {
  if (!out || !name || !*name) return FALSE;
  const std::string_view bytes = SearchResourceData(name, RT_BITMAP);
  if (bytes.empty()) return FALSE;
  QImage img;
  if (!img.loadFromData((const uchar*)bytes.data(), (int)bytes.size())) return FALSE;
  return out->CreateFromImage(img);
}

BOOL LoadBitmapResource(CBitmap* out, unsigned id) {
  if (id == 0) return FALSE;
  return LoadBitmapResource(out, ResourceIdName(id).c_str());
}

std::string LoadTextResource(const char* name) { return std::string(SearchResourceData(name, RT_HTML)); }
