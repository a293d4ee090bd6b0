// The indicator chooser and the special drawing indicators.
#include "formula/select_index_dlg.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "common/calc_engine.h"
#include "formula/index_note_dlg.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"

namespace {

// Texts of one special drawing indicator, held as UTF-8. The position in the array below becomes
// the indicator's number, so reordering the entries changes what a number stored elsewhere refers
// to.
struct special_text {
  const char* name;
  const char* desc;
  const char* note;
};
const special_text kSpecial[kSpecialIndicatorCount] = {
    {"EQUVOL", "等量图", "等量图: 每根柱体的宽度与当期成交量成正比, 高低为当期最高价和最低价。\r\n"
                        "放量的宽柱说明多空分歧大, 缩量的窄柱说明交投清淡。"},
    {"EQUK", "等量Ｋ线", "等量K线: K线实体的宽度与当期成交量成正比。\r\n宽阳线表示放量上涨, 宽阴线表示放量下跌。"},
    {"CAN", "压缩图", "压缩图: 柱体的宽度与当期成交量成正比, 高低为当期最高价和最低价, 颜色由涨跌决定。"},
    {"OX", "圈叉图", "圈叉图: 以收盘价计算, 上涨画叉, 下跌画圈, 价格反向超过三格时换列。\r\n只反映价格, 不反映时间。"},
    {"OXHL", "高低圈叉图", "高低圈叉图: 以最高价和最低价计算的圈叉图, 上涨画叉, 下跌画圈。"},
    {"TPO", "四度空间", "四度空间: 按价格统计各价位出现的次数, 显示市场在各价位的停留时间和成交分布。"},
    {"TBL", "新三价线", "新三价线: 收盘价创新高画阳线, 创新低画阴线; 跌破(升破)前三根线的低点(高点)才转向。"},
    {"TOW", "宝塔线", "宝塔线: 以收盘价与前期高低点比较画出的阴阳线, 用于判断趋势的延续和反转。"},
};

// Builds engine-style records from kSpecial so that the tree code can treat both sources alike.
// Each record's note points into the notes array of the same object, so a copied table would still
// point at the strings of the first one; keep it in one place.
struct special_table {
  tag_INDEXINFO rec[kSpecialIndicatorCount];
  std::string notes[kSpecialIndicatorCount];
  special_table() {
    // Clears only the plain records; notes holds std::string objects, which must not be
    // overwritten this way.
    std::memset(rec, 0, sizeof rec);
    for (int i = 0; i < kSpecialIndicatorCount; ++i) {
      rec[i].number = (std::int16_t)i;
      rec[i].group = 6;
      CopyGbkField(rec[i].name, sizeof rec[i].name, kSpecial[i].name);
      // Record fields are GBK, hence the conversion from the UTF-8 source text. The name above is
      // plain ASCII and needs none.
      CopyGbkField(rec[i].desc, sizeof rec[i].desc, Utf8ToGbk(kSpecial[i].desc));
      rec[i].flags = 0x02;
      notes[i] = Utf8ToGbk(kSpecial[i].note);
      // Taken after notes[i] has its final value, since a later assignment could move the
      // characters.
      rec[i].note = notes[i].c_str();
      rec[i].paramText = nullptr;
    }
  }
};

// Row text in the form "name description". FindItem relies on the single space after the name.
std::string ItemText(const tag_INDEXINFO& info) {
  return GbkToUtf8(std::string(FieldText(info.name, sizeof info.name))) + " " +
         GbkToUtf8(std::string(FieldText(info.desc, sizeof info.desc)));
}

// The engine keeps the special charts among its indicators; the chooser
// lists them once, under their own folder.
bool IsEngineSpecial(const tag_INDEXINFO& info) {
  return info.group == ZELTAR_GROUP_SPECIAL || (info.flags & ZELTAR_FLAG_SPECIAL);
}

// Two 16x16 cells side by side: image 0 is the folder, image 1 the formula sheet. The magenta
// background must match the mask colour given to m_images.Add.
QImage Icons() {
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(1, 4, 13, 9);   // a folder
  p.drawRect(1, 2, 5, 2);
  p.setPen(QColor(0, 0, 128));
  p.setBrush(QColor(200, 220, 255));
  p.drawRect(18, 1, 11, 13);   // a sheet with a curve
  p.drawLine(20, 11, 23, 6);
  p.drawLine(23, 6, 27, 9);
  return strip;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// pointer. It has kSpecialIndicatorCount records.
const tag_INDEXINFO* SpecialIndicators() {
  static const special_table table;
  return table.rec;
}

CSelectIndexDlg::CSelectIndexDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(560, 380); }

// Call before the dialog opens: OnInitDialog reads these values once for the title, the tree and
// the first selection. currentName is GBK; null becomes an empty name, which selects nothing.
void CSelectIndexDlg::SetFilter(int group, int periodSlot, const char* currentName, int mainChartOnly) {
  m_group = group;
  m_slot = periodSlot;
  m_current = currentName ? currentName : "";
  m_mainOnly = mainChartOnly;
}

// Maps a row's kind back to the engine's group number. Kinds without a group of their own, such as
// the special charts, give the fallback.
int CSelectIndexDlg::GroupOfKind(int kind, int fallback) {
  switch (kind) {
    case SELECT_KIND_SYSTEM: return 2;
    case SELECT_KIND_COLORK: return 3;
    case SELECT_KIND_INDEX: return 0;
    case SELECT_KIND_GROUP5: return 5;
    default: return fallback;
  }
}

HTREEITEM CSelectIndexDlg::AddFormula(HTREEITEM parent, const tag_INDEXINFO& info, int kind) {
  HTREEITEM h = m_tree.InsertItem(ItemText(info), 1, 1, parent);
  // Packs the kind above the low 16 bits and the number into them: kind 2 with number 5 gives
  // 131077. The mask keeps a negative 16-bit number from spreading its sign into the kind.
  if (h) m_tree.SetItemData(h, (std::uintptr_t)(kind * 65536 + (info.number & 0xFFFF)));
  return h;
}

void CSelectIndexDlg::Fill() {
  m_tree.DeleteAllItems();
  CalcInterface* e = g_CalcInterface;
  const int groupKind = m_group == 0 ? SELECT_KIND_INDEX
                        : m_group == 2 ? SELECT_KIND_SYSTEM
                        : m_group == 3 ? SELECT_KIND_COLORK
                        : m_group == 5 ? SELECT_KIND_GROUP5
                                       : SELECT_KIND_FOLDER;
  // Main chart mode shows a single folder and returns before the favourites, type folders and
  // special charts are added.
  if (m_mainOnly) {
    const char* title = m_group == 2 ? "交易系统指示" : m_group == 3 ? "五彩K线指示" : "主图指标";
    HTREEITEM root = m_tree.InsertItem(title, 0, 0);
    m_tree.SetItemData(root, 0);
    if (e && groupKind != SELECT_KIND_FOLDER) {
      const long n = e->GetIndexNum(m_group);
      for (long i = 0; i < n; ++i) {
        const tag_INDEXINFO* info = e->GetIndexInfo(m_group, i);
        if (!info || IsEngineSpecial(*info)) continue;
        // Only group 0 is narrowed to main chart indicators; the other groups are listed whole.
        if (m_group == 0 && !(info->flags & ZELTAR_FLAG_MAIN)) continue;
        AddFormula(root, *info, groupKind);
      }
    }
    m_tree.Expand(root, TVE_EXPAND);
    return;
  }
  if (e && m_group == 0) {
    HTREEITEM root = m_tree.InsertItem("常用指标", 0, 0);
    m_tree.SetItemData(root, 0);
    for (int i = 0; i < g_OftenUseZbCount && i < 22; ++i) {
      const std::string gbk = Utf8ToGbk(g_OftenUseZb[i]);
      // A favourite the engine doesn't know is left out. The filters of the type folders don't
      // apply here, so a main chart indicator can appear.
      if (const tag_INDEXINFO* info = e->GetIndexInfo(0, gbk.c_str())) AddFormula(root, *info, SELECT_KIND_INDEX);
    }
    m_tree.Expand(root, TVE_EXPAND);
  }
  if (e) {
    const long types = e->GetTypeNum();
    const long n = e->GetIndexNum(0);
    // One folder for each type, even when no indicator falls into it. The whole indicator list is
    // scanned again for each type.
    for (long t = 0; t < types; ++t) {
      HTREEITEM root = m_tree.InsertItem(GbkToUtf8(e->GetTypeName((int)t)), 0, 0);
      m_tree.SetItemData(root, 0);
      for (long i = 0; i < n; ++i) {
        const tag_INDEXINFO* info = e->GetIndexInfo(0, i);
        if (!info || info->typeNo != t || (info->flags & ZELTAR_FLAG_MAIN) || IsEngineSpecial(*info)) continue;
        HTREEITEM h = m_tree.InsertItem(ItemText(*info), 1, 1, root);
        // For a group without a kind, the row carries 0 like a folder, so FindItem passes over it.
        if (h) m_tree.SetItemData(h, groupKind == SELECT_KIND_FOLDER ? 0 : (std::uintptr_t)(groupKind * 65536 + (info->number & 0xFFFF)));
      }
    }
  }
  // Needs no engine, so this folder is filled even when g_CalcInterface is null.
  HTREEITEM root = m_tree.InsertItem("特殊画线指标", 0, 0);
  m_tree.SetItemData(root, 0);
  for (int i = 0; i < kSpecialIndicatorCount; ++i) AddFormula(root, SpecialIndicators()[i], SELECT_KIND_SPECIAL);
}

HTREEITEM CSelectIndexDlg::FindItem(const char* nameGbk) const {
  if (!nameGbk || !*nameGbk) return nullptr;
  // The trailing space makes the name match whole: "MA " doesn't match a row that starts with
  // "MACD ".
  const std::string prefix = GbkToUtf8(nameGbk) + " ";
  std::vector<HTREEITEM> stack;
  for (HTREEITEM r = m_tree.GetRootItem(); r; r = m_tree.GetNextSiblingItem(r)) stack.push_back(r);
  // Walks the tree level by level, the vector serving as a queue that grows during the loop, hence
  // the index instead of an iterator. An indicator listed twice is found in the earlier folder, so
  // a favourite wins over its type folder.
  for (std::size_t i = 0; i < stack.size(); ++i) {
    HTREEITEM h = stack[i];
    if (m_tree.GetItemData(h) != 0 && m_tree.GetItemText(h).rfind(prefix, 0) == 0) return h;
    for (HTREEITEM c = m_tree.GetChildItem(h); c; c = m_tree.GetNextSiblingItem(c)) stack.push_back(c);
  }
  return nullptr;
}

BOOL CSelectIndexDlg::OnInitDialog() {
  m_tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                RECT{8, 8, 228, 334}, this, IDC_TREE);
  const RECT place{236, 8, 552, 334};
  m_place.Create("", WS_CHILD, place, this, IDC_PLACE);
  m_note.Create("用法注释", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{236, 344, 316, 370}, this, IDC_NOTE);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{384, 344, 464, 370}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{472, 344, 552, 370}, this, IDCANCEL);
  // The panel sits 2 pixels inside the hidden placeholder, from 238 to 550 across.
  const RECT r{place.left + 2, place.top + 2, place.right - 2, place.bottom - 2};
  m_panel.CreatePanel(this, r, kPanelId);
  m_panel.SetContext(r.left, r.top, r.right, r.bottom, nullptr);
  m_panel.HideParamControls();
  m_images.Create(16, 16);
  m_images.Add(Icons(), RGB(255, 0, 255));
  m_tree.SetImageList(&m_images, 0);
  switch (m_group) {
    case 0: SetWindowText(m_mainOnly ? "请选择主图的指标" : "请选择指标"); break;
    case 2: SetWindowText("交易系统指示"); break;
    case 3: SetWindowText("五彩K线指示"); break;
    default: SetWindowText(""); break;
  }
  Fill();
  // Disabled before the selection, so that an OnSelect triggered by it can enable the button
  // again.
  m_note.EnableWindow(FALSE);
  if (HTREEITEM h = FindItem(m_current.c_str())) m_tree.SelectItem(h);
  return CDialog::OnInitDialog();
}

