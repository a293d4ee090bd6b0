// The report analysis view: modes, routing, commands, export.
#include "grid/his_view.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "data/block.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/batch_operate_dlg.h"
#include "grid/mark_text_dlg.h"
#include "grid/report_param_dlg.h"
#include "grid/select_period_dlg.h"
#include "grid/sort_index_dlg.h"
#include "libs/zeltar/calc_interface.h"
#include "common/calc_engine.h"
#include "pages/page_services.h"
#include "platform/core/menu.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/gui/printing.h"

// Hosts four report grids in one window and keeps one of them in front, chosen by m_mode.
// Messages, keys, mouse input and menu ids enter through WindowProc, which translates them and
// passes them to the grid that Active() returns. SetMode switches reports: the first visit hands a
// grid its domain or kind, later visits show it again, and m_filled remembers which were visited.
// The domain, a list type or a sector id, is shared by modes 1 to 3. Picture paints the active
// grid off screen and feeds both the bitmap export and printing.
int g_ReportStartMode = 1;
int g_ReportStartKind = 0;
// WM_DESTROY stores the domain in these two and the next constructor reads it back, so a reopened
// view starts on the list or sector last used.
int g_ReportListType = 6;
int g_ReportSectorId = -1;

// A mode doubles as an index into m_filled, so this range test comes before m_filled[m_mode] is
// read.
bool IsReportModeBuilt(int mode) { return mode >= 0 && mode <= 3; }

// The reports are only constructed here; WM_CREATE gives them their place in the window. A start
// mode outside 0 to 3 becomes 1, and the remembered domain passes through ClampDomain before it is
// taken.
CHisView::CHisView() {
  unit_create_info info;
  info.owner = this;
  m_hot = std::make_unique<CHotSectorReport>(&info);
  m_history = std::make_unique<CHistoryReport>(&info);
  m_strength = std::make_unique<CStrengthReport>(&info);
  m_interval = std::make_unique<CIntervalReport>(&info);
  m_mode = IsReportModeBuilt(g_ReportStartMode) ? g_ReportStartMode : 1;
  ClampDomain(&m_listType, &m_sectorId, g_ReportListType, g_ReportSectorId);
}

// The view leaves the registry before its reports go, so that a lookup there cannot reach a view
// whose reports are already destroyed. m_registered is set only if OnInitialUpdate found a
// registry.
CHisView::~CHisView() {
  if (m_registered)
    if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
  m_interval.reset();
  m_strength.reset();
  m_history.reset();
  m_hot.reset();
}

// Needs the window and its reports created first, since SetMode measures the client area and fills
// the starting report.
void CHisView::OnInitialUpdate() {
  if (IViewRegistry* reg = GetViewRegistry()) {
    reg->AddView("报表分析", this);
    m_registered = true;
  }
  m_history->ApplyColors();
  m_strength->ApplyColors();
  m_interval->ApplyColors();
  m_hot->ApplyColors();
  SetMode(m_mode, g_ReportStartKind);
}

bool CHisView::IsKindOf(const char* shortName) const { return shortName && std::strcmp(shortName, "His") == 0; }

void CHisView::ActivateFrame() { ActivateViewFrame(this); }

void CHisView::CloseFrame() { CloseViewFrame(this); }

// A mode other than 0, 2 or 3 yields the history report, so once the constructor has run the
// result is not null.
CGridBase* CHisView::Active() const {
  switch (m_mode) {
    case 0: return m_hot.get();
    case 2: return m_strength.get();
    case 3: return m_interval.get();
    default: return m_history.get();
  }
}
// The hot-sector report's rows are sectors, not securities.
int CHisView::GetCurrentStock() { return m_mode >= 1 && m_mode <= 3 ? Active()->GetCurStock() : -1; }
// A null pointer or the hot-sector mode gives 0. The caller provides the room; OpenCurrent sizes
// its buffer by rowCount for the same copy.
int CHisView::GetStockList(std::int16_t* out) { return out && m_mode >= 1 && m_mode <= 3 ? Active()->CopyRows(out) : 0; }

