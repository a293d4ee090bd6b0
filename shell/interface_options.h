// The edition's interface switches: section [EMBUI] of embui.cfg in the home
// folder, or the values a fixed edition sets itself. One record for the run.
#pragma once
#include <string>

struct interface_options {
  // texts, UTF-8 (in the file at most 38 GBK bytes; the URL fields at most 298)
  std::string SysTestCaption, OtherBtCaption, Sel1Caption, Sel2Caption, Sel3Caption, CustomQsZxTreeName;
  std::string ResDllName, SpecialCfgFileName;
  std::string ComboBoxKHWTName, ComboBoxSHHYName, DescKHWTName, DescSHHYName;
  std::string WebButtonURL, WebButtonURL2, CaptionQSWebURL, CaptionHQURL, YvekHttp;
  std::string TendName, TendBarAddName, TendBarAddURL;
  // switches, in file order
  int WebUseInputZjzh = 0, NoHelpBtnInLogo = 0, HasSoftKeyCaption = 0, Level2CfgUseOtherBtn = 0;
  int WritePreNameInLogo = 1, WriteVersionInLogo = 0, MediumFontInLogo = 0, CustomQsZXTree = 0;
  int CustomQsZxPosSecond = 0, StatusInfoLeftAlign = 0, NoExpandTitleInQsZXTree = 0;
  int OutStandCusWebPageBack = 0, OutStandCusWebPageBack2 = 0, OppositeMngRight = 0, FormatAndUseYYBID = 0;
  int HasRelativeInfo = 0, RealInfoZstFlush = 0, GgxxTopInZxTree = 0, MainWebPageInsideOpen = 0;
  int HasQsZXOnlyLoginJy = 0, HasMetaCJZX = 0, MetaUseWebProfile = 0, HintCannotUseMeta = 0;
  int HintCannotUseMinMetaRight = 0, TopShowMetaRightInfo = 0, UrgentUseQSIcon = 1, WebButtonInCaption = 0;
  int WebButtonInCaption2 = 0, RightWebBtn = 0, ShowPreNameInTopCenter = 0, NoSwitchInLogo = 0, HasKivTend = 0;
  int WhiteForeColor = 0, WhiteBtnForeColor = 0, YellowBtnForeColor = 0, HideCloseBt = 0, UseBtn2Back = 0;
  int OnlyJYTend = 0, L2Cfg_Shift_left = 0, L2Cfg_Shift_right = 0, L2Cfg_Shift_top = 0, L2Cfg_Shift_bottom = 0;
  int F9WTUseF12Key = 0, F12SelectWT = 0, HideJYControl = 0, LogoMaxPassordLen = 30, LogoMaxAuthPassLen = 30;
  int QSRun = 0, DSMustJy = 0, ShowTwoHostName = 0, AlwaysSoftKey = 0, NoCacheRight = 0, DynUKeyMode = 0;
  int UKeyShowName = 0, OutStandZXGHY = 0, NoAdvert = 0, URLNoSilent = 0, JyOnlyCX = 0, ShowRevuvInHQGrid = 0;
  int CanUpDownZXG = 0, CanServiceUser = 0, CanKHHServiceUser = 0, MetaRightFromZXCookie = 0;
  int MetaNoRightCanShowList = 0, FirstHideWTFace = 0, FirstOpenZXTree = 0, HomePageMustHQWT = 0;

  interface_options();   // the built-in defaults
};

extern interface_options g_InterfaceOptions;

// Reads every key of [EMBUI] from file into out; missing keys keep the defaults.
// The two password limits outside 6..30 become 30; WebButtonInCaption2 needs
// WebButtonInCaption.
void ReadInterfaceOptions(interface_options* out, const std::string& file);
