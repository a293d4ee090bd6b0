// The open-view registry.
#include "shell/view_list.h"

#include <algorithm>

// Keeps the open views and their names in two parallel vectors, so one index serves both, with the
// class counts and the active and previous views beside them. Add and Remove look a view up by
// pointer, then adjust the lists, its class counter and the references together. Add, Remove,
// SetName and SetActive check the frozen flag first; RemoveAll and the lookups work regardless of
// it.
CViewList g_Views;
int& g_FrameClosing = g_Views.m_frozen;

namespace {
// Short names of the counted classes in the order a view is tested, with the
// counter each one is counted under.
struct ClassTest {
  const char* name;
  int counter;
};
// The first match wins, so the order matters for a view that IsKindOf accepts under several names.
// It is not the counter order: Com (counter 4) is tested before His (counter 3).
constexpr ClassTest kTestOrder[] = {
    {"Grid", VIEW_GRID},       {"Txt", VIEW_TXT},           {"News", VIEW_NEWS},    {"Com", VIEW_COM},
    {"Com2", VIEW_COM2},       {"His", VIEW_HIS},           {"BigMenu", VIEW_BIGMENU},
    {"HomePage", VIEW_HOMEPAGE}, {"WebInfo", VIEW_IEBROWSER}, {"Cjzx", VIEW_CJZX},  {"Jbfx", VIEW_JBFX},
    {"AdvHq", VIEW_ADVHQ},     {"Jj", VIEW_JJ},             {"TopFunc", VIEW_TOPFUNC},
};

// The lower layers find the open views through this registry.
struct InstallRegistry {
  // g_Views is defined earlier in this file, so it is already constructed when this runs.
  InstallRegistry() { SetViewRegistry(&g_Views); }
} g_install;
}  // namespace

CViewList::CViewList() = default;

CViewList::~CViewList() {
  if (GetViewRegistry() == this) SetViewRegistry(nullptr);
}

int CViewList::ClassIndexOf(const IOpenView* view) {
  if (!view) return -1;
  for (const ClassTest& t : kTestOrder)
    if (view->IsKindOf(t.name)) return t.counter;
  return -1;
}

int CViewList::IndexOf(const IOpenView* view) const {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  return it == m_views.end() ? -1 : (int)(it - m_views.begin());
}

void CViewList::Add(const char* name, IOpenView* view) {
  if (m_frozen || !view || IndexOf(view) >= 0) return;
  m_views.push_back(view);
  m_names.emplace_back(name ? name : "");
  // A view that took the focus before it registered is active already: it
  // does not become its own previous view.
  if (m_active != view) m_previous = m_active;
  m_active = view;
  const int c = ClassIndexOf(view);
  if (c >= 0) ++m_counts[c];
}

void CViewList::Remove(IOpenView* view) {
  if (m_frozen) return;
  const int i = IndexOf(view);
  if (i < 0) return;
  // The class is asked again rather than stored, so the view must still answer IsKindOf as it did
  // in Add.
  const int c = ClassIndexOf(view);
  if (c >= 0 && m_counts[c] > 0) --m_counts[c];
  m_views.erase(m_views.begin() + i);
  m_names.erase(m_names.begin() + i);
  if (m_active == view) m_active = nullptr;
  if (m_previous == view) m_previous = nullptr;
  if (m_return == view) m_return = nullptr;
}

void CViewList::RemoveAll() {
  m_views.clear();
  m_names.clear();
}

void CViewList::SetName(const char* name, IOpenView* view) {
  if (m_frozen || !name || !*name) return;
  const int i = IndexOf(view);
  if (i >= 0) m_names[(size_t)i] = name;
}

void CViewList::SetActive(int activate, IOpenView* view) {
  if (!activate || m_frozen) return;
  // Activating A, then B, then B again leaves A as the previous view. The view need not be listed
  // yet.
  if (view != m_active) m_previous = m_active;
  m_active = view;
}

IOpenView* CViewList::GetViewAt(int index) const {
  return index >= 0 && index < (int)m_views.size() ? m_views[(size_t)index] : nullptr;
}

std::string CViewList::GetNameAt(int index) const {
  return index >= 0 && index < (int)m_names.size() ? m_names[(size_t)index] : std::string();
}

int CViewList::GetClassCount(int classIndex) const {
  return classIndex >= 0 && classIndex < VIEW_CLASS_COUNT ? m_counts[classIndex] : 0;
}

bool CViewList::OpenDocument(const char* docName) { return m_opener && docName ? m_opener(docName) : false; }
