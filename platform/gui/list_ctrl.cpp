// The report-view list control over QTableView and a model of its own rows
// (or of the owner's rows, asked for cell by cell), and the image list.
#include "platform/gui/list_ctrl.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"

// ---- CImageList ----
BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  // A bad size is refused before anything changes, so the old size and images survive a failed
  // call.
  if (cx <= 0 || cy <= 0) return FALSE;
  m_cx = cx;
  m_cy = cy;
  // Images already held were cut to the old size, so they are dropped when the size changes.
  Remove(-1);
  return TRUE;
}

// Cuts the strip from the left into pieces m_cx wide and leaves out a narrower rest: with m_cx 16,
// a strip 50 wide gives pieces at 0, 16 and 32, and the last 2 pixels are dropped. A strip
// narrower than one piece adds nothing and gives -1.
int CImageList::Add(const QImage& strip, COLORREF maskColor) {
  if (strip.isNull() || m_cx <= 0) return -1;
  QImage src = strip.convertToFormat(QImage::Format_ARGB32);
  int first = (int)m_images.size();
  // COLORREF and QRgb keep red and blue in opposite places, so the colour is rebuilt by channel.
  // The alpha byte is masked off here and in the comparison, so only the colour decides.
  QRgb mask = qRgb(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor)) & 0xFFFFFF;
  for (int x0 = 0; x0 + m_cx <= src.width(); x0 += m_cx) {
    // A strip lower than m_cy gives images of its own height instead of padded ones, so an image's
    // real height may be less than m_cy.
    QImage img = src.copy(x0, 0, m_cx, std::min(m_cy, src.height()));
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] & 0xFFFFFF) == mask) line[x] = 0;
    }
    // Copied again from src, because img has already lost its mask pixels. m_raw, m_masks and
    // m_images grow together, so one index fits all three.
    m_raw.push_back(src.copy(x0, 0, m_cx, std::min(m_cy, src.height())).convertToFormat(QImage::Format_RGB32));
    m_masks.push_back(maskColor);
    m_images.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  return (int)m_images.size() > first ? first : -1;
}

// Removing one image moves each later one down by one, so indexes that rows or callers hold past i
// then mean a different image. The three vectors must be erased in step.
BOOL CImageList::Remove(int i) {
  if (i == -1) {
    m_images.clear();
    m_raw.clear();
    m_masks.clear();
    return TRUE;
  }
  if (i < 0 || i >= (int)m_images.size()) return FALSE;
  m_images.erase(m_images.begin() + i);
  m_raw.erase(m_raw.begin() + i);
  m_masks.erase(m_masks.begin() + i);
  return TRUE;
}

// Paints from the unmasked copy and lets TransparentBlt leave out the pixels in the colour that
// was given when this image was added. Images in one list may therefore have different mask
// colours.
BOOL CImageList::Draw(CDC* dc, int i, POINT pt, UINT) const {
  if (!dc || i < 0 || i >= (int)m_raw.size()) return FALSE;
  // Declared before mem so that it outlives the DC it is selected into.
  CBitmap bmp;
  bmp.CreateFromImage(m_raw[(size_t)i]);
  CDC mem;
  mem.CreateCompatibleDC(dc);
  mem.SelectObject(&bmp);
  int w = m_raw[(size_t)i].width(), h = m_raw[(size_t)i].height();
  BOOL ok = dc->TransparentBlt(pt.x, pt.y, w, h, &mem, 0, 0, w, h, m_masks[(size_t)i]);
  mem.DeleteDC();
  return ok;
}

// ---- the model ----
namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }

// cells may be shorter than the column count. A missing cell reads as empty text, and SetItemText
// lengthens the row when it needs to.
struct lv_row {
  std::vector<std::string> cells;
  int image = -1;
  std::uintptr_t data = 0;
  bool checked = false;
};
struct lv_column {
  std::string text;
  int format = LVCFMT_LEFT;
};
}  // namespace

