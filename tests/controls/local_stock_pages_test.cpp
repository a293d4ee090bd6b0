// The local instrument pages and their settings dialogs: the checks of the
// three forms, the reference list of delisted codes, and the pages' new,
// modify and delete with the lists saved and reloaded.
#include "controls/local_stock_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "controls/local_stock_edit_dlgs.h"
#include "data/bar_record.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// Checks the forms, the reference list and the list pages for local instruments, from the static
// Check functions up to a page that opens its dialog and saves. The fixture puts its own store
// behind g_LocalStockStore, because the pages work on that global, and points the home path at the
// private one, so files under either path land in the same place. Message boxes are collected in
// shown. For the page tests a CModalDialogHook fills the dialog that OnNew or OnModify opens, and
// the page's rows, the store and the files are compared afterwards.
local_sample_record Sample(int market, const char* code) {
  local_sample_record s{};
  s.market = (std::int16_t)market;
  // Copies just the six code characters; the zeroed record supplies the terminator if the field is
  // longer, so code must have at least six characters.
  std::memcpy(s.code, code, 6);
  return s;
}

class LocalStockPages : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return IDOK;
    });
    keptHome = g_HomePath;
    // Both globals are saved before they are replaced, and TearDown puts them back while store
    // still exists, so the global never points at a destroyed fixture member.
    g_HomePath = g_PrivatePath;
    keptStore = g_LocalStockStore;
    g_LocalStockStore = &store;
  }
  void TearDown() override {
    g_LocalStockStore = keptStore;
    g_HomePath = keptHome;
    SetMessageBoxBackend(nullptr);
  }
  kvtest::SampleMarket market;
  CLocalStockStore store;
  CLocalStockStore* keptStore = nullptr;
  std::string keptHome;
  std::vector<std::string> shown;
};

TEST_F(LocalStockPages, TheCombinedIndexFormIsChecked) {
  local_index_record other{};
  std::strcpy(other.code, "393002");
  std::strcpy(other.name, "OTHER");
  const local_sample_record one = Sample(1, "600000");
  // Takes the code 393002 at index 0. The two last cases of the table need it: the form's 002
  // collides with it when editIndex is -1, a new index, but is allowed when editIndex is 0, the
  // record being edited.
  ASSERT_EQ(1, store.AddIndex(&other, &one, 1));
  local_index_form ok;
  // Only the last three digits are entered; the stored code has 393 in front, so 001 becomes
  // 393001.
  ok.code3 = "001";
  ok.name = "组合一";
  ok.samples = {one};
  struct Case {
    std::function<void(local_index_form&)> change;
    int editIndex;
    const char* text;
  } cases[] = {
      {[](local_index_form&) {}, -1, ""},
      {[](local_index_form& f) { f.code3 = "01"; }, -1, "请填写完整品种代码后3位."},
      {[](local_index_form& f) { f.code3 = "../"; }, -1, "请填写完整品种代码后3位."},   // codes name files
      {[](local_index_form& f) { f.name = ""; }, -1, "请填写品种简称,要求不多于8个字符或4个汉字."},
      {[](local_index_form& f) { f.name = "组合指数一二"; }, -1, "请填写品种简称,要求不多于8个字符或4个汉字."},
      {[](local_index_form& f) { f.baseDate = 19901218; }, -1, "基准时间太早,请作调节."},
      {[](local_index_form& f) { f.baseDate = 20250101; }, -1, "基准时间不得为未来时间,请作调节."},
      {[](local_index_form& f) { f.baseDate = 20240602; }, -1, "基准时间不得为未来时间,请作调节."},   // tomorrow
      {[](local_index_form& f) { f.baseDate = 20240601; }, -1, ""},   // today at midnight lies before now
      {[](local_index_form& f) { f.baseValue = 0.9; }, -1, "基准数值至少应为1,请作调节."},
      {[](local_index_form& f) { f.baseValue = 100001; }, -1, "基准数值不得大于100000,请作调节."},
      {[](local_index_form& f) { f.skipNew = -1; }, -1, "新股剔除交易日数不得为负,请作调节."},
      {[](local_index_form& f) { f.skipNew = 101; }, -1, "新股剔除交易日数不得大于100,请作调节."},
      {[](local_index_form& f) { f.samples.clear(); }, -1, "无样本股,请作调节."},
      {[](local_index_form& f) { f.code3 = "002"; }, -1, "已经有相同代码的品种,请作修改."},
      {[](local_index_form& f) { f.code3 = "002"; }, 0, ""},   // its own code
  };
  // Every case starts from a copy of the valid form and changes at most one field, so the message
  // can come only from that field. The third argument of Check is the current date, fixed at
  // 20240601 to keep the results independent of the clock.
  for (const Case& c : cases) {
    local_index_form f = ok;
    c.change(f);
    EXPECT_EQ(c.text, CLocalIndexEditDlg::Check(f, c.editIndex, 20240601)) << c.text;
  }
}