// An unbuilt mode changes nothing. The new mode is stored early because Active() depends on it
// from there on: the hiding loop skips the new report, and SetRect gives it the present size,
// which WM_SIZE does only for the report in front.
void CHisView::SetMode(int mode, int kind) {
  if (!IsReportModeBuilt(mode)) return;
  RECT r{};
  GetClientRect(&r);
  m_prevMode = m_mode;
  m_mode = mode;
  // The other reports' scroll bars and tab bars go out of the way.
  for (CGridBase* other : {static_cast<CGridBase*>(m_hot.get()), static_cast<CGridBase*>(m_history.get()),
                           static_cast<CGridBase*>(m_strength.get()), static_cast<CGridBase*>(m_interval.get())}) {
    if (other == Active()) continue;
    for (CWnd* w : {static_cast<CWnd*>(other->HScroll()), static_cast<CWnd*>(other->VScroll())})
      if (w) w->ShowWindow(SW_HIDE);
    other->HideTabs();
  }
  Active()->SetRect(r, 0);
  // The flag is set before the filling starts, so a paint or another SetMode that arrives while a
  // calculation pumps messages finds the report marked as visited and does not begin the first
  // fill again.
  if (!m_filled[mode]) {
    m_filled[mode] = 1;
    if (mode == 0) m_hot->SetKind(g_HotSectorKind);
    else if (mode == 2) m_strength->SetDomain(m_sectorId, m_listType);
    else if (mode == 3) {
      m_interval->SetKindDirect(kind);
      m_interval->SetDomain(m_sectorId, m_listType);
    } else m_history->SetDomain(m_sectorId, m_listType);
  } else if (mode == 0) {
    m_hot->Show();
  } else if (mode == 2) {
    m_strength->Show();
  } else if (mode == 3) {
    // Only mode 3 looks at kind. The same kind is just shown again, a different one goes through
    // SetKind.
    if (kind == m_interval->Kind()) m_interval->Show();
    else m_interval->SetKind(kind);
  } else {
    m_history->Show();
  }
  // Modes 0 to 3 become 5 to 8 here.
  PageToolbarSet(mode + 5);
  Invalidate(FALSE);
}

// Ids 33082 to 33084 are modes 0 to 2, and 33085 to 33088 all mean mode 3 with kinds 0 to 3, so
// 33087 becomes SetMode(3, 2).
void CHisView::OnReportCommand(UINT id) {
  if (id < 33082 || id > 33088) return;
  if (id < 33085) SetMode((int)id - 33082, 0);
  else SetMode(3, (int)id - 33085);
  // A report's progress window took the keyboard while it computed: back to
  // the view, so that Tab steps on.
  if (m_created && isVisible()) SetFocus();
}

// Calculating() keeps a tick that arrives during a running calculation from starting a second one,
// and m_filled[0] leaves the first build to SetMode.
int CHisView::OnHotSectorTimer() {
  IViewRegistry* reg = GetViewRegistry();
  if (!g_Online || PageIsDownloading() || !reg || reg->GetActiveView() != this || m_mode != 0 || !m_filled[0] ||
      !IsWithinSessionHours(15) || !m_hot->TodayMode() || m_hot->Calculating())
    return 0;
  m_hot->BuildRows();
  return 1;
}

// A selected value of -3 opens nothing. SendMessage returns only after the grid has handled 9001,
// so the sector is dealt with before the grid's frame comes to the front.
void CHisView::OpenSelectedSector() {
  if (m_mode != 0 || m_hot->rowCount <= 0) return;
  const int value = m_hot->SelectedSectorValue();
  if (value == -3) return;
  IOpenView* grid = GetViewByName("Grid");
  if (!grid) return;
  ::SendMessage(grid->GetViewHwnd(), 9001, (WPARAM)(std::intptr_t)value, (LPARAM)-1);
  grid->ActivateFrame();
}

// Returns 1 for each id it owns, even where the current mode makes it do nothing, so that
// WM_COMMAND stops there and tries no further branch.
int CHisView::OnHotOrIntervalCommand(UINT id) {
  if (id == 33199) return 1;   // the tool bar's drop-down of the interval kinds
  if (id == 33079) {
    OpenSelectedSector();
    return 1;
  }
  // These ids are the hot-sector kinds 0 to 6; 33170, for example, gives kind 3.
  if (id >= 33167 && id <= 33173) {
    if (m_mode == 0) m_hot->SetKind((int)id - 33167);
    return 1;
  }
  if (id == 33074) {
    // The same date at both ends makes the interval a single day.
    if (m_mode == 0) m_hot->SetDate(g_ListDate, g_ListDate);
    return 1;
  }
  if (id == 33073 || id == 33072) {
    // 33073 passes only in mode 0 and 33072 only in mode 3. In mode 1, 33072 gets past the first
    // test (false != false) and is stopped by the second.
    if ((id == 33073) != (m_mode == 0) || (id == 33072 && m_mode != 3)) return 1;
    CSelectPeriodDlg dlg(this);
    dlg.m_singleDay = 0;
    dlg.m_first = id == 33073 ? m_hot->StartDate() : m_interval->StartDate();
    dlg.m_last = id == 33073 ? m_hot->EndDate() : m_interval->EndDate();
    if (dlg.DoModal() != IDOK || dlg.m_first <= 0) return 1;
    // Without a last day the interval is the first day alone.
    const int last = dlg.m_last > 0 ? dlg.m_last : dlg.m_first;
    const int ok = id == 33073 ? m_hot->SetDate(dlg.m_first, last) : m_interval->SetInterval(dlg.m_first, last);
    // Nothing computed without the local calendar (a declined data check says nothing more).
    if (!ok && ReadShanghaiCalendar().empty()) AppMessageBox(GetSafeHwnd(), "没有可用的数据,请下载数据!", MB_ICONINFORMATION);
    Invalidate(FALSE);
    return 1;
  }
  return 0;
}