// Holds the rows and is also the Qt model the view reads. The using lines make Qt's protected
// begin and end calls public so that CListCtrl can bracket its changes to rows, columns or
// ownerCount with them; a change outside such a pair leaves the view with stale counts.
struct CListCtrl::Impl : public QAbstractTableModel {
  using QAbstractTableModel::beginInsertColumns;
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveColumns;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::beginResetModel;
  using QAbstractTableModel::endInsertColumns;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveColumns;
  using QAbstractTableModel::endRemoveRows;
  using QAbstractTableModel::endResetModel;
  CListCtrl* ctrl = nullptr;
  // Null until Create has run, so the control's methods test it before use.
  QTableView* view = nullptr;
  std::vector<lv_column> columns;
  std::vector<lv_row> rows;
  // The row count when ownerData is set. rows stays empty then, because InsertItem refuses to add
  // to it.
  int ownerCount = 0;
  bool ownerData = false;
  // Borrowed, not owned: the control doesn't delete it, so the caller must keep the list alive
  // while it is set here.
  CImageList* small = nullptr;
  QColor text, back;
  // Until a colour is set, data() returns an empty value for its role and the view uses its own
  // palette.
  bool hasText = false, hasBack = false;
  bool checkBoxes = false;   // LVS_EX_CHECKBOXES: a box in front of each row

  Qt::ItemFlags flags(const QModelIndex& idx) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(idx);
    if (checkBoxes && !ownerData && idx.isValid() && idx.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  // Qt calls this when the user clicks a box. It goes through SetCheck so that a click and a call
  // from code change the row and notify the parent in the same way.
  bool setData(const QModelIndex& idx, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || !checkBoxes || ownerData || !idx.isValid() || idx.row() >= (int)rows.size())
      return false;
    ctrl->SetCheck(idx.row(), value.toInt() == Qt::Checked);
    return true;
  }

  int rowCount(const QModelIndex& parent) const override {
    // A table has no child rows, so a valid parent must give 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : ownerData ? ownerCount : (int)rows.size();
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : (int)columns.size(); }
  // Owner data: the parent's text and image of one cell.
  void Ask(int row, int col, std::string* text, int* image) const {
    // Room for 511 bytes of text and the closing zero. The buffer lives only for this call, so the
    // answer is copied out before returning.
    char buf[512] = {};
    NMLVDISPINFO di;
    di.hdr.code = LVN_GETDISPINFO;
    // Only column 0 shows an icon, so the image is requested for that column alone.
    di.item.mask = LVIF_TEXT | (col == 0 ? (UINT)LVIF_IMAGE : 0u);
    di.item.iItem = row;
    di.item.iSubItem = col;
    di.item.pszText = buf;
    di.item.cchTextMax = (int)sizeof buf;
    // The reply is read from di straight after this call, so the parent must fill it in while
    // handling the notification and not later.
    ctrl->NotifyParent(&di.hdr);
    // Ends the text even if the parent filled the whole buffer without a closing zero.
    buf[sizeof buf - 1] = 0;
    // The answer may point pszText at text of its own instead of filling the buffer.
    if (text) *text = di.item.pszText ? std::string(di.item.pszText) : std::string();
    // Stays -1, meaning no icon, if the parent didn't set it.
    if (image) *image = di.item.iImage;
  }
  QVariant data(const QModelIndex& idx, int role) const override {
    if (!idx.isValid()) return {};
    int r = idx.row(), c = idx.column();
    switch (role) {
      case Qt::DisplayRole: {
        if (ownerData) {
          std::string t;
          // With owner data, text is not cached: the parent is asked again each time the view
          // wants the cell, so its handler should be quick.
          Ask(r, c, &t, nullptr);
          return Q(t);
        }
        if (r >= (int)rows.size()) return {};
        const auto& cells = rows[(size_t)r].cells;
        return c < (int)cells.size() ? Q(cells[(size_t)c]) : QString();
      }
      case Qt::DecorationRole: {
        if (c != 0 || !small) return {};
        int img = -1;
        if (ownerData) Ask(r, 0, nullptr, &img);
        else if (r < (int)rows.size()) img = rows[(size_t)r].image;
        // GetImage gives null for -1 and for an index past the end, and such a row is shown
        // without an icon.
        const QImage* i = small->GetImage(img);
        return i ? QVariant(QPixmap::fromImage(*i)) : QVariant();
      }
      case Qt::TextAlignmentRole: {
        int f = c < (int)columns.size() ? columns[(size_t)c].format : LVCFMT_LEFT;
        return (int)(Qt::AlignVCenter | (f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft));
      }
      case Qt::CheckStateRole:
        if (!checkBoxes || ownerData || c != 0 || r >= (int)rows.size()) return {};
        return rows[(size_t)r].checked ? Qt::Checked : Qt::Unchecked;
      case Qt::ForegroundRole: return hasText ? QVariant(text) : QVariant();
      case Qt::BackgroundRole: return hasBack ? QVariant(back) : QVariant();
      default: return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || section >= (int)columns.size()) return {};
    if (role == Qt::DisplayRole) return Q(columns[(size_t)section].text);
    if (role == Qt::TextAlignmentRole) {
      int f = columns[(size_t)section].format;
      return (int)(Qt::AlignVCenter | (f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft));
    }
    return {};
  }
  // Makes the view read everything again. A model reset also clears the selection and the current
  // row without a selectionChanged signal, so the parent gets no LVN_ITEMCHANGED for it.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
};

