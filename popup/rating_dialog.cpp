// The rating and diagnosis dialog: its lists, tabs, sorting and texts.
#include "popup/rating_dialog.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/gbk.h"

namespace {

constexpr int kListX = 2, kListY = 24, kListW = 537, kListH = 158;
// Indexed by tab number, which IsRatingTab goes by too: 0, 1 and 4 list ratings, 2 and 3
// diagnoses.
const char* const kTabTitles[] = {"最新评测", "所有评测", "最新诊断", "所有诊断", "当前股票"};
struct column {
  const char* title;
  int width;
};
// FillRatings pushes its cells in this order, and IsNumberColumn and the count of 8 in SetUpList
// rely on it; a new column means a change in all of them.
const column kRatingColumns[] = {{"证券名称", 70}, {"评级日期", 60}, {"评级", 54},   {"本年EPS", 55},
                                 {"下年EPS", 55},  {"后年EPS", 55},  {"目标价", 80}, {"机构名称", 85}};
const column kDiagnosisColumns[] = {{"证券名称", 70}, {"诊断日期", 60}, {"机构名称", 85}};
constexpr int kDiagnosisImage = 5;

bool IsRatingTab(int tab) { return tab == 0 || tab == 1 || tab == 4; }

// Columns read as numbers when sorting: the date, the forecasts, the target.
bool IsNumberColumn(int tab, int column) {
  return column == 1 || (IsRatingTab(tab) && column >= 3 && column <= 6);
}

// The six list images: the five ratings (卖出 .. 买入) and the diagnosis mark.
QIcon ListImage(int index) {
  // The index is not checked here; the fill methods pass 0 to 4 for a rating or kDiagnosisImage.
  static const struct {
    QRgb color;
    const char* letter;
  } looks[] = {{0xff00a000, "卖"}, {0xff60c060, "减"}, {0xffb0a000, "持"},
               {0xffe07000, "增"}, {0xffe00000, "买"}, {0xff2050c0, "诊"}};
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor::fromRgb(looks[index].color));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont f = p.font();
  f.setPixelSize(11);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(looks[index].letter));
  return QIcon(pm);
}

QString FromGbk(const std::string& s) { return QString::fromStdString(GbkToUtf8(s)); }

std::string FixedText(const char* p, std::size_t room) { return std::string(p, strnlen(p, room)); }

}  // namespace

bool nuvik_host::SecurityInfo(int stockNo, nuvik_security* out) const {
  if (!data || stockNo < 0) return false;
  unsigned char buf[NUVIK_INFO_SIZE] = {};
  // Only a return of 1 counts as success; otherwise *out stays as it was. The buffer starts
  // zeroed, so fields the host leaves alone read as empty or 0.
  if (data(nullptr, 0, NUVIK_STOCK_INFO, buf, 1, 0, 0, 0, (std::uint32_t)stockNo) != 1) return false;
  out->code = FixedText((const char*)buf, NUVIK_INFO_NAME);
  out->name = FixedText((const char*)buf + NUVIK_INFO_NAME, NUVIK_INFO_MARKET - NUVIK_INFO_NAME);
  std::int16_t market = 0;
  std::memcpy(&market, buf + NUVIK_INFO_MARKET, sizeof market);
  out->market = market;
  return true;
}

int nuvik_host::StockNumber(const char* code) const {
  if (!data || !code) return -1;
  return data(code, -1, NUVIK_STOCK_NUMBER, nullptr, 0, 0, 0, 0, 0);
}