// Callers give either a list type with sector -1 or a sector with type -1. The pair is kept in
// every mode, but only the report in front gets it at once, and only after its first fill; a
// report not yet visited receives it from SetMode.
void CHisView::ApplyDomain(int sector, int type) {
  m_sectorId = sector;
  m_listType = type;
  if (m_mode == 1 && m_filled[1]) m_history->SetDomain(sector, type);
  if (m_mode == 2 && m_filled[2]) m_strength->SetDomain(sector, type);
  if (m_mode == 3 && m_filled[3]) m_interval->SetDomain(sector, type);
  Invalidate(FALSE);
}

// Walks list types 0 to 17 as a ring: forward from 17 gives 0, back from 0 gives 17. Type -1 means
// a sector is chosen, and either direction then starts at 0. The sector is dropped by passing -1.
void CHisView::StepListType(int forward) {
  int t = m_listType;
  if (t == -1) t = 0;
  else t = forward ? (t + 1) % 18 : (t == 0 ? 17 : t - 1);
  ApplyDomain(-1, t);
}

// The rows are copied in the report's present order and go along with the security as the list to
// page through.
void CHisView::OpenCurrent() {
  const int no = GetCurrentStock();
  const security_record* s = no >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
  if (!s) return;
  std::vector<std::int16_t> list((std::size_t)std::max(1, Active()->rowCount));
  const int n = Active()->CopyRows(list.data());
  // The code may fill its array without a terminator, so the length is bounded by the array size.
  const std::string code(s->code, strnlen(s->code, sizeof s->code));
  OpenSecurityIfAllowed(code.c_str(), s->market, list.data(), n, no, nullptr);
}

// Kinds 0 and 1 go to the active grid; the picture, kind 2, is written by ExportPicture instead.
// The row choice is a flag on the history report and returns to 1, all rows, after the write.
int CHisView::ExportTo(const std::string& path, int kind, int allRows) {
  if (kind != 0 && kind != 1) return 0;
  m_history->exportAllRows = allRows;
  const int ok = Active()->ExportToFile(path.c_str(), kind == 1 ? 1 : 0);
  m_history->exportAllRows = 1;
  return ok;
}

void CHisView::ChooseSortIndicator(bool add) {
  if (!g_CalcInterface || (add && g_SortIndicatorCount >= 4)) return;
  // The edit index names the slot the dialog fills. With two indicators stored, adding uses slot
  // 2, which StoreSortIndicator appends, and changing uses slot 1, the last one.
  g_SortIndicatorEdit = add ? g_SortIndicatorCount : g_SortIndicatorCount - 1;
  // Dialog 336 stores the chosen formula and its values into the entry.
  CSortIndexDlg dlg(this);
  if (dlg.DoModal() == IDOK) m_history->Recalculate();
}