namespace {
// The table view that tells its control of clicks and keys.
class LvView : public QTableView {
public:
  explicit LvView(CListCtrl* c) : m_ctrl(c) {}

protected:
  void mousePressEvent(QMouseEvent* e) override {
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::RightButton) m_right = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The base class goes first so that the view has finished its own handling before the parent
    // hears of the click.
    QTableView::mouseReleaseEvent(e);
    Notify(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, e->position().toPoint());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QTableView::mouseDoubleClickEvent(e);
    Notify(e->button() == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK, e->position().toPoint());
  }
  void keyPressEvent(QKeyEvent* e) override {
    NMLVKEYDOWN k;
    // The parent hears of the key before the view acts on it, so during LVN_KEYDOWN the selection
    // is still the one from before an arrow key. Keys without a virtual key code are not reported.
    k.hdr.code = LVN_KEYDOWN;
    k.wVKey = (WORD)QtKeyToVirtualKey(e->key(), e->modifiers());
    if (k.wVKey) m_ctrl->NotifyParent(&k.hdr);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      m_ctrl->NotifyParent(NM_RETURN);
      // Return is not given to the table view. Ignoring the event lets Qt offer it to the parent
      // widget.
      e->ignore();
      return;
    }
    QTableView::keyPressEvent(e);
  }

private:
  // p is in viewport coordinates, which is what indexAt wants. The parent gets the point in the
  // control's own coordinates, and row -1 with column 0 if no cell was hit.
  void Notify(UINT code, QPoint p) {
    NMITEMACTIVATE n;
    n.hdr.code = code;
    QModelIndex i = indexAt(p);
    n.iItem = i.isValid() ? i.row() : -1;
    n.iSubItem = i.isValid() ? i.column() : 0;
    QPoint c = viewport()->mapTo(m_ctrl, p);
    n.ptAction = POINT{c.x(), c.y()};
    m_ctrl->NotifyParent(&n.hdr);
  }
  CListCtrl* m_ctrl;
  bool m_right = false;
};
}  // namespace

// The model exists from construction on, so columns and rows can be added before Create makes the
// view.
CListCtrl::CListCtrl() : m_impl(new Impl) { m_impl->ctrl = this; }
CListCtrl::~CListCtrl() {
  // The view is not deleted here and may outlive the model, so it has to let go of the model
  // first.
  if (m_impl->view) m_impl->view->setModel(nullptr);
  delete m_impl;
}

