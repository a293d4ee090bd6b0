// The program's menu definitions (menu kit format, see platform/core/menu.h).
#include "res/menus.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/core/menu.h"

namespace {

// The rankings of 股票排名 (the grid sorts by them) and of 综合排名, in the
// menus and in the tool bar's drop-downs alike.
const char* kRanksSort = R"MENU(
    ITEM 31977 "不排序"
    ITEM 31978 "振幅"
    ITEM 31979 "涨幅"
    ITEM 31980 "跌幅"
    ITEM 31981 "总量"
    ITEM 31982 "总金额"
    ITEM 31983 "量比"
    ITEM 31984 "委比"
    ITEM 31985 "现价"
    ITEM 31986 "现量"
    ITEM 31987 "市盈"
    ITEM 31988 "换手"
    ITEM 31989 "净资产"
    ITEM 31990 "总资产"
    ITEM 31991 "每股收益"
    ITEM 31992 "净益率"
    ITEM 31993 "流通市值"
    ITEM 31994 "流通股本"
    ITEM 31995 "AB股总市值"
    ITEM 31996 "总股本"
    ITEM 31997 "每股公积"
    ITEM 31998 "活跃度"
    ITEM 31999 "每笔均量"
    ITEM 32000 "每笔换手"
    ITEM 32001 "每股净资"
    ITEM 32002 "市净率"
)MENU";
// Put in at three places: 综合排名 of the main menu, <DROP5> and <MARKET>. <MARKET_LAYOUT> does not
// use it but repeats the same captions under its own numbers, each 30 higher (33103 here, 33133
// there), so a changed caption has to be changed there too. The literal must begin with a line
// break, because WithItemLists drops its first character, and must end with one, because the
// replaced mark includes its own. Being a raw literal, it holds \t as a backslash and a t, not as
// a tab character.
const char* kRanksComp = R"MENU(
    ITEM 33103 "上证Ａ股\t81 "
    ITEM 33104 "上证Ｂ股\t82 "
    ITEM 33105 "深证Ａ股\t83 "
    ITEM 33106 "深证Ｂ股\t84 "
    ITEM 33107 "上证债券\t85 "
    ITEM 33108 "深证债券\t86 "
    ITEM 33109 "深沪Ａ股\t87 "
    ITEM 33110 "深沪Ｂ股\t88 "
    ITEM 33111 "深沪债券"
    ITEM 33112 "中小企业\t89 "
    ITEM 33113 "深沪权证\t811"
    ITEM 33114 "创业板\t812"
)MENU";

// Today's intraday chart and the last 2 .. 10 days: the intraday menus' 多日分时图
// and the tool bar's drop-down alike.
const char* kMultiDays = R"MENU(
    ITEM 5070 "当日分时图\tAlt+1"
    ITEM 5071 "最近2日\tAlt+2"
    ITEM 5072 "最近3日\tAlt+3"
    ITEM 5073 "最近4日\tAlt+4"
    ITEM 5074 "最近5日\tAlt+5"
    ITEM 5075 "最近6日\tAlt+6"
    ITEM 5076 "最近7日\tAlt+7"
    ITEM 5077 "最近8日\tAlt+8"
    ITEM 5078 "最近9日\tAlt+9"
    ITEM 5079 "最近10日\tAlt+0"
)MENU";

// The main menu: system, functions, quotes, analysis, information, tools, help.
const char* kMainMenu = R"MENU(
POPUP "系统(&S)"
  ITEM 9281 "盘后数据下载"
  ITEM 540 "数据维护工具"
  ITEM 541 "日线自动写盘"
  SEPARATOR
  ITEM 34051 "上传个性化数据"
  ITEM 34052 "下载个性化数据"
  ITEM 931 "苇航Zu"
  ITEM 9280 "访问网站"
  SEPARATOR
  ITEM 9272 "通讯设置"
  ITEM 33297 "连接行情主站"
  ITEM 33298 "断开行情主站"
  ITEM 33302 "主站测速"
  ITEM 33299 "系统状态"
  ITEM 33305 "连接资讯主站"
  ITEM 33306 "断开资讯主站"
  SEPARATOR
  ITEM 33296 "自动升级"
  ITEM 33662 "监控剪贴板"
  SEPARATOR
  ITEM 57607 "打印\tCtrl+P"
  ITEM 57609 "打印预览"
  SEPARATOR
  ITEM 57665 "退出系统"
