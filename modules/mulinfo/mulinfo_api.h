// Mulinfo, the multi-information module (libMulinfo.so in the program
// folder), as the terminal binds it: a panel inside a page unit that lists
// the information titles of the page's security and the market's news, and
// shows one item's text in place of the list. The terminal sends the
// requests and hands the module every answer it read; the module asks for
// data through the host's callbacks. Both sides include this header and
// nothing else is shared. Every call is made on the user-interface thread.
#pragma once
#include <cstdint>

class QWidget;

extern "C" {

enum : int {
  MI_TITLE_ENTRY_SIZE = 24,     // one title of the security's information table
  MI_MAX_TITLES = 40,           // titles kept per security
  MI_MAX_NEWS = 80,             // news lines kept
  MI_MAX_LINE = 200,            // bytes of one news line read at most
  MI_MAX_TEXT = 128 * 1024,     // bytes of one item's text kept at most
  MI_MAX_PARTS = 96,            // parts asked for one text at most
  MI_MAX_PART = 10240,          // bytes of one part read at most
};

// What the module asks the host to send.
enum : int {
  MI_REQ_TITLES = 0,      // the security's information titles (code)
  MI_REQ_NEWS_LIST = 1,   // the news lines of a category from item `item`
  MI_REQ_TEXT_HEAD = 2,   // the length and title of an item's text (category, item)
  MI_REQ_TEXT_PART = 3,   // a part of an item's text from offset
};

struct mulinfo_host {
  void* context;
  // Sends a request of the kinds above; 1 when it went out, 0 when not (off line).
  int (*request)(void* context, int kind, const char* code, int category, int item, int offset);
  // A link the user clicked in a text: an http or https address (UTF-8). The
  // host asks the user and opens it; 1 when opened.
  int (*open_link)(void* context, const char* url);
  // GBK bytes to UTF-8 into out (outSize bytes with the terminator); returns the bytes written.
  int (*to_utf8)(void* context, const char* gbk, int length, char* out, int outSize);
};

// Colours (0x00BBGGRR) and the list font.
struct mulinfo_look {
  std::uint32_t text, background, selectedBackground, marked, line;
  char face[40];   // UTF-8, terminated
  int height;      // GDI height: negative the character height
  int weight;
};

// The panel's state, for the host and the tests.
struct mulinfo_state {
  int textMode;    // 0 the list shows, 1 the text
  int items;       // titles and news lines kept
  int shownItem;   // index among the items of the text shown or loading, -1 none
  int loading;     // 1 while parts of a text are awaited
  int textBytes;   // bytes of the text loaded so far
  int parts;       // parts asked for so far
  int cut;         // 1 when the text was longer than the module keeps
};

// A panel in parent, or null. The host record is copied.
typedef void* (*PFN_MI_Create)(QWidget* parent, const mulinfo_host* host);
typedef void (*PFN_MI_Destroy)(void* panel);
typedef void (*PFN_MI_Move)(void* panel, int x, int y, int width, int height);
typedef void (*PFN_MI_SetLook)(void* panel, const mulinfo_look* look);
// A new security (6-character code, terminated): the items are emptied and asked for again.
typedef void (*PFN_MI_SetStock)(void* panel, const char* code);
// The title table answer: count entries of MI_TITLE_ENTRY_SIZE bytes.
typedef void (*PFN_MI_OnTitles)(void* panel, const unsigned char* entries, int count, int entrySize);
// The news list answer: the line count and the lines (length bytes).
typedef void (*PFN_MI_OnNewsList)(void* panel, int lines, const char* text, int length);
// The text head answer: the text's total length in bytes.
typedef void (*PFN_MI_OnTextHead)(void* panel, int total);
// A text part answer (length bytes).
typedef void (*PFN_MI_OnTextPart)(void* panel, const char* text, int length);
typedef void (*PFN_MI_GetState)(void* panel, mulinfo_state* out);
// The display text of item i (UTF-8) into out; its length, -1 outside.
typedef int (*PFN_MI_GetItemText)(void* panel, int i, char* out, int outSize);

}  // extern "C"
