// The template dialog: saving the chart as a template, replacing, binding,
// deleting with the bindings, cancelling, and a failed write that keeps the
// old file and the dialog open.
#include "formula/index_template_dlg.h"
#include "formula/template_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/records.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"

namespace {

// Makes a template record in memory. The first window is the main chart's formula and the rest are
// the sub-charts in order, with an empty string for a window without one. The record starts zeroed
// and copies stop at 31 bytes, so the texts stay terminated. The caller must not pass more windows
// than the record has formula slots.
index_template Tpl(const char* name, int period, std::vector<const char*> windows) {
  index_template t{};
  std::strncpy(t.name, name, 31);
  t.windowCount = (std::int16_t)windows.size();
  t.period = (std::int16_t)period;
  for (std::size_t i = 0; i < windows.size(); ++i) std::strncpy(t.formula[i], windows[i], 31);
  return t;
}

// Gives each test its own directory, engine and template tables, filled from two files written in
// the raw record layout. Message boxes are answered with IDYES and their texts collected in
// m_boxes, so a test can check which questions were asked and in what order.
class TemplateDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/template_dlg_XXXXXX";
    m_dir = mkdtemp(tmpl);
    // The slash is needed because file names are simply appended to this path.
    g_PrivatePath = m_dir + "/";
    m_engine = std::make_unique<CalcInterface>();
    ASSERT_EQ(m_engine->Init(g_PrivatePath.c_str(), g_PrivatePath.c_str(), (g_PrivatePath + "k.ini").c_str(), ""), 1);
    g_CalcInterface = m_engine.get();
    // The tables are global, so entries of an earlier test have to go before the files are read.
    ResetTemplateTables();
    // Two templates (the file keeps the period plus 1) and a binding to the first.
    const index_template file[2] = {Tpl("Trend", 5, {"MA", "VOL", "MACD"}), Tpl("短线", 0, {"", "KDJ"})};
    std::ofstream(m_dir + "/PriPack.dat", std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    template_binding b{};
    b.market = 1;
    std::strcpy(b.code, "600000");
    // The case differs from the template's "Trend" on purpose: the tests below rely on names
    // matching whatever their case.
    std::strcpy(b.templateName, "trend");
    std::ofstream(m_dir + "/PriBand.dat", std::ios::binary).write(reinterpret_cast<const char*>(&b), sizeof b);
    ASSERT_EQ(ReadPriPack(), 2);
    ASSERT_EQ(ReadPriBand(), 1);
    // IDYES lets the replace question go through. The function holds a pointer to this fixture,
    // which is why TearDown takes it out again.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      m_boxes.push_back(text);
      return IDYES;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ResetTemplateTables();
    // The global pointer is cleared before the engine is destroyed, so it never points to a dead
    // object.
    g_CalcInterface = nullptr;
    m_engine.reset();
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot break the test.
    std::filesystem::remove_all(m_dir, ec);
    g_PrivatePath.clear();
  }
  // Reads a file of the test directory as raw bytes. A file that cannot be opened gives an empty
  // string as well.
  std::string Bytes(const char* file) {
    std::ifstream in(m_dir + "/" + file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Sends what a click on the button would send. SendMessage returns after the handler has run, so
  // the next line can check its effect.
  static void Press(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  std::string m_dir;
  std::unique_ptr<CalcInterface> m_engine;
  std::vector<std::string> m_boxes;
};

TEST_F(TemplateDialog, RowTexts) {
  // Period 4 is the daily one and -1 means unbound. Each sub-chart name is followed by a comma,
  // the last one too, and the main chart's place shows 无 when the first window is empty.
  EXPECT_EQ(CIndexTemplateDlg::TemplateContent(Tpl("a", 4, {"MA", "VOL", "MACD"})), "周期:日线主:MA 副:VOL,MACD,");
  EXPECT_EQ(CIndexTemplateDlg::TemplateContent(Tpl("a", -1, {"", "KDJ"})), "周期:未绑定主:无 副:KDJ,");
  EXPECT_EQ(CIndexTemplateDlg::TemplateContent(Tpl("a", -1, {})), "周期:未绑定主:无 副:无");
  template_binding b{};
  std::strcpy(b.code, "999999");
  EXPECT_EQ(CIndexTemplateDlg::BindingSecurity(b), "空");
}

TEST_F(TemplateDialog, SaveAsAppendsWritesAndCloses) {
  CIndexTemplateDlg dlg;
  // These arguments open the dialog for saving. The binding test passes (0, 1), and the management
  // test leaves the call out.
  dlg.SetTarget(1, 0);
  // The chart's period is 4, but the period box is left unticked below, so the stored template
  // must come out unbound.
  const index_template cur = Tpl("", 4, {"MA2", "VOL"});
  dlg.SetCurrentTemplate(&cur);
  // The hook runs its function while DoModal has the dialog open, so it must exist before DoModal
  // is called and must itself bring the dialog to a close.
  CModalDialogHook hook([&](CDialog& d) {
    auto& t = static_cast<CIndexTemplateDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "另存为指标模板");
    // When saving, the buttons change their meaning: IDC_DELETE carries the caption 保存 and starts
    // the save, and OK means replace.
    EXPECT_EQ(t.DeleteButton().GetWindowText(), "保存");
    EXPECT_EQ(t.OkButton().GetWindowText(), "替换");
    EXPECT_TRUE(t.NameEdit().IsWindowVisible());
    // The file holds 5 for this template, and reading takes 1 off, so the row shows period 4, the
    // daily one.
    EXPECT_EQ(t.List().GetItemText(0, 1), "周期:日线主:MA 副:VOL,MACD,");
    // A name of blanks counts as empty: the save is refused with a message and the dialog stays
    // open for another try.
    t.NameEdit().SetText("   ");
    Press(d, CIndexTemplateDlg::IDC_DELETE);
    EXPECT_TRUE(d.IsWindowVisible());
    t.NameEdit().SetText(" 波段 ");
    Press(d, CIndexTemplateDlg::IDC_DELETE);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], "请输入新增的模板名称!");
  ASSERT_EQ(g_IndexTemplateCount, 3);
  EXPECT_EQ(g_IndexTemplates[2].period, -1);
  const std::string file = Bytes("PriPack.dat");
  ASSERT_EQ(file.size(), 3u * 356u);
  // Starts at a value that the file should not hold, so the 0 expected below can only come from
  // the copied bytes.
  std::int16_t period = 99;
  // Records are 356 bytes and the period sits at offset 34, so the third one is read from byte
  // 746. The file keeps the period plus 1: -1 becomes 0.
  std::memcpy(&period, file.data() + 2 * 356 + 34, 2);
  EXPECT_EQ(period, 0);   // unbound: 0 in the file
  EXPECT_EQ(ReadPriPack(), 3);
  EXPECT_EQ(FindIndexTemplate(Utf8ToGbk("波段").c_str()), 2);   // trimmed, GBK in the table
}

TEST_F(TemplateDialog, AFailedSaveKeepsTheOldFileAndTheDialogOpen) {
  const std::string before = Bytes("PriPack.dat");
  CIndexTemplateDlg dlg;
  dlg.SetTarget(1, 0);
  const index_template cur = Tpl("", 4, {"MA", "VOL"});
  dlg.SetCurrentTemplate(&cur);
  bool stayedOpen = false;
  CModalDialogHook hook([&](CDialog& d) {
    auto& t = static_cast<CIndexTemplateDlg&>(d);
    t.NameEdit().SetText("new");
    // Files may not grow beyond 100 bytes while the save runs.
    struct rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 100;
    // By default SIGXFSZ ends the process. Once ignored, the write beyond the limit fails with an
    // error instead, which is the case the dialog has to handle.
    auto prev = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Press(d, CIndexTemplateDlg::IDC_DELETE);
    // The limit holds for the whole process, so it is lifted before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, prev);
    stayedOpen = d.IsWindowVisible();
    // The dialog's own list is back at two entries: the template that could not be written was not
    // kept there either.
    EXPECT_EQ(t.TemplateCount(), 2);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].find("保存失败"), std::string::npos);
  // The old file is compared byte for byte, so a partly written or truncated one would be noticed.
  EXPECT_EQ(Bytes("PriPack.dat"), before);
  EXPECT_EQ(g_IndexTemplateCount, 2);
}

TEST_F(TemplateDialog, SavingAnExistingNameReplacesIt) {
  CIndexTemplateDlg dlg;
  dlg.SetTarget(1, 0);
  const index_template cur = Tpl("", 6, {"BOLL"});
  dlg.SetCurrentTemplate(&cur);
  CModalDialogHook hook([&](CDialog& d) {
    auto& t = static_cast<CIndexTemplateDlg&>(d);
    // The name matches "Trend" without regard to case, so this is a replacement and brings up the
    // question that the backend answers with IDYES.
    t.NameEdit().SetText("TREND");
    // With the box ticked the chart's period 6 is stored, where the append test above gets -1.
    t.BindPeriod().SetCheck(BST_CHECKED);
    Press(d, CIndexTemplateDlg::IDC_DELETE);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(m_boxes, std::vector<std::string>{"确定要替换吗?"});
  ASSERT_EQ(g_IndexTemplateCount, 2);
  EXPECT_STREQ(g_IndexTemplates[0].name, "Trend");   // keeps the stored name
  EXPECT_STREQ(g_IndexTemplates[0].formula[0], "BOLL");
  EXPECT_EQ(g_IndexTemplates[0].period, 6);
  // The binding refers to the template by name, and the name is kept, so it survives the
  // replacement.
  EXPECT_EQ(g_TemplateBindingCount, 1);
}

TEST_F(TemplateDialog, ManageDeletesWithBindingsOnlyOnOk) {
  {
    CIndexTemplateDlg dlg;
    // The dialog works on its own copies of both tables. The counts of the dialog change at once,
    // those of the global tables after OK.
    CModalDialogHook hook([&](CDialog& d) {
      auto& t = static_cast<CIndexTemplateDlg&>(d);
      EXPECT_EQ(d.GetWindowText(), "指标模板管理");
      Press(d, CIndexTemplateDlg::IDC_DELETE);   // nothing selected
      t.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
      Press(d, CIndexTemplateDlg::IDC_DELETE);
      EXPECT_EQ(t.TemplateCount(), 1);
      // Deleting the template takes along the binding that names it, although that one is spelled
      // "trend".
      EXPECT_EQ(t.BindingCount(), 0);
      EXPECT_EQ(t.List().GetNextItem(-1, LVNI_SELECTED), 0);   // the new last row
      Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"请在列表中进行选择!"});
    EXPECT_EQ(g_IndexTemplateCount, 2);
    EXPECT_EQ(g_TemplateBindingCount, 1);
  }
  CIndexTemplateDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    auto& t = static_cast<CIndexTemplateDlg&>(d);
    // The second tab lists the bindings, and the list and the delete button then act on those.
    t.SelectTab(1);
    EXPECT_EQ(t.List().GetItemText(0, 1), "trend");
    t.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Press(d, CIndexTemplateDlg::IDC_DELETE);
    EXPECT_EQ(t.BindingCount(), 0);
    Press(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(g_TemplateBindingCount, 0);
  // An emptied table is written as a file of 0 bytes, so the deleted binding does not come back at
  // the next read.
  EXPECT_EQ(Bytes("PriBand.dat").size(), 0u);
}

TEST_F(TemplateDialog, BindAppendsABinding) {
  security_record s{};
  std::strcpy(s.code, "000001");
  s.market = 0;
  CIndexTemplateDlg dlg;
  dlg.SetTarget(0, 1);
  dlg.SetStock(&s);
  CModalDialogHook hook([&](CDialog& d) {
    auto& t = static_cast<CIndexTemplateDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "当前证券绑定到指标模板");
    EXPECT_FALSE(t.NameEdit().IsWindowVisible());
    // OK with no row selected is refused, and the dialog must stay open for the selection that
    // follows.
    Press(d, IDOK);
    EXPECT_TRUE(d.IsWindowVisible());
    t.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Press(d, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(m_boxes, std::vector<std::string>{"请在列表中选中要绑定的模板!"});
  ASSERT_EQ(g_TemplateBindingCount, 2);
  EXPECT_EQ(FindBoundTemplate(0, "000001"), 1);
  // A binding record takes 47 bytes, so the old and the new one make 94.
  EXPECT_EQ(Bytes("PriBand.dat").size(), 2u * 47u);
}

}  // namespace

namespace {

TEST_F(TemplateDialog, PageCommandsBindUnbindAndRefuseAFullTable) {
  ASSERT_EQ(TemplateMenuTexts().size(), 2u);
  EXPECT_EQ(TemplateMenuTexts()[0], "Trend");
  EXPECT_EQ(HasSecurityBinding(1, "600000"), 1);
  // This page command works without a dialog and writes the file itself, which the size check
  // below shows.
  EXPECT_EQ(RemoveSecurityBindings(1, "600000"), 1);
  EXPECT_EQ(HasSecurityBinding(1, "600000"), 0);
  EXPECT_EQ(Bytes("PriBand.dat").size(), 0u);
  security_record s{};
  std::strcpy(s.code, "600036");
  s.market = 1;
  {
    // The hook lives in its own block so that it is gone before the one further down, which must
    // not be called, is installed.
    CModalDialogHook hook([&](CDialog& d) {
      static_cast<CIndexTemplateDlg&>(d).List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunTemplateBinding(nullptr, &s), 1);
  }
  EXPECT_EQ(g_TemplateBindingCount, 1);
  // A full table refuses (the security's own binding is taken out first, so fill with others).
  for (int i = 1; i < kMaxTemplateBindings; ++i) {
    template_binding b{};
    // Gives six-character codes from "300001" on, none of them equal to the code tried below.
    // Entry 0 keeps the binding made through the dialog.
    std::snprintf(b.code, sizeof b.code, "3%05d", i);
    std::strcpy(b.templateName, "Trend");
    g_TemplateBindings[i] = b;
  }
  g_TemplateBindingCount = kMaxTemplateBindings;
  security_record t{};
  // This security has no binding of its own, so taking out its old one first frees no place in the
  // table.
  std::strcpy(t.code, "000009");
  CModalDialogHook never([&](CDialog& d) {
    ADD_FAILURE() << "no dialog at 200 bindings";
    // Should a dialog open after all, it is cancelled, so the test fails instead of waiting for
    // input.
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  m_boxes.clear();
  EXPECT_EQ(RunTemplateBinding(nullptr, &t), -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], "最多允许将200只股票绑定到模板!\r\n请使用模板管理功能整理!");
}

}  // namespace
