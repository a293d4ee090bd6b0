// The communication settings dialog.
#include "shell/comm_settings_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "controls/host_edit_dlg.h"
#include "net/ds_market_tables.h"
#include "net/hq_socket.h"
#include "net/proxy_handshake.h"
#include "net/proxy_settings.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "shell/global_defaults.h"
#include "shell/login_config.h"
#include "shell/select_list_dlg.h"
#include "shell/user_settings.h"

namespace {

// Ties one host row to its control ids. OnInitDialog creates the row's controls with these ids and
// WindowProc looks a clicked id up here, so both sides stay in step through this one table.
struct RowIds {
  UINT list, add, modify, remove, label;
  int editKind;   // the host edit dialog's list kind
};
// Indexed by CCommSettingsDlg::Row, so the entries must stand in the order of that enum. With two
// entries swapped, a click on one row's button would edit the other row's list.
constexpr RowIds kRowIds[CCommSettingsDlg::kRows] = {
    {CCommSettingsDlg::IDC_HQ_LIST, CCommSettingsDlg::IDC_HQ_ADD, CCommSettingsDlg::IDC_HQ_MODIFY,
     CCommSettingsDlg::IDC_HQ_DELETE, CCommSettingsDlg::IDC_HQ_LABEL, CHostEditDlg::kQuotes},
    {CCommSettingsDlg::IDC_INFO_LIST, CCommSettingsDlg::IDC_INFO_ADD, CCommSettingsDlg::IDC_INFO_MODIFY,
     CCommSettingsDlg::IDC_INFO_DELETE, CCommSettingsDlg::IDC_INFO_LABEL, CHostEditDlg::kInformation},
    {CCommSettingsDlg::IDC_TRADE_LIST, CCommSettingsDlg::IDC_TRADE_ADD, CCommSettingsDlg::IDC_TRADE_MODIFY,
     CCommSettingsDlg::IDC_TRADE_DELETE, CCommSettingsDlg::IDC_TRADE_LABEL, CHostEditDlg::kTrading},
    {CCommSettingsDlg::IDC_DS_LIST, CCommSettingsDlg::IDC_DS_ADD, CCommSettingsDlg::IDC_DS_MODIFY,
     CCommSettingsDlg::IDC_DS_DELETE, CCommSettingsDlg::IDC_DS_LABEL, CHostEditDlg::kExtended},
    {CCommSettingsDlg::IDC_L2_LIST, CCommSettingsDlg::IDC_L2_ADD, CCommSettingsDlg::IDC_L2_MODIFY,
     CCommSettingsDlg::IDC_L2_DELETE, CCommSettingsDlg::IDC_L2_LABEL, CHostEditDlg::kPremium},
};

// Cuts blanks at both ends and keeps those inside. A text of blanks alone comes back empty; that
// case returns early because the positions would be npos and the length arithmetic meaningless. It
// also works on GBK bytes, since the second byte of a GBK pair never has the value of a blank.
std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n";
  const std::size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

// The first 48 characters of a UTF-8 text, as GBK.
std::string Cut48(const std::string& utf8) {
  // The cut is made on the GBK bytes, and the result stays GBK for the fixed fields of host_list.
  std::string gbk = Utf8ToGbk(utf8);
  std::size_t chars = 0, i = 0;
  while (i < gbk.size() && chars < 48) {
    // A lead byte counts together with the byte after it, so the cut never splits a pair: 50
    // Chinese characters are 100 bytes, and the walk stops at i = 96. A lead byte with nothing
    // after it counts as one byte, which keeps i within the text.
    i += ((unsigned char)gbk[i] >= 0x81 && i + 1 < gbk.size()) ? 2 : 1;
    ++chars;
  }
  gbk.resize(i);
  return gbk;
}

// The dialog holds its texts in UTF-8 while proxy_settings holds GBK, so each text passes through
// here on its way into a fixed field.
void CopyField(char* field, std::size_t size, const std::string& utf8) {
  CopyGbkField(field, size, Utf8ToGbk(utf8));
}

}  // namespace

// Takes only the four switches from the running settings. The proxy values and the host lists are
// loaded in OnInitDialog, so whatever a caller puts into them before DoModal is overwritten.
CCommSettingsDlg::CCommSettingsDlg(CWnd* parent) : CDialog(IDD, parent), m_lists(new host_list[kRows]) {
  SetInitialSize(560, 470);
  SetTitle("通讯设置");
  autoInfoConnect = g_LoginConfig.AutoConnectIn;
  autoConnectQuotes = g_LoginConfig.AutoLogo;
  autoConnectDs = g_LoginConfig.UseDS;
  findFastest = g_UserSettings.NLB;
}