void CSelectIndexDlg::OnSelect(HTREEITEM item) {
  const std::uintptr_t data = item ? m_tree.GetItemData(item) : 0;
  const int kind = (int)(data >> 16), number = (int)(data & 0xFFFF);
  // A folder or an empty selection has no formula to explain, so the note button goes off and the
  // panel is reset.
  if (!item || kind == SELECT_KIND_FOLDER) {
    m_note.EnableWindow(FALSE);
    m_panel.SetIndex(0, 0, m_slot, 1, 0, nullptr);
    return;
  }
  // Special charts are numbered from 0 like the engine's formulas, so the panel also gets a flag
  // telling the two apart.
  m_panel.SetIndex(GroupOfKind(kind, m_group), number, m_slot, kind == SELECT_KIND_SPECIAL, 0, nullptr);
  m_note.EnableWindow(TRUE);
}

// Returns false on a folder or without a selection, and the dialog stays open. Otherwise the
// results are stored before EndDialog, because the caller reads them after the dialog closes;
// m_chosenNumber has meaning only together with m_special.
bool CSelectIndexDlg::Choose() {
  HTREEITEM item = m_tree.GetSelectedItem();
  const std::uintptr_t data = item ? m_tree.GetItemData(item) : 0;
  const int kind = (int)(data >> 16);
  if (!item || kind == SELECT_KIND_FOLDER) return false;
  m_chosenNumber = (int)(data & 0xFFFF);
  m_special = kind == SELECT_KIND_SPECIAL;
  m_panel.ApplyValues(m_values);
  EndDialog(IDOK);
  return true;
}

// The base handler is not called, since Choose itself ends the dialog and must be able to refuse.
void CSelectIndexDlg::OnOK() { Choose(); }

LRESULT CSelectIndexDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_TREE) {
      if (hdr->code == TVN_SELCHANGED) {
        // The cast holds only for this notification code, whose header is the start of an
        // NMTREEVIEW.
        OnSelect(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem);
        return 0;
      }
      if (hdr->code == NM_DBLCLK) {
        // Acts on the selected row; on a folder, Choose does nothing.
        Choose();
        return 0;
      }
    }
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_NOTE && HIWORD(wParam) == BN_CLICKED) {
    HTREEITEM item = m_tree.GetSelectedItem();
    const std::uintptr_t data = item ? m_tree.GetItemData(item) : 0;
    const int kind = (int)(data >> 16);
    // Checks the row again instead of relying on the button's enabled state.
    if (item && kind != SELECT_KIND_FOLDER) {
      CIndexNoteDlg dlg(this);
      dlg.SetIndexByNumber(GroupOfKind(kind, m_group), (int)(data & 0xFFFF), kind == SELECT_KIND_SPECIAL);
      dlg.DoModal();
    }
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
