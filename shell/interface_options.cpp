// Reader of embui.cfg [EMBUI].
#include "shell/interface_options.h"

#include "platform/core/gbk.h"
#include "shell/ini_document.h"

// Fills the record of interface switches from the [EMBUI] section. ReadInterfaceOptions loads the
// file into a CIniDocument, copies the texts, then the integers through a table of keys and member
// pointers, and corrects a few values at the end. A freshly built interface_options supplies the
// defaults, so they are kept in the constructor and the member initialisers. The result of Load is
// not needed: without a file the document is empty and each lookup falls back.
interface_options g_InterfaceOptions;

// Sets only the texts that are not empty by default; the integers have their initialisers in the
// struct. These literals are already UTF-8 and bypass the GBK conversion.
interface_options::interface_options()
    : SysTestCaption("系统检测"),
      Sel1Caption("行情+交易"),
      Sel2Caption("独立行情"),
      Sel3Caption("独立交易"),
      CustomQsZxTreeName("研究资讯"),
      ResDllName("res_vop.dll"),
      SpecialCfgFileName("stdqs") {}

void ReadInterfaceOptions(interface_options* out, const std::string& file) {
  CIniDocument ini;
  ini.Load(file);
  const char* s = "EMBUI";
  // A separate record, so that values already in out never serve as defaults; reading again
  // without a key resets its field.
  interface_options def;
  // Texts are GBK in the file and UTF-8 in memory; the limits are the file's.
  auto gbkText = [&](const char* key, std::string& field, const std::string& d) {
    // HasKey tells an empty value from a missing key: "Sel1Caption=" gives an empty caption, no
    // such line gives the default. The cut comes before the conversion, so 38 bytes hold 19
    // Chinese characters, which take 57 bytes in UTF-8.
    field = ini.HasKey(s, key) ? GbkToUtf8(ini.GetText(s, key, "", 38)) : d;
  };
  // Addresses have no default; a missing key empties the field.
  auto url = [&](const char* key, std::string& field) { field = GbkToUtf8(ini.GetText(s, key, "", 298)); };
  gbkText("SysTestCaption", out->SysTestCaption, def.SysTestCaption);
  gbkText("OtherBtCaption", out->OtherBtCaption, def.OtherBtCaption);
  gbkText("Sel1Caption", out->Sel1Caption, def.Sel1Caption);
  gbkText("Sel2Caption", out->Sel2Caption, def.Sel2Caption);
  gbkText("Sel3Caption", out->Sel3Caption, def.Sel3Caption);
  gbkText("CustomQsZxTreeName", out->CustomQsZxTreeName, def.CustomQsZxTreeName);
  gbkText("ResDllName", out->ResDllName, def.ResDllName);
  gbkText("SpecialCfgFileName", out->SpecialCfgFileName, def.SpecialCfgFileName);
  gbkText("ComboBoxKHWTName", out->ComboBoxKHWTName, "");
  gbkText("ComboBoxSHHYName", out->ComboBoxSHHYName, "");
  gbkText("DescKHWTName", out->DescKHWTName, "");
  gbkText("DescSHHYName", out->DescSHHYName, "");
  url("WebButtonURL", out->WebButtonURL);
  url("WebButtonURL2", out->WebButtonURL2);
  url("CaptionQSWebURL", out->CaptionQSWebURL);
  url("CaptionHQURL", out->CaptionHQURL);
  url("YvekHttp", out->YvekHttp);
  gbkText("TendName", out->TendName, "");
  gbkText("TendBarAddName", out->TendBarAddName, "");
  url("TendBarAddURL", out->TendBarAddURL);

  // KV_OPT makes the file key from the member name, so renaming a member also changes the key that
  // is read.
  struct { const char* key; int interface_options::*field; } ints[] = {
#define KV_OPT(name) {#name, &interface_options::name}
      KV_OPT(WebUseInputZjzh), KV_OPT(NoHelpBtnInLogo), KV_OPT(HasSoftKeyCaption), KV_OPT(Level2CfgUseOtherBtn),
      KV_OPT(WritePreNameInLogo), KV_OPT(WriteVersionInLogo), KV_OPT(MediumFontInLogo), KV_OPT(CustomQsZXTree),
      KV_OPT(CustomQsZxPosSecond), KV_OPT(StatusInfoLeftAlign), KV_OPT(NoExpandTitleInQsZXTree),
      KV_OPT(OutStandCusWebPageBack), KV_OPT(OutStandCusWebPageBack2), KV_OPT(OppositeMngRight),
      KV_OPT(FormatAndUseYYBID), KV_OPT(HasRelativeInfo), KV_OPT(RealInfoZstFlush), KV_OPT(GgxxTopInZxTree),
      KV_OPT(MainWebPageInsideOpen), KV_OPT(HasQsZXOnlyLoginJy), KV_OPT(HasMetaCJZX), KV_OPT(MetaUseWebProfile),
      KV_OPT(HintCannotUseMeta), KV_OPT(HintCannotUseMinMetaRight), KV_OPT(TopShowMetaRightInfo),
      KV_OPT(UrgentUseQSIcon), KV_OPT(WebButtonInCaption), KV_OPT(WebButtonInCaption2), KV_OPT(RightWebBtn),
      KV_OPT(ShowPreNameInTopCenter), KV_OPT(NoSwitchInLogo), KV_OPT(HasKivTend), KV_OPT(WhiteForeColor),
      KV_OPT(WhiteBtnForeColor), KV_OPT(YellowBtnForeColor), KV_OPT(HideCloseBt), KV_OPT(UseBtn2Back),
      KV_OPT(OnlyJYTend), KV_OPT(L2Cfg_Shift_left), KV_OPT(L2Cfg_Shift_right), KV_OPT(L2Cfg_Shift_top),
      KV_OPT(L2Cfg_Shift_bottom), KV_OPT(F9WTUseF12Key), KV_OPT(F12SelectWT), KV_OPT(HideJYControl),
      KV_OPT(LogoMaxPassordLen), KV_OPT(LogoMaxAuthPassLen), KV_OPT(QSRun), KV_OPT(DSMustJy),
      KV_OPT(ShowTwoHostName), KV_OPT(AlwaysSoftKey), KV_OPT(NoCacheRight), KV_OPT(DynUKeyMode),
      KV_OPT(UKeyShowName), KV_OPT(OutStandZXGHY), KV_OPT(NoAdvert), KV_OPT(URLNoSilent), KV_OPT(JyOnlyCX),
      KV_OPT(ShowRevuvInHQGrid), KV_OPT(CanUpDownZXG), KV_OPT(CanServiceUser), KV_OPT(CanKHHServiceUser),
      KV_OPT(MetaRightFromZXCookie), KV_OPT(MetaNoRightCanShowList), KV_OPT(FirstHideWTFace),
      KV_OPT(FirstOpenZXTree), KV_OPT(HomePageMustHQWT),
#undef KV_OPT
  };
  for (const auto& e : ints) out->*e.field = ini.GetInt(s, e.key, def.*e.field);
  // Only the low byte counts: 257 becomes 1, and 256 becomes 0.
  out->Level2CfgUseOtherBtn &= 0xFF;   // one byte in the record
  // A value out of range goes to 30, not to the nearer bound: 5 gives 30, while 6 is kept.
  if (out->LogoMaxPassordLen > 30 || out->LogoMaxPassordLen < 6) out->LogoMaxPassordLen = 30;
  if (out->LogoMaxAuthPassLen > 30 || out->LogoMaxAuthPassLen < 6) out->LogoMaxAuthPassLen = 30;
  // Has to follow the loop, which would otherwise overwrite the cleared value.
  if (out->WebButtonInCaption == 0) out->WebButtonInCaption2 = 0;
}