END
POPUP "功能(&F)"
  ITEM 33039 "报价分析"
  ITEM 33040 "即时分析"
  ITEM 33041 "技术分析"
  ITEM 33068 "报表分析"
  ITEM 33042 "选择品种"
  ITEM 33092 "行情/财务栏目切换"
  ITEM 622 "基本资料"
  ITEM 605 "财经资讯"
  POPUP "定制版面"
    ITEM 33650 "开始设置版面"
    ITEM 33649 "新建空白版面"
    ITEM 33651 "删除当前版面"
    ITEM 33625 "修改版面名称"
    ITEM 34393 "版面管理器"
    ITEM 32799 "设置初始版面"
    ITEM 32800 "显隐版面切换区"
    ITEM 641 "初始版面"
    SEPARATOR
  END
  SEPARATOR
  ITEM 33031 "公式管理器"
  ITEM 33030 "条件选股"
  ITEM 33154 "定制选股"
  ITEM 33175 "智能选股"
  ITEM 9100 "插件选股"
  ITEM 9002 "综合选股"
  ITEM 33032 "条件选股测试"
  ITEM 33033 "交易系统测试"
  ITEM 33034 "探索最佳指标"
  SEPARATOR
  ITEM 33093 "市场雷达设置"
  ITEM 33094 "市场雷达开关"
  ITEM 33000 "市场雷达列表"
  ITEM 33719 "条件预警设置"
  ITEM 33717 "条件预警开关"
  ITEM 33718 "条件预警列表"
  SEPARATOR
  ITEM 33029 "交易委托"
  ITEM 5323 "闪电委托"
END
POPUP "报价(&Q)"
  ITEM 32845 "上证Ａ股\t1"
  ITEM 32846 "上证Ｂ股\t2"
  ITEM 32847 "深证Ａ股\t3"
  ITEM 32848 "深证Ｂ股\t4"
  ITEM 32849 "上证债券\t5"
  ITEM 32850 "深证债券\t6"
  ITEM 32851 "深沪Ａ股\t7"
  ITEM 32852 "深沪Ｂ股\t8"
  ITEM 32853 "深沪债券"
  ITEM 32857 "中小企业\t9"
  ITEM 32858 "深沪权证\t11"
  ITEM 32859 "创业板\t12"
  POPUP "综合排名"
@RANKS_COMP@
  END
  SEPARATOR
  ITEM 570 "自选股"
  ITEM 33089 "大字报价"
  ITEM 33090 "锁定行情等信息"
  ITEM 33235 "多股同列"
  ITEM 33663 "ETF基金分析"
  ITEM 795 "基金分析平台"
  ITEM 34068 "重仓持股基金\t36"
END
POPUP "分析(&A)"
  ITEM 4331 "分时走势图"
  ITEM 4332 "分时成交明细"
  ITEM 4333 "分价表"
  SEPARATOR
  ITEM 33082 "热门板块分析"
  ITEM 33083 "历史行情报表"
  ITEM 33084 "强弱分析报表"
  ITEM 33085 "区间涨跌幅度"
  ITEM 33086 "区间换手排名"
  ITEM 33087 "区间量变幅度"
  ITEM 33088 "区间振荡幅度"
  ITEM 33061 "阶段排行"
  SEPARATOR
  ITEM 33178 "移动筹码分布"
  ITEM 1948 "主力监控精灵"
  ITEM 9060 "星空图"
  ITEM 1775 "江恩正方"
  ITEM 32979 "股票组合计算"
END
POPUP "资讯(&I)"
  ITEM 2321 "F11资讯"
  ITEM 33768 "权息资料"
  ITEM 32970 "券商资讯"
  ITEM 32998 "公告消息"
  ITEM 33308 "服务资讯"
  ITEM 33307 "服务器通告"
  ITEM 33174 "信息地雷"
  ITEM 33310 "外挂资讯"
  ITEM 33739 "财经视频"
  ITEM 182 "每日一帖"
  ITEM 33335 "滚动资讯\tCtrl+5"
  ITEM 1700 "滚动资讯设置"
END
POPUP "工具(&T)"
  ITEM 32958 "系统设置"
  ITEM 9102 "用户板块设置"
  ITEM 742 "定制切换标签"
  ITEM 32929 "交易设置"
  SEPARATOR
  ITEM 4000 "全屏显示"
  ITEM 4001 "最前端显示"
  ITEM 246 "功能树"
  ITEM 245 "辅助区"
  ITEM 59393 "状态栏"
  ITEM 33046 "关闭所有窗口"
  SEPARATOR
  ITEM 34039 "标记管理"
  ITEM 34386 "组合品种管理"
  ITEM 32976 "系统备忘录"
  ITEM 32977 "投资日记"
  ITEM 33252 "理财金算盘"
  ITEM 624 "个人理财"
