// Resources by name: the program's own table and the edition's resource
// library (the skin, g_SkinModule). A resource library is a module that
// exports KivwFindResource; the framework's current resource handle decides
// where a search starts (the current handle first, then the program).
// UI thread only.
#pragma once
#include <string>
#include <string_view>
#include "platform/core/module.h"
#include "platform/core/win_types.h"

class CBitmap;

// Resource types, with their Win32 numbers.
enum : int { RT_BITMAP = 2, RT_STRING = 6, RT_HTML = 23 };

// The export a resource library offers: the bytes of resource `name` of
// `type`, or null; *size receives their length. The bytes stay valid while
// the library is loaded.
extern "C" {
typedef const void* (*KivwFindResourceFn)(int type, const char* name, unsigned* size);
}
constexpr const char kFindResourceExport[] = "KivwFindResource";

// The edition's resource library loaded at start-up; null when none.
extern HMODULE g_SkinModule;

// The framework's current resource handle; null means the program itself.
HMODULE GetResourceHandle();
void SetResourceHandle(HMODULE module);

// The bytes of a resource in one module (null: the program's own table).
// Empty when the module has no such resource or is no resource library.
std::string_view FindResourceData(HMODULE module, const char* name, int type);
// The framework's search: the current resource handle first, then the program.
std::string_view SearchResourceData(const char* name, int type);
// Adds a resource to the program's own table (the bytes are copied). A second
// call with the same type and name replaces it.
void RegisterProgramResource(int type, const char* name, std::string_view bytes);
// Numbered resources are named "#<id>", as the framework names them.
std::string ResourceIdName(unsigned id);

// Loads a bitmap resource (BMP or PNG bytes) through the framework's search.
// FALSE (and out untouched) when the name is null or empty, the resource is
// missing or its bytes are no picture.
BOOL LoadBitmapResource(CBitmap* out, const char* name);
BOOL LoadBitmapResource(CBitmap* out, unsigned id);   // "#<id>"; FALSE for id 0
// The text of a text resource (RT_HTML) through the search; empty when missing.
std::string LoadTextResource(const char* name);

// Saves the current resource handle, sets another and restores it on destruction.
class CResourceScope {
public:
  explicit CResourceScope(HMODULE module) : m_saved(GetResourceHandle()) { SetResourceHandle(module); }
  ~CResourceScope() { SetResourceHandle(m_saved); }
  CResourceScope(const CResourceScope&) = delete;
  CResourceScope& operator=(const CResourceScope&) = delete;

private:
  HMODULE m_saved;
};