// Covers every way out, Cancel included; OnOK has already wiped the password by the time it closes
// the dialog.
CCommSettingsDlg::~CCommSettingsDlg() { SecureWipe(&proxyPassword); }

// ---- list operations --------------------------------------------------------

int CCommSettingsDlg::AppendHost(host_list& list, const std::string& nameUtf8, const std::string& addressUtf8,
                                 UINT port) {
  // A negative count is treated as an empty list, so the new entry lands at index 0.
  if (list.count < 0) list.count = 0;
  if (list.count >= kMaxHosts) return -1;
  const int i = list.count++;
  SetHost(list, i, nameUtf8, addressUtf8, port);
  // SetHost leaves weight and extra alone, so they are cleared here; otherwise the new host would
  // take over whatever the slot held before.
  list.weight[i] = 0;
  std::memset(list.extra[i], 0, sizeof list.extra[i]);
  // A list without a primary gets its first entry, which is the new host only if the list was
  // empty. An existing primary is left as it is.
  if (list.primary < 0) list.primary = 0;
  return i;
}

// Overwrites name, address and port of one entry. The index is checked against the capacity and
// not against count, so the caller must see to it that the entry is in use. The port is narrowed
// to 16 bits and has to be within 0 to 65535.
void CCommSettingsDlg::SetHost(host_list& list, int index, const std::string& nameUtf8,
                               const std::string& addressUtf8, UINT port) {
  if (index < 0 || index >= kMaxHosts) return;
  CopyGbkField(list.name[index], sizeof list.name[index], Cut48(nameUtf8));
  // Trimmed before the cut so that leading blanks don't use up the 48 characters, and again after
  // it because the cut may leave a blank at the end.
  CopyGbkField(list.address[index], sizeof list.address[index], Trimmed(Cut48(Trimmed(addressUtf8))));
  list.port[index] = (std::uint16_t)port;
}

// Refuses to take the last host, so a list never becomes empty this way. The same check keeps the
// modulo below from dividing by zero, as count is at least 1 after the removal.
int CCommSettingsDlg::RemoveHost(host_list& list, int sel) {
  if (list.count < 2 || sel < 0 || sel >= list.count) return -1;
  // Closes the gap from sel upwards. Every field has to move, or a host would end up with the
  // port, weight or extra bytes of its neighbour.
  for (int i = sel; i + 1 < list.count; ++i) {
    std::memcpy(list.name[i], list.name[i + 1], sizeof list.name[i]);
    std::memcpy(list.address[i], list.address[i + 1], sizeof list.address[i]);
    list.port[i] = list.port[i + 1];
    list.weight[i] = list.weight[i + 1];
    std::memcpy(list.extra[i], list.extra[i + 1], sizeof list.extra[i]);
  }
  // The slot that fell free at the end still holds a copy of the last host, so it is zeroed.
  const int last = --list.count;
  std::memset(list.name[last], 0, sizeof list.name[last]);
  std::memset(list.address[last], 0, sizeof list.address[last]);
  std::memset(list.extra[last], 0, sizeof list.extra[last]);
  list.port[last] = 0;
  list.weight[last] = 0;
  // With three hosts and the primary at 2, removing 2 leaves count 2 and gives 2 % 2 = 0, the
  // first host. Removing a primary at 1 gives 1 % 2 = 1, the host that moved up into its place.
  // Removing 0 while the primary is 2 makes it 1, the same host as before.
  if (list.primary == sel) list.primary = sel % list.count;
  else if (list.primary > sel) --list.primary;   // it stays on its host
  return sel % list.count;
}

// The stored fields are GBK and are turned back into UTF-8 for the combo box. The index isn't
// checked, so the caller must pass a valid one.
std::string CCommSettingsDlg::HostText(const host_list& list, int index, int nameOnly) {
  const std::string name = GbkToUtf8(FieldText(list.name[index], sizeof list.name[index]));
  if (nameOnly) return " " + name;
  return " " + name + "(" + GbkToUtf8(FieldText(list.address[index], sizeof list.address[index])) + ")";
}

// ---- window -----------------------------------------------------------------