END
POPUP "帮助(&H)"
  ITEM 57667 "帮助说明书"
  ITEM 32968 "联系我们"
  ITEM 32969 "在线帮助"
  ITEM 9282 "用户论坛"
  SEPARATOR
  ITEM 57664 "关于本系统"
END
)MENU";

// The context menus of the grids, text views, tray icon and XML pages.
const char* kContextMenu = R"MENU(
POPUP "<GRID>"
  ITEM 32792 "打开" DEFAULT
  SEPARATOR
  POPUP "股票排名"
@RANKS_SORT@
  END
  POPUP "分类股票"
    ITEM 32845 "上证Ａ股"
    ITEM 32846 "上证Ｂ股"
    ITEM 32847 "深证Ａ股"
    ITEM 32848 "深证Ｂ股"
    ITEM 32851 "深沪Ａ股"
    ITEM 32852 "深沪Ｂ股"
    ITEM 32857 "中小企业"
    ITEM 32858 "深沪权证"
    ITEM 32859 "创业板"
  END
  POPUP "板块股票"
  END
  SEPARATOR
  ITEM 559 "所属板块\tCtrl+R"
  ITEM 32796 "加入到自选股\tAlt+Z"
  ITEM 32795 "加入到板块股\tCtrl+Z"
  ITEM 32797 "从板块中删除\tAlt+D"
  SEPARATOR
  ITEM 33233 "数据导出"
END
POPUP "<COLUMNS>"
END
POPUP "<TEXT0>"
  ITEM 57634 "复制\tCtrl+C"
  ITEM 57642 "全选\tCtrl+A"
END
POPUP "<TEXT3>"
  ITEM 57634 "复制\tCtrl+C"
  SEPARATOR
END
POPUP "<P4>"
END
POPUP "<TEXT5>"
  ITEM 57634 "复制\tCtrl+C"
END
POPUP "<TEXT6>"
  ITEM 57634 "复制\tCtrl+C"
END
POPUP "<TRAY>"
  ITEM 33166 "还原/最大化"
  ITEM 33065 "最小化"
  SEPARATOR
  ITEM 4001 "最前端显示"
END
POPUP "<TEXT8>"
END
POPUP "<FUTURES_COLUMNS>"
  ITEM 34070 "涨幅"
  ITEM 34071 "现价"
  ITEM 34072 "买价一"
  ITEM 34073 "卖价一"
  ITEM 34074 "现量"
  ITEM 34075 "涨速"
  ITEM 34076 "量比"
  ITEM 34077 "委比%"
  ITEM 34078 "买量一"
  ITEM 34079 "卖量一"
  ITEM 34080 "总量"
  ITEM 34081 "日涨跌"
  ITEM 34082 "持仓量"
  ITEM 34083 "仓差"
  ITEM 34084 "结算"
  ITEM 34085 "今开"
  ITEM 34086 "最高"
  ITEM 34087 "最低"
  ITEM 34088 "昨结"
  ITEM 34089 "开仓"
  ITEM 34090 "平仓"
  ITEM 34091 "内盘"
  ITEM 34092 "外盘"
END
POPUP "<XMLPAGE>"
  ITEM 32792 "打开" DEFAULT
END
)MENU";

// The sector report module's menu (the report views build their own).
const char* kReportMenu = R"MENU(
POPUP "<RM_REPORT>"
  ITEM 33079 "打开板块" DEFAULT
  SEPARATOR
  ITEM 33167 "所有板块"
  ITEM 33168 "自定板块"
  ITEM 33169 "地区板块"
  ITEM 33170 "行业板块"
  ITEM 33171 "概念板块"
  ITEM 33172 "组合板块"
  ITEM 33173 "证监会行业板块"
  SEPARATOR
  ITEM 33074 "今日热门板块"
  ITEM 33073 "区间热门板块"
END
)MENU";

// The intraday chart menus' overlay and multi-day popups, and the items that
// close both of those menus (<RIGHT8> and <RIGHT12>).
const char* kZstOverlayAndDays = R"MENU(
  POPUP "叠加品种"
    ITEM 33179 "叠加指定品种\tCtrl+O"
    ITEM 34041 "自动叠加对应大盘"
    ITEM 34042 "自动叠加权证的正股"
    ITEM 571 "删除叠加品种\tCtrl+G"
    ITEM 34050 "双品种组合\tIns"
  END
  POPUP "多日分时图"
