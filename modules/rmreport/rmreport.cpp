// Rmreport: the hot-sector report of a page unit. One panel per unit: the
// sectors of one kind ranked by the average change of their members, with
// the traded amount, the share of rising members and the leading riser.
// Up and Down (and the wheel) move the selection, Enter or a double click
// below the header opens the sector, the right button opens the host's menu
// (or, without one, the menu of the kinds), and every 30 seconds the rows are
// built again when the host allows. The premium net inflows show as four more
// columns while the host says so.
#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "modules/rmreport/rmreport_api.h"

// Everything a panel shows is pulled through the host's callback table: Build fetches the rows,
// repairs bad values, sorts them and stores the result, and paintEvent draws from that store
// without calling the host. The timer, RR_Refresh and a change of kind all end in Build. Moves of
// the selection by key, wheel or mouse go through Select, which also scrolls. The exported
// functions wrap the widget behind an opaque pointer, and no state is locked, so they belong on
// the thread that runs the widget.
#define RR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char* const kKindNames[RR_KINDS] = {"所有板块", "自定义板块", "地区板块", "行业板块",
                                          "概念板块", "组合板块", "证监会行业板块"};
constexpr int kTitleHeight = 20, kHeaderHeight = 20;

// Red sits in the low byte, so 0x5050FF becomes red 255, green 80, blue 80.
QColor Colour(std::uint32_t c) { return QColor((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF)); }

