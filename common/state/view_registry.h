// The open views as the helpers below the shell see them: one interface per
// open view and one for the registry of open views (g_Views) with its
// document templates. The shell's view classes and its CViewList implement
// these and install the registry with SetViewRegistry; without one installed
// every lookup finds nothing.
#pragma once
#include <cstdint>
#include "platform/core/message.h"

struct sort_state;

// One open view. The short names of the view classes are those of the view
// table: "BigMenu", "HomePage", "Grid", "News", "Txt", "His", "Com", "Com2",
// "WebInfo", "Cjzx", "Jbfx", "AdvHq", "Jj", "TopFunc". The class-specific
// operations have defaults that fit a view that does not offer them.
class IOpenView {
public:
  virtual ~IOpenView() = default;
  // True when the view is of the class with this short name or derived from it
  // (names compare exactly).
  virtual bool IsKindOf(const char* shortName) const = 0;
  // The view's own handle: page messages (2229, 2231, 2234, 9001 ...) go here.
  virtual HWND GetViewHwnd() const = 0;
  // Brings the view's frame to the front and makes it the active child.
  virtual void ActivateFrame() = 0;
  // Sends WM_CLOSE to the view's frame.
  virtual void CloseFrame() = 0;

  // The stock number the view shows (the current row, the active unit's
  // security ...); -1 when none.
  virtual int GetCurrentStock() { return -1; }
  // Copies the view's list of stock numbers (room for 6,000); returns the count, 0 without a list.
  virtual int GetStockList(std::int16_t* out) { return 0; }
  // Quote grid view: its grid unit's sort state (refreshed), or null.
  virtual const sort_state* GetSortRequest() { return nullptr; }

  // Standard chart page ("Com"): the list PageUp and PageDown walk.
  // count -1 clears it; state (12,032 bytes) may be null.
  virtual void SetStockList(const std::int16_t* list, int count, int current, const void* state) {}
  // 1 when the page has no list or the security is in it (it becomes current); 0 otherwise.
  virtual int SelectStockInList(int market, const char* code) { return 1; }

  // Custom layout page ("Com2"): 1 when it holds a unit that shows one security.
  virtual int HasStockUnit() { return 0; }
  // Shows the security (looked up by code and market) in those units.
  virtual void ShowSecurity(const char* code, int market) {}

  // Premium-quotes view ("AdvHq"): hands the security to its module; 1 when taken.
  virtual int SetStock(const char* code, int market) { return 0; }

  // Chart pages ("Com", "Com2"): up to max stocks of premium list which (0 or
  // 1) whose premium records are stale; returns the count.
  virtual int CollectStaleStocks(int which, std::int16_t* out, int max) { return 0; }
};

// The registry of open views, in the order they were opened.
class IViewRegistry {
public:
  virtual ~IViewRegistry() = default;
  virtual int GetViewCount() const = 0;
  virtual IOpenView* GetViewAt(int index) const = 0;   // null outside 0 .. count-1
  virtual IOpenView* GetActiveView() const = 0;        // g_ActiveView, null when none
  // Makes the view the active view (activate 0 does nothing).
  virtual void SetActive(int activate, IOpenView* view) = 0;
  // Opens a new document without a file through the first document template
  // whose document name equals docName (made visible). False when no template
  // matches or opening failed; the new view is then the newest entry.
  virtual bool OpenDocument(const char* docName) = 0;
  // Registers an open view under its display name (UTF-8), takes it out, or
  // renames it. The shell's registry implements them; the defaults do nothing.
  virtual void AddView(const char* name, IOpenView* view) {}
  virtual void RemoveView(IOpenView* view) {}
  virtual void SetViewName(const char* name, IOpenView* view) {}
  // The view Esc returns to; a view writes itself here on activation.
  virtual void SetReturnView(IOpenView* view) {}
  // While set, the active view reports no security (the shell sets it, for
  // example while the main frame closes).
  virtual bool IsActiveSecuritySuppressed() const { return false; }
};

// Installs the registry (not owned; null removes it). UI thread only.
void SetViewRegistry(IViewRegistry* registry);
IViewRegistry* GetViewRegistry();