void CHisView::ShowContextMenu(int x, int y) {
  // A point below the titles selects its row first.
  if (y >= Active()->GetRect().top + Active()->headerHeight) {
    if (m_mode == 0) m_hot->OnLButtonDown(x, y);
    else if (m_mode == 2) m_strength->OnLButtonDown(x, y);
    else if (m_mode == 3) m_interval->OnLButtonDown(x, y);
    else m_history->OnLButtonDown(x, y);
  }
  // Each mode has its own table. The loop below greys and checks the items by id, whichever table
  // they come from.
  static const std::pair<UINT, const char*> kHotItems[] = {
      {33079, "打开板块"}, {33167, "所有板块"}, {33168, "自定义板块"},   {33169, "地区板块"},
      {33170, "行业板块"}, {33171, "概念板块"}, {33172, "组合板块"},     {33173, "证监会行业板块"},
      {33074, "今日热门板块"}, {33073, "区间热门板块"}};
  static const std::pair<UINT, const char*> kIntervalItems[] = {
      {32792, "打开"},     {33072, "选择区间"}, {33085, "涨跌幅度"},     {33086, "换手率排名"},
      {33087, "量变幅度"}, {33088, "振荡幅度"}, {33066, "股票类型切换"}, {7010, "批量操作"}};
  static const std::pair<UINT, const char*> kStrengthItems[] = {{32792, "打开"},
                                                               {33076, "设为基准"},
                                                               {33077, "选择基准股票"},
                                                               {33075, "设定强度参数"},
                                                               {33066, "股票类型切换"},
                                                               {7010, "批量操作"}};
  static const std::pair<UINT, const char*> kItems[] = {
      {32792, "打开"},         {33071, "前交易日"},     {33070, "后交易日"},     {33069, "选择交易日"},
      {33080, "重新计算"},
      {33078, "更改排序指标"}, {33081, "加入排序指标"}, {33750, "删除排序指标"}, {33066, "股票类型切换"},
      {7010, "批量操作"}};
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  std::vector<std::pair<UINT, const char*>> items;
  if (m_mode == 0) items.assign(std::begin(kHotItems), std::end(kHotItems));
  else if (m_mode == 2) items.assign(std::begin(kStrengthItems), std::end(kStrengthItems));
  else if (m_mode == 3) items.assign(std::begin(kIntervalItems), std::end(kIntervalItems));
  else items.assign(std::begin(kItems), std::end(kItems));
  for (const auto& [id, text] : items) {
    menu.AppendMenu(MF_STRING, id, text);
    bool on = true;
    // Opening a row and taking it as the base need a current security, and the batch needs rows.
    // Of the indicator commands, changing needs only the calculation interface, adding needs a
    // free slot and deleting must leave one: with one stored, adding is on and deleting grey, with
    // four it is the reverse.
    if (id == 32792 || id == 33076) on = GetCurrentStock() >= 0;
    else if (id == 7010) on = Active()->rowCount > 0;
    else if (id == 33078 || id == 33081 || id == 33750)
      on = g_CalcInterface && (id == 33078 || (id == 33081 ? g_SortIndicatorCount < 4 : g_SortIndicatorCount > 1));
    if (!on) menu.EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    // The check marks need no mode test, since these ids appear only in the table of their own
    // report.
    if ((id >= 33167 && id <= 33173 && (int)id - 33167 == m_hot->Kind()) ||
        (id >= 33085 && id <= 33088 && (int)id - 33085 == m_interval->Kind()))
      menu.CheckMenuItem(id, MF_BYCOMMAND | MF_CHECKED);
  }
  menu.SetDefaultItem(m_mode == 0 ? 33079 : 32792);
  POINT screen{x, y};
  ClientToScreen(&screen);
  const UINT cmd = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, GetSafeHwnd());
  // Posted rather than called, so that a command which opens a dialog runs after this handler has
  // returned. A result of 0 means that nothing was chosen.
  if (cmd) PostMessage(WM_COMMAND, cmd, 0);
}

void CHisView::OnMarkCommand(UINT id) {
  // The marks are 1..6 (33752..33757) and the text mark (33758); other ids set nothing.
  if (id < 33751 || id > 33758) return;
  // On the hot sectors GetCurrentStock gives -1, so no mark is touched there.
  const int no = GetCurrentStock();
  security_record* s = no >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
  if (!s) return;
  if (id == 33751) {
    SetStockMark(s, 0);
  } else if (id == 33758) {
    CMarkTextDlg dlg(this);
    std::string text;
    // An existing text is put into the dialog for editing; without one the dialog keeps its own
    // initial text.
    if (GetStockMarkText(&text, s, 0)) dlg.m_text = text;
    if (dlg.DoModal() != IDOK) return;
    SetStockMarkText(s, dlg.m_text);
  } else {
    SetStockMark(s, (std::uint8_t)(id - 33751));
  }
  Invalidate(FALSE);
}

int CHisView::OnSectorCommand(UINT id) {
  // Once the id is one of the three the answer is 1, also without a current security or when the
  // page service is not set, so that no later branch takes the command.
  if (id < 32795 || id > 32797) return 0;
  const int no = m_mode != 0 ? GetCurrentStock() : -1;
  if (no < 0) return 1;
  const page_services& ps = PageServices();
  if (id == 32795 && ps.showSelectBlockDlg) ps.showSelectBlockDlg(no, 1);
  else if (id == 32796 && ps.addToFavourites) ps.addToFavourites(no, 1);
  else if (id == 32797 && ps.showStockBlocksDlg) ps.showStockBlocksDlg(no, 1);
  Invalidate(FALSE);   // the names take the colours of their sectors
  return 1;
}