BOOL CCommSettingsDlg::OnInitDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD tab = child | WS_TABSTOP;
  const char* rowLabels[kRows] = {"行情主站:", "资讯主站:", "交易中心:", "扩展行情主站:", "苇航高级主站:"};
  const std::string dsLabel = g_DsOemName + "主站:";
  m_hostGroup.Create("主站", child | BS_GROUPBOX, RECT{6, 4, 554, 190}, this, 0xFFFF);
  for (int r = 0; r < kRows; ++r) {
    // Rows stand 32 apart: the last, r = 4, starts at 24 + 128 = 152 and its combo ends at 176,
    // within the group box that reaches down to 190.
    const int y = 24 + r * 32;
    // The extended-market row takes its label from g_DsOemName; its entry in rowLabels only holds
    // the place so that the other rows match their index.
    m_label[r].Create(r == kExtended ? dsLabel.c_str() : rowLabels[r], child, RECT{14, y + 4, 114, y + 22}, this,
                      kRowIds[r].label);
    // Created without CBS_SORT: the position in the combo must equal the index in m_lists, because
    // every handler uses GetCurSel directly as a list index.
    m_combo[r].Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{116, y, 330, y + 24}, this, kRowIds[r].list);
    m_add[r].Create("添加主站", tab, RECT{336, y, 404, y + 24}, this, kRowIds[r].add);
    m_modify[r].Create("修改主站", tab, RECT{408, y, 476, y + 24}, this, kRowIds[r].modify);
    m_delete[r].Create("删除主站", tab, RECT{480, y, 548, y + 24}, this, kRowIds[r].remove);
  }
  m_proxyGroup.Create("代理", child | BS_GROUPBOX, RECT{6, 196, 554, 330}, this, 0xFFFF);
  m_useProxy.Create("使用代理", tab | BS_AUTOCHECKBOX, RECT{14, 214, 110, 234}, this, IDC_USE_PROXY);
  // WS_GROUP here and on the address label below encloses the three radio buttons, so that
  // checking one clears just the other two.
  m_kind[0].Create("SOCKS4协议", tab | BS_AUTORADIOBUTTON | WS_GROUP, RECT{120, 214, 220, 234}, this, IDC_SOCKS4);
  m_kind[1].Create("SOCKS5协议", tab | BS_AUTORADIOBUTTON, RECT{226, 214, 326, 234}, this, IDC_SOCKS5);
  m_kind[2].Create("HTTP代理", tab | BS_AUTORADIOBUTTON, RECT{332, 214, 432, 234}, this, IDC_HTTP);
  m_addressLabel.Create("代理地址:", child | WS_GROUP, RECT{14, 246, 80, 264}, this, IDC_ADDRESS_LABEL);
  m_address.Create(tab | ES_AUTOHSCROLL, RECT{82, 242, 300, 264}, this, IDC_PROXY_ADDRESS);
  m_portLabel.Create("端口:", child, RECT{310, 246, 350, 264}, this, 0xFFFF);
  m_port.Create(tab | ES_AUTOHSCROLL, RECT{352, 242, 430, 264}, this, IDC_PROXY_PORT);
  m_userLabel.Create("验证用户:", child, RECT{14, 276, 80, 294}, this, IDC_USER_LABEL);
  m_user.Create(tab | ES_AUTOHSCROLL, RECT{82, 272, 230, 294}, this, IDC_PROXY_USER);
  m_passwordLabel.Create("验证密码:", child, RECT{240, 276, 306, 294}, this, IDC_PASSWORD_LABEL);
  m_password.Create(tab | ES_AUTOHSCROLL | ES_PASSWORD, RECT{308, 272, 430, 294}, this, IDC_PROXY_PASSWORD);
  m_test.Create("测试代理", tab, RECT{446, 242, 546, 266}, this, IDC_TEST_PROXY);
  m_selectRelay.Create("选择绿色通道", tab, RECT{446, 272, 546, 296}, this, IDC_SELECT_RELAY);
  m_hint.Create("提示:程序联机期间请勿改变系统时间。", child, RECT{14, 304, 540, 322}, this, IDC_HINT);
  m_autoInfo.Create("自动连接资讯主站", tab | BS_AUTOCHECKBOX, RECT{14, 338, 190, 358}, this, IDC_AUTO_INFO);
  m_fastest.Create("登录时查找最快的主站", tab | BS_AUTOCHECKBOX, RECT{196, 338, 380, 358}, this, IDC_FASTEST);
  m_autoQuotes.Create("自动连接行情主站", tab | BS_AUTOCHECKBOX, RECT{386, 338, 550, 358}, this, IDC_AUTO_QUOTES);
  m_fastChannelBox.Create("启用绿色通道服务", tab | BS_AUTOCHECKBOX, RECT{14, 364, 190, 384}, this, IDC_FAST_CHANNEL);
  m_autoDs.Create(("自动连接" + g_DsOemName + "主站").c_str(), tab | BS_AUTOCHECKBOX, RECT{196, 364, 420, 384}, this,
                  IDC_AUTO_DS);
  m_msgSettings.Create("苇航Zu设置", tab, RECT{14, 430, 110, 456}, this, IDC_MSG_SETTINGS);
  m_loginMode.Create("登录模式设置", tab, RECT{116, 430, 222, 456}, this, IDC_LOGIN_MODE);
  for (BYTE text : {1, 3, 5}) {
    m_msgSettings.SetColor(text, RGB(255, 0, 0), FALSE);
    m_loginMode.SetColor(text, RGB(0, 0, 255), FALSE);
  }
  m_ok.Create("确定", tab | BS_DEFPUSHBUTTON, RECT{380, 430, 460, 456}, this, IDOK);
  m_cancel.Create("取消", tab, RECT{470, 430, 550, 456}, this, IDCANCEL);

  // What the edition offers.
  locked = g_LoginConfig.ForbidOtherHost;
  m_fastChannelBox.ShowWindow(g_KivProxyOffered ? SW_SHOW : SW_HIDE);
  m_msgSettings.ShowWindow(g_LoginConfig.HasVOMA ? SW_SHOW : SW_HIDE);
  m_loginMode.ShowWindow(showLoginMode ? SW_SHOW : SW_HIDE);
  // The messaging program's settings and the login-mode dialog belong to a
  // program and a dialog this build does not have: shown where the edition
  // offers them, but greyed.
  m_msgSettings.EnableWindow(FALSE);
  m_loginMode.EnableWindow(FALSE);
  // Hidden, yet still part of DoDataExchange: autoConnectQuotes goes into the box and comes back
  // unchanged, so Save writes the value it was loaded with.
  m_autoQuotes.ShowWindow(SW_HIDE);
  m_autoDs.ShowWindow(g_DsEnabled && g_Switches.DSAutoStopTicks == 0 ? SW_SHOW : SW_HIDE);

  // The lists: the premium one from memory, the others afresh from the file.
  m_lists[kPremium] = g_L2HostList;
  // All edits are made on these copies, and the running lists are touched only in Save; that is
  // what lets Cancel drop the changes.
  ReadHostLists(&m_lists[kQuotes], &m_lists[kInformation], &m_lists[kTrading], nullptr, &m_lists[kExtended],
                nullptr, 1, g_HomePath + "connect.cfg", 0, 1);
  // Needs locked, which is set further up, to decide on the edit buttons.
  EnableHostEditing(findFastest);
  for (int r = 0; r < kRows; ++r) {
    FillHostCombo(r, 0);
    const host_list& l = m_lists[r];
    // FillHostCombo can't choose an entry on the first filling, as there is no earlier selection
    // to restore, so the primary is selected here. A primary outside the list leaves the combo
    // without a selection.
    if (l.count > 0 && l.primary >= 0 && l.primary < l.count) m_combo[r].SetCurSel(l.primary);
  }

  // The proxy values of the running settings.
  const proxy_settings& ps = g_ProxySettings;
  useProxy = ps.hasProxy ? 1 : 0;
  // A kind outside 0 to 2 has no radio button and falls back to 0, SOCKS4.
  proxyKind = ps.sockType >= 0 && ps.sockType <= 2 ? ps.sockType : 0;
  // Brought into the range that DoDataExchange checks, since a port outside it would be refused on
  // OK although the user never touched it.
  proxyPort = (UINT)std::clamp(ps.port, 0, 65535);
  proxyUser = GbkToUtf8(FieldText(ps.user, sizeof ps.user));
  proxyPassword = GbkToUtf8(FieldText(ps.password, sizeof ps.password));
  proxyAddress = GbkToUtf8(FieldText(ps.ip, sizeof ps.ip));
  fastChannel = ps.fastChannelOn ? 1 : 0;
  relayPrimary = ps.relayPrimary;
  // The base call puts the members into the controls, so they must be loaded before it. OnUseProxy
  // has to come after it, because it reads the check box and not the member.
  const BOOL ok = CDialog::OnInitDialog();
  OnUseProxy();
  if (useProxy) UpdateAuthControls();

  // Rows shown.
  const bool info = g_LoginConfig.Info != 0;
  ShowRow(kInformation, info);
  m_autoInfo.ShowWindow(info ? SW_SHOW : SW_HIDE);
  ShowRow(kTrading, showTrading != 0);
  ShowRow(kPremium, g_Level2Options.engine != 0);
  ShowRow(kExtended, g_DsEnabled != 0);
  return ok;
}