@MULTI_DAYS@
  END
)MENU";
// Carries no END for the menu it closes, as the two users end differently: <RIGHT8> is ended by
// the first line of kSharedMenuRest, <RIGHT12> by the END that SharedMenu appends. An END added
// here would close one level too many in both. The popup 标记当前证券 and the sector items also stand in
// <SECURITY>, as separate copies with the same command numbers, so a change to one usually belongs
// in the other.
const char* kZstMenuTail = R"MENU(
  ITEM 5350 "设置条件预警\tCtrl+Y"
  ITEM 921 "AB股半场走势\tTAB"
  ITEM 33234 "涨跌停坐标\t;"
  ITEM 559 "所属板块\tCtrl+R"
  ITEM 34068 "重仓持股基金\t36"
  POPUP "标记当前证券"
    ITEM 33751 "取消标记"
    SEPARATOR
    ITEM 33758 "标记文字\tCtrl+Q"
    ITEM 33752 "标记①"
    ITEM 33753 "标记②"
    ITEM 33754 "标记③"
    ITEM 33755 "标记④"
    ITEM 33756 "标记⑤"
    ITEM 33757 "标记⑥"
    SEPARATOR
    ITEM 34039 "标记管理"
  END
  ITEM 32796 "加入到自选股\tAlt+Z"
  ITEM 32795 "加入到板块股\tCtrl+Z"
  ITEM 32797 "从板块中删除\tAlt+D"
  ITEM 33174 "信息地雷\t16"
  ITEM 32977 "投资日记\t17"
)MENU";

// The shared menu: tool-bar drop-downs, the security menu, regions and
// industries, the layout editing menu, statistics and the chart captions.
const char* kSharedMenuHead = R"MENU(
POPUP "<DROP0>"
  ITEM 33030 "条件选股"
  ITEM 33154 "定制选股"
  ITEM 33175 "智能选股"
  ITEM 9100 "插件选股"
  ITEM 9002 "综合选股"
  SEPARATOR
  ITEM 33032 "条件选股测试"
  ITEM 33033 "交易系统测试"
  ITEM 33034 "探索最佳指标"
END
POPUP "<DROP1>"
  ITEM 33085 "区间涨跌幅度"
  ITEM 33086 "区间换手排名"
  ITEM 33087 "区间量变幅度"
  ITEM 33088 "区间振荡幅度"
END
POPUP "<BASEDATA>"
  ITEM 33769 "基本资料"
END
POPUP "<DROP3>"
  ITEM 32845 "上证Ａ股"
  ITEM 32846 "上证Ｂ股"
  ITEM 32847 "深证Ａ股"
  ITEM 32848 "深证Ｂ股"
  ITEM 32849 "上证债券"
  ITEM 32850 "深证债券"
  ITEM 32851 "深沪Ａ股"
  ITEM 32852 "深沪Ｂ股"
  ITEM 32853 "深沪债券"
  ITEM 32854 "深沪基金"
  ITEM 32857 "中小企业"
  ITEM 32858 "深沪权证"
  ITEM 32859 "创业板"
  ITEM 32862 "三板证券"
  ITEM 32863 "板块指数"