QTableView* CListCtrl::GetView() const { return m_impl->view; }

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* v = new LvView(this);
  m_impl->view = v;
  // Must be set before setModel, because the view then asks rowCount, which depends on it.
  m_impl->ownerData = style & LVS_OWNERDATA;
  v->setModel(m_impl);
  v->setShowGrid(false);
  v->setWordWrap(false);
  v->verticalHeader()->hide();
  v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
  v->horizontalHeader()->setHighlightSections(false);
  v->horizontalHeader()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
  v->horizontalHeader()->setStretchLastSection(false);
  if (style & LVS_NOCOLUMNHEADER) v->horizontalHeader()->hide();
  v->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);   // a row is the item, as in report view
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // A header click only tells the parent which column it was. The rows keep their order until the
  // parent calls SortItems or changes its own data.
  QObject::connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
    NMLISTVIEW n;
    n.hdr.code = LVN_COLUMNCLICK;
    n.iItem = -1;
    n.iSubItem = col;
    NotifyParent(&n.hdr);
  });
  // Connected after setModel, since that call gives the view the selection model used here.
  // Changes made by the user and by SetItemState both arrive this way.
  QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this](const QItemSelection& on, const QItemSelection& off) {
                     auto send = [this](int row, UINT newState, UINT oldState) {
                       NMLISTVIEW n;
                       n.hdr.code = LVN_ITEMCHANGED;
                       n.iItem = row;
                       n.uChanged = LVIF_STATE;
                       n.uNewState = newState;
                       n.uOldState = oldState;
                       NotifyParent(&n.hdr);
                     };
                     // Whole rows are selected, so each row appears once per column, and counting
                     // column 0 alone gives one notification per row. Going from row 2 to row 5 in
                     // a list of three columns brings three indexes off and three on, but sends
                     // two messages: row 2 with new state 0 and old state 2, then row 5 with new
                     // state 3 and old state 0.
                     std::vector<int> gone, come;
                     for (const QModelIndex& i : off.indexes())
                       if (i.column() == 0) gone.push_back(i.row());
                     for (const QModelIndex& i : on.indexes())
                       if (i.column() == 0) come.push_back(i.row());
                     for (int r : gone) send(r, 0, LVIS_SELECTED);
                     for (int r : come) send(r, LVIS_SELECTED | LVIS_FOCUSED, 0);
                   });
  return CreateHosted(v, "", style, rect, parent, id);
}

DWORD CListCtrl::SetExtendedStyle(DWORD ex) {
  DWORD prev = m_exStyle;
  m_exStyle = ex;
  if (m_impl->view) m_impl->view->setShowGrid(ex & LVS_EX_GRIDLINES);
  // A reset loses the selection, so it is done only when the check boxes appear or disappear, not
  // when just the grid lines change.
  if ((bool)(ex & LVS_EX_CHECKBOXES) != m_impl->checkBoxes) {
    m_impl->checkBoxes = ex & LVS_EX_CHECKBOXES;
    m_impl->Reset();
  }
  return prev;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  Impl& m = *m_impl;
  if (!m.checkBoxes || m.ownerData || item < 0 || item >= (int)m.rows.size()) return FALSE;
  lv_row& r = m.rows[(size_t)item];
  // An unchanged box succeeds without a notification, so a handler that sets the same state again
  // doesn't call itself endlessly.
  if (r.checked == (check != FALSE)) return TRUE;
  r.checked = check != FALSE;
  QModelIndex i = m.index(item, 0);
  Q_EMIT m.dataChanged(i, i);
  // The state image changed: 1 unticked, 2 ticked, in bits 12-15.
  NMLISTVIEW n;
  n.hdr.code = LVN_ITEMCHANGED;
  n.iItem = item;
  n.uChanged = LVIF_STATE;
  // Ticking a row sends 2 << 12 = 0x2000 as the new state and 0x1000 as the old one. These bits
  // lie apart from LVIS_SELECTED and LVIS_FOCUSED, so a handler can tell a tick from a selection
  // change.
  n.uNewState = (r.checked ? 2u : 1u) << 12;
  n.uOldState = (r.checked ? 1u : 2u) << 12;
  NotifyParent(&n.hdr);
  return TRUE;
}

BOOL CListCtrl::GetCheck(int item) const {
  const Impl& m = *m_impl;
  if (!m.checkBoxes || m.ownerData || item < 0 || item >= (int)m.rows.size()) return FALSE;
  return m.rows[(size_t)item].checked ? TRUE : FALSE;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  CImageList* prev = m_impl->small;
  // The small and normal kinds share one slot. Another kind changes nothing, yet the current list
  // is still returned.
  if (which == LVSIL_SMALL || which == LVSIL_NORMAL) {
    m_impl->small = list;
    if (m_impl->view && list) {
      m_impl->view->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
      // Rows grow to fit the images but don't shrink: an image 32 high needs at least 34, while a
      // later smaller list leaves the height as it is.
      int h = std::max(m_impl->view->verticalHeader()->defaultSectionSize(), (int)list->GetImageSize().cy + 2);
      m_impl->view->verticalHeader()->setDefaultSectionSize(h);
    }
    m_impl->Reset();
  }
  return prev;
}

void CListCtrl::SetTextColor(COLORREF c) {
  m_impl->text = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  m_impl->hasText = true;
  // On an empty list this is RedrawItems(0, -1), which returns at once.
  RedrawItems(0, GetItemCount() - 1);
}

