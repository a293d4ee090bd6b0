// The document templates and the first page.
#include "shell/doc_templates.h"

#include <QMdiSubWindow>
#include <cstring>
#include <map>
#include <string>

#include "common/view_switch.h"
#include "controls/child_frame.h"
#include "data/grid_tabs.h"
#include "grid/his_view.h"
#include "grid/hqgrid_view.h"
#include "grid/jj_view.h"
#include "pages/com_view.h"
#include "pages/com_view2.h"
#include "pages/placeholder_view.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/main_frame.h"
#include "shell/top_func_view.h"
#include "shell/update_data_dlg.h"
#include "shell/web_info_view.h"
#include "shell/user_settings.h"

namespace {

// The view kinds in the order their templates are made.
const std::vector<doc_template> kTemplates = {
    {131, "CBigMenuView", "BigMenu", "功能菜单"},   {132, "CHomePageView", "HomePage", "首页"},
    {130, "CGridView", "Grid", "行情报价"},         {179, "CNewsView", "News", "新闻"},
    {178, "CTxtView", "Txt", "文本"},               {337, "CHisView", "His", "报表分析"},
    {449, "CComView", "Com", "组合图"},             {448, "CComView2", "Com2", "定制版面"},
    {450, "CIEBrowserView", "WebInfo", "资讯"},     {497, "CCjzxView", "Cjzx", "财经资讯"},
    {498, "CJbfxView", "Jbfx", "基本分析"},         {170, "CAdvHqView", "AdvHq", "高级行情"},
    {796, "CJJView", "Jj", "基金"},                 {797, "CTopFuncView", "TopFunc", "特色功能"},
};

// How one view kind is made and what runs after it sits in its frame. The second part may be
// empty; OpenTemplateView then picks the update by the class of the view.
struct view_factory {
  ViewFactory make;
  ViewInitialUpdate initialUpdate;
};
// The map is built on first use, so a factory can be set at any point of the start-up, even before
// RegisterDocTemplates runs.
std::map<std::string, view_factory>& Factories() {
  static std::map<std::string, view_factory> m;
  return m;
}

bool g_registered = false;

// The comparison is exact and case-sensitive. The pointer leads into the constant table and stays
// valid for the whole run; null means an unknown or missing name.
const doc_template* Find(const char* shortName) {
  if (!shortName) return nullptr;
  for (const doc_template& t : kTemplates)
    if (std::strcmp(t.shortName, shortName) == 0) return &t;
  return nullptr;
}

// Climbs the Qt parent chain from the view's parent to the nearest child frame, since other
// widgets may lie in between. A null view, or one outside a frame, gives null.
CChildFrame* FrameOf(CWnd* view) {
  for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CChildFrame*>(w)) return f;
  return nullptr;
}

}  // namespace

const std::vector<doc_template>& DocTemplates() { return kTemplates; }

// A second call for the same name replaces the factory, and an empty factory removes the entry,
// which sends the kind back to its default view.
void SetViewFactory(const char* shortName, ViewFactory factory, ViewInitialUpdate initialUpdate) {
  if (!shortName) return;
  if (factory) Factories()[shortName] = view_factory{std::move(factory), std::move(initialUpdate)};
  else Factories().erase(shortName);
}

bool IsViewKindBuilt(const char* shortName) {
  if (!Find(shortName)) return false;
  return std::strcmp(shortName, "Com") == 0 || Factories().count(shortName) != 0;
}

CWnd* OpenTemplateView(const char* shortName) {
  const doc_template* t = Find(shortName);
  if (!t || !g_MainFrame) return nullptr;
  CWnd* view = nullptr;
  ViewInitialUpdate initial;
  auto it = Factories().find(t->shortName);
  if (it != Factories().end()) {
    // A factory that returns null is not an error: the kind falls back to a placeholder below.
    view = it->second.make ? it->second.make() : nullptr;
    initial = it->second.initialUpdate;
  }
  else if (std::strcmp(t->shortName, "Com") == 0) view = new CComView();
  else if (std::strcmp(t->shortName, "Grid") == 0) view = new CHqgridView();
  else view = new CPlaceholderView(t->shortName, t->title);
  if (!view && it == Factories().end()) return nullptr;
  if (!view) view = new CPlaceholderView(t->shortName, t->title);
  // The view is created without a parent and at a provisional size. Until AddChildView has taken
  // it into a frame it belongs to this function, hence the delete on both failure paths.
  if (!view->Create(t->title, WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 59648)) {
    delete view;
    return nullptr;
  }
  CChildFrame* frame = g_MainFrame->AddChildView(view, t->title);
  if (!frame) {
    delete view;
    return nullptr;
  }
  frame->show();
  // The initial update waits until the frame exists and is shown. The update given with the
  // factory goes first; the class tests serve views that came without one.
  if (initial) initial(view);
  else if (auto* page = dynamic_cast<CUnitHostView*>(view)) page->OnInitialUpdate();
  else if (auto* p = dynamic_cast<CPlaceholderView*>(view)) p->OnInitialUpdate();
  else if (auto* g = dynamic_cast<CHqgridView*>(view)) g->OnInitialUpdate();
  return view;
}

