// The document templates of the terminal's fourteen view kinds, registered
// in their fixed order, and the first page the start-up opens. A template
// opens its view in a new child frame of the main frame; view kinds that are
// not built yet open a placeholder view of that kind. UI thread only.
#pragma once
#include <functional>
#include <vector>

class CWnd;

struct doc_template {
  int resource;            // the template's menu, icon and document string
  const char* viewClass;   // "CComView" ...
  const char* shortName;   // the document string's second item: "Com" ...
  const char* title;       // the frame's title (UTF-8)
};

// The templates in registration order (BigMenu first, TopFunc last).
const std::vector<doc_template>& DocTemplates();

// Step 30: keeps the templates and installs the opener of g_Views, which
// makes the view of a template, puts it into a child frame of g_MainFrame
// and runs its initial update. Without a main frame nothing opens. Registers
// the factory of the built-in quote grid ("Grid") unless one is set already.
void RegisterDocTemplates();

// Opens a new view of the template with that short name; null when there is
// none or no main frame. The view belongs to its child frame.
CWnd* OpenTemplateView(const char* shortName);

// The view a template makes, for a kind the terminal builds (null: a placeholder
// view), and what runs once the view sits in its frame (its initial update:
// registering in g_Views, building its content). The view must also be an
// IOpenView; it belongs to its child frame.
using ViewFactory = std::function<CWnd*()>;
using ViewInitialUpdate = std::function<void(CWnd* view)>;
void SetViewFactory(const char* shortName, ViewFactory factory, ViewInitialUpdate initialUpdate = nullptr);
// True when the view kind opens a real view (the standard chart page or a
// kind with a factory), false when it would open a placeholder.
bool IsViewKindBuilt(const char* shortName);

// Steps 33 and 34: the home page, the user's start layout or the quote grid
// by the rule; the first page's frame (and in simple mode the big-menu
// page's) cannot be closed. Returns the short name opened ("" when nothing
// opened) and sets *isLayout.
const char* OpenFirstPage(int* isLayout);
// The name the rule chooses, without opening it.
const char* FirstPageName(int* isLayout);
