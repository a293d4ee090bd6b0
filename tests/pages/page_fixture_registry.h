// A registry of open views for the page tests (the shell's stands in).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "common/state/view_registry.h"

namespace kvtest {

// Installs itself as the view registry for as long as it lives and keeps views and names as
// parallel vectors, where one index serves both. The view added last becomes active, and removing
// the active one leaves none. Views are borrowed pointers that are not deleted here.
class TestRegistry : public IViewRegistry {
public:
  TestRegistry() { SetViewRegistry(this); }
  ~TestRegistry() override { SetViewRegistry(nullptr); }
  int GetViewCount() const override { return (int)views.size(); }
  IOpenView* GetViewAt(int i) const override { return i >= 0 && i < (int)views.size() ? views[(std::size_t)i] : nullptr; }
  IOpenView* GetActiveView() const override { return active; }
  void SetActive(int a, IOpenView* v) override {
    // With a == 0 the call changes nothing, so the former view stays active.
    if (a) active = v;
  }
  bool OpenDocument(const char*) override { return false; }
  void AddView(const char* name, IOpenView* v) override {
    views.push_back(v);
    names.push_back(name ? name : "");
    active = v;
  }
  void RemoveView(IOpenView* v) override {
    auto it = std::find(views.begin(), views.end(), v);
    if (it == views.end()) return;
    // The index is taken from it, so the name must go before views.erase invalidates the iterator.
    names.erase(names.begin() + (it - views.begin()));
    views.erase(it);
    if (active == v) active = nullptr;
  }
  void SetViewName(const char* name, IOpenView* v) override {
    auto it = std::find(views.begin(), views.end(), v);
    if (it != views.end() && name) names[(std::size_t)(it - views.begin())] = name;
  }
  std::vector<IOpenView*> views;
  std::vector<std::string> names;
  IOpenView* active = nullptr;
};

}  // namespace kvtest
