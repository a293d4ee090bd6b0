// Reading the [EMBUI] switches of embui.cfg.
#include "net/interface_options.h"

#include <cstring>

#include "platform/core/gbk.h"
#include "platform/core/profile.h"

// The key lists in the header drive everything here: the constructor expands them into default
// values, and ReadInterfaceOptions expands them again into one profile read per key, so a key
// added to a list gets its field, default and read together. Reading starts from a fresh default
// object, and the range and dependency rules run last, on the values read.
interface_options g_InterfaceOptions;

namespace {
// Copies a GBK text into a field, never cutting a double-byte character.
void SetText(char* field, std::size_t size, std::string_view gbk) { CopyGbkField(field, size, gbk); }

void ReadText(char* field, std::size_t fieldSize, unsigned readSize, const char* key, const std::string& file) {
  // The field's present content serves as the default, so the caller must have reset it first.
  std::string def(field, strnlen(field, fieldSize));
  std::string value = ProfileGetString("EMBUI", key, def.c_str(), file);
  value.resize(GbkSafeLength(value, readSize - 1));
  SetText(field, fieldSize, value);
}
}  // namespace

interface_options::interface_options() {
  // Fields without a default in the lists, the URLs and Level2CfgUseOtherBtn, get their empty
  // value from this.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
#define KV_TEXT_DEFAULT(name, def) SetText(name, sizeof name, Utf8ToGbk(def));
#define KV_URL_DEFAULT(name)
#define KV_INT_DEFAULT(name, def) name = def;
  KV_EMBUI_TEXT_KEYS(KV_TEXT_DEFAULT, KV_URL_DEFAULT)
  KV_EMBUI_INT_KEYS(KV_INT_DEFAULT)
#undef KV_TEXT_DEFAULT
#undef KV_URL_DEFAULT
#undef KV_INT_DEFAULT
}

void ReadInterfaceOptions(interface_options* out, const std::string& file) {
  if (!out) return;
  *out = interface_options();
#define KV_READ_TEXT(name, def) ReadText(out->name, sizeof out->name, 39, #name, file);
#define KV_READ_URL(name) ReadText(out->name, sizeof out->name, 299, #name, file);
#define KV_READ_INT(name, def) out->name = (std::int32_t)GetPrivateProfileInt("EMBUI", #name, def, file.c_str());
  KV_EMBUI_TEXT_KEYS(KV_READ_TEXT, KV_READ_URL)
  out->Level2CfgUseOtherBtn = (std::uint8_t)GetPrivateProfileInt("EMBUI", "Level2CfgUseOtherBtn", 0, file.c_str());
  KV_EMBUI_INT_KEYS(KV_READ_INT)
#undef KV_READ_TEXT
#undef KV_READ_URL
#undef KV_READ_INT
  if (out->LogoMaxPassordLen > 30 || out->LogoMaxPassordLen < 6) out->LogoMaxPassordLen = 30;
  // Out of range goes to 30, not to the nearer bound: 5 gives 30.
  if (out->LogoMaxAuthPassLen > 30 || out->LogoMaxAuthPassLen < 6) out->LogoMaxAuthPassLen = 30;
  if (out->WebButtonInCaption == 0) out->WebButtonInCaption2 = 0;
}