void RegisterDocTemplates() {
  // Each built-in factory is set only if its name has none yet, so one installed earlier through
  // SetViewFactory stays in force.
  g_registered = true;
  // The quote grid is built in: its kind opens a real view, so its commands are enabled.
  if (!Factories().count("Grid"))
    SetViewFactory(
        "Grid", []() -> CWnd* { return new CHqgridView(); },
        [](CWnd* v) {
          if (auto* g = dynamic_cast<CHqgridView*>(v)) g->OnInitialUpdate();
        });
  // The custom layout page.
  if (!Factories().count("Com2"))
    SetViewFactory(
        "Com2", []() -> CWnd* { return new CComView2(); },
        [](CWnd* v) {
          if (auto* p = dynamic_cast<CComView2*>(v)) p->OnInitialUpdate();
        });
  // The top-function page: the module's window (empty on the background without it).
  if (!Factories().count("TopFunc")) CTopFuncView::Install();
  // The program's web view, with the web engine.
  if (!Factories().count("WebInfo")) CIEBrowserView::Install();
  // The report analysis view (the history quotes report).
  if (!Factories().count("His"))
    SetViewFactory(
        "His", []() -> CWnd* { return new CHisView(); },
        [](CWnd* v) {
          if (auto* h = dynamic_cast<CHisView*>(v)) h->OnInitialUpdate();
        });
  // The fund analysis view; its grid asks once a run for fresh fund data.
  if (!Factories().count("Jj")) {
    SetViewFactory(
        "Jj",
        []() -> CWnd* {
          // Taken from the user's setting each time a fund view is made, and before its
          // constructor runs.
          g_JjNoRowNumbers = g_UserSettings.NoXHCol ? 1 : 0;
          return new CJJView();
        },
        [](CWnd* v) {
          if (auto* j = dynamic_cast<CJJView*>(v)) j->OnInitialUpdate();
        });
    g_JjUpdateFundData = [] { RequestFundDataUpdate(); };
  }
  g_Views.SetDocumentOpener([](const char* name) { return OpenTemplateView(name) != nullptr; });
}

// Applies the rule in order: home page, the user's start layout, quote grid. It is not a pure
// query: when the interface demands the quote window first and EmbedTabSel is not 0, it clears
// g_Switches.HasHomePage, and later calls then skip the home page altogether.
const char* FirstPageName(int* isLayout) {
  int layout = 0;
  const char* name = nullptr;
  if (g_Switches.HasHomePage) {
    if (g_InterfaceOptions.HomePageMustHQWT && g_Switches.EmbedTabSel != 0) {
      g_Switches.HasHomePage = 0;
    } else if (g_UserSettings.ShowHomePage) {
      name = "HomePage";
    }
  }
  if (!name) {
    // A start layout counts only if its page can still be found; a stale name in the settings
    // falls through to the grid.
    if (!g_UserSettings.UserDef_CudPad.empty() && FindPadPage(g_UserSettings.UserDef_CudPad.c_str()) >= 0) {
      name = "Com2";
      layout = 1;
    } else {
      name = "Grid";
    }
  }
  if (isLayout) *isLayout = layout;
  return name;
}

const char* OpenFirstPage(int* isLayout) {
  if (!g_registered) RegisterDocTemplates();
  int layout = 0;
  const char* name = FirstPageName(&layout);
  // Set before anything is opened, so the caller has the value even when the result is an empty
  // name.
  if (isLayout) *isLayout = layout;
  IOpenView* first = OpenViewByName(name);
  if (!first) return "";
  if (CChildFrame* f = FrameOf(dynamic_cast<CWnd*>(first))) f->SetPermanent(true);
  if (g_MainFrame) g_MainFrame->SetFirstPage(first);
  if (g_UserSettings.SimpleMode && !layout)
    if (IOpenView* menu = OpenViewByName("BigMenu"))
      if (CChildFrame* f = FrameOf(dynamic_cast<CWnd*>(menu))) f->SetPermanent(true);
  // Comes last so that the first page, and not the big menu opened after it in simple mode, ends
  // up active.
  if (first) first->ActivateFrame();
  return name;
}
