// The pop-up notice: a small frameless window at the bottom-right corner of
// its parent with a drawn caption strip (icon, title, close button), a
// gradient background and a read-only text (or a web address), with the
// "[查看详情]" and a second link under it. It closes itself after the given
// seconds. Addresses open only as http/https.
#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "popup/nuvik_api.h"

class QTextBrowser;
class QTimer;

// A one-line link label: hover colour, hand cursor, click callback; it
// shrinks to its text's width.
class CLinkLabel : public QLabel {
public:
  CLinkLabel(QWidget* parent, const QString& text, std::function<void()> onClick);
  bool Hover() const { return m_hover; }
  void SetLinkText(const QString& text);

protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  std::function<void()> m_onClick;
  bool m_hover = false;
  int m_givenWidth = 200;
};

// The address rule of the library's links: http or https with a host, no
// credentials, no control characters or blanks.
bool IsOpenableAddress(const std::string& address);
// Opens an address by that rule; false when refused or nothing took it.
bool OpenAddress(const std::string& address);
// Replaced by the tests: what the library opens.
extern std::function<bool(const std::string&)> g_NuvikOpenAddress;

class CPopUpWnd : public QWidget {
public:
  enum { kCaptionHeight = 25, kBottomEdge = 2, kLeftEdge = 4, kRightEdge = 4, kCloseSize = 17 };
  CPopUpWnd(QWidget* parent, const popup_style& style, const std::string& title, const std::string& content,
            const std::string& details);
  ~CPopUpWnd() override;

  // UM_POPUP_SHOW_CONTENT.
  void ShowContent();
  // UM_POPUP_OPEN_DETAILS.
  void OpenDetails();

  // For the tests and snapshots.
  bool ShowsWebAddress() const { return m_web; }
  QTextBrowser* TextPane() const { return m_text; }
  CLinkLabel* DetailsLink() const { return m_link1; }
  CLinkLabel* SecondLink() const { return m_link2; }
  QRect ContentRect() const { return m_contentRect; }
  QRect CloseRect() const;
  int CloseState() const { return m_closeState; }
  int LinkBand() const;
  int Icon() const { return m_icon; }

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void Layout();
  void SetCloseState(int state);
  void OpenLinkInText(const QUrl& url);

  QColor m_from, m_to, m_textBack, m_textColor;
  std::string m_title, m_content, m_details;
  bool m_secondLink = false;
  int m_icon = 0;
  int m_closeSeconds = 0;
  bool m_web = false;
  QTextBrowser* m_text = nullptr;
  CLinkLabel* m_link1 = nullptr;
  CLinkLabel* m_link2 = nullptr;
  QPointer<QWidget> m_parent;
  QTimer* m_timer = nullptr;
  QRect m_contentRect, m_inner;
  int m_closeState = 0;
  bool m_pressOnClose = false;
  bool m_dragging = false;
  QPoint m_dragFrom;
};
