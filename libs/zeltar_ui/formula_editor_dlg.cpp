// The formula editor and the formula manager of the engine.
#include "libs/zeltar_ui/formula_editor_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

#include "platform/core/gbk.h"

namespace {

// Indexed by group number. The manager also makes its tabs from this list, so a tab's index is its
// group.
const char* const kGroupNames[ZELTAR_GROUP_COUNT] = {"技术指标", "条件选股", "交易系统", "五彩K线"};
const char* const kGroupTitles[ZELTAR_GROUP_COUNT] = {"技术指标公式编辑器", "条件选股公式编辑器", "交易系统公式编辑器",
                                                      "五彩K线公式编辑器"};
// The library parser accepts at most 16 parameters for a formula, the same number as there are
// rows here.
constexpr int kParamRows = 16;
// The order must match the header labels set in the editor's constructor; PC_COUNT gives the
// number of columns.
enum ParamColumn { PC_NAME, PC_MIN, PC_MAX, PC_DEFAULT, PC_STEP, PC_VALUE, PC_COUNT };

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }
// Seven significant digits hide the noise of widening a float: 0.1f shows as 0.1 and not as
// 0.1000000015. The text may therefore be rounded, which SaveNow allows for.
QString Num(float v) { return QString::number((double)v, 'g', 7); }

// A valid group with a number of 0 or more opens the editor on that formula; anything else opens
// the manager, on group 0 if the group is out of range. Returns 1 if something was changed, and 0
// if not, or if there is no engine, application or such formula.
int RunEditorHook(CalcInterface* engine, int group, int number, int period) {
  if (!engine || !QApplication::instance()) return 0;
  QWidget* parent = QApplication::activeWindow();
  if (group >= 0 && group < ZELTAR_GROUP_COUNT && number >= 0) {
    if (!engine->GetIndexInfo(group, (long)number)) return 0;
    CFormulaEditorDlg dlg(engine, group, number, period, parent);
    dlg.exec();
    return dlg.Changed() ? 1 : 0;
  }
  CFormulaManagerDlg dlg(engine, (group >= 0 && group < ZELTAR_GROUP_COUNT) ? group : 0, period, parent);
  dlg.exec();
  return dlg.Changed() ? 1 : 0;
}

}  // namespace

void InstallFormulaEditor() { CalcInterface::SetEditorHook(&RunEditorHook); }

// ---------------- the editor ----------------