void CListCtrl::SetBkColor(COLORREF c) {
  m_impl->back = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  m_impl->hasBack = true;
  if (m_impl->view) {
    // The palette colours the area that no cell covers; the cells get the same colour through
    // BackgroundRole.
    QPalette p = m_impl->view->palette();
    p.setColor(QPalette::Base, m_impl->back);
    m_impl->view->setPalette(p);
  }
  RedrawItems(0, GetItemCount() - 1);
}

int CListCtrl::InsertColumn(int col, const std::string& text, int format, int width) {
  Impl& m = *m_impl;
  // A position out of range is moved to the nearest end, so a large col appends. The position
  // really used is returned.
  int at = std::clamp(col, 0, (int)m.columns.size());
  m.beginInsertColumns(QModelIndex(), at, at);
  m.columns.insert(m.columns.begin() + at, lv_column{text, format});
  // Keeps texts under their own headers. Inserting at 0 moves a row's first text to column 1; a
  // row with one cell is left alone when inserting at 1, because its missing cell already reads as
  // empty.
  for (auto& r : m.rows)
    if ((int)r.cells.size() > at) r.cells.insert(r.cells.begin() + at, std::string());
  m.endInsertColumns();
  if (width >= 0 && m.view) m.view->setColumnWidth(at, width);
  return at;
}

BOOL CListCtrl::DeleteColumn(int col) {
  Impl& m = *m_impl;
  if (col < 0 || col >= (int)m.columns.size()) return FALSE;
  m.beginRemoveColumns(QModelIndex(), col, col);
  m.columns.erase(m.columns.begin() + col);
  // Takes out the matching cell so that later texts move left with their headers. Rows too short
  // to have that cell need no change.
  for (auto& r : m.rows)
    if ((int)r.cells.size() > col) r.cells.erase(r.cells.begin() + col);
  m.endRemoveColumns();
  return TRUE;
}

int CListCtrl::GetColumnCount() const { return (int)m_impl->columns.size(); }

std::string CListCtrl::GetColumnText(int col) const {
  return col >= 0 && col < GetColumnCount() ? m_impl->columns[(std::size_t)col].text : std::string();
}

// Builds the whole text in memory before one write. Rows are read through GetItemText, so an
// owner-data list works too, with the parent asked for each cell.
bool WriteListText(const CListCtrl& list, const std::string& path) {
  std::string text;
  const int columns = list.GetColumnCount();
  // Writes one line from any function that maps a column to UTF-8 text, so the header and the rows
  // share the same separators and conversion.
  auto line = [&](auto cell) {
    for (int c = 0; c < columns; ++c) {
      if (c) text += '\t';
      text += Utf8ToGbk(cell(c));
    }
    text += "\r\n";
  };
  line([&](int c) { return list.GetColumnText(c); });
  for (int r = 0; r < list.GetItemCount(); ++r) line([&](int c) { return list.GetItemText(r, c); });
  return WriteFileAtomic(path, text);
}

BOOL CListCtrl::SetColumnWidth(int col, int cx) {
  if (col < 0 || col >= GetColumnCount() || !m_impl->view) return FALSE;
  m_impl->view->setColumnWidth(col, std::max(0, cx));
  return TRUE;
}

int CListCtrl::GetColumnWidth(int col) const {
  if (col < 0 || col >= GetColumnCount() || !m_impl->view) return 0;
  return m_impl->view->columnWidth(col);
}

int CListCtrl::InsertItem(int index, const std::string& text, int image) {
  Impl& m = *m_impl;
  if (m.ownerData) return -1;
  // A negative index inserts at the top and one past the end appends, so callers should go on with
  // the returned row and not the index they passed.
  int at = std::clamp(index, 0, (int)m.rows.size());
  m.beginInsertRows(QModelIndex(), at, at);
  lv_row r;
  r.cells.push_back(text);
  r.image = image;
  m.rows.insert(m.rows.begin() + at, std::move(r));
  m.endInsertRows();
  return at;
}

BOOL CListCtrl::SetItemText(int item, int sub, const std::string& text) {
  Impl& m = *m_impl;
  // Column 0 is accepted even before a column exists, as InsertItem can also fill it then.
  if (m.ownerData || item < 0 || item >= (int)m.rows.size() || sub < 0 || sub >= std::max(1, (int)m.columns.size())) return FALSE;
  auto& cells = m.rows[(size_t)item].cells;
  // Setting column 3 of a row that has one cell makes four cells, with 1 and 2 empty.
  if ((int)cells.size() <= sub) cells.resize((size_t)sub + 1);
  cells[(size_t)sub] = text;
  QModelIndex i = m.index(item, sub);
  Q_EMIT m.dataChanged(i, i);
  return TRUE;
}