// Days since 1 January 1970, so that differences hold across months: 20240301 and 20240228 differ
// by 73 as plain numbers but by 2 here. The date is not checked; the fill methods test a record's
// date with IsValidRatingDate first.
long DayNumber(int yyyymmdd) {
  int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  // January and February count to the year before, so the leap day ends the year and needs no
  // special case. 20240228 gets yoe 23, doy 337 + 27 = 364 and doe 8395 + 5 - 0 + 364 = 8764;
  // 20240301 gets yoe 24, doy 0 and doe 8766.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CRatingDialog::CRatingDialog(CRatingStore* store, const nuvik_host* host) : m_store(store), m_host(host) {
  setWindowTitle(QString::fromUtf8("机构评测和诊断"));
  setFont(QFont(QString::fromUtf8("宋体"), 9));
  setFixedSize(541, 520);
  // The dialog reads the store for as long as it lives, so the store must outlive it; nuvik.cpp
  // keeps a replaced one for that reason. A null store is allowed: the fill loops then add no
  // rows.
  m_today = store ? store->Today() : 0;
  if (store) {
    m_ratingCount = store->GetRatings(&m_ratings);
    m_institutionCount = store->GetInstitutions(&m_institutions);
    m_diagnosisCount = store->GetDiagnoses(&m_diagnoses);
  }

  m_tabs = new QTabBar(this);
  m_tabs->setGeometry(2, 2, kListW, 22);
  m_tabs->setExpanding(false);
  for (const char* t : kTabTitles) m_tabs->addTab(QString::fromUtf8(t));
  for (int i = 0; i < kTabCount; ++i) {
    auto* list = new QTreeWidget(this);
    list->setGeometry(kListX, kListY, kListW, kListH);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
    list->setIconSize(QSize(16, 16));
    list->setTextElideMode(Qt::ElideNone);
    QFont small = list->font();
    small.setPixelSize(11);
    list->setFont(small);
    list->header()->setSectionsClickable(true);
    list->header()->setDefaultAlignment(Qt::AlignCenter);
    list->hide();
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
    connect(list, &QTreeWidget::currentItemChanged, this, [this, i] { OnCurrentRowChanged(i); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { Analyse(); });
    m_lists[i] = list;
  }
  m_text = new QTextEdit(this);
  m_text->setGeometry(kListX, kListY + kListH + 4, kListW, 270);
  m_text->setReadOnly(true);
  m_text->setTextColor(QColor(255, 0, 0));
  {
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, QColor(255, 0, 0));
    m_text->setPalette(pal);
  }
  m_hint = new QLabel(QString::fromUtf8("机构评级和诊断数据仅供参考,点击行情信息区的P字图标也可打开"), this);
  m_hint->setGeometry(kListX, 462, kListW, 18);
  m_analyse = new QPushButton(QString::fromUtf8("分析"), this);
  m_analyse->setGeometry(370, 488, 75, 24);
  m_analyse->setDefault(true);
  m_close = new QPushButton(QString::fromUtf8("关闭"), this);
  m_close->setGeometry(455, 488, 75, 24);
  connect(m_analyse, &QPushButton::clicked, this, [this] { Analyse(); });
  connect(m_close, &QPushButton::clicked, this, [this] { hide(); });

  SetUpList(kTabSecurity);
  m_tabs->setCurrentIndex(kTabSecurity);
  m_lists[kTabSecurity]->show();
  // Connected last, so that choosing the starting tab above does not run OnTabChanged during
  // construction.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int t) { OnTabChanged(t); });
}

CRatingDialog::~CRatingDialog() = default;

void CRatingDialog::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the dialog with its filled lists and their order for the next
  // showing; DestroyDialog in nuvik.cpp deletes it.
  e->ignore();
  hide();
}

void CRatingDialog::SetUpList(int tab) {
  QTreeWidget* list = m_lists[tab];
  QStringList titles;
  const bool ratings = IsRatingTab(tab);
  const column* cols = ratings ? kRatingColumns : kDiagnosisColumns;
  const int n = ratings ? 8 : 3;
  for (int c = 0; c < n; ++c) titles << QString::fromUtf8(cols[c].title);
  list->setColumnCount(n);
  list->setHeaderLabels(titles);
  for (int c = 0; c < n; ++c) list->setColumnWidth(c, cols[c].width);
  // The date is noted as the sort column without any sorting: the rows stay in the store's order
  // until a header is clicked, and a first click on the date just flips sortFlag.
  m_state[tab].sortColumn = 1;
}