END
POPUP "<DROP4>"
@RANKS_SORT@
END
POPUP "<DROP5>"
@RANKS_COMP@
END
POPUP "<P6>"
END
POPUP "<P7>"
END
POPUP "<RIGHT8>"
  POPUP "切换操作"
    ITEM 4439 "后退\tEsc"
    ITEM 34019 "前只股票\tBack"
    ITEM 4330 "进入分析图\tF5"
    ITEM 33186 "切换走势模式\t/*"
  END
  ITEM 622 "基本资料\tF10"
  POPUP "大盘走势"
    ITEM 4301 "上证180走势"
    ITEM 4302 "上证综指走势"
    ITEM 4303 "上证A股走势"
    ITEM 4304 "上证B股走势"
    ITEM 4305 "上证ADL指标"
    ITEM 4306 "上证多空指标"
    ITEM 4307 "深证100走势"
    ITEM 4308 "深证成份走势"
    ITEM 4309 "深证综指走势"
    ITEM 4310 "深证A股走势"
    ITEM 4311 "深证B股走势"
    ITEM 4312 "深证ADL指标"
    ITEM 4313 "深证多空指标"
    ITEM 4314 "上证50走势"
    ITEM 4315 "上证基金指数"
    ITEM 4316 "创业板指数"
    ITEM 4317 "中小企业指数"
    ITEM 4318 "上证红利指数"
    ITEM 4319 "沪深300走势"
  END
  ITEM 34502 "进入闪电图\tF8"
  ITEM 922 "分时区间统计\tCtrl+W"
)MENU";
// A piece of its own because it stands between two shared pieces, the overlay popups and the
// closing items, and only <RIGHT8> gets it. Moved into either neighbour it would show up in
// <RIGHT12> as well.
const char* kSharedMenuReplay = R"MENU(
  ITEM 33294 "分时重播"
)MENU";
// Begins with the END of <RIGHT8> and stops inside <RIGHT12>, which SharedMenu then completes. The
// number in a caption is the popup's position counted from 0, with the empty popups included: <P9>
// follows <RIGHT8>, and <DROP18> comes after <SECURITY> at 15 and the regions and industries at 16
// and 17. The empty popups hold those places, so taking one out would shift all that follow.
// <RIGHT12> is the exception: it comes last, at position 34.
const char* kSharedMenuRest = R"MENU(
END
POPUP "<P9>"
END
POPUP "<P10>"
END
POPUP "<P11>"
END
POPUP "<DROP12>"
  ITEM 4200 "1分钟图"
  ITEM 4201 "5分钟图"
  ITEM 4202 "15分钟图"
  ITEM 4203 "30分钟图"
  ITEM 4204 "60分钟图"
  ITEM 4205 "多分钟图"
  ITEM 4206 "日线图"
  ITEM 4207 "周线图"
  ITEM 4208 "月线图"
  ITEM 4209 "多日线图"
  ITEM 4210 "季线图"
  ITEM 4211 "年线图"
END
POPUP "<DROP13>"
  ITEM 33095 "不复权"
  ITEM 33097 "前复权\tCtrl+V"
  ITEM 33096 "后复权"
  ITEM 33098 "定点复权"
END
POPUP "<DROP14>"
  ITEM 4061 "一个窗口"
  ITEM 4062 "两个窗口"
  ITEM 4063 "三个窗口"
  ITEM 4064 "四个窗口"
  ITEM 4065 "五个窗口"
  ITEM 4066 "六个窗口"
  ITEM 4067 "七个窗口"
  ITEM 4068 "八个窗口"
  ITEM 4069 "九个窗口"
  ITEM 4070 "十个窗口"
END
POPUP "<SECURITY>"
  ITEM 559 "所属板块\tCtrl+R"
  ITEM 34068 "重仓持股基金\t36"
  POPUP "标记当前证券"
    ITEM 33751 "取消标记"
    SEPARATOR
    ITEM 33758 "标记文字\tCtrl+Q"
    ITEM 33752 "标记①"
    ITEM 33753 "标记②"
    ITEM 33754 "标记③"
    ITEM 33755 "标记④"
    ITEM 33756 "标记⑤"
    ITEM 33757 "标记⑥"
    SEPARATOR
    ITEM 34039 "标记管理"
  END
  ITEM 32796 "加入到自选股\tAlt+Z"
  ITEM 32795 "加入到板块股\tCtrl+Z"
  ITEM 32797 "从板块中删除\tAlt+D"
END
POPUP "地区板块"
END
POPUP "行业板块"
END
POPUP "<DROP18>"
@MULTI_DAYS@
END
POPUP "<LAYOUT_EDIT>"
  POPUP "设置单元类型"
    POPUP "行情报价"
    END
  END
  SEPARATOR
  ITEM 33651 "删除当前版面"
END
POPUP "<STATISTICS>"
  ITEM 33744 "平均值"
  ITEM 33745 "合计"
  ITEM 33746 "最大值"
  ITEM 33747 "最小值"
  ITEM 33748 "方差"
  SEPARATOR
  ITEM 33749 "统计设置"
END
POPUP "<P21>"
END
POPUP "<P22>"
END
POPUP "<RIGHT23>"
  ITEM 4025 "优先显示逐笔成交明细"
  ITEM 4023 "分时图中显示十档盘"
  ITEM 4024 "分析图中显示十档盘"
END
POPUP "<RIGHT24>"
  ITEM 922 "分时区间统计"
  POPUP "多日分时图"
  END
  ITEM 33232 "同步叠加大盘"
  ITEM 33233 "明细数据导出"
END
POPUP "<P25>"
END
POPUP "<LAYOUT>"
  ITEM 33650 "开始设置版面"
  ITEM 33649 "新建空白版面"
  ITEM 33651 "删除当前版面"
  ITEM 33625 "修改版面名称"
  ITEM 34393 "版面管理器"
  ITEM 32799 "设置初始版面"
  ITEM 32800 "显隐版面切换区"