CFormulaEditorDlg::CFormulaEditorDlg(CalcInterface* engine, int group, long number, int period, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_group(group), m_number(number), m_period(period) {
  // Both numbers are used as array indexes later, so values out of range are replaced here: a
  // period outside 0 to 11 becomes 5.
  if (m_group < 0 || m_group >= ZELTAR_GROUP_COUNT) m_group = 0;
  if (m_period < 0 || m_period > 11) m_period = 5;
  setWindowTitle(QString::fromUtf8(kGroupTitles[m_group]));
  setObjectName("FormulaEditor");

  auto* top = new QFormLayout;
  m_name = new QLineEdit(this);
  m_name->setObjectName("name");
  m_name->setMaxLength(13);
  m_desc = new QLineEdit(this);
  m_desc->setObjectName("desc");
  m_type = new QComboBox(this);
  m_type->setObjectName("type");
  // The position in the box is the type number, which Fill and Collect rely on, so the items must
  // stay in the engine's order.
  for (long t = 0; t < engine->GetTypeNum(); ++t) m_type->addItem(Q(engine->GetTypeNameUtf8((int)t)));
  m_main = new QCheckBox(QString::fromUtf8("主图叠加"), this);
  m_main->setObjectName("main");
  m_disabled = new QCheckBox(QString::fromUtf8("禁用本公式"), this);
  m_disabled->setObjectName("disabled");
  m_password = new QLineEdit(this);
  m_password->setObjectName("password");
  m_password->setEchoMode(QLineEdit::Password);
  m_password->setMaxLength(14);
  auto* flags = new QHBoxLayout;
  flags->addWidget(m_type);
  flags->addWidget(m_main);
  flags->addWidget(m_disabled);
  flags->addStretch();
  top->addRow(QString::fromUtf8("公式名称"), m_name);
  top->addRow(QString::fromUtf8("公式描述"), m_desc);
  top->addRow(QString::fromUtf8("公式类型"), flags);
  top->addRow(QString::fromUtf8("密码保护"), m_password);
  // Outside the indicator group these two are greyed out but still filled and collected, so the
  // stored type and overlay flag pass through a save unchanged.
  m_type->setEnabled(m_group == ZELTAR_GROUP_INDICATOR);
  m_main->setEnabled(m_group == ZELTAR_GROUP_INDICATOR);

  m_params = new QTableWidget(kParamRows, PC_COUNT, this);
  m_params->setObjectName("params");
  m_params->setHorizontalHeaderLabels({QString::fromUtf8("参数"), QString::fromUtf8("最小"), QString::fromUtf8("最大"),
                                       QString::fromUtf8("缺省"), QString::fromUtf8("步长"),
                                       QString::fromUtf8("当前值")});
  m_params->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_params->setMinimumHeight(120);
  // item() returns null for a cell that was never set, and Fill, Collect and SaveNow use its
  // result unchecked, so every cell gets an item now.
  for (int r = 0; r < kParamRows; ++r)
    for (int c = 0; c < PC_COUNT; ++c) m_params->setItem(r, c, new QTableWidgetItem);

  m_text = new QPlainTextEdit(this);
  m_text->setObjectName("text");
  m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_text->setMinimumHeight(160);
  m_note = new QPlainTextEdit(this);
  m_note->setObjectName("note");
  m_note->setMaximumHeight(70);
  m_message = new QLabel(this);
  m_message->setObjectName("message");
  m_message->setWordWrap(true);

  m_compile = new QPushButton(QString::fromUtf8("测试公式"), this);
  m_compile->setObjectName("compile");
  m_save = new QPushButton(QString::fromUtf8("确定"), this);
  m_save->setObjectName("save");
  m_save->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName("cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_message, 1);
  buttons->addWidget(m_compile);
  buttons->addWidget(m_save);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_params);
  layout->addWidget(new QLabel(QString::fromUtf8("公式内容"), this));
  layout->addWidget(m_text, 1);
  layout->addWidget(new QLabel(QString::fromUtf8("用法注释"), this));
  layout->addWidget(m_note);
  layout->addLayout(buttons);
  resize(640, 600);

  connect(m_compile, &QPushButton::clicked, this, [this] { CompileNow(); });
  connect(m_save, &QPushButton::clicked, this, [this] { SaveNow(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  ZeltarFormula f;
  f.group = m_group;
  // If the engine does not have the formula, the dialog carries on as for a new one, with number
  // -1 and empty fields.
  if (m_number >= 0 && !m_engine->GetFormula(m_group, m_number, &f)) m_number = -1;
  Fill(f);
}

// Needs m_number and m_period to be settled, since the current values come from the engine's
// record and not from f.
void CFormulaEditorDlg::Fill(const ZeltarFormula& f) {
  m_name->setText(Q(f.name));
  m_desc->setText(Q(f.desc));
  // Clamped to the list: with 10 types, 12 selects the last, index 9, and -1 selects the first.
  m_type->setCurrentIndex(std::max(0, std::min(f.typeNo, m_type->count() - 1)));
  m_main->setChecked((f.flags & ZELTAR_FLAG_MAIN) != 0);
  m_disabled->setChecked(f.disabled);
  m_password->setText(Q(f.password));
  const tag_INDEXINFO* rec = m_number >= 0 ? m_engine->GetIndexInfo(m_group, m_number) : nullptr;
  for (int r = 0; r < kParamRows; ++r) {
    bool have = r < (int)f.params.size();
    const ZeltarParam p = have ? f.params[(std::size_t)r] : ZeltarParam();
    m_params->item(r, PC_NAME)->setText(have ? Q(p.name) : QString());
    m_params->item(r, PC_MIN)->setText(have ? Num(p.minValue) : QString());
    m_params->item(r, PC_MAX)->setText(have ? Num(p.maxValue) : QString());
    m_params->item(r, PC_DEFAULT)->setText(have ? Num(p.defValue) : QString());
    m_params->item(r, PC_STEP)->setText(have ? Num(p.step) : QString());
    // A new formula, or a parameter beyond the record's count, shows its default as the current
    // value.
    float current = p.defValue;
    if (have && rec && r < rec->paramCount) current = rec->params[r].value[m_period];
    m_params->item(r, PC_VALUE)->setText(have ? Num(current) : QString());
    // Kept as shown so that SaveNow can tell a value the user typed from one that was only
    // displayed, perhaps rounded.
    m_shownValues[r] = m_params->item(r, PC_VALUE)->text();
  }
  m_text->setPlainText(Q(f.text));
  m_note->setPlainText(Q(f.note));
  // For a special formula only the text is locked; the other fields stay editable.
  const bool special = (f.flags & ZELTAR_FLAG_SPECIAL) != 0;
  m_text->setReadOnly(special);
  m_message->clear();
}

// Builds a formula from the widgets. A number that cannot be read is reported through problem, but
// the parameter is still added, so the result is usable only while problem stays empty.
ZeltarFormula CFormulaEditorDlg::Collect(QString* problem) const {
  ZeltarFormula f;
  // Starting from the stored formula keeps what the dialog has no field for, such as the folder,
  // the reference lines and the axis levels.
  if (m_number >= 0) m_engine->GetFormula(m_group, m_number, &f);
  f.group = m_group;
  f.name = U(m_name->text().trimmed());
  f.desc = U(m_desc->text().trimmed());
  f.typeNo = m_type->currentIndex();
  // Only the overlay bit is replaced; the other flags stay as stored.
  f.flags = (f.flags & ~ZELTAR_FLAG_MAIN) | (m_main->isChecked() ? ZELTAR_FLAG_MAIN : 0);
  f.disabled = m_disabled->isChecked();
  f.password = U(m_password->text());
  f.params.clear();
  for (int r = 0; r < kParamRows; ++r) {
    QString name = m_params->item(r, PC_NAME)->text().trimmed();
    // Rows without a name are skipped and the rest close up: names in rows 0 and 2 become
    // parameters 0 and 1. SaveNow has to count in the same way.
    if (name.isEmpty()) continue;
    ZeltarParam p;
    p.name = U(name);
    // okStep starts as true because an empty step is not parsed at all; it counts as 1.
    bool okMin, okMax, okDef, okStep = true;
    p.minValue = m_params->item(r, PC_MIN)->text().toFloat(&okMin);
    p.maxValue = m_params->item(r, PC_MAX)->text().toFloat(&okMax);
    p.defValue = m_params->item(r, PC_DEFAULT)->text().toFloat(&okDef);
    QString step = m_params->item(r, PC_STEP)->text().trimmed();
    p.step = step.isEmpty() ? 1.0f : step.toFloat(&okStep);
    // Only the first bad parameter is reported, as later ones find problem already filled.
    if (!(okMin && okMax && okDef && okStep) && problem && problem->isEmpty())
      *problem = QString::fromUtf8("参数 %1 的数值不正确").arg(name);
    f.params.push_back(p);
  }
  f.text = U(m_text->toPlainText());
  f.note = U(m_note->toPlainText());
  return f;
}

// Returns an empty string if the formula passes, otherwise the message that is also shown in the
// dialog.
QString CFormulaEditorDlg::CompileNow() {
  QString problem;
  ZeltarFormula f = Collect(&problem);
  // Unreadable numbers are reported first, and the engine's check is not run in that case.
  QString err = problem.isEmpty() ? Q(m_engine->CheckFormula(f)) : problem;
  if (err.isEmpty()) {
    m_message->setStyleSheet("color: #006000");
    m_message->setText(QString::fromUtf8("测试通过!"));
    return err;
  }
  m_message->setStyleSheet("color: #C00000");
  m_message->setText(err);
  // Put the caret where the compiler stopped ("第L行第C列").
  QRegularExpressionMatch m = QRegularExpression(QString::fromUtf8("第(\\d+)行第(\\d+)列")).match(err);
  if (m.hasMatch()) {
    int line = m.captured(1).toInt(), col = m.captured(2).toInt();
    // The message counts lines from 1, blocks count from 0.
    QTextBlock b = m_text->document()->findBlockByNumber(line - 1);
    if (b.isValid()) {
      QTextCursor c(b);
      // A block's length includes its line separator, so length - 1 is the end of the line. Column
      // 5 means four steps right, but in a line of three characters the caret stops after the
      // third.
      c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, std::min(col - 1, b.length() - 1)));
      m_text->setTextCursor(c);
      // The caret shows only in the text that has the keyboard.
      m_text->setFocus(Qt::OtherFocusReason);
    }
  }
  return err;
}

// The order matters: check, store the formula, put the current values into the record this creates
// or updates, then write the file. Returns true, and closes the dialog, only if all of it worked.
bool CFormulaEditorDlg::SaveNow() {
  if (!CompileNow().isEmpty()) return false;
  QString problem;
  ZeltarFormula f = Collect(&problem);
  std::string err;
  long no = m_engine->SetFormula(m_group, m_number, f, &err);
  // Either sign of failure stops here, before m_number and m_changed are touched, and the dialog
  // stays open.
  if (no < 0 || !err.empty()) {
    m_message->setStyleSheet("color: #C00000");
    m_message->setText(Q(err));
    return false;
  }
  // A new formula now has its number, so pressing save again after a failed file write addresses
  // the same formula and not a new one.
  m_number = no;
  // The current values of the period being shown, where the user changed them.
  if (tag_INDEXINFO* rec = m_engine->GetIndexInfo(m_group, no)) {
    // r runs over table rows and k over the record's parameters; k moves on only for named rows,
    // as in Collect. With names in rows 0 and 2, row 2 belongs to parameter 1.
    for (int r = 0, k = 0; r < kParamRows && k < rec->paramCount; ++r) {
      if (m_params->item(r, PC_NAME)->text().trimmed().isEmpty()) continue;
      // Only a value the user typed replaces the stored one.
      const QString text = m_params->item(r, PC_VALUE)->text();
      bool ok;
      float v = text.toFloat(&ok);
      // Text that is unchanged, unreadable or not finite leaves the stored value alone.
      if (text != m_shownValues[r] && ok && std::isfinite(v)) {
        // The value is held within the parameter's limits: with 1 and 100, a typed 250 is stored
        // as 100.
        float lo = rec->params[k].minValue, hi = rec->params[k].maxValue;
        rec->params[k].value[m_period] = std::max(lo, std::min(hi, v));
      }
      ++k;
    }
    // The values above went straight into the engine's record, so the formulas are saved after the
    // loop.
    m_engine->SaveFormulas();
  }
  // Set before the file check, because the engine already holds the new formula even if the write
  // failed and the user then cancels.
  m_changed = true;
  if (m_engine->SaveFailed()) {
    // The formula works in this run; the file on disk keeps its old formulas.
    m_message->setStyleSheet("color: #C00000");
    m_message->setText(QString::fromUtf8("公式文件无法保存,原来的文件保持不变:") +
                       QString::fromStdString(m_engine->GetLibraryPath()));
    return false;
  }
  accept();
  return true;
}

// ---------------- the manager ----------------

CFormulaManagerDlg::CFormulaManagerDlg(CalcInterface* engine, int group, int period, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_period(period) {
  setWindowTitle(QString::fromUtf8("公式管理器"));
  setObjectName("FormulaManager");
  m_tabs = new QTabBar(this);
  for (const char* g : kGroupNames) m_tabs->addTab(QString::fromUtf8(g));
  m_list = new QListWidget(this);
  m_list->setObjectName("formulas");
  auto* create = new QPushButton(QString::fromUtf8("新建"), this);
  auto* edit = new QPushButton(QString::fromUtf8("修改"), this);
  auto* del = new QPushButton(QString::fromUtf8("删除"), this);
  auto* restore = new QPushButton(QString::fromUtf8("恢复系统公式"), this);
  auto* close = new QPushButton(QString::fromUtf8("关闭"), this);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {create, edit, del, restore}) side->addWidget(b);
  side->addStretch();
  side->addWidget(close);
  auto* body = new QHBoxLayout;
  body->addWidget(m_list, 1);
  body->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addLayout(body);
  resize(480, 420);
  // Connected only after the tabs were added, so adding them does not trigger a refill.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int g) {
    m_group = g;
    Refill();
  });
  connect(create, &QPushButton::clicked, this, [this] { EditSelected(true); });
  connect(edit, &QPushButton::clicked, this, [this] { EditSelected(false); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { EditSelected(false); });
  // The buttons pass true so that the user is asked first; with false, DeleteSelected and
  // RestoreAll act at once.
  connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(true); });
  connect(restore, &QPushButton::clicked, this, [this] { RestoreAll(true); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  SelectGroup(group);
  Refill();
}

// A group out of range changes nothing. The list is refilled here as well because the tab bar
// sends no signal when the tab is already the current one, as with group 0 at the start.
void CFormulaManagerDlg::SelectGroup(int group) {
  if (group < 0 || group >= ZELTAR_GROUP_COUNT) return;
  m_group = group;
  m_tabs->setCurrentIndex(group);
  Refill();
}

// Rebuilding the list drops the selection, so a caller that wants to keep it must set it again.
void CFormulaManagerDlg::Refill() {
  m_list->clear();
  for (long i = 0; i < m_engine->GetIndexNum(m_group); ++i) {
    const tag_INDEXINFO* r = m_engine->GetIndexInfo(m_group, i);
    if (!r || (r->state & ZELTAR_STATE_DELETED)) continue;
    ZeltarFormula f;
    m_engine->GetFormula(m_group, i, &f);
    QString text = Q(f.name) + "  " + Q(f.desc);
    if (r->state & ZELTAR_STATE_BADCOMPILE) text += QString::fromUtf8("  (编译未通过)");
    if (r->state & ZELTAR_STATE_DISABLED) text += QString::fromUtf8("  (已禁用)");
    auto* item = new QListWidgetItem(text, m_list);
    // Deleted formulas are left out, so a row is not a formula number: if 1 of 0, 1 and 2 is
    // deleted, row 1 holds formula 2. The number therefore travels with the item.
    item->setData(Qt::UserRole, (qlonglong)i);
  }
}

// Gives -1 if no row is current, which callers must test for, since the editor takes -1 as a new
// formula.
long CFormulaManagerDlg::SelectedNumber() const {
  QListWidgetItem* item = m_list->currentItem();
  return item ? (long)item->data(Qt::UserRole).toLongLong() : -1;
}

namespace {
// Compared with the password in the form the engine stores it.
bool AskFormulaPassword(QWidget* parent, CalcInterface* engine, int group, long number, const ZeltarFormula& f) {
  // Without a password there is nothing to ask, and the formula opens at once.
  if (f.password.empty()) return true;
  const tag_INDEXINFO* info = engine->GetIndexInfo(group, number);
  if (!info) return false;
  bool ok = false;
  QString typed = QInputDialog::getText(parent, QString::fromUtf8("密码保护--请输入密码!"), Q(f.name), QLineEdit::Password,
                                        QString(), &ok);
  // Cancelling counts as a refusal. The record holds the enciphered GBK bytes, so the typed text
  // is converted to GBK before the comparison.
  return ok && CheckFormulaPassword(info->password, Utf8ToGbk(U(typed)));
}
}  // namespace

void CFormulaManagerDlg::EditSelected(bool create) {
  long no = create ? -1 : SelectedNumber();
  // Without this test, editing with nothing selected would open an empty editor.
  if (!create && no < 0) return;
  // A protected formula opens only with its password (the hosts ask before PopupDlg).
  ZeltarFormula f;
  if (!create && m_engine->GetFormula(m_group, no, &f) && !AskFormulaPassword(this, m_engine, m_group, no, f)) return;
  CFormulaEditorDlg dlg(m_engine, m_group, no, m_period, this);
  dlg.exec();
  // Changed() decides here and not the result of exec, because a save that reached the engine but
  // not the file can still end in a cancel.
  if (dlg.Changed()) {
    m_changed = true;
    Refill();
    // The formula saved stays the current row, in view (a new one is last).
    for (int i = 0; i < m_list->count(); ++i)
      if (m_list->item(i)->data(Qt::UserRole).toLongLong() == (qlonglong)dlg.Number()) {
        m_list->setCurrentRow(i);
        m_list->scrollToItem(m_list->item(i));
        break;
      }
  }
}

void CFormulaManagerDlg::DeleteSelected(bool confirm) {
  long no = SelectedNumber();
  if (no < 0) return;
  if (confirm && QMessageBox::question(this, windowTitle(), QString::fromUtf8("确实要删除这个公式吗?")) != QMessageBox::Yes)
    return;
  // The list is rebuilt and the change noted only if the engine did delete the formula.
  if (m_engine->DeleteFormula(m_group, no)) {
    m_changed = true;
    Refill();
  }
}

void CFormulaManagerDlg::RestoreAll(bool confirm) {
  if (confirm &&
      QMessageBox::question(this, windowTitle(), QString::fromUtf8("恢复全部系统公式?\n您对系统公式所做的修改将丢失.")) !=
          QMessageBox::Yes)
    return;
  m_engine->RestoreBuiltins(-1);
  // Once confirmed, a restore counts as a change whatever it altered, and RunEditorHook then
  // returns 1.
  m_changed = true;
  Refill();
}
