// The login window: creation, initialisation, layout, skin, painting and
// the commands of its buttons and fields.
#include "shell/login_dlg.h"
#include "shell/l2_set_dlg.h"
#include "shell/comm_settings_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "controls/gdi_helper.h"
#include "controls/resource.h"
#include "controls/soft_keyboard.h"
#include "net/host_list.h"
#include "shell/link_opener.h"
#include "shell/speed_test_dlg.h"
#include "net/hq_connection.h"
#include "net/session_thread.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/login_cache.h"
#include "shell/login_config.h"
#include "shell/outside_modules.h"
#include "common/state/shell_state.h"
#include "shell/terminal_app.h"
#include "shell/user_settings.h"

namespace {

// A plain function cannot carry an object pointer, so LoginDisconnectHandler finds the dialog
// here. Start sets it; EndDialog or the destructor clears it, but only if it still points to that
// same dialog.
CLoginDlg* g_runningLogin = nullptr;   // the login window while it runs
constexpr const char kVersion[] = "5.66";

// A value of the skin's colour table ("KEY=0x00BBGGRR" lines), def when missing.
COLORREF SkinColor(const char* key, COLORREF def) {
  std::string_view text;
  {
    // The inner block ends the module scope straight after the lookup. The text is a view, not a
    // copy, and the parsing below still reads it, so the resource bytes must stay valid past the
    // scope.
    CResourceScope scope(g_SkinModule);
    text = SearchResourceData("IDR_COLOR", RT_HTML);
  }
  // The equals sign is part of the key, so a key that is merely the beginning of a longer one does
  // not match it: "LOGODLG_SELBT=" does not match the line "LOGODLG_SELBT_N=0x10".
  const std::string k = std::string(key) + "=";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // The key must start in the first column. A line with nothing after the equals sign is passed
    // over, so the search goes on and may end with the default.
    if (line.size() > k.size() && line.substr(0, k.size()) == k) {
      std::string v(line.substr(k.size()));
      // strtoul stops at the first character that is no digit, so a trailing carriage return does
      // no harm. The value is hexadecimal only with a lower-case prefix: "0x10" gives 16, "10"
      // gives 10.
      return (COLORREF)std::strtoul(v.c_str(), nullptr, v.rfind("0x", 0) == 0 ? 16 : 10);
    }
    pos = end + 1;
  }
  return def;
}

// The four numbers are added to the edges, so a shrink needs positive left and top but negative
// right and bottom values: {10,10,50,30} with 1, 1, -1, -1 gives {11,11,49,29}.
RECT R(const RECT& r, int dl = 0, int dt = 0, int dr = 0, int db = 0) {
  return RECT{r.left + dl, r.top + dt, r.right + dr, r.bottom + db};
}

// A null widget is ignored, and a rectangle whose right or bottom lies before its left or top
// becomes a zero size instead of a negative one.
void Place(QWidget* w, const RECT& r) {
  if (!w) return;
  w->setGeometry(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
}

void Place(CWnd& w, const RECT& r) { w.MoveWindow(&r); }

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }

std::string ProgramTitle() { return g_SystemTitle; }

}  // namespace

// Only the flags are set here. The native window and its children come into being in Start, so no
// control may be used before that.
CLoginDlg::CLoginDlg(int startup, int tradingOnly) : m_startup(startup), m_tradingOnly(tradingOnly), m_account(1) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowModality(Qt::ApplicationModal);
}

// Does the release of EndDialog again for a window destroyed without it. Each global is compared
// first, so a value that another window has put there in the meantime is kept. g_AnswerWnd is
// released here alone; EndDialog leaves it set.
CLoginDlg::~CLoginDlg() {
  if (g_ConnectDlg.load() == GetSafeHwnd()) g_ConnectDlg = nullptr;
  if (g_AnswerWnd.load() == GetSafeHwnd()) g_AnswerWnd = nullptr;
  if (g_runningLogin == this) {
    g_runningLogin = nullptr;
    SetHqDisconnectHandler(m_previousDisconnectHandler);
  }
}

// An unknown id yields one shared, never created button instead of a null, so callers can chain
// calls without a check. Whatever is set on that button is seen by the next caller with an unknown
// id.
CSkinButton& CLoginDlg::Button(UINT id) {
  for (auto& b : m_buttons)
    if (b->GetNotifyId() == id) return *b;
  static CSkinButton none;
  return none;
}

// The mode lives in the shared switches, not in the dialog, so it outlasts the window. Mode 1 is
// quotes only; modes 0 and 2 include a trading login.
int CLoginDlg::LoginMode() const { return g_Switches.EmbedTabSel; }

namespace {

// While the dialog runs, a lost link goes to it (the disconnect handling of
// the login): the failure message, then the try on the next host.
void LoginDisconnectHandler(int index) {
  // A link other than the first is only marked as offline; the login does not react to it.
  if (index != 0) {
    g_DsOnline = 0;
    return;
  }
  g_Online = 0;
  // The answer of the sent message decides: 0 asks for the next host. That request is posted, so
  // the next try begins after this handler has returned and not inside it.
  if (g_runningLogin && g_LoginInProgress) {
    // 1: the login starts again by itself on the same host.
    if (::SendMessage(g_runningLogin->GetSafeHwnd(), UM_LOGIN_CONNECT_FAILED, 0, 0) == 0)
      ::PostMessage(g_runningLogin->GetSafeHwnd(), UM_LOGIN_TRY_NEXT_HOST, 0, 0);
  } else if (g_runningLogin) {
    ::SendMessage(g_runningLogin->GetSafeHwnd(), UM_LOGIN_CONNECT_FAILED, 1, 0);
  }
}
}  // namespace

HWND RunningLoginWindow() { return g_runningLogin ? g_runningLogin->GetSafeHwnd() : nullptr; }

// Creates the window, registers it for messages and link losses, fills it and shows it last. The
// handles and the disconnect handler are in place before OnInitDialog runs. Without DoModal the
// caller gets a running window whose result is stored by EndDialog.
BOOL CLoginDlg::Start() {
  RECT r{0, 0, 420, 300};
  if (!Create(ProgramTitle().c_str(), WS_POPUP, r, nullptr, 11001)) return FALSE;
  g_ConnectDlg = GetSafeHwnd();
  g_AnswerWnd = GetSafeHwnd();
  g_runningLogin = this;
  // Must be read before the new handler is set, otherwise EndDialog would put this dialog's own
  // handler back and the former one would be lost.
  m_previousDisconnectHandler = GetHqDisconnectHandler();
  SetHqDisconnectHandler(&LoginDisconnectHandler);
  OnInitDialog();
  // Centred on the screen (no owner), painted before it shows.
  PlaceTopLevel(this, nullptr);
  ShowTopLevelPainted(this);
  raise();
  activateWindow();
  return TRUE;
}

// Runs a local event loop until EndDialog quits it. If the dialog has already ended during Start,
// the loop is skipped, since nothing would be left to quit it. A window that cannot be created
// counts as cancelled.
int CLoginDlg::DoModal() {
  if (!Start()) return IDCANCEL;
  if (!m_ended) {
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
  }
  return m_result;
}

// Ends the dialog once; a second call returns at once, so the first result stands. The window is
// only hidden here, and the object lives on until its owner destroys it, which lets DoModal still
// read the result.
void CLoginDlg::EndDialog(int result) {
  if (m_ended) return;
  m_ended = true;
  m_result = result;
  KillTimer(256);
  KillTimer(257);
  KillTimer(7);
  if (g_ConnectDlg.load() == GetSafeHwnd()) g_ConnectDlg = nullptr;
  if (g_runningLogin == this) {
    g_runningLogin = nullptr;
    SetHqDisconnectHandler(m_previousDisconnectHandler);
  }
  if (m_softKeyboard) SoftKey_Close();
  m_softKeyboard = nullptr;
  // The secrets typed here do not outlive the window.
  m_password.SetWindowText("");
  m_third.SetWindowText("");
  m_regPass->clear();
  SecureWipe(&m_premiumPassword);
  hide();
  // The pointer is null when the dialog was begun through Start alone or ends before the loop
  // runs; then the stored m_ended flag is all that is needed.
  if (m_loop) m_loop->quit();
}

void CLoginDlg::SetStatusText(const std::string& text) {
  m_status = text;
  InvalidateRect(&m_statusRect, TRUE);
}