// Affects only what is seen. A hidden row keeps its list and its selection, and Save handles it
// like the others.
void CCommSettingsDlg::ShowRow(int row, bool show) {
  const int cmd = show ? SW_SHOW : SW_HIDE;
  m_label[row].ShowWindow(cmd);
  m_combo[row].ShowWindow(cmd);
  m_add[row].ShowWindow(cmd);
  m_modify[row].ShowWindow(cmd);
  m_delete[row].ShowWindow(cmd);
}

void CCommSettingsDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, IDC_USE_PROXY, useProxy);
  DDX_Check(dx, IDC_AUTO_INFO, autoInfoConnect);
  DDX_Check(dx, IDC_FASTEST, findFastest);
  DDX_Check(dx, IDC_AUTO_QUOTES, autoConnectQuotes);
  DDX_Check(dx, IDC_FAST_CHANNEL, fastChannel);
  DDX_Check(dx, IDC_AUTO_DS, autoConnectDs);
  if (dx->m_bSaveAndValidate) {
    // The radio buttons are read by hand; if none is checked, proxyKind keeps its value.
    for (int k = 0; k < 3; ++k)
      if (m_kind[k].GetCheck() == BST_CHECKED) proxyKind = k;
  } else {
    for (int k = 0; k < 3; ++k) m_kind[k].SetCheck(k == proxyKind ? BST_CHECKED : BST_UNCHECKED);
  }
  DDX_Text(dx, IDC_PROXY_ADDRESS, proxyAddress);
  // When one of these limits is broken on the way in, UpdateData fails, and OnOK and TestProxy
  // stop before they use the values.
  DDV_MaxChars(dx, proxyAddress, 99);
  DDX_Text(dx, IDC_PROXY_PORT, proxyPort);
  DDV_MinMaxUInt(dx, proxyPort, 0, 65535);
  DDX_Text(dx, IDC_PROXY_USER, proxyUser);
  DDV_MaxChars(dx, proxyUser, 99);
  DDX_Text(dx, IDC_PROXY_PASSWORD, proxyPassword);
  DDV_MaxChars(dx, proxyPassword, 99);
}