END
POPUP "<FLASH>"
  ITEM 34501 "还原至初始状态"
  ITEM 34502 "进入分时图\tF8"
  POPUP "多日闪电图"
    ITEM 34503 "当日闪电图\tAlt+1"
    ITEM 34504 "最近2日\tAlt+2"
    ITEM 34505 "最近3日\tAlt+3"
    ITEM 34506 "最近4日\tAlt+4"
    ITEM 34507 "最近5日\tAlt+5"
    ITEM 34508 "最近6日\tAlt+6"
    ITEM 34509 "最近7日\tAlt+7"
    ITEM 34510 "最近8日\tAlt+8"
    ITEM 34511 "最近9日\tAlt+9"
    ITEM 34512 "最近10日\tAlt+0"
  END
END
POPUP "<DROP28>"
END
POPUP "<P29>"
END
POPUP "<P30>"
END
POPUP "<RIGHT31>"
  ITEM 35300 "选择指标..."
  SEPARATOR
END
POPUP "<MARKET>"
@RANKS_COMP@
END
POPUP "<MARKET_LAYOUT>"
  ITEM 33133 "上证Ａ股\t81 "
  ITEM 33134 "上证Ｂ股\t82 "
  ITEM 33135 "深证Ａ股\t83 "
  ITEM 33136 "深证Ｂ股\t84 "
  ITEM 33137 "上证债券\t85 "
  ITEM 33138 "深证债券\t86 "
  ITEM 33139 "深沪Ａ股\t87 "
  ITEM 33140 "深沪Ｂ股\t88 "
  ITEM 33141 "深沪债券"
  ITEM 33142 "中小企业\t89 "
  ITEM 33143 "深沪权证\t811"
  ITEM 33144 "创业板\t812"
END
POPUP "<RIGHT12>"
  ITEM 33186 "切换走势模式\t/*"
  ITEM 922 "分时区间统计\tCtrl+W"
)MENU";

// A menu with its shared item lines (@RANKS_SORT@, @RANKS_COMP@, @MULTI_DAYS@) put in.
std::string WithItemLists(std::string def) {
  // A mark is found only when a line break follows it directly, so in a menu it must stand at the
  // end of its line. Both the mark and that break are replaced by the list, whose last line brings
  // its own break. The search resumes behind the inserted text, at + strlen(items + 1), so a list
  // is never scanned for the mark it replaced, and a mark used several times is replaced each
  // time: @RANKS_COMP@ occurs twice in the shared menu. A menu without a mark passes through
  // unchanged.
  for (auto [mark, items] : {std::pair<const char*, const char*>{"@RANKS_SORT@\n", kRanksSort},
                             {"@RANKS_COMP@\n", kRanksComp},
                             {"@MULTI_DAYS@\n", kMultiDays}})
    for (std::size_t at = def.find(mark); at != std::string::npos; at = def.find(mark, at + std::strlen(items + 1)))
      def.replace(at, std::strlen(mark), items + 1);   // without the literal's first line break
  return def;
}

// The shared menu put together: the two intraday menus share their overlay,
// multi-day and closing items.
const char* SharedMenu() {
  // The order of the pieces is the structure of the menu: the head leaves <RIGHT8> open, the
  // overlay popups, the replay item and the tail fill it, the rest closes it and leaves <RIGHT12>
  // open, and the second overlay and tail with the final END complete that one. The lists are put
  // in after joining, so the @MULTI_DAYS@ marks of both overlay copies and of <DROP18> are
  // replaced in one pass. Each piece begins and ends with a line break, so no two items run
  // together on a line.
  static const std::string s = WithItemLists(std::string(kSharedMenuHead) + kZstOverlayAndDays + kSharedMenuReplay +
                                            kZstMenuTail + kSharedMenuRest + kZstOverlayAndDays + kZstMenuTail + "END\n");
  // The string is static and built on the first call, so the pointer stays good for the rest of
  // the run.
  return s.c_str();
}

// The charts' menus, by position as the charts ask for them.
const char* kChartMenu = R"MENU(
POPUP "<任何地方>"
  ITEM 34018 "选择指标\tCtrl+I"
  ITEM 33253 "选择主图指标"
  ITEM 33035 "交易系统指示\tCtrl+E"
  ITEM 33036 "五彩K线指示\tCtrl+K"
  POPUP "指标模板"
    ITEM 34104 "当前组合另存为模板"
    ITEM 34105 "当前证券绑定到模板"
    ITEM 34106 "取消当前证券绑定"
    ITEM 34107 "指标模板管理"
  END
  ITEM 33038 "删除指示\tCtrl+H"
  SEPARATOR
  ITEM 33263 "平移画面"