class CReportHostWnd : public QWidget {
public:
  // The callback table is copied, so the caller's struct may go away, but the context pointer
  // inside it has to stay valid as long as the panel. Build already runs in here, so the host's
  // callbacks must be ready to answer before RR_Create has returned the panel.
  CReportHostWnd(QWidget* parent, const rmreport_host& host, int kind) : QWidget(parent), m_host(host) {
    setObjectName("hidef10wnd");
    setFocusPolicy(Qt::ClickFocus);
    // The values follow the field order of rmreport_look; until SetLook replaces them, rises are
    // light red and falls green.
    m_look = {0x000000, 0xC0C0C0, 0x5050FF, 0x00C000, 0xC0C0C0, 0x00FFFF, 0x800000, 0x404040, "SimSun", 14};
    // A kind out of range becomes 0, because paintEvent indexes kKindNames with m_kind unchecked.
    m_kind = kind >= 0 && kind < RR_KINDS ? kind : 0;
    m_timer.setInterval(RR_REFRESH_MS);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
      // Only an answer of exactly 1 lets the timer rebuild; without the callback the rows change
      // only through RR_Refresh or a change of kind.
      if (m_host.may_refresh && m_host.may_refresh(m_host.context) == 1) Build();
    });
    m_timer.start();
    Build();
  }

  void SetLook(const rmreport_look& look) {
    m_look = look;
    // The face is later read up to its terminator, so one is forced here in case the caller filled
    // the whole field.
    m_look.face[sizeof m_look.face - 1] = 0;
    update();
  }
  void SetKind(int kind) {
    m_kind = kind >= 0 && kind < RR_KINDS ? kind : 0;
    // The selection is dropped before Build, which would otherwise look for the old sector's id
    // among the new rows.
    m_selected = -1;
    m_first = 0;
    Build();
    // The host is told last, so a callback that asks for the state or the rows already sees the
    // new kind. It is told even when the kind is the same as before.
    if (m_host.kind_changed) m_host.kind_changed(m_host.context, m_kind);
  }
  // The rows from the host, checked, sorted by the average change (highest first).
  void Build() {
    ++m_builds;
    std::vector<rmreport_row> rows(RR_MAX_ROWS);
    // The host's count is not taken on trust: -1 gives an empty list and 1000 is cut to
    // RR_MAX_ROWS, so the resize below never exposes rows the buffer did not hold.
    const int n = m_host.rows ? std::clamp(m_host.rows(m_host.context, m_kind, rows.data(), RR_MAX_ROWS), 0, (int)RR_MAX_ROWS) : 0;
    rows.resize((std::size_t)n);
    for (rmreport_row& r : rows) {
      r.name[RR_NAME_SIZE - 1] = 0;
      r.leader[RR_LEADER_SIZE - 1] = 0;
      if (r.members < 0) r.members = 0;
      // This comes after members was raised to at least 0, since clamp needs its lower bound not
      // above the upper one. With 5 members, a rising count of 9 becomes 5.
      r.rising = std::clamp(r.rising, 0, r.members);
      // A NaN here would compare false with every number and break the ordering that the sort
      // below relies on.
      if (!std::isfinite(r.averageChange)) r.averageChange = 0;
      if (!std::isfinite(r.leaderChange)) r.leaderChange = 0;
      if (!std::isfinite(r.amount) || r.amount < 0) r.amount = 0;
      for (float* v : {&r.weightedChange, &r.marketShare, &r.turnover, &r.pe, &r.premium[0], &r.premium[1],
                       &r.premium[2], &r.premium[3]})
        if (!std::isfinite(*v)) *v = 0;
      r.marketShare = std::clamp(r.marketShare, 0.f, 100.f);
      if (r.turnover < 0) r.turnover = 0;
      r.noAverage = r.noAverage ? 1 : 0;
    }
    // Any answer but RR_PREMIUM_COLUMNS means the nine basic columns, so the column count never
    // passes the heads table in paintEvent.
    m_columns = m_host.columns && m_host.columns(m_host.context) == RR_PREMIUM_COLUMNS ? RR_PREMIUM_COLUMNS : RR_COLUMNS;
    m_title.clear();
    if (m_host.title) {
      char buf[RR_TITLE_SIZE] = {};
      const int n = m_host.title(m_host.context, buf, (int)sizeof buf);
      buf[sizeof buf - 1] = 0;
      // The returned number only tells whether there is a title; its length is measured in the
      // buffer, so a host that reports more than it wrote does no harm.
      if (n > 0) m_title = QString::fromUtf8(buf, (int)strnlen(buf, sizeof buf));
    }
    // The selection is remembered by sector, not by index, because sorting can move the sector to
    // another row. It has to be read before m_rows is replaced.
    const int keptId = m_selected >= 0 && m_selected < (int)m_rows.size() ? m_rows[(std::size_t)m_selected].sectorId : -1;
    // Sectors with equal averages keep the order the host gave them, so they don't swap places
    // between refreshes without cause.
    std::stable_sort(rows.begin(), rows.end(), [](const rmreport_row& a, const rmreport_row& b) {
      const bool ea = a.members == 0 || a.noAverage, eb = b.members == 0 || b.noAverage;
      // True only when a has an average and b has none. Two sectors without one compare as equal,
      // which keeps the ordering valid.
      if (ea || eb) return !ea && eb;   // sectors without an average last
      return a.averageChange > b.averageChange;
    });
    m_rows = std::move(rows);
    // If the sector is no longer in the list, nothing stays selected.
    m_selected = -1;
    for (int i = 0; i < (int)m_rows.size(); ++i)
      if (m_rows[(std::size_t)i].sectorId == keptId) m_selected = i;
    // A list that shrank pulls the scroll position back: first row 30 with 10 rows left becomes 9,
    // and an empty list gives 0.
    m_first = std::clamp(m_first, 0, std::max(0, (int)m_rows.size() - 1));
    update();
  }
  void GetState(rmreport_state* out) const {
    out->kind = m_kind;
    out->rows = (int)m_rows.size();
    out->selected = m_selected;
    out->firstRow = m_first;
    out->builds = m_builds;
    out->columns = m_columns;
  }
  // This takes the key codes the page passes on, while keyPressEvent handles Qt's own when the
  // panel has the focus; a change to one belongs in the other too. A known key returns 1 even when
  // the selection could not move.
  int Key(int vk) {
    switch (vk) {
      case 40: Select(m_selected + 1); return 1;
      case 38: Select(m_selected < 0 ? 0 : m_selected - 1); return 1;
      case 34: Select(m_selected + VisibleRows()); return 1;
      case 33: Select(m_selected - VisibleRows()); return 1;
      case 36: Select(0); return 1;
      case 35: Select((int)m_rows.size() - 1); return 1;
      case 13: OpenSelected(); return 1;
      default: return 0;
    }
  }
  int GetRow(int i, rmreport_row* out) const {
    if (i < 0 || i >= (int)m_rows.size() || !out) return 0;
    *out = m_rows[(std::size_t)i];
    return 1;
  }