// Handles the dialog's own buttons here and passes everything else, OK and Cancel among it, to
// CDialog.
LRESULT CCommSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    for (int r = 0; r < kRows; ++r) {
      // Clicks on the premium row are consumed without effect: of that list only the primary can
      // be changed, through the combo.
      if (id == kRowIds[r].add) { if (r != kPremium) AddHost(r); return 0; }
      if (id == kRowIds[r].modify) { if (r != kPremium) ModifyHost(r); return 0; }
      if (id == kRowIds[r].remove) { if (r != kPremium) DeleteHost(r); return 0; }
    }
    switch (id) {
      case IDC_USE_PROXY: OnUseProxy(); return 0;
      case IDC_SOCKS4: OnProxyKind(0); return 0;
      case IDC_SOCKS5: OnProxyKind(1); return 0;
      case IDC_HTTP: OnProxyKind(2); return 0;
      case IDC_FAST_CHANNEL: OnFastChannel(); return 0;
      case IDC_TEST_PROXY: TestProxy(); return 0;
      case IDC_SELECT_RELAY: SelectFastChannel(); return 0;
      case IDC_FASTEST: OnFindFastest(); return 0;
      // Greyed (see OnInitDialog).
      case IDC_MSG_SETTINGS:
      case IDC_LOGIN_MODE: return 0;
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- hosts ------------------------------------------------------------------

void CCommSettingsDlg::FillHostCombo(int row, int selectLast) {
  CComboBox& c = m_combo[row];
  // Must be read before ResetContent, which drops the selection along with the entries.
  const int remembered = c.GetCurSel();
  c.ResetContent();
  const host_list& l = m_lists[row];
  // Addresses are left out where the user may not edit the hosts.
  const int nameOnly = locked || row == kPremium;
  std::size_t longest = 0;
  for (int i = 0; i < std::clamp(l.count, 0, kMaxHosts); ++i) {
    const std::string text = HostText(l, i, nameOnly);
    longest = std::max(longest, Utf8ToGbk(text).size());
    c.AddString(text);
  }
  // The width is reckoned from the GBK byte count, where a Chinese character counts double: a
  // longest entry of 20 bytes gives 130.
  c.SetDroppedWidth((int)((double)longest * 6.5));
  // A remembered position that no longer exists leaves nothing selected; DeleteHost relies on
  // setting its own selection afterwards.
  if (selectLast) c.SetCurSel(c.GetCount() - 1);
  else if (remembered >= 0 && remembered < c.GetCount()) c.SetCurSel(remembered);
}

void CCommSettingsDlg::AddHost(int row) {
  if (locked) return;
  host_list& l = m_lists[row];
  // Checked before the edit dialog opens, so that the user doesn't fill it in for nothing.
  if (l.count >= kMaxHosts) {
    AppMessageBox(GetSafeHwnd(), "主站太多，不能再增加!", MB_ICONINFORMATION);
    return;
  }
  CHostEditDlg dlg(this);
  dlg.adding = 1;
  dlg.listKind = kRowIds[row].editKind;
  dlg.dsOemName = g_DsOemName;
  if (dlg.DoModal() != IDOK) return;
  if (AppendHost(l, dlg.name, dlg.address, dlg.port) < 0) return;
  // Selects the new host, which Save then makes the primary unless the user picks another one.
  FillHostCombo(row, 1);
}

void CCommSettingsDlg::ModifyHost(int row) {
  if (locked) return;
  const int sel = m_combo[row].GetCurSel();
  host_list& l = m_lists[row];
  if (sel < 0 || sel >= l.count) return;
  CHostEditDlg dlg(this);
  dlg.adding = 0;
  dlg.listKind = kRowIds[row].editKind;
  dlg.dsOemName = g_DsOemName;
  dlg.name = GbkToUtf8(FieldText(l.name[sel], sizeof l.name[sel]));
  dlg.address = GbkToUtf8(FieldText(l.address[sel], sizeof l.address[sel]));
  dlg.port = l.port[sel];
  if (dlg.DoModal() != IDOK) return;
  // Weight and extra of the entry survive the change, since SetHost writes only name, address and
  // port.
  SetHost(l, sel, dlg.name, dlg.address, dlg.port);
  FillHostCombo(row, 0);
}

void CCommSettingsDlg::DeleteHost(int row) {
  if (locked) return;
  host_list& l = m_lists[row];
  if (l.count < 2) {
    AppMessageBox(GetSafeHwnd(), "最后一个主站，不能删除!", MB_ICONINFORMATION);
    return;
  }
  const int sel = m_combo[row].GetCurSel();
  if (sel < 0 || sel >= l.count) return;
  if (AppMessageBox(GetSafeHwnd(), "您确定删除该主站吗？", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const int next = RemoveHost(l, sel);
  if (next < 0) return;
  FillHostCombo(row, 0);
  // Replaces the position that FillHostCombo restored. After deleting the last of three hosts,
  // position 2 is gone and next is 0, so the first host gets selected.
  m_combo[row].SetCurSel(next);
}

// The fastest-host search greys whole rows, as the choice is then not the user's. Without it the
// combos stay usable even when locked is set, and only the edit buttons are greyed.
void CCommSettingsDlg::EnableHostEditing(int fastest) {
  for (int r = 0; r < kRows; ++r) {
    m_combo[r].EnableWindow(fastest ? FALSE : TRUE);
    m_label[r].EnableWindow(fastest ? FALSE : TRUE);
    const BOOL edit = (!fastest && !locked && r != kPremium) ? TRUE : FALSE;
    m_add[r].EnableWindow(edit);
    m_modify[r].EnableWindow(edit);
    m_delete[r].EnableWindow(edit);
  }
}

void CCommSettingsDlg::OnFindFastest() {
  findFastest = m_fastest.GetCheck() == BST_CHECKED ? 1 : 0;
  EnableHostEditing(findFastest);
}

// ---- proxy and fast channel -------------------------------------------------

void CCommSettingsDlg::OnUseProxy() {
  useProxy = m_useProxy.GetCheck() == BST_CHECKED ? 1 : 0;
  for (CButton& k : m_kind) k.EnableWindow(useProxy);
  m_address.EnableWindow(useProxy);
  m_addressLabel.EnableWindow(useProxy);
  m_port.EnableWindow(useProxy);
  // Kind 0, SOCKS4, has no password login, so user and password are open only for the other two
  // kinds.
  const BOOL auth = (useProxy && proxyKind != 0) ? TRUE : FALSE;
  m_user.EnableWindow(auth);
  m_password.EnableWindow(auth);
  m_userLabel.EnableWindow(auth);
  m_passwordLabel.EnableWindow(auth);
  m_test.ShowWindow(fastChannel || useProxy ? SW_SHOW : SW_HIDE);
  // With a single relay there is nothing to choose, so the button appears from two upwards.
  m_selectRelay.ShowWindow(fastChannel && g_ProxySettings.relayCount > 1 ? SW_SHOW : SW_HIDE);
}

void CCommSettingsDlg::OnProxyKind(int kind) {
  proxyKind = kind;
  for (int k = 0; k < 3; ++k) m_kind[k].SetCheck(k == kind ? BST_CHECKED : BST_UNCHECKED);
  // Each click on a kind puts its usual port in place, 80 for HTTP and 1080 for SOCKS, and
  // replaces a port the user typed.
  proxyPort = kind == 2 ? 80 : 1080;
  SetDlgItemInt(IDC_PROXY_PORT, (int)proxyPort);
  UpdateAuthControls();
}

// Goes by the kind alone and ignores useProxy, so it may be called only while the proxy is
// switched on; OnUseProxy checks both.
void CCommSettingsDlg::UpdateAuthControls() {
  const BOOL auth = proxyKind != 0 ? TRUE : FALSE;
  m_user.EnableWindow(auth);
  m_password.EnableWindow(auth);
  m_userLabel.EnableWindow(auth);
  m_passwordLabel.EnableWindow(auth);
}

void CCommSettingsDlg::OnFastChannel() {
  // Takes effect only after the question below: a refusal puts both the value and the box back to
  // off.
  fastChannel = m_fastChannelBox.GetCheck() == BST_CHECKED ? 1 : 0;
  if (fastChannel) {
    const int answer = AppMessageBox(
        GetSafeHwnd(),
        "绿色代理通道适用于办公网内由于上网端口限制不能使用本软件的情况,\r\n如果通过代理上网的话,在打开绿色通道时,"
        "也需要设置代理服务器地址,\r\n绿色代理方式会造成网络延时,如不是万不得己,请不要选用.\r\n如果使用后不能连接主站,"
        "请关闭此选项.\r\n确定使用吗?",
        MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK) {
      fastChannel = 0;
      m_fastChannelBox.SetCheck(BST_UNCHECKED);
    } else {
      SelectFastChannel();
    }
  }
  // Comes after the question, since the answer decides whether the two buttons are shown.
  m_test.ShowWindow(fastChannel || useProxy ? SW_SHOW : SW_HIDE);
  m_selectRelay.ShowWindow(fastChannel && g_ProxySettings.relayCount > 1 ? SW_SHOW : SW_HIDE);
}

void CCommSettingsDlg::SelectFastChannel() {
  const proxy_settings& ps = g_ProxySettings;
  // Keeps the loop within ten relays whatever the stored count says.
  const int count = std::clamp<int>(ps.relayCount, 0, 10);
  if (count < 2) return;
  CSelectListDlg dlg(this);
  dlg.titleText = "请选择合适的绿色通道服务器:";
  for (int i = 0; i < count; ++i) {
    const std::string_view desc = FieldText(ps.relayDesc[i], sizeof ps.relayDesc[i]);
    // A relay without a description is listed by its IP address.
    dlg.AddItem(GbkToUtf8(desc.empty() ? FieldText(ps.relayIp[i], sizeof ps.relayIp[i]) : desc));
  }
  dlg.selected = relayPrimary;
  if (dlg.DoModal() != IDOK) return;
  // Changes only the dialog's own value; g_ProxySettings gets it in Save. A selection outside the
  // list counts as the first relay.
  relayPrimary = dlg.selected >= 0 && dlg.selected < count ? dlg.selected : 0;
}

void CCommSettingsDlg::TestProxy() {
  const int sel = m_combo[kQuotes].GetCurSel();
  const host_list& hq = m_lists[kQuotes];
  if (sel < 0 || sel >= hq.count) {
    AppMessageBox(GetSafeHwnd(), "没有选中行情主站", MB_ICONERROR);
    return;
  }
  if (!UpdateData(TRUE)) return;
  // The test runs on a copy filled with the values as typed, so the running proxy settings stay as
  // they are, whatever the outcome.
  proxy_settings ps = g_ProxySettings;
  ps.hasProxy = useProxy;
  ps.sockType = (std::int8_t)proxyKind;
  ps.port = (std::int32_t)proxyPort;
  CopyField(ps.ip, sizeof ps.ip, proxyAddress);
  CopyField(ps.user, sizeof ps.user, proxyUser);
  CopyField(ps.password, sizeof ps.password, proxyPassword);
  ps.fastChannelOn = fastChannel;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp doesn't
  // allow: with relayCount 0 the bounds are 0 and 0, with 3 they are 0 and 2.
  ps.relayPrimary = (std::int8_t)std::clamp(relayPrimary, 0, std::max(0, ps.relayCount - 1));
  // The field is copied into a string because the call needs a terminated text.
  const std::string address(FieldText(hq.address[sel], sizeof hq.address[sel]));
  const SOCKET s = DirectConnect(ps, address.c_str(), hq.port[sel], 5000);
  // The copy holds the password in plain form, so it is wiped before the result is looked at, on
  // success and failure alike.
  WipeProxyPassword(&ps);
  if (s != INVALID_SOCKET) {
    CloseSocket(s);
    AppMessageBox(GetSafeHwnd(), "测试结果:通过代理连接成功.", MB_ICONINFORMATION);
  } else {
    AppMessageBox(GetSafeHwnd(), "测试结果:通过代理不能连接到当前行情主站.", MB_ICONWARNING);
  }
}

// ---- saving -----------------------------------------------------------------

void CCommSettingsDlg::OnOK() {
  // A value outside the limits keeps the dialog open and nothing is saved.
  if (!UpdateData(TRUE)) return;
  // The settings hold for this run either way; a file that could not take
  // them keeps its old lines.
  if (!Save()) AppMessageBox(GetSafeHwnd(), "通讯设置未能全部存盘,未能写入的文件保持原样!", MB_ICONWARNING);
  SecureWipe(&proxyPassword);
  EndDialog(IDOK);
}

bool CCommSettingsDlg::Save() {
  // The single writes below don't check their results; a failure shows only as a change of this
  // counter, compared at the end.
  const unsigned failuresBefore = ProfileWriteFailures();
  // 1. The selected entries become the primaries.
  for (int r = 0; r < kRows; ++r) {
    const int sel = m_combo[r].GetCurSel();
    // The selection decides here and overrides the primary that RemoveHost worked out. A row
    // without a selection keeps the primary it had.
    if (sel >= 0 && sel < m_lists[r].count) m_lists[r].primary = sel;
  }
  // 2. The running settings.
  proxy_settings& ps = g_ProxySettings;
  ps.hasProxy = useProxy ? 1 : 0;
  ps.sockType = (std::int8_t)std::clamp(proxyKind, 0, 2);
  ps.port = (std::int32_t)proxyPort;
  CopyField(ps.user, sizeof ps.user, proxyUser);
  CopyField(ps.password, sizeof ps.password, proxyPassword);
  CopyField(ps.ip, sizeof ps.ip, proxyAddress);
  // Stays off where the edition doesn't offer the fast channel, even if it was on in the loaded
  // settings.
  ps.fastChannelOn = fastChannel && g_KivProxyOffered ? 1 : 0;
  ps.relayPrimary = (std::int8_t)std::clamp(relayPrimary, 0, std::max(0, ps.relayCount - 1));
  // Set before any file is written, so the choices apply to this run even if a write fails.
  g_LoginConfig.AutoConnectIn = autoInfoConnect;
  g_LoginConfig.AutoLogo = autoConnectQuotes;
  g_LoginConfig.UseDS = autoConnectDs;
  g_UserSettings.NLB = findFastest;
  const std::string cfg = g_HomePath + "connect.cfg";
  const std::string syscomm = g_PrivatePath + "syscomm.ini";
  // 3.-5. The files: the proxy password goes to the secret store only.
  WritePrivateProfileString("Other", "NLB", findFastest ? "1" : "0", syscomm.c_str());
  WriteProxySettings(ps, (g_PrivatePath + "usercomm.ini").c_str());
  WritePrivateProfileString("Other", "AutoConnectIn", autoInfoConnect ? "1" : "0", cfg.c_str());
  WritePrivateProfileString("Other", "AutoLogo", autoConnectQuotes ? "1" : "0", cfg.c_str());
  WritePrivateProfileString("Other", "UseDS", autoConnectDs ? "1" : "0", syscomm.c_str());
  // 6. The lists with their primaries.
  WriteHostLists(&m_lists[kQuotes], &m_lists[kInformation], &m_lists[kTrading], nullptr, &m_lists[kExtended],
                 nullptr, 1, cfg);
  // 7. The running lists.
  g_HqHostList = m_lists[kQuotes];
  g_DsHostList = m_lists[kExtended];
  // Only the primary goes back, as the premium list itself can't be edited here. The information
  // and trading lists are written to the file but not copied to a running list.
  g_L2HostList.primary = m_lists[kPremium].primary;
  char buf[16];
  // A list without a primary is written as entry 0: -1 becomes "0" in the file while the running
  // value stays -1.
  std::snprintf(buf, sizeof buf, "%d", std::max(0, g_L2HostList.primary));
  WritePrivateProfileString("OTHERHOST", "L2PrimaryHost", buf, cfg.c_str());
  return ProfileWriteFailures() == failuresBefore;
}