TEST_F(LocalStockPages, TheExternalAndDelistedFormsAreChecked) {
  local_extern_form e;
  e.code3 = "001";
  e.name = "外部";
  EXPECT_EQ("", CLocalExternEditDlg::Check(e, -1));
  // Fails on two counts: only two characters, and one of them is no digit.
  e.code3 = "0a";
  EXPECT_EQ("请填写完整品种代码后3位.", CLocalExternEditDlg::Check(e, -1));
  local_delisted_form d;
  d.code3 = "001";
  d.name = "退市";
  d.formerCode = "600001";
  EXPECT_EQ("", CLocalPtStkEditDlg::Check(d, -1));
  // Five digits; the former code must be given in full, unlike the instrument's own code, of which
  // only three digits are typed.
  d.formerCode = "60001";
  EXPECT_EQ("请填写完整6位品种代码.", CLocalPtStkEditDlg::Check(d, -1));
}

TEST_F(LocalStockPages, TheReferenceListOfDelistedCodes) {
  const std::string p = ResolvePath(g_PrivatePath + "hq_cache\\pttab.dat");
  // The directory is taken from the resolved path, since the name above is written with
  // backslashes and only ResolvePath turns it into one the platform can use.
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  // Written in binary so that the GBK bytes and the CRLF line ends reach the file unchanged.
  std::ofstream(p, std::ios::binary) << "1,600001," << Utf8ToGbk("邯郸钢铁") << "\r\n\r\n"
                                     << "0,000003,PT" << Utf8ToGbk("金田") << "A\r\n"
                                     << "2,000004,X\r\n"
                                     << Utf8ToGbk("上海") << ",600002,Y\r\n"
                                     << "1,600003\r\n";
  // Market 1 is shown as 上海 and 0 as 深圳. The blank line, the line with market 2 and the line
  // without a name are dropped. The line that has a word for its market is kept and comes out as
  // 深圳, just like market 0.
  EXPECT_EQ((std::vector<std::string>{"上海,600001,邯郸钢铁", "深圳,000003,PT金田A", "深圳,600002,Y"}),
            CLocalPtStkEditDlg::ReadReferenceList());
}