// Creates all the children with empty or provisional rectangles; OnInitDialog gives them their
// places and contents later. The combos come after the buttons and edit fields, so handlers that
// may run early test m_typeCombo for null first.
int CLoginDlg::OnCreate() {
  CResourceScope scope(g_SkinModule);
  // The window takes the size and shape of its skin picture.
  if (LoadSkinBitmap("IDB_LOGODLG_WND", &m_background)) {
    const SIZE s = m_background.GetBitmapSize();
    resize(s.cx, s.cy);
    CRgn rgn;
    BitmapToRegion(m_background, RGB(0, 255, 0), 0, 0, &rgn);
    SetWindowRgn(&rgn, FALSE);
  }
  const interface_options& o = g_InterfaceOptions;
  struct ButtonDef {
    UINT id;
    std::string text;
    int type;
  };
  const ButtonDef defs[] = {
      {IDOK, "登 录", 0},        {IDC_OFFLINE, "脱 机", 0},       {IDCANCEL, "取 消", 0},
      {IDC_COMM_SETTINGS, "通讯设置", 0}, {IDC_HELP_BT, "使用指南", 0}, {IDC_SYSTEST, o.SysTestCaption, 0},
      {IDC_OTHER_BT, o.OtherBtCaption, 0}, {IDC_MODE0, o.Sel1Caption, 0}, {IDC_MODE1, o.Sel2Caption, 0},
      {IDC_MODE2, o.Sel3Caption, 0},  {IDC_CLOSE_BT, "", 0},          {IDC_SOFTKEY, "", 0},
      {IDC_KEY_BT, "", 0},
  };
  // The order of the suffixes is the slot order handed to LoadBitmapsByName: for "IDB_LOGOBT" slot
  // 0 is IDB_LOGOBT_N_L and slot 8 is IDB_LOGOBT_O_BK. Buttons with a single picture per group
  // fill just slots 2, 5 and 8 below. The list is returned as a copy, so the next call does not
  // change an earlier result.
  auto names = [](const std::string& prefix) {
    static std::vector<std::string> keep;
    keep.clear();
    for (const char* s : {"_N_L", "_N_R", "_N_BK", "_D_L", "_D_R", "_D_BK", "_O_L", "_O_R", "_O_BK"}) keep.push_back(prefix + s);
    return keep;
  };
  // The white option wins when both are set, and without either the text is black. A COLORREF
  // holds blue, green, red from the high byte down, so 0xFFFFDC is red DC, green FF, blue FF.
  COLORREF text = 0;
  if (o.WhiteBtnForeColor) text = 0xFFFFDC;
  else if (o.YellowBtnForeColor) text = 0x29D8E2;
  for (const ButtonDef& d : defs) {
    auto b = std::make_unique<CSkinButton>(d.id, d.text, d.type);
    b->Create(d.text.c_str(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, d.id);
    const char* nine[9] = {};
    std::vector<std::string> n;
    if (d.id == IDC_MODE0 || d.id == IDC_MODE1 || d.id == IDC_MODE2) {
      n = names("IDB_LOGOSELBT");
      b->SetTextColors(SkinColor("LOGODLG_SELBT_N", 0), SkinColor("LOGODLG_SELBT_D", 0), SkinColor("LOGODLG_SELBT_O", 0));
    } else if (d.id == IDC_CLOSE_BT) {
      n = {"", "", "IDB_BT_CLOSE_N", "", "", "IDB_BT_CLOSE_D", "", "", "IDB_BT_CLOSE_O"};
    } else if (d.id == IDC_SOFTKEY) {
      // This picture set has no third state of its own, so the last slot repeats the normal
      // picture. The same goes for the key button below.
      n = {"", "", "IDB_LOGOBT_KEYBOARD_N", "", "", "IDB_LOGOBT_KEYBOARD_D", "", "", "IDB_LOGOBT_KEYBOARD_N"};
    } else if (d.id == IDC_KEY_BT) {
      n = {"", "", "IDB_LOGOBT_KEY_N", "", "", "IDB_LOGOBT_KEY_D", "", "", "IDB_LOGOBT_KEY_N"};
    } else {
      const bool small = d.id == IDC_COMM_SETTINGS || d.id == IDC_HELP_BT || d.id == IDC_SYSTEST || d.id == IDC_OTHER_BT;
      n = names(small && o.UseBtn2Back ? "IDB_LOGOBT2" : "IDB_LOGOBT");
      b->SetTextColors(text, text, text);
    }
    // The array holds pointers into the strings of n, so n must neither change nor go away before
    // LoadBitmapsByName returns. An empty name becomes null, meaning no picture for that slot.
    for (int i = 0; i < 9; ++i) nine[i] = n[i].empty() ? nullptr : n[i].c_str();
    b->LoadBitmapsByName(nine);
    // The focus frame of the login window's buttons.
    b->SetFocusPainter([](CSkinButton* self, CDC* dc, const RECT& rc) {
      if (!self->hasFocus()) return;
      // Two frames of one pixel lie inside each other. On a button of 80 by 24 the outer one runs
      // along {1,1,79,23} and the inner one along {2,2,78,22}.
      RECT r = R(rc, 1, 1, -1, -1);
      CBrush outer(0x68E7E5), inner(0x2DB2F3);
      dc->FrameRect(&r, &outer);
      r = R(r, 1, 1, -1, -1);
      dc->FrameRect(&r, &inner);
    });
    m_buttons.push_back(std::move(b));
  }
  // These calls find their buttons through m_buttons, so they must come after the loop that fills
  // it.
  Button(IDC_MODE0).Init(IDC_MODE0, o.Sel1Caption, CSkinButton::kPush, 0, 1, RGB(0, 255, 0));
  Button(IDC_MODE1).Init(IDC_MODE1, o.Sel2Caption, CSkinButton::kPush, 0, 1, RGB(0, 255, 0));
  Button(IDC_MODE2).Init(IDC_MODE2, o.Sel3Caption, CSkinButton::kPush, 0, 1, RGB(0, 255, 0));

  // The template's status label and its two links stay hidden.
  m_statusLabel.Create("", WS_CHILD, RECT{0, 0, 100, 16}, this, IDC_STATUS_LABEL);
  m_registerLink.Create("注册新用户", WS_CHILD, RECT{0, 0, 80, 16}, this, IDC_REGISTER_LINK);
  m_speedLink.Create("主站测速", WS_CHILD, RECT{0, 0, 80, 16}, this, IDC_SPEED_LINK);

  m_account.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, this, IDC_ACCOUNT);
  // A starting value; OnLoginTypeChanged sets the limit again for each login type.
  m_account.Edit().SetLimitText(30);
  // The first argument lists the styles to remove, the second those to add. The account field
  // therefore loses its masking, and the password field below keeps it.
  m_account.Edit().ModifyStyle(CSafeEdit::kPassword | CSafeEdit::kBorder | CSafeEdit::kOwnFont, 0, FALSE);
  m_password.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, this, IDC_PASSWORD);
  m_password.SetLimitText(o.LogoMaxPassordLen);
  m_password.ModifyStyle(CSafeEdit::kBorder | CSafeEdit::kOwnFont, 0, FALSE);
  m_third.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, this, IDC_THIRD);
  m_third.SetLimitText(o.LogoMaxAuthPassLen);
  m_third.ModifyStyle(CSafeEdit::kBorder | CSafeEdit::kOwnFont, 0, FALSE);

  m_typeCombo = new QComboBox(this);
  m_branchCombo = new QComboBox(this);
  m_methodCombo = new QComboBox(this);
  m_hostCombo = new QComboBox(this);
  for (QComboBox* c : {m_typeCombo, m_branchCombo, m_methodCombo, m_hostCombo}) c->setFont(QFont(c->font().family(), 9));
  m_typeCombo->setObjectName("loginType");
  m_hostCombo->setObjectName("host");
  m_fastest = new QCheckBox(QString::fromUtf8("登录时查找最快的主站"), this);
  m_fastest->hide();
  m_saveAccount = new QCheckBox(this);
  m_protectAccount = new QCheckBox(this);
  m_savePass = new QCheckBox(QString::fromUtf8("记住密码"), this);
  m_savePass->hide();
  m_regUser = new QLineEdit(this);
  m_regUser->setMaxLength(49);
  m_regUser->hide();
  m_regPass = new QLineEdit(this);
  m_regPass->setMaxLength(19);
  m_regPass->setEchoMode(QLineEdit::Password);
  m_regPass->hide();
  m_style1 = new QRadioButton(QString::fromUtf8("传统风格"), this);
  m_style2 = new QRadioButton(QString::fromUtf8("超强风格"), this);
  m_style1->hide();
  m_style2->hide();
  m_progress = new QProgressBar(this);
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);

  // A chosen host takes effect at once by becoming the primary of the shared list. The range test
  // drops the -1 that Qt reports when the combo is emptied.
  QObject::connect(m_hostCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [](int i) {
    if (i >= 0 && i < g_HqHostList.count) g_HqHostList.primary = i;
  });
  QObject::connect(m_typeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { OnLoginTypeChanged(); });
  QObject::connect(m_methodCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                   [this](int) { OnSecurityMethodChanged(0); });
  // Qt sends clicked for the user's own click but not for toggle() or setChecked(). Code that
  // switches the box by program, as mouseReleaseEvent does for the painted label, has to refill
  // the account list itself.
  QObject::connect(m_protectAccount, &QCheckBox::clicked, this, [this](bool) { FillAccountList(m_protectAccount->isChecked()); });
  // Unlike clicked, toggled is also sent when setChecked changes the state. OnInitDialog therefore
  // runs this when it restores the flag, and sets the host combo's enabled state again afterwards
  // to take a reconnect into account.
  QObject::connect(m_fastest, &QCheckBox::toggled, this, [this](bool on) {
    g_UserSettings.NLB = on ? 1 : 0;
    m_hostCombo->setEnabled(!on);
  });
  // Down and Enter from the login-type combo move on to the account.
  m_typeCombo->installEventFilter(this);
  // Needs the buttons, the fields and the combos, so it stands at the end of the creation.
  SetLoginButtons();
  return 0;
}

