// CViewList, the registry of the terminal's open views (one instance,
// g_Views): the views in the order they registered with their display names,
// how many of each view class are open, and the active, previous and return
// views. From the main frame's close on it is frozen and ignores changes;
// its frozen flag is the program's closing flag g_FrameClosing.
// g_Views is installed as the view registry of the lower layers
// (common/state/view_registry.h) when the program loads. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/state/view_registry.h"

// The view classes with a counter, in counter order.
enum ViewClassIndex : int {
  VIEW_GRID = 0, VIEW_TXT, VIEW_NEWS, VIEW_HIS, VIEW_COM, VIEW_COM2, VIEW_BIGMENU, VIEW_HOMEPAGE,
  VIEW_IEBROWSER, VIEW_CJZX, VIEW_JBFX, VIEW_ADVHQ, VIEW_JJ, VIEW_TOPFUNC, VIEW_CLASS_COUNT
};

class CViewList : public IViewRegistry {
public:
  CViewList();
  ~CViewList() override;
  CViewList(const CViewList&) = delete;
  CViewList& operator=(const CViewList&) = delete;

  // Appends the view with its display name (UTF-8); the active view becomes
  // the previous view and the new one the active view (a view that was made
  // active before it was added keeps the previous view). Ignored when frozen,
  // for a null view, or when the view is listed already.
  void Add(const char* name, IOpenView* view);
  // Takes the view out and clears every reference to it; an unlisted view
  // changes nothing. Ignored when frozen.
  void Remove(IOpenView* view);
  // Empties the list (counters and references stay). The close handler
  // calls it and then freezes the registry.
  void RemoveAll();
  // Replaces the stored name of a listed view. Ignored when frozen or for an
  // empty name.
  void SetName(const char* name, IOpenView* view);
  // activate 0 does nothing; otherwise the view becomes the active view (the
  // one before it the previous view, when they differ).
  void SetActive(int activate, IOpenView* view) override;

  void AddView(const char* name, IOpenView* view) override { Add(name, view); }
  void RemoveView(IOpenView* view) override { Remove(view); }
  void SetViewName(const char* name, IOpenView* view) override { SetName(name, view); }

  int GetViewCount() const override { return (int)m_views.size(); }
  IOpenView* GetViewAt(int index) const override;
  IOpenView* GetActiveView() const override { return m_active; }
  // The display name at index; empty outside the list.
  std::string GetNameAt(int index) const;
  int IndexOf(const IOpenView* view) const;   // -1 when not listed

  IOpenView* GetPreviousView() const { return m_previous; }
  // A quote grid view writes itself here when it is set up.
  void SetPreviousView(IOpenView* view) { m_previous = view; }
  IOpenView* GetReturnView() const { return m_return; }
  // The views write it on activation; the registry only clears it.
  void SetReturnView(IOpenView* view) override { m_return = view; }

  // Open views of a class (ViewClassIndex); 0 outside the range.
  int GetClassCount(int classIndex) const;
  // The counter a view is counted under: the first class of the test order
  // it belongs to; -1 for a view of none of them.
  static int ClassIndexOf(const IOpenView* view);

  int IsFrozen() const { return m_frozen; }
  // Sets the frozen (closing) flag; there is no unfreeze in the program.
  void Freeze() { m_frozen = 1; }

  // Opening documents by name is the document templates' work; the start-up
  // installs the opener. Without one nothing opens.
  using DocumentOpener = std::function<bool(const char* docName)>;
  void SetDocumentOpener(DocumentOpener opener) { m_opener = std::move(opener); }
  bool OpenDocument(const char* docName) override;
  // While frozen the active view reports no security.
  bool IsActiveSecuritySuppressed() const override { return m_frozen != 0; }

  // The frozen flag itself (g_FrameClosing refers to that of g_Views).
  int m_frozen = 0;

private:
  std::vector<IOpenView*> m_views;
  std::vector<std::string> m_names;
  int m_counts[VIEW_CLASS_COUNT] = {};
  IOpenView* m_active = nullptr;
  IOpenView* m_previous = nullptr;
  IOpenView* m_return = nullptr;
  DocumentOpener m_opener;
};

extern CViewList g_Views;
// 1 from the moment the main frame starts closing: the open-view registry
// ignores changes, answer routing ignores answers, and the active-security
// query gives -1.
extern int& g_FrameClosing;
