// The edition's interface switches: section [EMBUI] of embui.cfg in the home
// folder, read once by the edition choice into g_InterfaceOptions, which the
// login window, the main frame and the settings dialogs consult.
// Texts are GBK as stored (convert with GbkToUtf8 for display). UI thread.
#pragma once
#include <cstdint>
#include <string>

// Text keys (39-byte reads: at most 38 bytes, T) and URL keys (299-byte
// reads, U), in field order.
#define KV_EMBUI_TEXT_KEYS(T, U)                                                                          \
  T(SysTestCaption, "系统检测") T(OtherBtCaption, "") T(Sel1Caption, "行情+交易") T(Sel2Caption, "独立行情") \
  T(Sel3Caption, "独立交易") T(CustomQsZxTreeName, "研究资讯") T(ResDllName, "res_vop.dll")                 \
  T(SpecialCfgFileName, "stdqs") T(ComboBoxKHWTName, "") T(ComboBoxSHHYName, "") T(DescKHWTName, "")        \
  T(DescSHHYName, "") U(WebButtonURL) U(WebButtonURL2) U(CaptionQSWebURL) U(CaptionHQURL) U(YvekHttp)       \
  T(TendName, "") T(TendBarAddName, "") U(TendBarAddURL)
// Int keys in field order, with their defaults.
#define KV_EMBUI_INT_KEYS(X)                                                                                   \
  X(WebUseInputZjzh, 0) X(NoHelpBtnInLogo, 0) X(HasSoftKeyCaption, 0) X(WritePreNameInLogo, 1)                 \
  X(WriteVersionInLogo, 0) X(MediumFontInLogo, 0) X(CustomQsZXTree, 0) X(CustomQsZxPosSecond, 0)                \
  X(StatusInfoLeftAlign, 0) X(NoExpandTitleInQsZXTree, 0) X(OutStandCusWebPageBack, 0)                          \
  X(OutStandCusWebPageBack2, 0) X(OppositeMngRight, 0) X(FormatAndUseYYBID, 0) X(HasRelativeInfo, 0)            \
  X(RealInfoZstFlush, 0) X(GgxxTopInZxTree, 0) X(MainWebPageInsideOpen, 0) X(HasQsZXOnlyLoginJy, 0)             \
  X(HasMetaCJZX, 0) X(MetaUseWebProfile, 0) X(HintCannotUseMeta, 0) X(HintCannotUseMinMetaRight, 0)             \
  X(TopShowMetaRightInfo, 0) X(UrgentUseQSIcon, 1) X(WebButtonInCaption, 0) X(WebButtonInCaption2, 0)           \
  X(RightWebBtn, 0) X(ShowPreNameInTopCenter, 0) X(NoSwitchInLogo, 0) X(HasKivTend, 0) X(WhiteForeColor, 0)     \
  X(WhiteBtnForeColor, 0) X(YellowBtnForeColor, 0) X(HideCloseBt, 0) X(UseBtn2Back, 0) X(OnlyJYTend, 0)         \
  X(L2Cfg_Shift_left, 0) X(L2Cfg_Shift_right, 0) X(L2Cfg_Shift_top, 0) X(L2Cfg_Shift_bottom, 0)                 \
  X(F9WTUseF12Key, 0) X(F12SelectWT, 0) X(HideJYControl, 0) X(LogoMaxPassordLen, 30) X(LogoMaxAuthPassLen, 30)  \
  X(QSRun, 0) X(DSMustJy, 0) X(ShowTwoHostName, 0) X(AlwaysSoftKey, 0) X(NoCacheRight, 0) X(DynUKeyMode, 0)     \
  X(UKeyShowName, 0) X(OutStandZXGHY, 0) X(NoAdvert, 0) X(URLNoSilent, 0) X(JyOnlyCX, 0) X(ShowRevuvInHQGrid, 0) \
  X(CanUpDownZXG, 0) X(CanServiceUser, 0) X(CanKHHServiceUser, 0) X(MetaRightFromZXCookie, 0)                   \
  X(MetaNoRightCanShowList, 0) X(FirstHideWTFace, 0) X(FirstOpenZXTree, 0) X(HomePageMustHQWT, 0)

struct interface_options {
#define KV_TEXT_FIELD(name, def) char name[40];
#define KV_URL_FIELD(name) char name[300];
#define KV_INT_FIELD(name, def) std::int32_t name;
  KV_EMBUI_TEXT_KEYS(KV_TEXT_FIELD, KV_URL_FIELD)
  std::uint8_t Level2CfgUseOtherBtn;   // one byte
  KV_EMBUI_INT_KEYS(KV_INT_FIELD)
#undef KV_TEXT_FIELD
#undef KV_URL_FIELD
#undef KV_INT_FIELD
  interface_options();   // every field at its default
};

extern interface_options g_InterfaceOptions;

// Reads every key of [EMBUI] from file (a Windows-style path); a missing file,
// section or key leaves the default. LogoMaxPassordLen and LogoMaxAuthPassLen
// outside 6..30 become 30; WebButtonInCaption2 follows WebButtonInCaption 0.
void ReadInterfaceOptions(interface_options* out, const std::string& file);