// Reads the skin's position text into 26 rectangles, each given as left, top, width and height.
// The old ones are cleared first, so a skin without the text leaves empty rectangles after the
// message.
void CLoginDlg::ApplyLayout() {
  for (RECT& r : m_layout) r = RECT{};
  std::string_view text;
  {
    CResourceScope scope(g_SkinModule);
    text = SearchResourceData("IDR_POSITION2_LOGODLG", RT_HTML);
  }
  if (text.empty()) {
    AppMessageBox(GetSafeHwnd(), "资源文件不匹配!", MB_ICONWARNING);
    return;
  }
  // All white space goes, line breaks included, so a comma must stand between the last number of
  // one line and the first of the next: "10", line break, "20" would be read as 1020.
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') clean += c;
  // Numbers that the text does not give stay 0, which makes the remaining rectangles empty;
  // numbers after the 104th are ignored. An empty item between two commas also counts as 0 and
  // keeps its place.
  int v[104] = {};
  int n = 0;
  std::size_t pos = 0;
  while (n < 104 && pos <= clean.size()) {
    std::size_t comma = clean.find(',', pos);
    if (comma == std::string::npos) comma = clean.size();
    v[n++] = std::atoi(clean.substr(pos, comma - pos).c_str());
    pos = comma + 1;
  }
  // Width and height become right and bottom: 20, 40, 100, 18 gives {20,40,120,58}.
  for (int i = 0; i < 26; ++i)
    m_layout[i] = RECT{v[i * 4], v[i * 4 + 1], v[i * 4] + v[i * 4 + 2], v[i * 4 + 1] + v[i * 4 + 3]};
  if (g_OrderSite.branchComboLeft) std::swap(m_layout[5], m_layout[6]);
}

// Puts every control into its slot of m_layout. It needs ApplyLayout before it, and also
// ReadLoginTypes, since g_AnySecurityMethod decides where the third field and the host combo go.
void CLoginDlg::PlaceControls() {
  const interface_options& o = g_InterfaceOptions;
  const RECT* L = m_layout;
  if (!o.HideCloseBt) Place(Button(IDC_CLOSE_BT), L[0]);
  else Button(IDC_CLOSE_BT).ShowWindow(SW_HIDE);
  // The help text gets 240 pixels ending 10 pixels before the close button: with the button at 400
  // it runs from 150 to 390.
  m_lblHelp.SetRect(L[0].left - 250, L[0].top, L[0].left - 10, L[0].top + 20);
  const UINT modes[3] = {IDC_MODE0, IDC_MODE1, IDC_MODE2};
  for (int i = 0; i < 3; ++i) {
    CSkinButton& b = Button(modes[i]);
    // A mode without a caption is not offered. The button is hidden but stays in m_buttons, so the
    // check and enable calls elsewhere still find it.
    if (b.GetText().empty() || o.NoSwitchInLogo || m_tradingOnly) {
      Place(b, RECT{});
      b.ShowWindow(SW_HIDE);
    } else {
      Place(b, L[1 + i]);
    }
  }
  m_lblMode.SetRect(L[4]);
  m_lblAccount.SetRect(L[7]);
  Place(m_account, L[8]);
  Place(m_saveAccount, L[9]);
  // The skin has no slot for this box: it takes that of the remember-account box, moved up by 28
  // pixels. Its label is moved by the same amount to stay beside it.
  Place(m_protectAccount, R(L[9], 0, -28, 0, -28));
  m_lblSaveAccount.SetRect(L[10]);
  m_lblProtect.SetRect(R(L[10], 0, -28, 0, -28));
  m_lblPassword.SetRect(L[11]);
  // The field is one pixel smaller on each side than its slot, which leaves room for the frame
  // that Paint draws around it.
  Place(m_password, R(L[12], 1, 1, -1, -1));
  Place(Button(IDC_SOFTKEY), L[13]);
  m_lblMethod.SetRect(L[14]);
  Place(Button(IDC_KEY_BT), L[17]);
  Place(Button(IDOK), L[18]);
  Place(Button(IDC_OFFLINE), L[19]);
  Place(Button(IDCANCEL), L[20]);
  Place(Button(IDC_COMM_SETTINGS), L[21]);
  if (o.NoHelpBtnInLogo) Button(IDC_HELP_BT).ShowWindow(SW_HIDE);
  else Place(Button(IDC_HELP_BT), L[22]);
  Place(Button(IDC_SYSTEST), L[23]);
  m_statusRect = L[24];
  if (o.OtherBtCaption.empty()) Button(IDC_OTHER_BT).ShowWindow(SW_HIDE);
  else Place(Button(IDC_OTHER_BT), L[25]);
  // The bar covers the lowest three pixels of the status line: a status slot from 200 to 220 gives
  // a bar from 217 to 220.
  Place(m_progress, R(L[24], 0, RectHeight(L[24]) - 3, 0, 0));

  // The third field: beside the security combo when methods are offered,
  // else in the combo's place as the verification-code field.
  RECT third = R(L[16], 1, 1, -1, -1);
  RECT host;
  if (g_AnySecurityMethod) {
    Place(m_methodCombo, L[15]);
    m_methodCombo->show();
    m_lblMethod.SetText("安全方式");
    // The right edge is at least 140 pixels past slot 16 and the left edge 70 past it, so the
    // combo is never narrower than 70. With slot 16 ending at 300 and the status line at 400 it
    // runs from 370 to 440.
    host = RECT{L[16].right + 70, L[16].top, std::max<LONG>(L[24].right, L[16].right + 140), L[16].bottom};
    m_lblHost.SetRect(L[16].right + 8, L[16].top, L[16].right + 68, L[16].bottom);
  } else {
    m_methodCombo->hide();
    Place(m_methodCombo, RECT{-400, -400, -300, -380});
    m_lblMethod.SetText("验 证 码");
    // Takes the corner of the combo's slot but the width and height of slot 16, again one pixel
    // inside for the painted frame.
    third = RECT{L[15].left + 1, L[15].top + 1, L[15].left + RectWidth(L[16]) - 1, L[15].top + RectHeight(L[16]) - 1};
    host = RECT{L[15].left, L[16].top, L[8].right, L[16].bottom};
    m_lblHost.SetRect(L[14].left, L[16].top + 2, L[14].right, L[16].bottom + 2);
  }
  Place(m_third, third);
  // The painted code starts 4 pixels right of the field and is 56 wide; a field ending at 300
  // gives 304 to 360.
  m_codeRect = RECT{third.right + 4, third.top - 1, third.right + 60, third.bottom + 1};
  m_lblCode.SetRect(m_codeRect);
  m_lblPremium.SetRect(third.right + 4 + o.L2Cfg_Shift_left, third.bottom + 14 + o.L2Cfg_Shift_top,
                       third.right + 90 + o.L2Cfg_Shift_right, third.bottom + 30 + o.L2Cfg_Shift_bottom);
  Place(m_hostCombo, host);
  m_lblHost.SetText("行情主站");
}

// The tests run from weak to strong: login type 29 overrides the query wording, which overrides
// the default. Since the type matters, this must run again whenever the type or CXMode changes.
void CLoginDlg::RefreshPasswordLabel() {
  std::string label = "交易密码";
  if (g_LoginConfig.CXMode) label = "查询密码";
  if (SelectedLoginTypeCode() == 29) label = "服务密码";
  m_lblPassword.SetText(label);
}

