// The warrant order-book windows ("权证盘口王"), fed by the fast order-book
// feed instead of the quote connection: CKqs2Dlg (dialog 11007), ten bid and
// ten ask levels of the security the active view shows with the five latest
// trades derived from the volume, and CKqsDlg (dialog 11006), five levels of
// a Shanghai warrant chosen from its own menu "选择权证". Both place flash
// orders at a shown price through the trading module (the B and S marks).
// CKqsSetDlg (dialog 11010) chooses the form and KQS_RelationGP. The main
// frame keeps one window of each form and deletes it when it closes
// (UM_MODELESS_CLOSED). UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modules/olvane/olvane_api.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

struct security_record;
class QKeyEvent;
class CStockTable;
class CDC;

// What the windows use of the shell: the feed module and the trading module.
// Set by the shell; a missing function means the feature is missing.
struct kqs_services {
  // Loads the feed module, reads the feed server and starts the feed for the
  // window; 1 when it runs.
  std::function<int(HWND window)> openFeed;
  std::function<void(int market, const char* code, int tenLevels)> subscribe;
  std::function<int(int market, const char* code, level10_book* out)> ack10;
  std::function<int(int market, const char* code, level5_book* out)> ack5;
  // Ends the feed and unloads the module.
  std::function<void()> closeFeed;
  // Whether the trading module reports a login (its refusal shown to owner).
  std::function<int(HWND owner)> checkTradeLogin;
  // The flash-order dialog: direction 0 buy / 1 sell at the price text.
  std::function<void(int direction, const security_record* s, const std::string& price)> flashOrder;
};
extern kqs_services g_KqsServices;
// The settings (user.ini [Other]): 1 the ten-level form; 1 the five-level
// form also opens the chosen warrant in the main view.
extern int g_KqsUse10, g_KqsRelationGP;

// A book holds data when ask 1 + bid 1 + last + the prices at 8 and 12 reach 0.0001.
bool KqsBookHasData(float ask1, float bid1, float last, float price8, float price12);

// One trade the ten-level form derives from the volume.
struct kqs_trade {
  std::uint16_t minute = 0;   // after midnight
  std::uint32_t price = 0;    // x 1000
  std::uint32_t volume = 0;
};
// Appends a trade when the total volume grew and the previous total was not
// 0 (the first book after a change of security adds none): the clock minute,
// the last price x 1000 rounded, the difference. With 5 kept the oldest goes
// first. Returns the new count (0..5).
int KqsAddTrade(kqs_trade trades[5], int count, const level10_book& previous, const level10_book& current,
                int clockMinute);
// The five-level form's last-price direction (0 none, 1 up, 2 down) after a
// feed notice: ok 0 (the book was not fetched) or no old price gives 0; a
// move of at most 0.0001 keeps the old direction.
int KqsDirection(int oldDirection, float oldLast, float newLast, bool ok);
// Where a window opens: the saved place when both values lie within -30 and
// the screen size - 30, else centred on the screen.
POINT KqsWindowPlace(bool saved, int left, int top, int width, int height, int screenWidth, int screenHeight);
// The warrants of the five-level menu: every security of both markets whose
// code begins with "580", at most 100, in table order (stock numbers).
std::vector<int> KqsWarrants(CStockTable* table);
// Keys the ten-level window hands to the active view (the keyboard spirit):
// '0'-'9', 'A'-'Z', 0x60 (numpad 0), 0x61-0x7A, '.' and '?'.
bool KqsKeyGoesToView(UINT vk);

// What both forms share: the feed, the marks and the flash orders.
class CKqsBaseDlg : public CDialog {
public:
  CKqsBaseDlg(UINT idd, int levels, const char* section, CWnd* parent);
  ~CKqsBaseDlg() override;

  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool feedRunning = false;
  bool orderDialogOpen = false;
  bool orderMarks = false;
  bool closed = false;   // OnCancel went through (the frame deletes the window)
  int decimals = 2;
  // Hot rectangles of the marks: buy and sell of each ask level, of each bid level.
  RECT askBuy[10] = {}, askSell[10] = {}, bidBuy[10] = {}, bidSell[10] = {};

  // The shown security (null none).
  virtual const security_record* Shown() const = 0;
  // The price of ask (side 0) or bid (1) level i; 0 when not shown.
  virtual float LevelPrice(int side, int level) const = 0;
  // The mark under the point: 0 none, else its side, direction and level.
  bool HitMark(POINT p, int* side, int* direction, int* level) const;
  // A click at p: a flash order at the mark's level (when the trading module reports a login).
  void ClickAt(POINT p);
  // Draws into dc a picture of width x height of the window's client area.
  virtual void Draw(CDC* dc, int width, int height) = 0;

protected:
  void PlaceFromSettings();
  int OpenFeed();
  void DrawLevelRow(CDC* dc, int d, int y, int side, int level, float price, std::uint32_t volume, bool hasData,
                    float prevClose, int markOffset);
  virtual void OnFeedData() = 0;
  const int m_levels;
  const char* m_section;
};

class CKqs2Dlg : public CKqsBaseDlg {
public:
  enum : UINT { IDD = 11007, kTimerId = 256 };
  explicit CKqs2Dlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const security_record* Shown() const override { return shown; }
  float LevelPrice(int side, int level) const override;
  void Draw(CDC* dc, int width, int height) override;
  // The timer's step: follows the security of the active view (stock number, -1 none).
  void FollowSecurity(int stockNo);

  level10_book current{}, previous{};
  const security_record* shown = nullptr;
  // Hands a key of the spirit to the active view (true when it did).
  bool HandKeyToView(QKeyEvent* e);
  kqs_trade trades[5] = {};
  int tradeCount = 0;

protected:
  void OnFeedData() override;
  void keyPressEvent(QKeyEvent* e) override;
};

class CKqsDlg : public CKqsBaseDlg {
public:
  enum : UINT { IDD = 11006, kFirstWarrantCommand = 34281, kLastWarrantCommand = 34380, IDC_CHOOSE = 11061 };
  explicit CKqsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const security_record* Shown() const override;
  float LevelPrice(int side, int level) const override;
  void Draw(CDC* dc, int width, int height) override;
  // Menu command 34281 + n: warrant n of the list.
  void ChooseWarrant(int n);
  // The menu "选择权证": the items "%s %s" (code and name).
  std::vector<std::string> MenuItems() const;

  level5_book current{};
  int chosen = -1;                 // position in warrants
  std::vector<int> warrants;       // stock numbers
  int direction = 0;
  CButton& ChooseButton() { return m_choose; }

protected:
  void OnFeedData() override;

private:
  CButton m_choose;   // "选择权证": the menu of the warrants
};

class CKqsSetDlg : public CDialog {
public:
  enum : UINT { IDD = 11010, IDC_FIVE = 1373, IDC_TEN = 1374, IDC_RELATION = 1996 };
  explicit CKqsSetDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int use10 = 1, relation = 0;
  CButton& Five() { return m_five; }
  CButton& Ten() { return m_ten; }
  CButton& Relation() { return m_relation; }

private:
  CButton m_five, m_ten, m_relation, m_ok, m_cancel;
};
// Writes KQS_Use10 and KQS_RelationGP to user.ini [Other] as "1" or "0".
void SaveKqsSettings(int use10, int relation);