const char* CRatingDialog::InstitutionName(int id) const {
  for (int i = 0; i < m_institutionCount; ++i)
    if (m_institutions[i].id == id) return m_institutions[i].name;
  return nullptr;
}

void CRatingDialog::FillRatings(int tab) {
  list_state& st = m_state[tab];
  st.rows.clear();
  nuvik_security current;
  const bool haveCurrent = m_host && m_host->SecurityInfo(m_currentStock, &current);
  for (int i = 0; i < m_ratingCount && m_store; ++i) {
    const rating_record& r = m_ratings[i];
    if (!m_store->IsValidRatingDate(r.date)) continue;
    // Three days back still count as latest: with today 20240302, a rating of 20240228 is 3 days
    // old and stays, one of 20240227 is 4 days old and goes. A later date gives a negative
    // difference and passes this test.
    if (tab == kTabLatestRatings && DayNumber(m_today) - DayNumber(r.date) > 3) continue;
    if (tab == kTabSecurity && (!haveCurrent || current.code != r.code)) continue;
    const int no = m_host ? m_host->StockNumber(r.code) : -1;
    // Codes the host does not know are left out, so the row's number is one that Analyse and
    // ShowDiagnosis can look up.
    if (no < 0) continue;
    nuvik_security s;
    if (!m_host->SecurityInfo(no, &s)) continue;
    row w;
    w.stockNo = no;
    // Ratings 1 to 5 map to images 0 to 4, so 5 draws 买; any other value gets image 2, 持.
    w.image = r.rating >= 1 && r.rating <= 5 ? r.rating - 1 : 2;
    char text[32];
    w.cells.push_back(s.name);
    std::snprintf(text, sizeof text, "%d", r.date);
    w.cells.push_back(text);
    // Cells are kept in GBK and Populate converts them, so the UTF-8 rating text has to become GBK
    // first.
    w.cells.push_back(Utf8ToGbk(RatingText(r.rating)));
    for (int k = 0; k < 3; ++k) {
      float eps;
      // The three forecasts are read as consecutive floats starting at r.eps; copying the bytes
      // works at any alignment.
      std::memcpy(&eps, (const char*)&r.eps + k * sizeof eps, sizeof eps);
      text[0] = 0;
      // Forecasts of 0.0001 or less, negative ones included, leave an empty cell, which counts as
      // 0 when the column is sorted.
      if (eps > 0.0001f) std::snprintf(text, sizeof text, "%0.3f", eps);
      w.cells.push_back(text);
    }
    w.cells.push_back(r.target);
    const char* inst = InstitutionName(r.institution);
    w.cells.push_back(inst ? inst : "");
    st.rows.push_back(std::move(w));
  }
  Populate(tab);
}

void CRatingDialog::FillDiagnoses(int tab) {
  list_state& st = m_state[tab];
  st.rows.clear();
  for (int i = 0; i < m_diagnosisCount && m_store; ++i) {
    const diagnosis_record& d = m_diagnoses[i];
    if (!m_store->IsValidRatingDate(d.date)) continue;
    if (tab == kTabLatestDiagnoses && DayNumber(m_today) - DayNumber(d.date) > 3) continue;
    const int no = m_host ? m_host->StockNumber(d.code) : -1;
    if (no < 0) continue;
    nuvik_security s;
    if (!m_host->SecurityInfo(no, &s)) continue;
    row w;
    w.stockNo = no;
    // No rating to map here: the diagnosis rows share one mark.
    w.image = kDiagnosisImage;
    char text[32];
    std::snprintf(text, sizeof text, "%d", d.date);
    const char* inst = InstitutionName(d.institution);
    w.cells = {s.name, text, inst ? inst : ""};
    st.rows.push_back(std::move(w));
  }
  Populate(tab);
}