void CLoginDlg::FillCombos() {
  // The signals must be blocked while the lists are rebuilt. Adding the first host would otherwise
  // select row 0 and make it the primary before the real one is looked up below. The price is that
  // no change handler runs here, so OnInitDialog calls them itself.
  QSignalBlocker b1(m_hostCombo), b2(m_typeCombo), b3(m_branchCombo), b4(m_methodCombo);
  m_hostCombo->clear();
  for (int i = 0; i < g_HqHostList.count; ++i) {
    // The text is stored as GBK in fixed fields and converted for Qt. A host without a name is
    // shown by its address instead of being left out, because the row number must equal the index
    // in the host list.
    std::string name = GbkToUtf8(FieldText(g_HqHostList.name[i], 50));
    if (name.empty()) name = GbkToUtf8(FieldText(g_HqHostList.address[i], 50));
    m_hostCombo->addItem(Q(name));
  }
  if (g_HqHostList.primary >= 0 && g_HqHostList.primary < g_HqHostList.count)
    m_hostCombo->setCurrentIndex(g_HqHostList.primary);

  m_typeCombo->clear();
  for (int i = 0; i < g_OrderSite.typeCount; ++i)
    m_typeCombo->addItem(Q(GbkToUtf8(FieldText(g_OrderSite.typeNames[i], 32))), (int)g_OrderSite.typeCodes[i]);

  m_branchCombo->clear();
  int longest = 0, selected = -1;
  for (int i = 0; i < g_OrderSite.branchCount; ++i) {
    const std::string name = GbkToUtf8(FieldText(g_OrderSite.branchNames[i], 35));
    // The length is counted in GBK bytes, where a Chinese character takes two, and so follows the
    // drawn width better than a count of characters. At 8.5 pixels a byte, a name of 20 bytes asks
    // for a list 170 pixels wide.
    longest = std::max<int>(longest, (int)FieldText(g_OrderSite.branchNames[i], 35).size());
    m_branchCombo->addItem(Q(name));
    if (!g_UserSettings.Embed_LastYYBID.empty() &&
        FieldText(g_OrderSite.branchIds[i], 6) == Utf8ToGbk(g_UserSettings.Embed_LastYYBID))
      selected = i;
  }
  m_branchCombo->view()->setMinimumWidth((int)(8.5 * longest));
  // The remembered branch id has priority, since it still fits after the list has been reordered.
  // The remembered row is the second choice and is used only if it is within the list; otherwise
  // row 0 is taken.
  if (selected < 0) selected = (g_UserSettings.Embed_LastYYBSel >= 0 && g_UserSettings.Embed_LastYYBSel < g_OrderSite.branchCount)
                                   ? g_UserSettings.Embed_LastYYBSel : 0;
  if (g_OrderSite.branchCount > 0) m_branchCombo->setCurrentIndex(selected);

  m_methodCombo->clear();
  int methodSel = 0;
  for (int k = 0; k < 8; ++k) {
    if (!g_SecurityMethodOffered[k]) continue;
    // The remembered value is a method number, while the combo wants a row, and methods not
    // offered have no row. With methods 0, 4 and 7 offered and 4 remembered, one item is present
    // at this point, so row 1 is selected.
    if (k == g_UserSettings.Embed_LastAqfs) methodSel = m_methodCombo->count();
    m_methodCombo->addItem(Q(g_SecurityMethodNames[k]), k);
  }
  if (m_methodCombo->count() > 0) m_methodCombo->setCurrentIndex(methodSel);
  // Unlike the method, the login type is remembered as a row. A row past the end of a shorter list
  // falls back to the first type.
  const int typeSel = g_UserSettings.Embed_LastZhType < m_typeCombo->count() ? g_UserSettings.Embed_LastZhType : 0;
  if (m_typeCombo->count() > 0) m_typeCombo->setCurrentIndex(typeSel);
}