protected:
  int RowHeight() const { return std::max(12, m_look.height + 6); }
  // Only whole rows count: height 240 with rows of 20 gives (240 - 40) / 20 = 10. At least 1 is
  // returned, or the page keys would not move and Select would scroll past the selected row.
  int VisibleRows() const { return std::max(1, (height() - kTitleHeight - kHeaderHeight) / RowHeight()); }
  void Select(int row) {
    if (m_rows.empty()) return;
    // Clamping here lets callers pass any target, such as one page past the end.
    m_selected = std::clamp(row, 0, (int)m_rows.size() - 1);
    if (m_selected < m_first) m_first = m_selected;
    // Scrolls just far enough to make the row the last visible one: with 10 visible rows and row
    // 12 selected, the first becomes 3.
    if (m_selected >= m_first + VisibleRows()) m_first = m_selected - VisibleRows() + 1;
    update();
  }
  void OpenSelected() {
    if (m_selected >= 0 && m_selected < (int)m_rows.size() && m_host.open_sector)
      m_host.open_sector(m_host.context, m_rows[(std::size_t)m_selected].sectorId);
  }
  int RowAt(int y) const {
    // Needed before the division, which rounds towards zero: y 39 would otherwise give -1 / 20 = 0
    // and hit the first row.
    if (y < kTitleHeight + kHeaderHeight) return -1;
    const int r = m_first + (y - kTitleHeight - kHeaderHeight) / RowHeight();
    return r < (int)m_rows.size() ? r : -1;
  }

  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Down: Select(m_selected + 1); return;
      case Qt::Key_Up: Select(m_selected < 0 ? 0 : m_selected - 1); return;
      case Qt::Key_PageDown: Select(m_selected + VisibleRows()); return;
      case Qt::Key_PageUp: Select(m_selected - VisibleRows()); return;
      case Qt::Key_Home: Select(0); return;
      case Qt::Key_End: Select((int)m_rows.size() - 1); return;
      case Qt::Key_Return: case Qt::Key_Enter: OpenSelected(); return;
      default: QWidget::keyPressEvent(e);
    }
  }
  void wheelEvent(QWheelEvent* e) override {
    // Towards the user: the next row; away: the one before.
    Select(e->angleDelta().y() < 0 ? m_selected + 1 : (m_selected < 0 ? 0 : m_selected - 1));
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    setFocus();
    const int r = RowAt((int)e->position().y());
    // Any button selects, and a click on the header or below the last row leaves the selection as
    // it was.
    if (r >= 0) Select(r);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const int r = RowAt((int)e->position().y());   // the header line opens nothing
    if (r < 0) return;
    // OpenSelected works on m_selected, so the row has to be selected first.
    Select(r);
    OpenSelected();
  }
  // The menu opens when the right button comes up (as the report views'
  // do), or from the keyboard's menu key at the selected row.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::RightButton) return QWidget::mouseReleaseEvent(e);
    ShowMenu(e->position().toPoint(), e->globalPosition().toPoint());
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    e->accept();
    // A mouse request is swallowed because the button release already opened the menu. The y of -1
    // lies above the rows, so the keyboard's menu keeps the current selection.
    if (e->reason() != QContextMenuEvent::Mouse) ShowMenu(QPoint(0, -1), e->globalPos());
  }
  void ShowMenu(QPoint local, QPoint global) {
    const int r = RowAt(local.y());
    if (r >= 0) Select(r);
    if (m_host.context_menu) {
      // The host gets -10000 when no row is selected.
      const int id = m_selected >= 0 && m_selected < (int)m_rows.size() ? m_rows[(std::size_t)m_selected].sectorId : -10000;
      m_host.context_menu(m_host.context, global.x(), global.y(), id);
      return;
    }
    QMenu menu(this);
    QAction* open = menu.addAction(QString::fromUtf8("打开板块"));
    open->setEnabled(m_selected >= 0);
    menu.addSeparator();
    QAction* kinds[RR_KINDS];
    for (int k = 0; k < RR_KINDS; ++k) {
      kinds[k] = menu.addAction(QString::fromUtf8(kKindNames[k]));
      kinds[k]->setCheckable(true);
      kinds[k]->setChecked(k == m_kind);
    }
    // The menu runs its own event loop, so the timer may rebuild the rows meanwhile; OpenSelected
    // checks the index again. A dismissed menu returns null, which matches no action.
    QAction* chosen = menu.exec(global);
    if (chosen == open) OpenSelected();
    for (int k = 0; k < RR_KINDS; ++k)
      if (chosen == kinds[k]) SetKind(k);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), Colour(m_look.background));
    if (h < 40) return;
    QFont f(QString::fromUtf8(m_look.face));
    f.setPixelSize(std::clamp(m_look.height, 8, 40));
    p.setFont(f);
    p.setPen(Colour(m_look.header));
    p.drawText(QRect(4, 0, w - 8, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
               m_title.isEmpty() ? QString::fromUtf8("热门板块分析 - ") + QString::fromUtf8(kKindNames[m_kind]) : m_title);
    const char* const heads[RR_PREMIUM_COLUMNS] = {"板块名称", "均涨幅%", "权涨幅%", "总金额(亿)", "市场比%", "换手率%", "市盈(动)",
                                                   "领涨股票", "涨股比", "主力净流入", "短期净流入", "长期净流入", "主买净额"};
    // The name takes two shares of the width, every other column one.
    const int n = m_columns;
    std::vector<int> cols((std::size_t)n + 1);
    cols[0] = 4;
    // One more boundary than columns is kept, so column c spans cols[c] to cols[c + 1]. With w
    // 1004 and 9 columns the boundaries are 4, 204, 304 and so on up to 1004.
    for (int c = 1; c <= n; ++c) cols[(std::size_t)c] = 4 + (w - 4) * (c + 1) / (n + 1);
    auto align = [](int c) { return Qt::AlignVCenter | (c == 0 || c == 7 ? Qt::AlignLeft : Qt::AlignRight); };
    p.setPen(Colour(m_look.text));
    for (int c = 0; c < n; ++c)
      p.drawText(QRect(cols[(std::size_t)c], kTitleHeight, cols[(std::size_t)c + 1] - cols[(std::size_t)c] - 6, kHeaderHeight),
                 align(c), QString::fromUtf8(heads[c]));
    p.setPen(Colour(m_look.line));
    p.drawLine(0, kTitleHeight + kHeaderHeight - 1, w, kTitleHeight + kHeaderHeight - 1);
    const int rh = RowHeight();
    auto tone = [&](double v) { return v > 0.00001 ? m_look.up : v < -0.00001 ? m_look.down : m_look.flat; };
    // Drawing goes on while a row's top is inside the panel, so a cut-off last row shows although
    // VisibleRows leaves it out.
    for (int i = m_first, y = kTitleHeight + kHeaderHeight; i < (int)m_rows.size() && y < h; ++i, y += rh) {
      const rmreport_row& r = m_rows[(std::size_t)i];
      if (i == m_selected) p.fillRect(QRect(0, y, w, rh), Colour(m_look.selected));
      auto cell = [&](int c, const QString& t, std::uint32_t colour) {
        p.setPen(Colour(colour));
        p.drawText(QRect(cols[(std::size_t)c], y, cols[(std::size_t)c + 1] - cols[(std::size_t)c] - 6, rh), align(c), t);
      };
      cell(0, QString::fromUtf8(r.name), m_look.text);
      if (r.members == 0) {
        for (int c = 1; c < n; ++c) cell(c, "---", m_look.flat);
        continue;
      }
      // Here only the average is dashed; the other figures of a sector without trades are still
      // drawn.
      cell(1, r.noAverage ? QString("---") : QString::number(r.averageChange, 'f', 2), r.noAverage ? m_look.flat : tone(r.averageChange));
      cell(2, QString::number(r.weightedChange, 'f', 2), tone(r.weightedChange));
      // Yuan are shown in units of 100 million: 250000000 draws as 2.50.
      cell(3, QString::number(r.amount / 1e8, 'f', 2), m_look.text);
      cell(4, QString::number(r.marketShare, 'f', 2), m_look.text);
      cell(5, QString::number(r.turnover, 'f', 2), m_look.text);
      cell(6, QString::number(r.pe, 'f', 2), m_look.text);
      cell(7, r.leader[0] ? QString::fromUtf8(r.leader) : QString("---"), r.leader[0] ? tone(r.leaderChange) : m_look.flat);
      cell(8, QString("%1/%2").arg(r.rising).arg(r.members), m_look.text);
      // With nine columns the second condition fails at once and no premium cell is drawn.
      for (int k = 0; k < 4 && 9 + k < n; ++k) {
        const double v = r.premium[k];
        // The sign is put in front of the absolute value, in units of ten thousand yuan: -1234567
        // draws as -123万.
        cell(9 + k, (v < 0 ? "-" : "") + QString::number(std::fabs(v) / 1e4, 'f', 0) + QString::fromUtf8("万"), tone(v));
      }
    }
  }