END
POPUP "<主图>"
  ITEM 34018 "选择指标\tCtrl+I"
  ITEM 33253 "选择主图指标"
  ITEM 33035 "交易系统指示\tCtrl+E"
  ITEM 33036 "五彩K线指示\tCtrl+K"
  POPUP "指标模板"
    ITEM 34104 "当前组合另存为模板"
    ITEM 34105 "当前证券绑定到模板"
    ITEM 34106 "取消当前证券绑定"
    ITEM 34107 "指标模板管理"
  END
  ITEM 33038 "删除指示\tCtrl+H"
END
POPUP "<选中>"
  ITEM 33064 "指标用法注释"
  ITEM 33045 "调整指标参数"
  ITEM 33254 "删除当前指标"
  ITEM 33255 "修改指标公式"
END
POPUP "<右键框>"
  ITEM 33256 "区间统计"
END
POPUP "<坐标>"
  ITEM 22211 "普通坐标"
  ITEM 22212 "等比坐标"
  ITEM 22213 "等分坐标"
  ITEM 22214 "百分比坐标"
  ITEM 22215 "对数坐标"
  ITEM 22216 "黄金分割坐标"
END
POPUP "<周期>"
  ITEM 4200 "1分钟"
  ITEM 4201 "5分钟"
  ITEM 4202 "15分钟"
  ITEM 4203 "30分钟"
  ITEM 4204 "60分钟"
  ITEM 4205 "多分钟"
  ITEM 4206 "日线"
  ITEM 4207 "周线"
  ITEM 4208 "月线"
  ITEM 4209 "多日线"
  ITEM 4210 "季线"
  ITEM 4211 "年线"
END
POPUP "<画线工具>"
  ITEM 4151 "编辑画线"
  ITEM 4126 "删除画线"
END
POPUP "<删除叠加画线>"
  ITEM 33179 "叠加指定品种"
  ITEM 571 "删除叠加品种"
END
)MENU";

// Orders on the chart and the save menu.
const char* kOrderMenu = R"MENU(
POPUP "<ORDER>"
  ITEM 34059 "复制委托单"
  ITEM 34061 "撤单"
END
POPUP "<SAVE>"
  ITEM 18 "将股票存为板块"
  ITEM 34055 "将内容导为文件"
END
POPUP "<FILLED>"
  ITEM 34059 "复制委托单"
END
POPUP "<PRESET>"
  ITEM 34056 "发送预埋单"
  ITEM 34057 "设置预埋单"
END
)MENU";

// The fund views.
const char* kFundMenu = R"MENU(
POPUP "OpenFundBase"
  ITEM 34069 "打开首席股"
  ITEM 34053 "十大持仓股" DEFAULT
END
POPUP "ClosedFundBase"
  ITEM 32792 "打开"
  ITEM 34069 "打开首席股"
  ITEM 34053 "十大持仓股" DEFAULT
END
POPUP "HoldStock"
  ITEM 32792 "打开"
  ITEM 34054 "重仓持股基金" DEFAULT
END
)MENU";

// Tool bar 128's buttons by image position (0 a gap between groups).
const UINT kToolBar128[] = {33039, 33040, 33041, 33068, 0, 570, 33042, 0, 33030, 33031, 0,
                            9281, 32958, 0, 33029, 605, 622, 0, 57667};

}  // namespace