void CRatingDialog::Populate(int tab) {
  QTreeWidget* list = m_lists[tab];
  // Clearing and refilling can change the current item; the flag makes OnCurrentRowChanged ignore
  // that, so the text below the list is not rewritten.
  m_populating = true;
  list->setUpdatesEnabled(false);
  list->clear();
  for (const row& w : m_state[tab].rows) {
    auto* item = new QTreeWidgetItem();
    for (std::size_t c = 0; c < w.cells.size(); ++c) {
      item->setText((int)c, FromGbk(w.cells[c]));
      item->setTextAlignment((int)c, Qt::AlignCenter);
    }
    item->setIcon(0, ListImage(w.image));
    // The stock number travels with the item, so a row leads back to its security whatever the
    // sort order.
    item->setData(0, Qt::UserRole, w.stockNo);
    list->addTopLevelItem(item);
  }
  list->setUpdatesEnabled(true);
  m_populating = false;
}

void CRatingDialog::OnTabChanged(int tab) {
  if (tab < 0 || tab >= kTabCount) return;
  m_tab = tab;
  // A list is filled on its first visit and then kept. The security tab is left out because
  // OnJgShow refills it whenever the security changes.
  if (tab != kTabSecurity && !m_state[tab].filled) {
    SetUpList(tab);
    if (IsRatingTab(tab)) FillRatings(tab);
    else FillDiagnoses(tab);
    m_state[tab].filled = true;
  }
  for (int i = 0; i < kTabCount; ++i) m_lists[i]->setVisible(i == tab);
}

void CRatingDialog::SelectTab(int tab) {
  if (tab < 0 || tab >= kTabCount) return;
  // The tab bar sends no signal when the index stays the same, so the handler is called directly.
  if (m_tabs->currentIndex() == tab) OnTabChanged(tab);
  else m_tabs->setCurrentIndex(tab);   // OnTabChanged follows
}

void CRatingDialog::OnCurrentRowChanged(int tab) {
  // Choosing a row of the security tab changes nothing: the text already belongs to the security
  // all its rows are for.
  if (m_populating || tab == kTabSecurity) return;
  QTreeWidgetItem* item = m_lists[tab]->currentItem();
  if (item) ShowDiagnosis(item->data(0, Qt::UserRole).toInt());
}