void CHisView::BatchOperations() {
  if (m_mode == 0 || !IsReportModeBuilt(m_mode)) return;
  CGridBase* g = Active();
  if (g->rowCount <= 0) return;
  const int answer = AppMessageBox(GetSafeHwnd(),
                                   "选择批量操作方式：\r\n\r\n选择[是]操作本报表中的所有股票，选择[否]仅操作本屏股票",
                                   MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES && answer != IDNO) return;
  const int from = answer == IDYES ? 0 : std::max(0, g->topRow);
  // The last row on the screen is capped by the last row of the report: with topRow 20,
  // visibleRows 30 and 45 rows, rows 20 to 44 are taken.
  const int to = answer == IDYES ? g->rowCount - 1 : std::min(g->rowCount - 1, g->topRow + std::max(1, g->visibleRows) - 1);
  CBatchOperateDlg dlg(this);
  // Only numbers from 0 to 9999 go into the list, and only those accepted count towards
  // kMaxListStocks.
  for (int i = from; i <= to && (int)dlg.stocks.size() < kMaxListStocks; ++i)
    if (g->rows[i] >= 0 && g->rows[i] < 10000) dlg.stocks.push_back(g->rows[i]);
  if (dlg.stocks.empty()) return;
  dlg.noRemove = 1;   // a report is no list to take securities out of
  dlg.allOfReport = answer == IDYES ? 1 : 0;
  dlg.listType = m_listType;
  dlg.sectorId = m_sectorId;
  dlg.DoModal();
  Invalidate(FALSE);
}

// Paints the active report into a bitmap of the client area's size, through the same WM_PAINT path
// as the window, and then frames it. An empty client area still gives a picture of 1 by 1.
QImage CHisView::Picture() {
  RECT r{};
  GetClientRect(&r);
  const int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    // Hands the memory DC to the report's WM_PAINT, as WindowProc does with the window's DC. The
    // block ends the scope before the image is read.
    CUnitPaintScope scope(&dc);
    if (IsReportModeBuilt(m_mode) && m_filled[m_mode]) Active()->ProcessMsg(WM_PAINT, 1, 0);
    else dc.FillSolidRect(&r, g_ColorsExt[0]);
    // The frame around the picture.
    CPen pen(PS_SOLID, 1, g_ColorsExt[1]);
    CPen* oldPen = dc.SelectObject(&pen);
    // The frame runs along the last pixels inside the bitmap: for 1200 by 800 the far corner is
    // 1199, 799.
    dc.MoveTo(0, 0);
    dc.LineTo(w - 1, 0);
    dc.LineTo(w - 1, h - 1);
    dc.LineTo(0, h - 1);
    dc.LineTo(0, 0);
    // The old pen goes back before the block destroys the new one, so the DC is not left with a
    // dead pen selected.
    dc.SelectObject(oldPen);
  }
  // The image is read while the bitmap is still selected, and the 24-bit format drops any alpha
  // channel.
  const QImage picture = bmp.GetImage().convertToFormat(QImage::Format_RGB888);
  dc.SelectObject(old);
  return picture;
}

