// The multi-information module: the library binding and the request traffic.
#include "shell/mulinfo_module.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/text_requests.h"
#include "net/wire/hq_frame.h"
#include "platform/core/gbk.h"
#include "shell/link_opener.h"
#include "shell/outside_modules.h"
#include "shell/f10_module.h"
#include "shell/rmreport_module.h"

namespace {

// Passes requests and answers between a panel drawn by a separately bound library and the quote
// protocol. Show creates the panel and hands it three callbacks, and through Request the panel
// asks for titles, news lines and text. Request notes the round's id and tags the message with a
// sub-request number. OnAnswer then uses both to drop stale answers and to pick the entry point
// that gets the parsed data. The function table is bound once and shared by every CMulinfoModule.
HMODULE g_mulinfoHandle = nullptr;
mulinfo_module_lib g_mulinfo;
bool g_mulinfoTried = false, g_mulinfoBound = false;

// Gives the address of a typed function pointer as the untyped slot the binder fills, so entry
// points of different signatures fit in one table.
template <class F>
void** MulinfoSlot(F& f) {
  return reinterpret_cast<void**>(&f);
}

// Returns the bytes written without the terminator, which is added whenever there is room for at
// least one byte. With outSize 8 and a 10-byte conversion, 7 bytes are copied and 7 is returned. A
// null or empty input gives an empty string and 0.
int MulinfoToUtf8(void*, const char* gbk, int length, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  const std::string u = gbk && length > 0 ? GbkToUtf8(std::string_view(gbk, (std::size_t)length)) : std::string();
  const int n = std::min((int)u.size(), outSize - 1);
  if (n > 0) std::memcpy(out, u.data(), (std::size_t)n);
  out[std::max(n, 0)] = 0;
  return std::max(n, 0);
}

}  // namespace

std::function<int(int, const char*, int, int, int)> g_MulinfoSender;

const mulinfo_module_lib* MulinfoLibrary() {
  if (!g_mulinfoTried) {
    // Set before the attempt, so a failed bind is not tried again and later calls return null at
    // once.
    g_mulinfoTried = true;
    mulinfo_module_lib& m = g_mulinfo;
    const module_entry_point points[] = {
        {"MI_Create", MulinfoSlot(m.MI_Create), true},         {"MI_Destroy", MulinfoSlot(m.MI_Destroy), true},
        {"MI_Move", MulinfoSlot(m.MI_Move), true},             {"MI_SetLook", MulinfoSlot(m.MI_SetLook), true},
        {"MI_SetStock", MulinfoSlot(m.MI_SetStock), true},     {"MI_OnTitles", MulinfoSlot(m.MI_OnTitles), true},
        {"MI_OnNewsList", MulinfoSlot(m.MI_OnNewsList), true}, {"MI_OnTextHead", MulinfoSlot(m.MI_OnTextHead), true},
        {"MI_OnTextPart", MulinfoSlot(m.MI_OnTextPart), true}, {"MI_GetState", MulinfoSlot(m.MI_GetState), true},
        {"MI_GetItemText", MulinfoSlot(m.MI_GetItemText), true},
    };
    g_mulinfoBound = BindModuleByName(&g_mulinfoHandle, "Mulinfo", points, (int)(sizeof points / sizeof points[0])) == 1;
    // Clears the slots that may have been filled before the bind failed, so no half-bound table is
    // left.
    if (!g_mulinfoBound) g_mulinfo = mulinfo_module_lib{};
  }
  return g_mulinfoBound ? &g_mulinfo : nullptr;
}

CMulinfoModule::CMulinfoModule(const unit_create_info* info) : CUnitModule(info, "") {}

CMulinfoModule::~CMulinfoModule() {
  if (m_panel && MulinfoLibrary()) MulinfoLibrary()->MI_Destroy(m_panel);
  m_panel = nullptr;
}