int CListCtrl::GetItemImage(int item) const {
  const Impl& m = *m_impl;
  if (m.ownerData || item < 0 || item >= (int)m.rows.size()) return -1;
  return m.rows[(size_t)item].image;
}

// For owner data the text comes from the parent through LVN_GETDISPINFO, so calling this from that
// handler for the same cell would recurse.
std::string CListCtrl::GetItemText(int item, int sub) const {
  Impl& m = *m_impl;
  if (m.ownerData) {
    if (item < 0 || item >= m.ownerCount) return {};
    std::string t;
    m.Ask(item, sub, &t, nullptr);
    return t;
  }
  if (item < 0 || item >= (int)m.rows.size()) return {};
  const auto& cells = m.rows[(size_t)item].cells;
  return sub >= 0 && sub < (int)cells.size() ? cells[(size_t)sub] : std::string();
}

// Applies only the parts named in mask. A part that fails makes the result FALSE, but the others
// are still carried out, so FALSE doesn't mean that nothing changed.
BOOL CListCtrl::SetItem(int item, int sub, UINT mask, const char* text, int image, UINT state, UINT stateMask, LPARAM data) {
  BOOL ok = item >= 0 && item < GetItemCount();
  if (!ok) return FALSE;
  if ((mask & LVIF_TEXT) && text) ok &= SetItemText(item, sub, text);
  // An owner-data list has no stored row to write to, so its image is skipped without counting as
  // a failure.
  if ((mask & LVIF_IMAGE) && !m_impl->ownerData) {
    m_impl->rows[(size_t)item].image = image;
    RedrawItems(item, item);
  }
  if (mask & LVIF_STATE) ok &= SetItemState(item, state, stateMask);
  if (mask & LVIF_PARAM) ok &= SetItemData(item, (std::uintptr_t)data);
  return ok;
}

BOOL CListCtrl::DeleteItem(int item) {
  Impl& m = *m_impl;
  if (m.ownerData || item < 0 || item >= (int)m.rows.size()) return FALSE;
  m.beginRemoveRows(QModelIndex(), item, item);
  m.rows.erase(m.rows.begin() + item);
  m.endRemoveRows();
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  Impl& m = *m_impl;
  m.beginResetModel();
  m.rows.clear();
  // Clears both kinds of count, so one call empties an own-row list and an owner-data list alike.
  m.ownerCount = 0;
  m.endResetModel();
  return TRUE;
}

int CListCtrl::GetItemCount() const { return m_impl->ownerData ? m_impl->ownerCount : (int)m_impl->rows.size(); }

void CListCtrl::SetItemCount(int count) {
  if (!m_impl->ownerData) return;
  m_impl->beginResetModel();
  // A negative count becomes 0. The reset around it drops the selection even if the count stays
  // the same.
  m_impl->ownerCount = std::max(0, count);
  m_impl->endResetModel();
}

BOOL CListCtrl::SetItemData(int item, std::uintptr_t data) {
  if (m_impl->ownerData || item < 0 || item >= (int)m_impl->rows.size()) return FALSE;
  m_impl->rows[(size_t)item].data = data;
  return TRUE;
}

// 0 is returned for a bad row as well as for a stored 0, so the two can't be told apart here.
std::uintptr_t CListCtrl::GetItemData(int item) const {
  if (m_impl->ownerData || item < 0 || item >= (int)m_impl->rows.size()) return 0;
  return m_impl->rows[(size_t)item].data;
}