private:
  rmreport_host m_host;
  rmreport_look m_look;
  QTimer m_timer;
  std::vector<rmreport_row> m_rows;
  QString m_title;
  int m_columns = RR_COLUMNS;
  int m_kind = 0, m_selected = -1, m_first = 0, m_builds = 0;
};

// The cast checks nothing, so the pointer must be one that RR_Create returned and that is still
// alive.
CReportHostWnd* Wnd(void* panel) { return static_cast<CReportHostWnd*>(panel); }

}  // namespace

RR_EXPORT void* RR_Create(QWidget* parent, const rmreport_host* host, int kind) {
  // The widget becomes a child of parent, which deletes it on its own destruction; RR_Destroy may
  // therefore be called only while the parent still lives.
  if (!parent || !host) return nullptr;
  auto* w = new CReportHostWnd(parent, *host, kind);
  w->show();
  return w;
}
RR_EXPORT void RR_Destroy(void* panel) { delete Wnd(panel); }
RR_EXPORT void RR_Move(void* panel, int x, int y, int width, int height) {
  if (panel) Wnd(panel)->setGeometry(x, y, std::max(0, width), std::max(0, height));
}
RR_EXPORT void RR_SetLook(void* panel, const rmreport_look* look) {
  if (panel && look) Wnd(panel)->SetLook(*look);
}
RR_EXPORT void RR_Refresh(void* panel) {
  if (panel) Wnd(panel)->Build();
}
RR_EXPORT void RR_SetKind(void* panel, int kind) {
  if (panel) Wnd(panel)->SetKind(kind);
}
RR_EXPORT void RR_GetState(void* panel, rmreport_state* out) {
  if (panel && out) Wnd(panel)->GetState(out);
}
RR_EXPORT int RR_GetRow(void* panel, int i, rmreport_row* out) { return panel ? Wnd(panel)->GetRow(i, out) : 0; }
RR_EXPORT int RR_Key(void* panel, int key) { return panel ? Wnd(panel)->Key(key) : 0; }