int CMulinfoModule::Show(QWidget* parent, const char* text1, const char* text2) {
  CUnitModule::Show(parent, text1, text2);   // keeps the texts
  const mulinfo_module_lib* lib = MulinfoLibrary();
  if (!lib || !parent) return 0;
  // A repeated Show keeps the existing panel and does not send the look again.
  if (m_panel) return 1;
  // The first member is the context that Request and OpenLinkAsked cast back to CMulinfoModule, so
  // it must be this object.
  const mulinfo_host host{this, &CMulinfoModule::Request, &CMulinfoModule::OpenLinkAsked, &MulinfoToUtf8};
  m_panel = lib->MI_Create(parent, &host);
  if (!m_panel) return 0;
  mulinfo_look look{};
  look.text = g_Colors[9];
  look.background = g_Colors[0];
  look.selectedBackground = g_Colors[10];
  look.marked = g_Colors[5];
  look.line = g_Colors[1];
  const font_setting& f = g_FontSettings[2];
  // The copy stops one byte short of the target, and the zeroed look supplies the terminator.
  // strnlen also covers a face that fills its whole array.
  std::memcpy(look.face, f.face, std::min(sizeof look.face - 1, strnlen(f.face, sizeof f.face)));
  look.height = f.height;
  look.weight = f.weight;
  lib->MI_SetLook(m_panel, &look);
  return 1;
}

void CMulinfoModule::Arrange(int width, int height) {
  // The library pointer needs no check here: a panel exists only after a successful bind, and the
  // bound flag is never cleared.
  if (m_panel) MulinfoLibrary()->MI_Move(m_panel, 0, 0, width, height);
}

void CMulinfoModule::SetStock(const security_record* s) {
  if (!m_panel || !s) return;
  // Six bytes are copied into seven, so the last zero ends the string even when the record's code
  // has no terminator.
  char code[7] = {};
  std::memcpy(code, s->code, 6);
  MulinfoLibrary()->MI_SetStock(m_panel, code);
}

int CMulinfoModule::Request(void* context, int kind, const char* code, int category, int item, int offset) {
  auto* self = static_cast<CMulinfoModule*>(context);
  // A request needs either a live connection with its protocol object or the replacement sender;
  // the sender alone is enough.
  if (!self || ((!g_Online || !g_HqProtocol) && !g_MulinfoSender)) return 0;
  // Category and item must fit in 16 bits: 65535 passes and 65536 is refused. The offset only has
  // to be non-negative.
  if (category < 0 || category > 0xFFFF || item < 0 || item > 0xFFFF || offset < 0) return 0;
  int sub = 0;
  switch (kind) {
    case MI_REQ_TITLES: sub = MULINFO_SUB_TITLES; break;
    case MI_REQ_NEWS_LIST: sub = MULINFO_SUB_NEWS; break;
    case MI_REQ_TEXT_HEAD: sub = MULINFO_SUB_HEAD; break;
    case MI_REQ_TEXT_PART: sub = MULINFO_SUB_PART; break;
    default: return 0;
  }
  // Only titles are asked for by code, which must have exactly six characters. The scan stops at
  // 7, so a longer string yields 7 and is refused.
  if (kind == MI_REQ_TITLES && (!code || strnlen(code, 7) != 6)) return 0;
  // The sender takes over after the checks but before the request id and tag are touched, so this
  // path does not prepare OnAnswer for an answer.
  if (g_MulinfoSender) return g_MulinfoSender(kind, code, category, item, offset) ? 1 : 0;
  // SendMessage returns only after the owner has handled the message, so g_ReqId must be read
  // after it and not before.
  if (self->m_info.owner) self->m_info.owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  self->m_requestId = g_ReqId;
  self->m_requested = true;
  // Joins the unit's index with the sub-request number; OnAnswer switches on that number.
  g_ReqTag = (unsigned short)MakeUnitTag(self->m_info.unitIndex, sub);
  int sent = 0;
  switch (kind) {
    case MI_REQ_TITLES: sent = g_HqProtocol->ReqF10Titles(code, kInfoTitleKind); break;
    case MI_REQ_NEWS_LIST: sent = g_HqProtocol->ReqNewsList(category, item); break;
    case MI_REQ_TEXT_HEAD: sent = g_HqProtocol->ReqNewsText(category, item); break;
    default: sent = g_HqProtocol->ReqNewsTextPart(category, item, offset); break;
  }
  return sent ? 1 : 0;
}

