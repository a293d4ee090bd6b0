// CMyStatusWnd, the window of the bottom status line: the quotes of three
// indexes, the advance and decline bars of both exchanges (or their total
// turnover), the connection state or the server's text, and the state icons.
// It keeps no data of its own: every paint asks its source (the main frame)
// for the current state, and a click sends the field's command to the main
// window. UI thread only.
#pragma once
#include <string>

#include "data/records.h"
#include "platform/gui/window.h"

// What the status line shows, supplied by its owner.
class IStatusSource {
public:
  virtual ~IStatusSource() = default;
  // Index slot i (0-2): its short name (UTF-8), market and 6-character code.
  virtual void GetIndexSlot(int i, std::string* name, int* market, std::string* code) = 0;
  // The quote of a security and its price decimals; false when the security
  // is not in the securities table.
  virtual bool GetQuote(const std::string& code, int market, quote_record* out, int* decimals) = 0;
  // The quote of a code in any market (the advance and decline bars).
  virtual bool GetQuoteAnyMarket(const std::string& code, quote_record* out) = 0;
  // Securities without indexes: market 1 Shanghai, 0 Shenzhen.
  virtual int GetStockCount(int market) = 0;
  virtual bool IsOnline() = 0;
  virtual bool IsAutoReconnecting() = 0;
  // In the local-data login mode fields 0, 1 and 4-6 stay empty offline.
  virtual bool IsLocalDataMode() { return false; }
  // The server's pending status message (empty when none) and its link.
  virtual std::string GetServerMessage() { return std::string(); }
  virtual std::string GetServerMessageLink() { return std::string(); }
  // The server's title text (from the server information).
  virtual std::string GetServerTitle() { return std::string(); }
  virtual std::string GetCompanyLink() { return std::string(); }
  virtual bool IsRadarOn() { return false; }
  virtual bool IsConditionAlertOn() { return false; }
  virtual bool IsFeatureOn() { return false; }
  virtual bool BigStatusBar() { return false; }
  virtual bool ShowTotalAmount() { return false; }   // StatusBarShowZCJ
  virtual bool SupportStatusRoll() { return false; }
  // The main frame's scrolling information state (roll icon 409 when on, else 411).
  virtual bool IsStatusRollOn() { return false; }
  // "打开滚动资讯" is offered: the first scrolling row is hidden, or the
  // second row is enabled (SupportSlowStatusRoll) and hidden.
  virtual bool CanOpenStatusRoll() { return false; }
  // The scrolling information rows exist to take the roll menu's commands
  // (settings, open, close); until then the menu shows them greyed.
  virtual bool HasStatusRollBar() { return false; }
  // A double click on an index slot.
  virtual void OpenSecurity(const std::string& code, int market) {}
  // A click on the company link or the server message's link.
  virtual void OpenLink(const std::string& link) {}
};

// Commands the fields send to the main window.
enum : UINT {
  ID_STATUS_CONNECT = 33297, ID_STATUS_FEATURE = 1948, ID_STATUS_RADAR_LIST = 33000,
  ID_STATUS_CONDITION_LIST = 33718, ID_STATUS_ROLL_WINDOW = 33335, ID_STATUS_SYSTEM = 33330,
  // The roll icon's menu.
  ID_STATUS_ROLL_SETTINGS = 1700, ID_STATUS_ROLL_CLOSE = 1701, ID_STATUS_ROLL_OPEN = 1702,
};

class CMyStatusWnd : public CWnd {
public:
  static constexpr int kControlId = 90;
  static constexpr int kFieldCount = 8;

  CMyStatusWnd();
  ~CMyStatusWnd() override;

  // The source (not owned) and the window that gets the field commands.
  void SetSource(IStatusSource* source) { m_source = source; }
  void SetCommandTarget(HWND target) { m_commandTarget = target; }

  // Field i of a window of this width (full height); empty outside 0-7.
  RECT GetFieldRect(int i) const;
  static RECT FieldRect(int i, int width, int height, bool supportRoll);

  // The bitmap of icon field i (3-7) as it is drawn now; 0 when none.
  UINT IconId(int field) const;

  // The connection text of field 2 as it is drawn now.
  std::string GetStateText() const;

  // Number texts of the index slots (UTF-8).
  static std::string FormatPrice(double value, int decimals);   // "%7.2f" ...
  static std::string FormatPercent(double value);               // "%.2f%%"
  static std::string FormatAmount(double value);                // "%4.0f", 万, 亿, 兆
  // Red above the reference, green below, black when equal.
  static COLORREF ValueColor(double value, double reference);

  // The advance and decline bars' market counts are taken at a paint and
  // kept (a count of 0 is asked for again at the next paint); after the
  // securities table was reloaded the owner has them taken again.
  static void TakeMarketCountsAgain();
  // Forgets the counts and both move histories (as at program start).
  static void ResetBreadthState();
  // Move k (0 oldest - 5 newest) under bar i (0 Shanghai, 1 Shenzhen) as its
  // bitmap: up 273 (274 when the stamp was below 0), down 275 (269), level
  // 276 (277); 0 for an empty place.
  static UINT MoveBitmap(int bar, int k);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_slots = 3;

private:
  void Paint(CDC* dc, const RECT& client);
  void DrawIndexSlots(CDC* dc, const RECT& r);
  // One slot's price, change, percentage and amount; right is where the slot ends.
  void DrawSlotValues(CDC* dc, int x, int right, int y, const quote_record& q, int decimals);
  void DrawBreadth(CDC* dc, const RECT& r);
  void DrawState(CDC* dc, const RECT& r);
  void OnLButtonDown(POINT p);
  void ShowRollMenu();
  void OnLButtonDblClk(POINT p);
  void SendCommand(UINT id);

  IStatusSource* m_source = nullptr;
  HWND m_commandTarget = nullptr;
  CFont m_largeFont, m_boldFont, m_numberFont, m_smallFont;
};