TEST_F(LocalStockPages, NewModifyAndDeleteOnThePages) {
  // Without this option OnNew only reports that the function is not supported, as the end of this
  // test shows.
  g_ServerOption80 = 1;
  CLocalPtStkMngDlg page;
  ASSERT_TRUE(page.Create(CLocalPtStkMngDlg::IDD, nullptr));
  EXPECT_TRUE(page.Rows().empty());
  {
    CModalDialogHook hook([](CDialog& d) {
      auto& dlg = static_cast<CLocalPtStkEditDlg&>(d);
      ASSERT_TRUE(dlg.GetDlgItem(CLocalPtStkEditDlg::IDC_CODE));
      static_cast<CEdit*>(dlg.GetDlgItem(CLocalPtStkEditDlg::IDC_CODE))->SetText("001");
      static_cast<CEdit*>(dlg.GetDlgItem(CLocalPtStkEditDlg::IDC_NAME))->SetText("退市一");
      static_cast<CEdit*>(dlg.GetDlgItem(CLocalPtStkEditDlg::IDC_FORMER))->SetText("60001");
      dlg.OnOK();   // refused: the dialog stays with the reason
      // The form's complaint goes to the dialog's status text, so the user can correct the field
      // and press OK again in the same dialog.
      EXPECT_EQ("请填写完整6位品种代码.", dlg.Status());
      static_cast<CEdit*>(dlg.GetDlgItem(CLocalPtStkEditDlg::IDC_FORMER))->SetText("600001");
      static_cast<CButton*>(dlg.GetDlgItem(CLocalPtStkEditDlg::IDC_SH))->Click();
      dlg.OnOK();
    });
    page.OnNew();
  }
  // Delisted instruments get the prefix 394, so the typed 001 is listed as 394001.
  EXPECT_EQ((std::vector<std::string>{"394001|退市一|上海|600001"}), page.Rows());
  // Saved: a store read from the files has it.
  CLocalStockStore again;
  // A second store shares nothing in memory with the fixture's, so the count below proves that the
  // page wrote its files.
  again.Load(0);
  ASSERT_EQ(1, again.GetDelistedCount());
  // Modify needs a row; a cancelled modify still saves and reloads.
  page.List().SetItemState(-1, 0, LVIS_SELECTED);
  page.OnModify();
  EXPECT_EQ("请选择列表中的品种!", shown.back());
  page.SelectRow(0);
  {
    CModalDialogHook hook([](CDialog& d) { d.EndDialog(IDCANCEL); });
    page.OnModify();
  }
  EXPECT_EQ(1u, page.Rows().size());
  page.SelectRow(0);
  page.OnDelete();
  EXPECT_TRUE(page.Rows().empty());
  // The delisted page needs the server's option.
  g_ServerOption80 = 0;
  // The option is read when the action runs, not when the page is created: the same page accepted
  // a new entry earlier.
  page.OnNew();
  EXPECT_EQ("暂不支持此功能.", shown.back());
}

TEST_F(LocalStockPages, ANewCombinedIndexIsComputedAtOnce) {
  const int keptServer = g_ServerDate;
  // Lies after the base date 20231229 and after the last bar, so none of the data is in the
  // future.
  g_ServerDate = 20240110;
  // The sample's day file: bars of 600000 around the base date.
  std::vector<day_file_record> bars;
  for (int d : {20231228, 20231229, 20240102, 20240103}) {
    day_file_record r{};
    r.date = d;
    // Gives the days different prices: 1028 and 1029 in December, then 1002 and 1003 in January.
    // The base date 20231229 has a bar of its own, with one day before it and two after.
    r.open = r.high = r.low = r.close = 1000 + (d % 100);
    r.volume = 100;
    bars.push_back(r);
  }
  const std::string p = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh600000.day");
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  // The day file is the plain sequence of records, so the vector's memory is written as it stands.
  std::ofstream(p, std::ios::binary).write((const char*)bars.data(), (std::streamsize)(bars.size() * sizeof bars[0]));
  CLocalIndexMngDlg page;
  ASSERT_TRUE(page.Create(CLocalIndexMngDlg::IDD, nullptr));
  {
    CModalDialogHook hook([&](CDialog& d) {
      // The hook is called for any modal dialog, and the cast below is right only for the edit
      // dialog, so another one is cancelled first.
      if (d.GetTemplateId() != CLocalIndexEditDlg::IDD) return d.EndDialog(IDCANCEL);   // the progress window is no dialog
      auto& dlg = static_cast<CLocalIndexEditDlg&>(d);
      dlg.CodeEdit().SetText("001");
      dlg.NameEdit().SetText("我的组合");
      static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(CLocalIndexEditDlg::IDC_BASE_DATE))->SetDate(20231229);
      // The result is the number of samples added, 1 here and 0 for the repeat.
      EXPECT_EQ(1, dlg.AddSample(market.Number("600000", 1)));
      EXPECT_EQ(0, dlg.AddSample(market.Number("600000", 1)));   // once only
      dlg.OnOK();
    });
    page.OnNew();
  }
  ASSERT_EQ(1, store.GetIndexCount());
  const local_index_record* r = nullptr;
  store.GetIndexes(&r);
  // On failure the last message box text is printed, which is where a reason would be found.
  EXPECT_EQ(1, r[0].computed) << (shown.empty() ? "" : shown.back());
  EXPECT_EQ((std::vector<std::string>{"393001|我的组合|1|"}), page.Rows());
  EXPECT_TRUE(std::filesystem::exists(ResolvePath(CLocalStockStore::DayFilePath("393001"))));
  g_ServerDate = keptServer;
}

}  // namespace