// Works in two stages that depend on their order: the menu texts are registered first, then menus
// are loaded back by number to collect the key texts from their items. A shortcut is therefore
// changed in the menu text and not here. Returns TRUE when all the menus were registered; a menu
// that does not load afterwards only leaves its keys out and does not alter the result.
BOOL RegisterProgramMenus() {
  static BOOL s_done = FALSE;
  // Only a complete success is remembered. After a failure the next call goes through all the
  // steps again, including the menus that had been registered.
  if (s_done) return TRUE;
  // Static because the registration below is handed bare pointers into these strings, which would
  // otherwise dangle once the function returns. These two and the shared menu contain list marks;
  // the report, chart, order and fund menus have none and are passed as they stand.
  static const std::string mainMenu = WithItemLists(kMainMenu), contextMenu = WithItemLists(kContextMenu);
  const std::pair<UINT, const char*> menus[] = {
      {IDR_MAINFRAME, mainMenu.c_str()}, {IDR_MENU_CONTEXT, contextMenu.c_str()}, {IDR_MENU_REPORT, kReportMenu},
      {IDR_MENU_SHARED, SharedMenu()}, {IDR_MENU_CHART, kChartMenu}, {IDR_MENU_ORDER, kOrderMenu},
      {IDR_MENU_FUND, kFundMenu}};
  BOOL ok = TRUE;
  // The &= keeps one failure in the result without ending the loop, so the remaining menus are
  // still registered.
  for (auto& [id, def] : menus) ok &= RegisterMenuResource(id, def);
  // The zeros go along with the commands, since they mark the gaps and keep the buttons at their
  // image positions.
  RegisterToolBarCommands(IDR_MAINFRAME, std::vector<UINT>(std::begin(kToolBar128), std::end(kToolBar128)));
  // The main frame's keys: the accelerator texts of the main menu and the
  // security menu (Ctrl+R, Alt+Z, Ctrl+Z, Alt+D, Ctrl+Q ...).
  CAcceleratorTable keys;
  // The two menus are treated differently: the main menu gives the keys of all its items, the
  // shared menu only those of <SECURITY>.
  for (UINT id : {(UINT)IDR_MAINFRAME, (UINT)IDR_MENU_SHARED}) {
    CMenu m;
    // Depends on the registration above; before it there would be no definition under this number
    // to load.
    if (m.LoadMenu(id)) {
      // Taking the whole shared menu instead would mix keys that mean different things in
      // different popups: Alt+1 is 5070 in the multi-day popup but 34503 in <FLASH>, and F8 is
      // listed there for 34502 under two captions.
      if (id == IDR_MAINFRAME) keys.AddFromMenu(m.GetSafeHmenu());
      else if (CMenu* sec = m.FindPopupByText("<SECURITY>")) keys.AddFromMenu(sec->GetSafeHmenu());
    }
  }
  // The charts' keys (table IDR_MENU_CHART): the Ctrl+letter keys of their
  // menus (Ctrl+W 分时区间统计, Ctrl+Y 设置条件预警, Ctrl+O and Ctrl+G the
  // overlays, Ctrl+I, Ctrl+E, Ctrl+K and Ctrl+H the indicators), routed as
  // the menus route their items. The menus' other keys (Esc, F5, F8, Tab,
  // Alt+digits ...) the charts and the page take themselves.
  CAcceleratorTable chartKeys;
  // Two popups are enough. Each item of <RIGHT12> is also in <RIGHT8>, and the keys of <主图> are
  // those of <任何地方>, so reading them too would only bring the same keys again. The first pair
  // spells out its type so that the list has an element type to which the plain braces after it
  // can convert.
  for (auto [id, popup] : {std::pair<UINT, const char*>{IDR_MENU_SHARED, "<RIGHT8>"}, {IDR_MENU_CHART, "<任何地方>"}}) {
    CMenu m;
    if (m.LoadMenu(id))
      if (CMenu* p = m.FindPopupByText(popup)) chartKeys.AddFromMenu(p->GetSafeHmenu());
  }
  // A second table, because chartKeys holds all the keys of the two popups and only part of them
  // may be registered for the charts.
  CAcceleratorTable chartCtrlKeys;
  // Masking with all three modifiers and comparing with FCONTROL demands Ctrl alone, so Alt+1
  // fails here, and F10 fails for want of Ctrl. Ctrl+W passes: it is a letter and the main frame
  // does not have it. Ctrl+R and Ctrl+Q are in <RIGHT8> too but are left out, as the main frame's
  // table already has them from <SECURITY>; each such key thus stays in one table.
  for (const ACCEL& a : chartKeys.Entries())
    if ((a.fVirt & (FCONTROL | FALT | FSHIFT)) == FCONTROL && a.key >= 'A' && a.key <= 'Z' && !keys.Find(a.key, FCONTROL))
      chartCtrlKeys.Add(a);
  // Must come after the filter above, which still looks keys up in this table; the move gives its
  // contents away.
  RegisterAcceleratorTable(IDR_MAINFRAME, std::move(keys));
  // The table shares its number with the chart menu but is registered separately, and part of its
  // keys come from the shared menu.
  RegisterAcceleratorTable(IDR_MENU_CHART, std::move(chartCtrlKeys));
  // Set last, and from the menus' result alone, so an early return on a later call means that the
  // key tables were registered as well.
  s_done = ok;
  return ok;
}