int CHisView::ExportPicture(const std::string& path) {
  const QImage picture = Picture();
  // Written next to the file and renamed over it, so a failed write leaves an older picture whole.
  const std::string temp = path + ".tmp";
  // An empty path stops the chain before anything is saved, and the rename runs only after a
  // successful save.
  const bool ok = !path.empty() && picture.save(QString::fromStdString(temp), "BMP") &&
                  std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    AppMessageBox(GetSafeHwnd(), "文件创建错误!", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

// Draws the picture from the top left corner, as large as the page allows with its proportions
// kept. A null picture or an empty page draws nothing.
void DrawReportOnPage(CDC* dc, SIZE page, const QImage& picture) {
  if (!dc || picture.isNull() || page.cx <= 0 || page.cy <= 0) return;
  CBitmap bmp;
  if (!bmp.CreateFromImage(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied))) return;
  CDC src;
  src.CreateCompatibleDC(nullptr);
  CBitmap* old = src.SelectObject(&bmp);
  // The smaller ratio fits both sides: 1200 by 800 on a page of 2400 by 3200 has the ratios 2 and
  // 4, so it is drawn 2400 by 1600. The lower bound of 1 below keeps a very flat picture from
  // vanishing.
  const double scale = std::min((double)page.cx / picture.width(), (double)page.cy / picture.height());
  dc->StretchBlt(0, 0, std::max(1, (int)(picture.width() * scale)), std::max(1, (int)(picture.height() * scale)), &src,
                 0, 0, picture.width(), picture.height(), SRCCOPY);
  src.SelectObject(old);
}

int CHisView::Print(int preview) {
  if (preview) UpdateWindow();
  // The picture is taken once, before any dialog opens, and the drawing function holds its own
  // copy, so each redraw of the preview shows the same page.
  const QImage picture = Picture();
  const auto draw = [picture](CDC* dc, int, SIZE page) { DrawReportOnPage(dc, page, picture); };
  if (preview) return PrintPreview(this, "报表分析", 1, draw) == IDOK ? 1 : 0;
  CPrintJob job;
  if (!job.StartWithDialog(this, "报表分析")) return 0;
  draw(job.StartPage(), 0, job.GetPageSize());
  job.EndPage();
  return job.EndDoc() ? 1 : 0;
}

// Returns 1 once the id is known here, whether the command ends up enabled or not; with 0 the base
// class gets the message.
int CHisView::OnUpdateCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  if (id == 559) {   // 所属板块 of the current row
    ui->Enable(PageServices().showStockBlocks && GetCurrentStock() >= 0 ? TRUE : FALSE);
    return 1;
  }
  // Ids 33759 to 33761 are answered but stay disabled. The check shows which mark the security
  // carries, and 33751, which clears it, is never checked.
  if (id >= 33751 && id <= 33761) {
    const int no = GetCurrentStock();
    const security_record* s = no >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
    ui->Enable(s && id <= 33758 ? TRUE : FALSE);
    ui->SetCheck(s && id > 33751 && s->mark == id - 33751 ? 1 : 0);
    return 1;
  }
  if (id >= 33082 && id <= 33088) {
    ui->Enable(TRUE);
    ui->SetCheck(id <= 33084 ? (int)id - 33082 == m_mode
                             : m_mode == 3 && (int)id - 33085 == m_interval->Kind());
    return 1;
  }
  if (id == 33199) {
    ui->Enable(TRUE);
    ui->SetCheck(m_mode == 3 ? 1 : 0);
    return 1;
  }
  if (id == 33072 || id == 33073 || id == 33074 || id == 33079 || (id >= 33167 && id <= 33173)) {
    // The interval chooser 33072 belongs to mode 3, the rest of this group to mode 0. Only the
    // kinds, from 33167 up, have a check state.
    ui->Enable(id == 33072 ? m_mode == 3 : m_mode == 0);
    if (id >= 33167) ui->SetCheck(m_mode == 0 && (int)id - 33167 == m_hot->Kind() ? 1 : 0);
    return 1;
  }
  if (id == 33078 || id == 33081 || id == 33750) {
    // The limits are those of ShowContextMenu, with a mode test added because here the ids are not
    // tied to the history report's own menu.
    ui->Enable(m_mode == 1 && g_CalcInterface &&
                       (id == 33078 || (id == 33081 ? g_SortIndicatorCount < 4 : g_SortIndicatorCount > 1))
                   ? TRUE
                   : FALSE);
    return 1;
  }
  if (id == 33075 || id == 33076 || id == 33077) {
    ui->Enable(m_mode == 2 && (id != 33076 || GetCurrentStock() >= 0) &&
                       (id != 33077 || PageServices().selectStock)
                   ? TRUE
                   : FALSE);
    return 1;
  }
  if (id >= 32795 && id <= 32797) {   // the sector commands of the current row, not on the hot sectors
    ui->Enable(m_mode != 0 && IsReportModeBuilt(m_mode) && GetCurrentStock() >= 0 ? TRUE : FALSE);
    return 1;
  }
  if (id == 7010) {
    ui->Enable(m_mode != 0 && IsReportModeBuilt(m_mode) && Active()->rowCount > 0 ? TRUE : FALSE);
    return 1;
  }
  if (id == 33233 || id == 32792 || id == 33066) {
    // Export is open to every mode, opening needs a current security, and stepping the list type
    // is off for the hot sectors.
    ui->Enable(IsReportModeBuilt(m_mode) && (id != 32792 || GetCurrentStock() >= 0) && (id != 33066 || m_mode != 0)
                   ? TRUE
                   : FALSE);
    return 1;
  }
  if (id == 33069 || id == 33070 || id == 33071 || id == 33080) {
    ui->Enable(m_mode == 1 ? TRUE : FALSE);
    return 1;
  }
  // The id minus 32845 is the list type. The range reaches type 20, further than the 18 types
  // StepListType goes round.
  if (id >= 32845 && id <= 32865) {
    ui->Enable(m_mode != 0 ? TRUE : FALSE);
    ui->SetCheck(Active()->listType == (int)id - 32845 ? 1 : 0);
    return 1;
  }
  return 0;
}