// Loads the settings, places the controls, fills them and brings their states into line. The order
// matters: the configuration and login types are needed for the layout and the combos, and the
// handlers for method and type need filled combos.
void CLoginDlg::OnInitDialog() {
  const interface_options& o = g_InterfaceOptions;
  ReadConnectConfig();
  // The base data file of the data folder.
  if (!FileExists(g_PrivatePath + "hq_cache\\base.dbf")) {
    std::string bytes;
    if (ReadWholeFile(g_HomePath + "base.dbf", &bytes) && WriteFileAtomicLater(g_PrivatePath + "hq_cache\\base.dbf", bytes))
      ++m_laterWrites;
  }
  // The definition is global and may still hold the types and branches of an earlier opening, so
  // it is emptied before it is read again.
  g_OrderSite = order_site_definition{};
  ReadLoginTypes(m_tradingOnly ? 0 : 1);
  m_hideTradingControls = o.HideJYControl && !m_tradingOnly;
  if (g_OrderSite.passwordDigitsOnly) m_password.ModifyStyle(0x0F, 1, TRUE);
  // Must happen before FillCombos, which takes the selected rows from these two remembered values.
  if (g_SecurityMethodOffered[4] && !o.DynUKeyMode && g_UserSettings.Embed_LastAqfs > 0) {
    g_UserSettings.Embed_LastZhType = 0;
    g_UserSettings.Embed_LastAqfs = 0;
  }
  SetModeControls(!(LoginMode() == 1 && m_startup));
  ApplyLayout();
  PlaceControls();
  m_saveAccount->setChecked(g_UserSettings.SAVEZH != 0);
  m_protectAccount->setChecked(g_UserSettings.ENCRYPTACCOUNT != 0);
  m_lblMode.SetText("登录方式");
  m_lblAccount.SetText("帐号信息");
  m_lblSaveAccount.SetText("记住帐号");
  m_lblProtect.SetText("保护帐号");
  // An empty caption is how a painted link is switched off: HitLabel skips it and PremiumLabelRect
  // returns an empty rectangle.
  m_lblPremium.SetText(g_Level2Options.engine && !o.Level2CfgUseOtherBtn ? "高级行情设置" : "");
  m_lblHelp.SetText(g_LoginConfig.LogoHelpStr);
  for (CCaptionText* t : {&m_lblMode, &m_lblAccount, &m_lblPassword, &m_lblMethod, &m_lblSaveAccount, &m_lblProtect,
                          &m_lblCode, &m_lblPremium, &m_lblHelp, &m_lblHost}) {
    t->SetOwner(this);
    t->SetColor(o.WhiteForeColor ? 0xA6E6F0 : 0);
  }
  if (o.WhiteForeColor) m_lblPremium.SetColor(0xFF0000);

  // Reconnect: only login, cancel and the small buttons stay usable.
  if (!m_startup) {
    for (UINT id : {IDC_MODE0, IDC_MODE1, IDC_MODE2, IDC_OFFLINE, IDC_SOFTKEY, IDC_KEY_BT}) Button(id).EnableWindow(FALSE);
    for (QWidget* w : {(QWidget*)m_typeCombo, (QWidget*)m_branchCombo, (QWidget*)m_methodCombo, (QWidget*)m_hostCombo,
                       (QWidget*)m_saveAccount, (QWidget*)m_protectAccount})
      w->setEnabled(false);
    m_account.EnableWindow(FALSE);
    m_password.EnableWindow(FALSE);
    if (!m_ukeyAccountLock) m_third.EnableWindow(FALSE);
    Button(IDOK).SetFocus();
  }
  if (g_LoginConfig.DebugMode) {
    if (AppMessageBox(GetSafeHwnd(), "您是否是调试版方式进入客户端?\r\n调试版用于调试新功能和校对数据等",
                      MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
      m_debugMode = true;
      g_PreName = "苇航[调试模式]";
    } else {
      // Declining clears the flag in memory, so code that reads it later in this run sees normal
      // mode.
      g_LoginConfig.DebugMode = 0;
    }
  }
  // The hidden links ask the window for the registration and the speed test.
  m_registerLink.SetNotify(GetSafeHwnd(), ID_REGISTER_MSG);
  m_registerLink.SetHandCursor(TRUE);
  m_speedLink.SetNotify(GetSafeHwnd(), ID_SPEED_TEST_MSG);
  m_speedLink.SetHandCursor(TRUE);
  if (m_hideTradingControls) m_oemPicture.LoadFromFile(ResolvePath(g_HomePath + "oem.bmp"));
  m_fastest->setChecked(g_UserSettings.NLB != 0);
  m_fastestOnce = 1;
  // Must come before FillCombos, which selects the primary in the host combo.
  if (m_startup && g_LoginConfig.EveryFirstHost && g_HqHostList.count > 0) g_HqHostList.primary = 0;
  (g_UserSettings.SimpleMode ? m_style1 : m_style2)->setChecked(true);
  m_hostCombo->setEnabled(!g_UserSettings.NLB && m_startup);
  if (!m_startup) Button(IDC_OFFLINE).EnableWindow(FALSE);
  m_regUser->setText(Q(g_LoginConfig.UserName));
  // Remembering a password needs the desktop's secret store; without one the
  // window does not offer it.
  m_savePass->setChecked(false);
  m_savePass->setEnabled(SecretStoreAvailable());
  std::string remembered;
  if (SecretStoreAvailable()) ReadSecret(RememberedPasswordKey(), &remembered);
  if (!remembered.empty()) {
    m_regPass->setText(Q(remembered));
    m_savePass->setChecked(true);
  }
  // Clears the local copy at once. The masked field keeps the text until EndDialog empties it.
  SecureWipe(&remembered);

  FillCombos();
  // FillCombos selected the method with its signals blocked, so the handler is called by hand; the
  // type handler follows further down for the same reason.
  OnSecurityMethodChanged(1);
  // With a remembered account the user has only the password left to type, so the focus goes
  // there.
  if (g_UserSettings.SAVEZH && !g_UserSettings.Embed_LastZhInfo.empty()) {
    m_account.Edit().SetWindowText(g_UserSettings.Embed_LastZhInfo);
    m_password.SetFocus();
  } else if (m_startup) {
    m_account.Edit().SetFocus();
  }
  FillAccountList(m_protectAccount->isChecked());

  std::string caption = ProgramTitle();
  if (g_LoginConfig.ShowVersoin) caption += std::string("V") + kVersion;
  SetWindowText(caption);
  // The configured text replaces the greeting, and the single character "@" stands for an empty
  // status line.
  if (!g_LoginConfig.LogoAdvert.empty())
    SetStatusText(g_LoginConfig.LogoAdvert == "@" ? "" : g_LoginConfig.LogoAdvert);
  else if (o.WritePreNameInLogo)
    SetStatusText("欢迎使用" + ProgramTitle());
  else
    SetStatusText("欢迎使用" + ProgramTitle() + "V" + kVersion);
  // Kept before a possible warning about trading is shown, so that OnCommand can bring back the
  // greeting, not the warning, once a hint about a missing entry is no longer needed.
  m_welcome = m_status;
  // Without a trading login the modes with trading are no way in: say so.
  if (!m_tradingOnly && m_startup && !TradingAvailable()) {
    // The mode is held in two globals, which must change together, as in OnModeButton. Modes 0 and
    // 2 need a trading login, so the dialog switches to quotes only.
    if (LoginMode() != 1) g_Switches.EmbedTabSel = g_LoginMode = 1;
    SetStatusText(TradingUnavailableText());
  }

  OnLoginTypeChanged();
  if (!m_startup) {
    m_regUser->setEnabled(false);
    m_regPass->setEnabled(false);
    m_typeCombo->setEnabled(false);
    m_branchCombo->setEnabled(false);
  }
  if (!g_LoginConfig.EnableUserName) {
    m_regUser->setEnabled(false);
    m_regPass->setEnabled(false);
  }
  NewVerificationCode();
  // Only method 4 needs the repeated check, twice a second; EndDialog stops the timer.
  if (g_SecurityMethodOffered[4]) SetTimer(7, 500);
  if (g_TerminalMode) {
    for (UINT id : {IDC_OFFLINE, IDC_COMM_SETTINGS, IDC_HELP_BT, IDC_SYSTEST, IDC_OTHER_BT}) Button(id).ShowWindow(SW_HIDE);
    m_saveAccount->hide();
    m_protectAccount->hide();
    m_lblSaveAccount.SetText("");
    m_lblProtect.SetText("");
  }
  // Posted and not called, so the keyboard opens once messages are handled again and the window
  // has its final place.
  if (o.AlwaysSoftKey) PostMessage(UM_SKINBUTTON_CLICKED, 0, IDC_SOFTKEY);
  SetLoginButtons();
}

// While the account is locked by the key, the three combos keep their present state, since they
// belong to that account. The branch combo is never enabled without branches.
void CLoginDlg::SetModeControls(int on) {
  if (m_ukeyAccountLock) return;
  m_typeCombo->setEnabled(on);
  m_branchCombo->setEnabled(on && g_OrderSite.branchCount > 0);
  m_methodCombo->setEnabled(on);
}

// Brings the fields, combos and mode buttons into line with the current mode. It sets each state
// anew and so can be called at any time after creation.
void CLoginDlg::SetLoginButtons() {
  if (!m_typeCombo) return;
  auto fields = [&](bool on) {
    m_account.EnableWindow(on && !m_ukeyAccountLock ? TRUE : (on ? TRUE : FALSE));
    m_password.EnableWindow(on);
    // While the key holds the account, the third field and both account boxes are left as they
    // are, whether the rest is being switched on or off.
    if (!m_ukeyAccountLock) {
      m_third.EnableWindow(on && !m_ukeyPasswordLock);
      m_saveAccount->setEnabled(on);
      m_protectAccount->setEnabled(on);
    }
    Button(IDC_SOFTKEY).EnableWindow(on);
  };
  if (m_tradingOnly) {
    fields(true);
    for (UINT id : {IDC_MODE0, IDC_MODE1, IDC_MODE2}) Button(id).ShowWindow(SW_HIDE);
    return;
  }
  const int mode = LoginMode();
  // The login button's own state is read as well: while it is disabled during a running login, the
  // trading modes are disabled too. EnableLoginControls therefore has to enable the buttons before
  // it calls this.
  if (m_startup) {
    // The modes with trading only where a trading login can be made.
    const BOOL trading = TradingAvailable() && Button(IDOK).IsWindowEnabled() ? TRUE : FALSE;
    Button(IDC_MODE0).EnableWindow(trading);
    Button(IDC_MODE2).EnableWindow(trading);
  }
  if (mode == 1) {
    fields(false);
    Button(IDC_MODE1).SetCheck(1);
    Button(IDC_MODE0).SetCheck(0);
    Button(IDC_MODE2).SetCheck(0);
    m_typeCombo->setEnabled(false);
    m_branchCombo->setEnabled(false);
    m_methodCombo->setEnabled(false);
  } else {
    fields(true);
    Button(IDC_MODE0).SetCheck(mode == 0);
    Button(IDC_MODE2).SetCheck(mode == 2);
    Button(IDC_MODE1).SetCheck(0);
    if (!m_ukeyAccountLock) {
      m_typeCombo->setEnabled(true);
      m_branchCombo->setEnabled(g_OrderSite.branchCount > 0);
      m_methodCombo->setEnabled(true);
    }
  }
}

// Locks the window while a login runs and opens it again afterwards. On a reconnect the mode,
// offline and keyboard buttons are passed over, and the fields are not touched.
void CLoginDlg::EnableLoginControls(int on) {
  const bool reconnect = !m_startup;
  for (auto& b : m_buttons) {
    const UINT id = b->GetNotifyId();
    if (reconnect && (id == IDC_MODE0 || id == IDC_MODE1 || id == IDC_MODE2 || id == IDC_OFFLINE || id == IDC_SOFTKEY ||
                      id == IDC_KEY_BT))
      continue;
    if (id == IDCANCEL || id == IDC_CLOSE_BT) continue;   // cancelling always works
    b->EnableWindow(on);
  }
  if (!reconnect) {
    m_hostCombo->setEnabled(on && !g_UserSettings.NLB);
    // Opening is more than the reverse of locking: what may be enabled depends on the mode, so the
    // states are worked out again. In mode 1 the type, branch and method combos stay off.
    if (on) {
      SetLoginButtons();
      SetModeControls(!(LoginMode() == 1));
    } else {
      for (QWidget* w : {(QWidget*)m_typeCombo, (QWidget*)m_branchCombo, (QWidget*)m_methodCombo,
                         (QWidget*)m_saveAccount, (QWidget*)m_protectAccount})
        w->setEnabled(false);
      m_account.EnableWindow(FALSE);
      m_password.EnableWindow(FALSE);
      m_third.EnableWindow(FALSE);
    }
  }
  if (on) {
    m_progress->setValue(0);
  }
}

// Fits the third field, the combos, the captions and the input limits to the selected login type
// and security method. It places combos itself because their slots depend on whether there are
// branches.
void CLoginDlg::OnLoginTypeChanged() {
  if (!m_typeCombo) return;
  // Without any login type only the fields of the security method are placed.
  const bool noType = m_typeCombo->currentIndex() < 0;
  const int method = SelectedMethod();
  // The button stays for methods 2, 4, 6 and 7, the same ones for which OnCommand has an action.
  const bool keyHidden = method == 0 || method == 1 || method == 3 || method == 5 || !g_AnySecurityMethod;
  Button(IDC_KEY_BT).ShowWindow(keyHidden ? SW_HIDE : SW_SHOW);
  if (method != 0 && g_AnySecurityMethod) {
    m_third.ShowWindow(SW_SHOW);
    m_third.EnableWindow(!m_ukeyAccountLock && LoginMode() != 1);
    // Methods 3 and 5 show what is typed, the others mask it. The first argument of ModifyStyle
    // removes a style and the second adds one.
    if (method == 3 || method == 5) m_third.ModifyStyle(CSafeEdit::kPassword, 0, TRUE);
    else m_third.ModifyStyle(0, CSafeEdit::kPassword, TRUE);
    m_codeMode = method == 5;
    if (!m_codeMode) m_lblCode.SetText("");
  } else {
    m_third.ModifyStyle(CSafeEdit::kPassword, 0, TRUE);
    // Without a security method the third field takes the verification code, so its text is shown
    // and the code mode is on.
    m_codeMode = true;
  }
  const int code = SelectedLoginTypeCode();
  const RECT* L = m_layout;
  // Without branches the type combo fills both slots, from the left edge of slot 5 to the right
  // edge of slot 6.
  if (g_OrderSite.branchCount <= 0) {
    m_branchCombo->hide();
    Place(m_typeCombo, RECT{L[5].left, L[5].top, L[6].right, L[6].bottom});
  } else {
    Place(m_typeCombo, L[5]);
    Place(m_branchCombo, L[6]);
    m_branchCombo->show();
  }
  std::string accountLabel =
      noType ? std::string("帐号信息") : GbkToUtf8(FieldText(g_OrderSite.typeNames[m_typeCombo->currentIndex()], 32));
  if (code == 8 && !g_InterfaceOptions.DescSHHYName.empty()) accountLabel = g_InterfaceOptions.DescSHHYName;
  if ((code == 9 || code == 27) && !g_InterfaceOptions.DescKHWTName.empty()) accountLabel = g_InterfaceOptions.DescKHWTName;
  m_lblAccount.SetText(accountLabel);
  RefreshPasswordLabel();
  // The site's limit counts for types 8 and 9 alone, and only if it is at least 1. A site limit of
  // 12 gives 12 for type 8, but 30 for type 29.
  const int maxLen = (code == 8 || code == 9) && g_OrderSite.maxAccountLength >= 1 ? g_OrderSite.maxAccountLength : 30;
  m_account.Edit().SetLimitText(maxLen);
  // Must follow the placing above, which shows some of these controls again. Hidden controls still
  // exist and can be read by the login.
  if (m_hideTradingControls) {
    for (QWidget* w : {(QWidget*)m_typeCombo, (QWidget*)m_branchCombo, (QWidget*)m_methodCombo,
                       (QWidget*)m_saveAccount, (QWidget*)m_protectAccount})
      w->hide();
    m_account.ShowWindow(SW_HIDE);
    m_password.ShowWindow(SW_HIDE);
    m_third.ShowWindow(SW_HIDE);
    Button(IDC_SOFTKEY).ShowWindow(SW_HIDE);
  }
  // The captions are painted by the window and are not widgets, so their new texts appear only
  // after a repaint.
  Invalidate();
}

// Two things are needed: the login function of the trading module and at least one login type.
// TradingUnavailableText tests them in the same order to name the one that is lacking.
bool CLoginDlg::TradingAvailable() const { return g_Wendal.TC_Login != nullptr && g_OrderSite.typeCount > 0; }

std::string CLoginDlg::TradingUnavailableText() const {
  if (!g_Wendal.TC_Login) return "未安装交易模块,只能登录独立行情或脱机使用.";
  return "交易站点设置中没有登录方式,只能登录独立行情或脱机使用.";
}

// Switches both mode globals and then the controls. A trading mode that cannot be used is refused
// before anything is changed, so the earlier mode stays in force.
void CLoginDlg::OnModeButton(int mode) {
  if (mode != 1 && m_startup && !TradingAvailable()) {
    SetStatusText(TradingUnavailableText());
    return;
  }
  g_Switches.EmbedTabSel = mode;
  g_LoginMode = mode;
  SetLoginButtons();
  if (mode == 1) {
    EnableLoginControls(1);
    SetModeControls(0);
    Button(IDOK).SetFocus();
    PostMessage(WM_COMMAND, IDOK, 0);   // a quotes-only login starts at once
    return;
  }
  SetModeControls(1);
  if (m_account.Edit().GetTextLength() > 0) FocusField(&m_password, false);
  else FocusField(&m_account.Edit(), false);
}

// Commands that may open a dialog or end this one are mostly posted, so the button's click
// handling is finished before they run.
void CLoginDlg::OnSkinButton(UINT id) {
  switch (id) {
    case IDOK: PostMessage(WM_COMMAND, IDOK, 0); break;
    case IDCANCEL:
    case IDC_CLOSE_BT: PostMessage(WM_COMMAND, IDCANCEL, 0); break;
    case IDC_COMM_SETTINGS: PostMessage(WM_COMMAND, ID_COMM_SETTINGS_CMD, 0); break;
    case IDC_SOFTKEY: ToggleSoftKeyboard(); break;
    case IDC_HELP_BT:
      // The help address comes from connect.cfg (which the after-login
      // update may replace): it opens through the link rules like any link.
      OpenHelp(GetSafeHwnd(), g_LoginConfig.HelpURL);
      break;
    case IDC_SYSTEST: PostMessage(ID_SPEED_TEST_MSG, 0, 0); break;
    case IDC_OTHER_BT:
      // One button has two uses: with this option it opens the premium settings, whose painted
      // link then has no text; otherwise it opens the configured address, if there is one.
      if (g_InterfaceOptions.Level2CfgUseOtherBtn) PostMessage(WM_COMMAND, ID_L2_SETTINGS_CMD, 0);
      else if (!g_LoginConfig.OtherBtURL.empty()) OpenLinkTarget(g_LoginConfig.OtherBtURL);   // web addresses only
      break;
    case IDC_MODE0: OnModeButton(0); break;
    case IDC_MODE1: OnModeButton(1); break;
    case IDC_MODE2: OnModeButton(2); break;
    case IDC_KEY_BT:
    case IDC_OFFLINE: PostMessage(WM_COMMAND, id, 0); break;
    default: break;
  }
}

void CLoginDlg::OnCommSettings() {
  // The links are closed first, since the settings may change the hosts they run on. A
  // trading-only dialog leaves the quote session of the running program alone.
  if (!m_tradingOnly) {
    if (g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();
    if (g_HqConnection) g_HqConnection->Close();
  }
  EnableLoginControls(1);
  SetStatusText("通讯设置,就绪.");
  m_progress->setValue(0);
  char buf[16];
  // A negative primary, meaning none, is stored as host 0. The buffer is ample, as a 32-bit number
  // needs at most 11 characters and the end mark.
  std::snprintf(buf, sizeof buf, "%d", std::max(0, g_HqHostList.primary));
  WritePrivateProfileString("HQHOST", "PrimaryHost", buf, (g_HomePath + "connect.cfg").c_str());
  CCommSettingsDlg dlg(this);
  dlg.showTrading = 1;
  if (dlg.DoModal() == IDOK) {
    // The dialog updated the running quote list and the find-fastest flag.
    FillCombos();
    m_hostCombo->setEnabled(!g_UserSettings.NLB);
  }
  // Read again whatever the dialog returned, because the password caption depends on it.
  g_LoginConfig.CXMode = (int)GetPrivateProfileInt("Other", "CXMode", 0, (g_PrivatePath + "usercomm.ini").c_str());
  RefreshPasswordLabel();
}

void CLoginDlg::OnOK() {
  m_autoRetries = 0;   // each press of the button may start again by itself
  SendMessage(UM_LOGIN_CHECK, 0, 0);
}

// The connections are closed before the choices are written and the dialog ends. A trading-only
// dialog does neither and just closes.
void CLoginDlg::OnCancel() {
  if (!m_tradingOnly) {
    if (g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();
    if (g_HqConnection) g_HqConnection->Close();
    WriteConnectConfig();
  }
  EndDialog(IDCANCEL);
}

// The second argument tells notifications of the fields from real commands. The notifications are
// dealt with first, and a command is carried out only with code 0.
void CLoginDlg::OnCommand(UINT id, UINT code) {
  if (code == EN_SETFOCUS) {
    OnFieldFocus(id);
    return;
  }
  if (code == EN_KILLFOCUS) {
    if (id == IDC_ACCOUNT) PadAccount();
    return;
  }
  // The hint is recognised by its exact text, so the wording here must match the text set where
  // the entry is checked. Changing one alone would leave the hint standing while the user types.
  if (code == EN_CHANGE) {
    // A hint that asks for what has just been typed gives way to the first text.
    if ((id == IDC_PASSWORD && m_status == "请输入密码信息!" && m_password.GetTextLength() > 0) ||
        (id == IDC_ACCOUNT && m_status == "请输入帐号信息!" && m_account.Edit().GetTextLength() > 0))
      SetStatusText(m_welcome);
    return;
  }
  if (code == CBN_SELCHANGE && id == IDC_ACCOUNT) {
    if (m_ukeyCount > 0 && SelectedMethod() == 4) SelectUkeyAccount();
    return;
  }
  if (code != 0) return;
  switch (id) {
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    case ID_COMM_SETTINGS_CMD: OnCommSettings(); break;
    case ID_L2_SETTINGS_CMD:   // the premium account and login choice, then the controls afresh
      RunL2SettingsDialog();
      SetLoginButtons();
      break;
    case IDC_OFFLINE:
      if (m_tradingOnly) OnCancel();
      else if (m_startup) {
        // Working offline uses no trading login, so the mode is set to quotes only before the
        // start.
        g_Switches.EmbedTabSel = g_LoginMode = 1;
        OfflineStart();
      }
      break;
    case IDC_KEY_BT: {
      // The method picks the module's dialog: 2 opens number 1, 4 opens 22 and 6 opens 21. Method
      // 7 has no dialog and requests a password by message. Other methods do nothing, nor do 2, 4
      // and 6 without the module function.
      const int method = SelectedMethod();
      if (method == 7) RequestSmsPassword();
      else if (g_Wendal.TC_GetDlg && (method == 2 || method == 4 || method == 6))
        g_Wendal.TC_GetDlg(method == 2 ? 1 : method == 4 ? 22 : 21);
      break;
    }
    default: break;
  }
}

void CLoginDlg::FocusField(CWnd* w, bool selectAll) {
  if (!w) return;
  w->SetFocus();
  if (selectAll) {
    // Only the program's own edit fields can select their text; for other controls the request has
    // no effect.
    if (auto* e = dynamic_cast<CSafeEdit*>(w)) e->SetSel(0, -1, FALSE);
  }
}

// Moves the focus along type, account, password and third field, and starts or cancels the login.
// True means the key is used up; false lets the caller pass it on.
bool CLoginDlg::OnKeyDown(UINT vk) {
  QWidget* focus = QApplication::focusWidget();
  const bool onAccount = focus == &m_account.Edit();
  const bool onPassword = focus == &m_password;
  const bool onThird = focus == &m_third;
  const bool onType = focus == m_typeCombo;
  if (vk == VK_F1) {
    OnSkinButton(IDC_HELP_BT);
    return true;
  }
  if (vk == VK_DOWN || vk == VK_RETURN) {
    if (onType) {
      FocusField(&m_account.Edit(), true);
      return true;
    }
    if (onAccount) {
      FocusField(&m_password, true);
      return true;
    }
    // The third field is a stop on this path only with a security method. As a plain
    // verification-code field it is passed over: Enter on the password then starts the login, and
    // Down is not handled.
    if (onPassword && !m_ukeyPasswordLock && m_third.IsWindowVisible() && g_AnySecurityMethod) {
      FocusField(&m_third, true);
      return true;
    }
    if (vk == VK_RETURN) {
      PostMessage(WM_COMMAND, IDOK, 0);
      return true;
    }
    return false;
  }
  if (vk == VK_UP) {
    if (onThird && g_AnySecurityMethod) {
      FocusField(&m_password, true);
      return true;
    }
    if (onPassword) {
      FocusField(&m_account.Edit(), true);
      return true;
    }
    if (onAccount) {
      m_typeCombo->setFocus();
      return true;
    }
    return false;
  }
  if (vk == VK_ESCAPE) {
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return true;
  }
  if (vk == VK_TAB) {
    focusNextChild();
    return true;
  }
  return false;
}

RECT CLoginDlg::PremiumLabelRect() const { return m_lblPremium.GetText().empty() ? RECT{} : m_lblPremium.Rect(); }

// Finds which painted label lies under the point: 0 remember account, 1 protect account, 2 premium
// settings, 3 help. The mouse handlers rely on these numbers, so the array order must not change
// alone. On a miss the number is left untouched.
bool CLoginDlg::HitLabel(POINT p, int* which) const {
  const CCaptionText* labels[4] = {&m_lblSaveAccount, &m_lblProtect, &m_lblPremium, &m_lblHelp};
  for (int i = 0; i < 4; ++i) {
    if (labels[i]->GetText().empty()) continue;
    if (PtInRect(&labels[i]->Rect(), p)) {
      *which = i;
      return true;
    }
  }
  return false;
}

void CLoginDlg::mousePressEvent(QMouseEvent* e) {
  POINT p{(LONG)e->position().x(), (LONG)e->position().y()};
  int which = -1;
  if (e->button() == Qt::LeftButton && !HitLabel(p, &which)) {
    m_dragging = true;   // the background moves the window
    // Keeps the distance from the window's corner to the cursor. With the window at (400,200) and
    // the press at (500,300) it is (100,100); moving the cursor to (510,300) then puts the window
    // at (410,200).
    m_dragStart = e->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  CWnd::mousePressEvent(e);
}

void CLoginDlg::mouseMoveEvent(QMouseEvent* e) {
  if (m_dragging) {
    move(e->globalPosition().toPoint() - m_dragStart);
    return;
  }
  POINT p{(LONG)e->position().x(), (LONG)e->position().y()};
  int which = -1;
  const bool hit = HitLabel(p, &which);
  setCursor(hit && which == 2 ? Qt::PointingHandCursor : Qt::ArrowCursor);   // the hand over the premium link
  const COLORREF help = hit && which == 3 ? 0xFF0000 : 0;
  // The mouse sends many moves, so the label is repainted only when its colour really changes.
  if (m_lblHelp.GetColor() != help) {
    m_lblHelp.SetColor(help);
    InvalidateRect(&m_lblHelp.Rect());
  }
  CWnd::mouseMoveEvent(e);
}

void CLoginDlg::mouseReleaseEvent(QMouseEvent* e) {
  // The end of a drag is not a click, even if the cursor is over a label when the button is
  // released.
  if (m_dragging) {
    m_dragging = false;
    return;
  }
  POINT p{(LONG)e->position().x(), (LONG)e->position().y()};
  int which = -1;
  if (HitLabel(p, &which)) {
    // The painted text acts for the box beside it, and must not change a box that is disabled.
    if (which == 0 && m_saveAccount->isEnabled()) m_saveAccount->toggle();
    if (which == 1 && m_protectAccount->isEnabled()) {
      m_protectAccount->toggle();
      FillAccountList(m_protectAccount->isChecked());
    }
    if (which == 2) PostMessage(WM_COMMAND, ID_L2_SETTINGS_CMD, 0);
    if (which == 3 && !g_LoginConfig.LogoHelpURL.empty()) OpenLinkTarget(g_LoginConfig.LogoHelpURL);   // web addresses only
    return;
  }
  CWnd::mouseReleaseEvent(e);
}

// Draws everything that is not a control, from back to front: background, captions, status, field
// frames, the optional name and picture, and the code last. A plain gradient stands in when the
// skin has no picture.
void CLoginDlg::Paint(CDC* dc) {
  const interface_options& o = g_InterfaceOptions;
  RECT rc;
  GetClientRect(&rc);
  if (!m_background.IsNull()) {
    CDC src;
    src.CreateCompatibleDC(dc);
    CBitmap* old = src.SelectObject(&m_background);
    const SIZE s = m_background.GetBitmapSize();
    dc->StretchBlt(0, 0, RectWidth(rc), RectHeight(rc), &src, 0, 0, s.cx, s.cy, SRCCOPY);
    src.SelectObject(old);
  } else {
    dc->FillGradientRect(&rc, RGB(220, 232, 248), RGB(160, 190, 230), false);
  }
  const int labelHeight = o.MediumFontInLogo ? 13 : 14;
  for (const CCaptionText* t : {&m_lblMode, &m_lblAccount, &m_lblPassword, &m_lblMethod, &m_lblSaveAccount,
                                &m_lblProtect, &m_lblHost})
    t->DrawWithFont(dc, DT_LEFT | DT_SINGLELINE | DT_VCENTER, t->GetColor(), labelHeight, "宋体");
  for (const CCaptionText* t : {&m_lblPremium, &m_lblHelp})
    t->DrawWithFont(dc, DT_LEFT | DT_SINGLELINE | DT_VCENTER, t->GetColor(), 12, "宋体");
  CCaptionText status;
  status.SetRect(m_statusRect);
  status.SetText(m_status);
  status.DrawWithFont(dc, (o.StatusInfoLeftAlign ? DT_LEFT : DT_CENTER) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
                      SkinColor("LOGODLG_STATUS_STATIC", 0), 12, "宋体");
  if (!m_hideTradingControls) {
    CBrush frame(0x989898);
    for (CWnd* w : {(CWnd*)&m_password, (CWnd*)&m_third}) {
      if (!w->IsWindowVisible()) continue;
      const QRect g = w->geometry();
      // QRect's right() is the last pixel inside, while the frame's right edge is exclusive, hence
      // the 2. A field at 100 with width 80 has right() 179, so the frame goes from 99 to 181 and
      // its last column, 180, lies just outside.
      RECT r{g.left() - 1, g.top() - 1, g.right() + 2, g.bottom() + 2};
      dc->FrameRect(&r, &frame);
    }
  }
  if (o.WritePreNameInLogo) {
    CCaptionText name;
    name.SetRect(36, 14, RectWidth(rc) - 40, 32);
    name.SetText(g_PreName + (o.WriteVersionInLogo ? std::string("V") + kVersion : std::string()));
    name.DrawWithFont(dc, DT_LEFT | DT_SINGLELINE | DT_TOP, 0x141414, 14, "宋体", FW_BOLD);
  }
  if (o.HasSoftKeyCaption) {
    const QRect g = Button(IDC_SOFTKEY).geometry();
    CCaptionText t;
    t.SetRect(g.left() + 4, g.top() + 4, g.left() + 80, g.top() + 18);
    t.SetText("密码键盘");
    t.DrawWithFont(dc, DT_LEFT | DT_SINGLELINE, 0x282828, 12, "宋体");
  }
  // The broker's picture where the trading controls would be.
  if (m_hideTradingControls && !m_oemPicture.IsNull()) {
    const SIZE s = m_oemPicture.GetBitmapSize();
    const RECT area{80, 60, rc.right - 80, rc.bottom - 110};
    // Half the spare space goes on each side: in a client width of 460 the area runs from 80 to
    // 380, so a picture 200 wide starts at 130.
    g_GdiHelper.DrawBitmapStretched(dc, &m_oemPicture, area.left + (RectWidth(area) - s.cx) / 2,
                                    area.top + (RectHeight(area) - s.cy) / 2, 0, 0);
  }
  DrawVerificationCode(dc);
}

// Acts on the first showing alone, so hiding and showing the window again does not start another
// login. The command is posted and runs after the showing is done.
void CLoginDlg::OnShow() {
  if (!m_firstShow) return;
  m_firstShow = false;
  if (m_automatic || g_LoginConfig.AutoLogo) PostMessage(WM_COMMAND, IDOK, 0);
}

LRESULT CLoginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate();
    // Reports the background as erased, since Paint covers the whole client area; erasing it first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wParam) OnShow();
      return 0;
    case WM_CLOSE: PostMessage(WM_COMMAND, IDCANCEL, 0); return 0;
    case UM_SKINBUTTON_CLICKED: OnSkinButton((UINT)lParam); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_KEYDOWN: return OnKeyDown((UINT)wParam) ? 0 : CWnd::WindowProc(message, wParam, lParam);
    case WM_TIMER: OnTimer((UINT)wParam); return 0;
    case UM_LOGIN_CHECK: OnLoginCheck(wParam, lParam); return 0;
    case UM_LOGIN_SUBMIT: OnLoginSubmit(wParam, lParam); return 0;
    case UM_HQ_CONNECT_RESULT: OnConnectResult(wParam, lParam); return 0;
    case UM_HQ_ANSWER: OnAnswer(wParam, lParam); return 0;
    // The result has to be passed back, because LoginDisconnectHandler decides by it whether to
    // ask for the next host.
    case UM_LOGIN_CONNECT_FAILED: return OnConnectFailed();
    case UM_HQ_BAD_ANSWER: OnBadAnswer(wParam, lParam); return 0;
    case UM_LOGIN_TRY_NEXT_HOST:
      // With no further host the attempt is over: the controls are opened again and the focus goes
      // to the login button for another try.
      if (!TryNextHost()) {
        EnableLoginControls(1);
        Button(IDOK).SetFocus();
      }
      return 0;
    case UM_SOFTKEY_CHAR: OnSoftKeyChar(wParam, lParam); return 0;
    case ID_SPEED_TEST_MSG: {
      CSpeedTestDlg dlg(this);
      dlg.m_mode = 0;
      // The result is an index into the host list and is checked against both ends before use. The
      // primary is set directly as well, because the combo sends no signal when its row does not
      // change.
      if (dlg.DoModal() == IDOK && dlg.m_result >= 0 && dlg.m_result < g_HqHostList.count) {
        g_HqHostList.primary = dlg.m_result;
        if (m_hostCombo && dlg.m_result < m_hostCombo->count()) m_hostCombo->setCurrentIndex(dlg.m_result);
        m_fastestOnce = 0;
      }
      return 0;
    }
    default: break;
  }
  // A message number of 0 means none is registered, and without the first test an ordinary message
  // 0 would close the program.
  if (g_CloseClientMessage && message == g_CloseClientMessage) {
    // A later copy of the program asks this one to close.
    if (QCoreApplication::instance()) QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    // The quit above is only queued, so the connections are closed, the choices written and the
    // dialog ended before the application leaves its main loop.
    OnCancel();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CLoginDlg::showEvent(QShowEvent* e) {
  // The window's keys (Enter presses the login button, the arrows walk the
  // fields) reach it whichever control has the focus.
  qApp->installEventFilter(this);
  CWnd::showEvent(e);
}

void CLoginDlg::hideEvent(QHideEvent* e) {
  // Pairs with showEvent. Since EndDialog hides the window, the filter is gone as soon as the
  // dialog has ended.
  qApp->removeEventFilter(this);
  CWnd::hideEvent(e);
}

// Turns key presses into the codes of OnKeyDown. The type combo is handled in a branch of its own
// at the end, because Down and Enter have another meaning there.
bool CLoginDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && watched != m_typeCombo) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sees the keys of the whole application, so those meant for other windows, such as
    // a settings dialog opened from here, are passed on.
    if (!w || w->window() != this || !isVisible() || m_ended) return CWnd::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return CWnd::eventFilter(watched, e);
    const int key = k->key();
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view()->isVisible())
      return CWnd::eventFilter(watched, e);   // an open list takes its own keys
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter on another push button presses that one, elsewhere the login button.
      for (QWidget* p = w; p && p != this; p = p->parentWidget())
        if (auto* b = dynamic_cast<CSkinButton*>(p)) {
          if (b->GetNotifyId() != IDOK) {
            if (b->IsWindowEnabled()) PostMessage(UM_SKINBUTTON_CLICKED, 0, b->GetNotifyId());
            return true;
          }
          break;
        }
      // A disabled button means a login is running; Enter is swallowed so that it cannot start a
      // second one.
      if (!Button(IDOK).IsWindowEnabled()) return true;
      return OnKeyDown(VK_RETURN);
    }
    if (key == Qt::Key_Escape) return OnKeyDown(VK_ESCAPE);
    if (key == Qt::Key_F1) return OnKeyDown(VK_F1);
    // Other combos keep the arrows to change their selection; everywhere else they move between
    // the fields.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && !qobject_cast<QComboBox*>(w))
      return OnKeyDown(key == Qt::Key_Down ? VK_DOWN : VK_UP);
    return CWnd::eventFilter(watched, e);
  }
  if (watched == m_typeCombo && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // With the list closed, Down leaves for the account field and does not change the type. Up is
    // not caught and still changes it, and an open list keeps all its keys.
    if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        !m_typeCombo->view()->isVisible())
      return OnKeyDown(k->key() == Qt::Key_Down ? VK_DOWN : VK_RETURN);
  }
  return CWnd::eventFilter(watched, e);
}

// The home folder is part of the key, so two installations of one user do not share a remembered
// password. Changing g_PreName changes the key too, and a password stored under the earlier name
// is then not found.
std::string RememberedPasswordKey() { return "ZAridiz" + g_PreName + ":" + g_HomePath; }

// Opens the dialog in its reconnect form; the argument is not used.
int ReconnectLogin(int) { return RunLoginDialog(0, 0); }

// Returns the value given to EndDialog, or IDCANCEL when the window could not be created. The
// dialog is a local object, so its destructor has run before the caller sees the result.
int RunLoginDialog(int startup, int tradingOnly) {
  CLoginDlg dlg(startup, tradingOnly);
  return dlg.DoModal();
}
