// The open-view registry: order, names, class counters, the active, previous
// and return views, freezing, and the lookups of the lower layers over it.
#include "shell/view_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/view_switch.h"

namespace {

// Drives the open-view registry with a stub view that answers IsKindOf from a given set of kind
// names and counts how often it is brought to the front. Views live on each test's stack and are
// registered by address. The tests before the last one work on local lists, so nothing carries
// over between them. The last test uses the program-wide g_Views, which the lookups by name read,
// and therefore has to leave it unfrozen, without an opener and empty.
class View : public IOpenView, public CMsgTarget {
public:
  // Without a stock the view reports -1, the same number GetActiveSecurityNo gives while the
  // registry is frozen.
  explicit View(std::set<std::string> kinds, int stock = -1) : m_kinds(std::move(kinds)), m_stock(stock) {}
  bool IsKindOf(const char* n) const override { return m_kinds.count(n) != 0; }
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override { ++activations; }
  void CloseFrame() override {}
  int GetCurrentStock() override { return m_stock; }
  LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
  std::set<std::string> m_kinds;
  int m_stock;
  int activations = 0;
};

// Activating a view that is already listed swaps the two roles: after the adds b is active and a
// previous, and SetActive(1, &a) turns that round. Repeating the call must not make a its own
// previous view.
TEST(ViewList, AddMakesTheNewViewActiveAndTheOldOnePrevious) {
  CViewList list;
  View a({"Grid"}), b({"Com"});
  list.Add("行情报价", &a);
  list.Add("行情图", &b);
  EXPECT_EQ(&b, list.GetActiveView());
  EXPECT_EQ(&a, list.GetPreviousView());
  list.SetActive(1, &a);
  EXPECT_EQ(&a, list.GetActiveView());
  EXPECT_EQ(&b, list.GetPreviousView());
  list.SetActive(1, &a);   // again: nothing changes
  EXPECT_EQ(&a, list.GetActiveView());
  EXPECT_EQ(&b, list.GetPreviousView());
  list.SetActive(0, &b);   // flag 0: nothing
  EXPECT_EQ(&a, list.GetActiveView());
  ASSERT_EQ(2, list.GetViewCount());
  EXPECT_EQ("行情报价", list.GetNameAt(0));
  EXPECT_EQ("行情图", list.GetNameAt(1));
  EXPECT_EQ("", list.GetNameAt(2));
  EXPECT_EQ(nullptr, list.GetViewAt(-1));
}

// A view whose window took the focus as it opened is active before it
// registers: the view before it stays the previous one (Esc goes back there).
TEST(ViewList, AViewActiveBeforeItIsAddedKeepsThePreviousView) {
  CViewList list;
  View a({"Grid"}), b({"Com"}), c({"WebInfo"});
  list.Add("行情报价", &a);
  list.Add("行情图", &b);
  // c becomes active while still unlisted, which moves b to previous. The Add that follows finds c
  // already active and must not shift the roles again, or c would become previous to itself.
  list.SetActive(1, &c);
  list.Add("资讯", &c);
  EXPECT_EQ(&c, list.GetActiveView());
  EXPECT_EQ(&b, list.GetPreviousView());
}

TEST(ViewList, AViewIsListedOnce) {
  CViewList list;
  View a({"Grid"});
  list.Add("a", &a);
  list.Add("a", &a);
  // A null view is ignored as well, so the count stays at the single entry for a.
  list.Add("x", nullptr);
  EXPECT_EQ(1, list.GetViewCount());
  EXPECT_EQ(1, list.GetClassCount(VIEW_GRID));
}

TEST(ViewList, RemovingTheActiveViewLeavesNoneUntilTheNextActivation) {
  CViewList list;
  View a({"Grid"}), b({"Com"}), c({"News"});
  list.Add("a", &a);
  list.Add("b", &b);
  list.Add("c", &c);
  // Removing the active view does not promote the previous one: b stays previous and the active
  // slot is null until SetActive fills it.
  list.Remove(&c);
  EXPECT_EQ(nullptr, list.GetActiveView());
  EXPECT_EQ(&b, list.GetPreviousView());
  ASSERT_EQ(2, list.GetViewCount());
  EXPECT_EQ(&a, list.GetViewAt(0));
  EXPECT_EQ(&b, list.GetViewAt(1));
  EXPECT_EQ("b", list.GetNameAt(1));   // names move with their views
  list.SetActive(1, &a);
  EXPECT_EQ(&a, list.GetActiveView());
  View stranger({"Grid"});
  list.Remove(&stranger);   // not listed: nothing changes
  EXPECT_EQ(2, list.GetViewCount());
  EXPECT_EQ(1, list.GetClassCount(VIEW_GRID));
}

TEST(ViewList, RemovingThePreviousAndReturnViewClearsBoth) {
  CViewList list;
  View a({"Grid"}), b({"Com"}), c({"Com2"});
  list.Add("a", &a);
  list.Add("b", &b);
  list.SetReturnView(&a);
  ASSERT_EQ(&a, list.GetPreviousView());
  list.Remove(&a);
  EXPECT_EQ(nullptr, list.GetPreviousView());
  EXPECT_EQ(nullptr, list.GetReturnView());
  // With b active and the previous slot empty, adding c moves b into that slot, so the cleared
  // reference recovers with the next change of view.
  list.Add("c", &c);
  EXPECT_EQ(&b, list.GetPreviousView());
  list.SetActive(1, &b);
  EXPECT_EQ(&c, list.GetPreviousView());
}

TEST(ViewList, FrozenRegistryIgnoresEveryChange) {
  CViewList list;
  View a({"Grid"}), b({"Com"});
  list.Add("a", &a);
  // RemoveAll empties the list but leaves the Grid counter at 1 and a as the active view. It runs
  // before Freeze, so the zero view count below comes from here, and the calls after Freeze must
  // change nothing.
  list.RemoveAll();
  list.Freeze();
  EXPECT_EQ(1, list.IsFrozen());
  list.Add("b", &b);
  list.Remove(&a);
  list.SetName("z", &b);
  list.SetActive(1, &b);
  EXPECT_EQ(0, list.GetViewCount());
  EXPECT_EQ(1, list.GetClassCount(VIEW_GRID));   // counters and references stay
  EXPECT_EQ(&a, list.GetActiveView());
  EXPECT_TRUE(list.IsActiveSecuritySuppressed());
}

TEST(ViewList, SetNameReplacesOnlyAListedViewsName) {
  CViewList list;
  View a({"Com2"}), b({"Com"});
  list.Add("版面一", &a);
  list.SetName("版面二", &a);
  // An empty name is refused, so the second name stays. The next call names a view that is not
  // listed, and it neither renames nor adds anything.
  list.SetName("", &a);
  list.SetName("x", &b);
  EXPECT_EQ("版面二", list.GetNameAt(0));
  EXPECT_EQ(1, list.GetViewCount());
}

TEST(ViewList, EachViewCountsUnderTheFirstClassOfTheTestOrder) {
  struct Case {
    std::set<std::string> kinds;
    int counter;
  };
  const Case cases[] = {
      {{"Grid"}, VIEW_GRID},         {{"Txt"}, VIEW_TXT},         {{"News"}, VIEW_NEWS},
      {{"His"}, VIEW_HIS},           {{"Com"}, VIEW_COM},         {{"Com2"}, VIEW_COM2},
      {{"BigMenu"}, VIEW_BIGMENU},   {{"HomePage"}, VIEW_HOMEPAGE}, {{"WebInfo"}, VIEW_IEBROWSER},
      {{"Cjzx"}, VIEW_CJZX},         {{"Jbfx"}, VIEW_JBFX},       {{"AdvHq"}, VIEW_ADVHQ},
      {{"Jj"}, VIEW_JJ},             {{"TopFunc"}, VIEW_TOPFUNC},
      // A class derived from two: the test order decides (Com before Com2 and His).
      {{"Com", "Com2"}, VIEW_COM},   {{"His", "Com2"}, VIEW_COM2}, {{"Grid", "Txt"}, VIEW_GRID},
      {{"Other"}, -1},
  };
  for (const Case& c : cases) {
    CViewList list;
    View v(c.kinds);
    list.Add("v", &v);
    EXPECT_EQ(c.counter, CViewList::ClassIndexOf(&v));
    // Exactly one counter may be 1. For the kind "Other" the expected index is -1, which no k
    // equals, so every counter has to stay 0.
    for (int k = 0; k < VIEW_CLASS_COUNT; ++k) EXPECT_EQ(k == c.counter ? 1 : 0, list.GetClassCount(k));
    EXPECT_EQ(1, list.GetViewCount());   // listed even when not counted
    list.Remove(&v);
    for (int k = 0; k < VIEW_CLASS_COUNT; ++k) EXPECT_EQ(0, list.GetClassCount(k));
  }
  CViewList list;
  // An index just outside either end of the counters gives 0.
  EXPECT_EQ(0, list.GetClassCount(-1));
  EXPECT_EQ(0, list.GetClassCount(VIEW_CLASS_COUNT));
}

TEST(ViewList, TheProgramRegistryServesTheLookupsByName) {
  ASSERT_EQ(&g_Views, GetViewRegistry());
  // The closing flag and the registry's frozen flag are the same variable, so setting m_frozen
  // below also sets g_FrameClosing.
  EXPECT_EQ(&g_FrameClosing, &g_Views.m_frozen);
  View grid({"Grid"}, 7), com({"Com"}, 12);
  g_Views.Add("行情报价", &grid);
  g_Views.Add("行情图", &com);
  // com was added last and is active, so finding grid calls its ActivateFrame. The stub only
  // counts that call, which leaves com active for the next lookup.
  EXPECT_EQ(&grid, FindViewByName("Grid"));
  EXPECT_EQ(1, grid.activations);   // not the active view: brought to the front
  EXPECT_EQ(&com, FindViewByName("Com"));
  EXPECT_EQ(0, com.activations);
  EXPECT_EQ(nullptr, FindViewByName("News"));
  EXPECT_EQ(12, GetActiveSecurityNo());
  int opened = 0;
  // The opener accepts only "News", so the request for "HomePage" calls it once, is refused and
  // yields null.
  g_Views.SetDocumentOpener([&](const char* name) {
    ++opened;
    return std::string(name) == "News";
  });
  EXPECT_EQ(nullptr, OpenViewByName("HomePage"));
  EXPECT_EQ(1, opened);
  g_Views.m_frozen = 1;   // the closing frame: no active security
  EXPECT_EQ(-1, GetActiveSecurityNo());
  // Unfreeze before the removals: a frozen registry ignores Remove, and g_Views would keep
  // pointers to views that end with this test.
  g_Views.m_frozen = 0;
  // The opener captures the local counter by reference, so it must not outlive the test.
  g_Views.SetDocumentOpener(nullptr);
  g_Views.Remove(&grid);
  g_Views.Remove(&com);
  EXPECT_EQ(0, g_Views.GetViewCount());
}

}  // namespace