// Only the bits in mask are touched. Each real selection change comes back through the
// selectionChanged handler, so the parent gets LVN_ITEMCHANGED before this returns.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  QTableView* v = m_impl->view;
  if (!v) return FALSE;
  int n = GetItemCount();
  if (item < -1 || item >= n) return FALSE;
  QItemSelectionModel* sel = v->selectionModel();
  auto apply = [&](int r) {
    QModelIndex i = m_impl->index(r, 0);
    if (mask & LVIS_SELECTED) {
      bool single = m_style & LVS_SINGLESEL;   // one selected row: a new one replaces it
      auto how = (state & LVIS_SELECTED) ? (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                                         : QItemSelectionModel::Deselect;
      // The Rows flag extends the column 0 index to the whole row, which GetItemState and
      // GetSelectedCount rely on.
      sel->select(i, how | QItemSelectionModel::Rows);
    }
    // Focus is Qt's current index. NoUpdate moves it without altering which rows are selected.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  };
  if (item == -1) {
    for (int r = 0; r < n; ++r) apply(r);
  } else {
    apply(item);
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  QTableView* v = m_impl->view;
  if (!v || item < 0 || item >= GetItemCount()) return 0;
  UINT s = 0;
  QModelIndex i = m_impl->index(item, 0);
  if (v->selectionModel()->isRowSelected(item, QModelIndex())) s |= LVIS_SELECTED;
  if (v->selectionModel()->currentIndex().row() == i.row() && v->selectionModel()->currentIndex().isValid()) s |= LVIS_FOCUSED;
  return s & mask;
}

// The search begins after start, so -1 begins at row 0. With rows 2 and 5 selected, passing each
// result back in gives 2, then 5, then -1. If both flags are given, a row must meet both.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  int n = GetItemCount();
  for (int r = std::max(0, start + 1); r < n; ++r) {
    // LVNI_ALL is 0 and has no bit to test, so it is compared as a whole.
    if (flags == LVNI_ALL) return r;
    if ((flags & LVNI_SELECTED) && !GetItemState(r, LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !GetItemState(r, LVIS_FOCUSED)) continue;
    return r;
  }
  return -1;
}

UINT CListCtrl::GetSelectedCount() const {
  QTableView* v = m_impl->view;
  return v ? (UINT)v->selectionModel()->selectedRows().size() : 0;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  if (!m_impl->view || item < 0 || item >= GetItemCount()) return FALSE;
  m_impl->view->scrollTo(m_impl->index(item, 0));
  return TRUE;
}

int CListCtrl::GetTopIndex() const {
  if (!m_impl->view) return 0;
  int r = m_impl->view->rowAt(0);
  // rowAt gives -1 when no row lies at the top, as in an empty list; callers get 0 instead.
  return r < 0 ? 0 : r;
}

int CListCtrl::GetCountPerPage() const {
  if (!m_impl->view) return 0;
  int h = m_impl->view->verticalHeader()->defaultSectionSize();
  // Whole rows only: a viewport 205 high with rows of 20 gives 10.
  return h > 0 ? m_impl->view->viewport()->height() / h : 0;
}

// compare sees the values stored by SetItemData, not row numbers or texts, so these must be set
// first. It must order the values consistently, as std::stable_sort requires.
BOOL CListCtrl::SortItems(int (*compare)(LPARAM, LPARAM, LPARAM), LPARAM param) {
  Impl& m = *m_impl;
  if (!compare || m.ownerData) return FALSE;
  Q_EMIT m.layoutAboutToBeChanged();
  // Whole rows move, so text, image, data and tick stay together. Rows that compare equal keep
  // their earlier order.
  std::stable_sort(m.rows.begin(), m.rows.end(),
                   [&](const lv_row& a, const lv_row& b) { return compare((LPARAM)a.data, (LPARAM)b.data, param) < 0; });
  Q_EMIT m.layoutChanged();
  return TRUE;
}

BOOL CListCtrl::RedrawItems(int first, int last) {
  Impl& m = *m_impl;
  if (first > last || m.columns.empty()) return FALSE;
  // The range is cut to the rows that exist: 5 to 100 in a list of ten redraws rows 5 to 9.
  Q_EMIT m.dataChanged(m.index(std::max(0, first), 0), m.index(std::min(last, GetItemCount() - 1), (int)m.columns.size() - 1));
  return TRUE;
}

int CListCtrl::HitTest(POINT pt, int* subItem) const {
  QTableView* v = m_impl->view;
  if (!v) return -1;
  // The point is relative to the control, while indexAt counts from the viewport, which begins
  // below the column header.
  QPoint p = v->viewport()->mapFrom(this, QPoint(pt.x, pt.y));
  QModelIndex i = v->indexAt(p);
  if (subItem) *subItem = i.isValid() ? i.column() : -1;
  return i.isValid() ? i.row() : -1;
}