// A return ends the message here, while break passes it on to the base class at the bottom.
LRESULT CHisView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT res = CWnd::WindowProc(message, wParam, lParam);
      RECT r{};
      GetClientRect(&r);
      m_hot->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      m_history->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      m_strength->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      m_interval->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      SetTimer(2, 30000);   // today's hot sectors follow the market
      // Set last, so that a WM_SIZE arriving earlier does not resize reports that have not been
      // created yet.
      m_created = true;
      return res;
    }
    case WM_SIZE:
      CWnd::WindowProc(message, wParam, lParam);
      // Only the report in front is resized; SetMode gives the others the current size when they
      // are shown.
      if (m_created) {
        RECT r{};
        GetClientRect(&r);
        Active()->SetRect(r, 0);
      }
      return 0;
    // Answering 1 leaves the background to WM_PAINT and avoids a flash of erased window.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      CUnitPaintScope scope(&dc);
      RECT r{};
      GetClientRect(&r);
      // Until its first fill a report is not asked to draw, and the area gets the plain
      // background.
      if (IsReportModeBuilt(m_mode) && m_filled[m_mode]) Active()->ProcessMsg(WM_PAINT, 1, 0);
      else dc.FillSolidRect(&r, g_ColorsExt[0]);
      return 0;
    }
    case WM_KEYDOWN:
      if (!IsReportModeBuilt(m_mode)) return 0;
      if (wParam == VK_RETURN) {
        if (m_mode == 0) OpenSelectedSector();
        else OpenCurrent();
        return 0;
      }
      // GetKeyState is negative while the key is held down.
      if (wParam == 'Z' && GetKeyState(VK_CONTROL) < 0) {   // Ctrl+Z into a sector, Ctrl+Shift+Z out of one
        PostMessage(WM_COMMAND, GetKeyState(VK_SHIFT) < 0 ? 32797 : 32795, 0);
        return 0;
      }
      Active()->OnKeyDown((UINT)wParam, GetKeyState(VK_CONTROL) < 0 ? 1 : 0, 0);
      return 0;
    case WM_CHAR:
      // Tab steps through the reports by command id: from mode 2 it sends 33085, the interval
      // report with kind 0, and from mode 3 it wraps to 33082. While MainFrameFlag() is set, Tab
      // does nothing here.
      if (wParam == '[' || wParam == ']') StepListType(wParam == ']' ? 1 : 0);
      else if (wParam == '\t' && !MainFrameFlag()) OnReportCommand(33082 + (UINT)((m_mode + 1) % 4));
      return 0;
    case WM_MOUSEWHEEL: {
      // Each wheel message acts as one arrow key, whatever the size of its delta.
      const short delta = (short)HIWORD((std::uintptr_t)wParam);
      Active()->OnKeyDown(delta < 0 ? VK_DOWN : VK_UP, 0, 0);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus();
      // The casts to short keep the sign of coordinates left of or above the client area.
      const int x = (short)LOWORD((std::uintptr_t)lParam), y = (short)HIWORD((std::uintptr_t)lParam);
      if (m_mode == 0) m_hot->OnLButtonDown(x, y);
      else if (m_mode == 1) m_history->OnLButtonDown(x, y);
      else if (m_mode == 2) m_strength->OnLButtonDown(x, y);
      else if (m_mode == 3) m_interval->OnLButtonDown(x, y);
      return 0;
    }
    case WM_RBUTTONUP: {
      SetFocus();
      const int x = (short)LOWORD((std::uintptr_t)lParam), y = (short)HIWORD((std::uintptr_t)lParam);
      if (IsReportModeBuilt(m_mode)) ShowContextMenu(x, y);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int y = (short)HIWORD((std::uintptr_t)lParam);
      // A double click on the titles opens nothing.
      if (IsReportModeBuilt(m_mode) && y >= Active()->GetRect().top + Active()->headerHeight) {
        if (m_mode == 0) OpenSelectedSector();
        else OpenCurrent();
      }
      return 0;
    }
    case 4077:
    case 4078:
    case 4079:
      // The background refreshes the hot-sector report waits on.
      if (m_mode == 0 && m_filled[0]) m_hot->Calculate((int)message);
      return 0;
    case WM_TIMER:
      if (wParam == 2) {
        OnHotSectorTimer();
        return 0;
      }
      break;
    case UM_HSCROLLBAR: Active()->OnHScroll((int)wParam, 0); return 0;
    case UM_VSCROLLBAR: Active()->OnVScroll((int)wParam, 0); return 0;
    case UM_VIEW_COMMAND:
      // Values 400 to 406 stand for the seven report commands in the same order, so 403 becomes
      // 33085.
      if (wParam >= 400 && wParam <= 406) OnReportCommand(33082 + (UINT)(wParam - 400));
      return 0;
    case 2228: {
      // The high word picks the group and the low word the number in it: high 2 with low 5 gives
      // sector 405 and list type -1, while high 0 makes the low word a list type.
      const int hi = HIWORD((std::uintptr_t)wParam), lo = LOWORD((std::uintptr_t)wParam);
      // As the grid does: 1 user sectors, 2 regions (400 +), 3 industries (500 +), 4 and up sector files (600 +).
      if (hi == 0) ApplyDomain(-1, lo);
      else ApplyDomain(hi == 1 ? lo : hi == 2 ? lo + 400 : hi == 3 ? lo + 500 : lo + 600, -1);
      return 0;
    }
    case WM_SETFOCUS:
      // Like the quote grid, the reports are where Esc comes back to from
      // the security opened from one of their rows.
      if (IViewRegistry* reg = GetViewRegistry()) {
        reg->SetActive(1, this);
        reg->SetReturnView(this);
      }
      break;
    case WM_UPDATE_COMMAND_UI:
      if (lParam && OnUpdateCommand(reinterpret_cast<CCmdUI*>(lParam))) return 1;
      break;
    case WM_COMMAND: {
      // The order of this chain matters. The mode filter for the history commands stands before
      // their branches, which therefore need no test of m_mode themselves.
      const UINT id = LOWORD(wParam);
      if (id == 57607 || id == 57608 || id == 57609) Print(id == 57609);
      else if (id >= 33082 && id <= 33088) OnReportCommand(id);
      else if (OnHotOrIntervalCommand(id)) return 0;
      else if ((id == 33069 || id == 33070 || id == 33071 || id == 33080 || id == 33078 || id == 33081 ||
                id == 33750) && m_mode != 1)
        return 0;   // the history report's commands, in its own mode only
      else if (id == 33069) {
        CSelectPeriodDlg dlg(this);
        dlg.m_singleDay = 1;
        // The chooser opens on the day the report is set to, or on g_ListDate when it has none.
        dlg.m_first = m_history->Date() > 0 ? m_history->Date() : g_ListDate;
        if (dlg.DoModal() == IDOK && dlg.m_first > 0) m_history->SetDate(0, dlg.m_first);
      } else if (id == 33070) m_history->StepDay(1);
      else if (id == 33071) m_history->StepDay(2);
      else if (id == 33080) m_history->Recalculate();
      else if (id == 33076 && m_mode == 2) m_strength->SetBaseFromCurrent();
      else if (id == 33077 && m_mode == 2) {
        // 选择基准股票: the security chooser; its first choice becomes the base.
        const int chosen = PageServices().selectStock ? PageServices().selectStock(m_strength->BaseStock()) : -1;
        // A negative number, also used when there is no chooser, keeps the present base.
        if (chosen >= 0) m_strength->SetBaseStock(chosen);
      }
      else if (id == 33075 && m_mode == 2) {
        CReportParamDlg dlg(this);
        // The parameters are copied before the dialog opens, so that OK recalculates only if one
        // of the five values has changed.
        int before[5];
        std::copy(std::begin(g_StrengthParams), std::end(g_StrengthParams), before);
        if (dlg.DoModal() == IDOK && !std::equal(std::begin(before), std::end(before), std::begin(g_StrengthParams)))
          m_strength->Recalculate();
      }
      else if (id == 32792) OpenCurrent();
      else if (id == 559) {
        const int stock = GetCurrentStock();
        if (stock >= 0 && PageServices().showStockBlocks) PageServices().showStockBlocks(stock);
      }
      else if (id == 33066) StepListType(1);
      else if (id == 33078 || id == 33081) ChooseSortIndicator(id == 33081);
      else if (id == 33750) {
        if (RemoveLastSortIndicator()) m_history->Recalculate();
      }
      else if (id >= 33751 && id <= 33758) OnMarkCommand(id);
      else if (OnSectorCommand(id)) return 0;
      else if (id == 7010) BatchOperations();
      else if (id >= 32845 && id <= 32865) ApplyDomain(-1, (int)id - 32845);
      else if (id >= 34879 && id <= 35278) ApplyDomain((int)id - 34879, -1);
      else if (id == 33233) {
        int kind = 0;
        std::string path;
        if (!PageServices().runExportDialog || PageServices().runExportDialog("报表分析", &kind, &path) != IDOK) return 0;
        // Kind 2 is the picture, the others go to ExportTo with all rows. The user is asked about
        // opening the file only after a successful write.
        if ((kind == 2 ? ExportPicture(path) : ExportTo(path, kind, 1)) &&
            AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_ICONQUESTION | MB_OKCANCEL) == IDOK)
          ShellOpen(path);
      }
      return 0;
    }
    case WM_DESTROY:
      // Only the domain is kept for the next view. The mode is not, as a new view starts from
      // g_ReportStartMode.
      g_ReportListType = m_listType;
      g_ReportSectorId = m_sectorId;
      m_closing = true;
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