void CMulinfoModule::OnAnswer(WPARAM sub, LPARAM) {
  const mulinfo_module_lib* lib = MulinfoLibrary();
  // m_requestId starts at 0, so without m_requested an answer with id 0 would match before
  // anything was asked.
  if (!m_panel || !lib || !g_HqProtocol || !m_requested) return;
  // One id serves all four kinds: once a later request stores a different id, answers still due
  // for the earlier one are dropped.
  if (g_HqAnswerHeader.req_id != m_requestId) return;   // an older request's answer
  switch ((int)sub) {
    case MULINFO_SUB_TITLES: {
      // A negative parse result becomes 0, and the count cannot exceed the title table.
      const int n = std::clamp(g_HqProtocol->ParseF10Titles(), 0, kF10MaxEntries);
      lib->MI_OnTitles(m_panel, &g_F10Titles[0][0], n, kF10TitleSize);
      break;
    }
    case MULINFO_SUB_NEWS: {
      // The extra zero byte keeps the text terminated. The call's return value is the line count,
      // so the byte length is measured separately.
      std::string text((std::size_t)MI_MAX_NEWS * MI_MAX_LINE + 1, '\0');
      const int lines = g_HqProtocol->GetAnswerText(text.data(), (int)text.size());
      lib->MI_OnNewsList(m_panel, lines, text.data(), (int)strnlen(text.data(), text.size()));
      break;
    }
    case MULINFO_SUB_HEAD: {
      // The call needs places for the status and the title, but only its return value goes to the
      // panel.
      char status = 0;
      char title[33] = {};
      lib->MI_OnTextHead(m_panel, g_HqProtocol->GetAnswerFlagText(&status, title));
      break;
    }
    case MULINFO_SUB_PART: {
      std::string text((std::size_t)MI_MAX_PART + 1, '\0');
      const int value = g_HqProtocol->GetAnswerText(text.data(), (int)text.size());
      // The part's own count, never more than the bytes the answer carried.
      const int length = std::clamp(value, 0, (int)strnlen(text.data(), text.size()));
      lib->MI_OnTextPart(m_panel, text.data(), length);
      break;
    }
    default: break;
  }
}

int CMulinfoModule::OpenLinkAsked(void* context, const char* url) {
  auto* self = static_cast<CMulinfoModule*>(context);
  if (!url) return 0;
  // At most 2048 bytes of the address are read. An empty result of the normalising means a
  // refusal, before the user is asked anything.
  const std::string address = NormaliseWebAddress(std::string(url, strnlen(url, 2048)));
  if (address.empty()) return 0;
  HWND owner = self && self->m_info.owner ? self->m_info.owner->GetSafeHwnd() : nullptr;
  const std::string question = "是否打开以下网址?\r\n" + address;
  if (AppMessageBox(owner, question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  // The question shows the address in UTF-8, while the opener is given it in GBK.
  const std::string gbk = Utf8ToGbk(address);
  return OpenServerLink(1, gbk.c_str(), gbk.size());
}

// The function keeps no pointer to the new object, so ownership passes to the caller.
CUnitModule* CreateBuiltinUnitModule(int type, const unit_create_info* info) {
  if (type == MULINFO_UNIT) return new CMulinfoModule(info);
  if (type == RMREPORT_UNIT) return new CRmreportModule(info);
  if (type == F10_UNIT) return new CF10Module(info);
  return nullptr;
}