void CRatingDialog::ShowDiagnosis(int stockNo) {
  nuvik_security s;
  // After a failed lookup the emptied record leaves just "()" as heading, and the test below skips
  // the diagnoses.
  if (!m_host || !m_host->SecurityInfo(stockNo, &s)) s = nuvik_security();
  std::string text = s.name + "(" + s.code + ")\r\n";
  if (!s.code.empty() && !s.name.empty() && m_store) {
    for (int i = 0; i < m_diagnosisCount; ++i) {
      const diagnosis_record& d = m_diagnoses[i];
      if (!m_store->IsValidRatingDate(d.date)) continue;
      const char* inst = InstitutionName(d.institution);
      if (!inst || s.code != d.code) continue;
      char head[24];
      std::snprintf(head, sizeof head, "\r\n%08d ", d.date);
      text += head;
      text += inst;
      text += "\r\n    ";
      text += FixedText(d.text, sizeof d.text);
    }
  }
  QString shown = FromGbk(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  m_text->setPlainText(shown);
}

void CRatingDialog::OnJgShow(int stockNo, int switchTab) {
  // Set before anything else, since FillRatings picks the rows of the security tab by it.
  m_currentStock = stockNo;
  if (stockNo < 0) return;
  nuvik_security s;
  if (!m_host || !m_host->SecurityInfo(stockNo, &s)) return;
  // Replacing the tab and setting the index would send currentChanged, and OnTabChanged would then
  // overwrite m_tab and fill other lists. With signals blocked, m_tab still names the user's tab,
  // which the else branch selects again, while the other branch has to call OnTabChanged itself.
  const QSignalBlocker block(m_tabs);
  m_tabs->removeTab(kTabSecurity);
  m_tabs->insertTab(kTabSecurity, FromGbk("[" + s.name + "]" + Utf8ToGbk("评测和诊断")));
  if (switchTab == 1) {
    m_tabs->setCurrentIndex(kTabSecurity);
    OnTabChanged(kTabSecurity);
  } else {
    m_tabs->setCurrentIndex(m_tab);
  }
  // Done even when the tab stays in the background, as OnTabChanged does not fill it.
  FillRatings(kTabSecurity);
  ShowDiagnosis(stockNo);
}

void CRatingDialog::Analyse() {
  QTreeWidget* list = ActiveList();
  QTreeWidgetItem* item = list ? list->currentItem() : nullptr;
  if (!item) return;
  const int no = item->data(0, Qt::UserRole).toInt();
  if (no < 0) return;
  nuvik_security s;
  if (m_host && m_host->SecurityInfo(no, &s) && m_host->command) {
    char code[24] = {};
    // At most 23 bytes are copied into the zeroed array, so the code stays NUL-terminated.
    std::memcpy(code, s.code.data(), std::min(s.code.size(), sizeof code - 1));
    m_host->command(code, s.market, nullptr, 0, NUVIK_OPEN_SECURITY, 0, 0);
  }
  // The 0 keeps the user on the present tab while the security tab is refilled behind it. From the
  // security tab itself this is skipped, as its rows already belong to that security.
  if (m_tab != kTabSecurity) OnJgShow(no, 0);
}

void CRatingDialog::SortByColumn(int column) {
  const int tab = m_tab;
  list_state& st = m_state[tab];
  if (column < 0 || column >= m_lists[tab]->columnCount()) return;
  if (column == st.sortColumn) st.sortFlag = st.sortFlag ? 0 : 1;
  else {
    st.sortFlag = 1;
    st.sortColumn = column;
  }
  const bool numeric = IsNumberColumn(tab, column);
  // Flag 1 puts numbers highest first but text in ascending byte order. A first click on the
  // target price shows the highest on top, a second one the lowest; a click on another column
  // starts again at 1.
  const bool flag = st.sortFlag == 1;
  // A stable sort with a strict weak order: equal keys stay in their order.
  std::stable_sort(st.rows.begin(), st.rows.end(), [&](const row& a, const row& b) {
    const std::string& x = (std::size_t)column < a.cells.size() ? a.cells[column] : std::string();
    const std::string& y = (std::size_t)column < b.cells.size() ? b.cells[column] : std::string();
    if (numeric) {
      // atof reads the leading number and ignores what follows, so a target of "12-15" sorts as 12
      // and an empty cell as 0.
      const double u = std::atof(x.c_str()), v = std::atof(y.c_str());
      return flag ? u > v : u < v;
    }
    const int c = std::strcmp(x.c_str(), y.c_str());
    return flag ? c < 0 : c > 0;
  });
  // Populate deletes the items, so the selection is remembered by stock number. When several rows
  // have that number, the first in the new order is selected, which may be another record of the
  // same security.
  const int selected = m_lists[tab]->currentItem() ? m_lists[tab]->currentItem()->data(0, Qt::UserRole).toInt() : -1;
  Populate(tab);
  for (int i = 0; selected >= 0 && i < m_lists[tab]->topLevelItemCount(); ++i)
    if (m_lists[tab]->topLevelItem(i)->data(0, Qt::UserRole).toInt() == selected) {
      m_populating = true;
      m_lists[tab]->setCurrentItem(m_lists[tab]->topLevelItem(i));
      m_populating = false;
      break;
    }
}

std::string CRatingDialog::TabText(int tab) const { return m_tabs->tabText(tab).toStdString(); }

std::string CRatingDialog::CellText(int tab, int row, int column) const {
  QTreeWidgetItem* item = m_lists[tab]->topLevelItem(row);
  return item ? item->text(column).toStdString() : std::string();
}

int CRatingDialog::RowCount(int tab) const { return m_lists[tab]->topLevelItemCount(); }

int CRatingDialog::RowStockNo(int tab, int row) const {
  // A row out of range gives a null item and so -1, which is no valid stock number here.
  QTreeWidgetItem* item = m_lists[tab]->topLevelItem(row);
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}
