// The after-login update of the configuration and data files: each file's
// size and digest from the server (tag 105), the chunks of the ones that
// changed (tag 106), the file replaced only when whole, and what follows a
// new file: the broker archive unpacked and its data and configuration
// files moved into the home folder, the information archive unpacked.
#include <QProgressBar>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "common/zip_reader.h"
#include "net/answer_reader.h"
#include "net/host_list.h"
#include "net/proxy_settings.h"
#include "net/session_thread.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "shell/global_defaults.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/nuvik_binding.h"

namespace {

enum : unsigned short { kTagFileInfo = 105, kTagFileChunk = 106 };

void SetField(char (&field)[40], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

std::string Field(const char (&field)[40]) { return std::string(field, strnlen(field, sizeof field)); }

// A name below a folder: every part stays inside, no program.
bool SafeRelativeName(const std::string& name, std::string* normal) {
  std::string n;
  if (!NormalizeZipEntryName(name, &n) || IsProgramFileName(n)) return false;
  if (normal) *normal = n;
  return true;
}

// Copies from over to (atomically) and removes from after a good copy. The
// source may be a file just extracted and still on its way to disk.
bool MoveOver(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!ReadWholeFile(from, &bytes, (std::size_t)CFileDownload::kMaxBytes) || !WriteFileAtomicLater(to, bytes))
    return false;
  DiscardAtomicWrite(from);
  RemoveFile(from);
  return true;
}

// The login's archives: the files are synced on the writer thread, the login
// waits for them at its end.
int ExtractLoginZip(const std::string& zip, const std::string& dest, int* gotEmbwt, int* gotNewHost) {
  WaitForAtomicWrite(zip);   // the archive is opened from the disk
  zip_limits limits;
  limits.syncLater = true;
  return ExtractZip(zip.c_str(), dest.c_str(), limits, gotEmbwt, gotNewHost);
}

}  // namespace

const std::vector<std::string>& CLoginDlg::HomeFolderUpdateFiles() {
  // The broker's program of the list is not taken: an update never places
  // or starts a program.
  static const std::vector<std::string> names = {
      "welcome.bmp", "logo.jpg",  "oem.bmp",  "oem.cfg",   "qscomte.dat", "dsmarket.dat", "dsys.dat",  "declare.txt",
      "load.bmp",    "embui.cfg", "TcOem.xml", "TcOem.xmb", "eTrade.xml",  "eTrade.xmb",   "Dorrick.dat"};
  return names;
}

const std::vector<std::string>& CLoginDlg::PluginTextUpdateFiles() {
  static const std::vector<std::string> names = {"jyfx.txt", "lcxy.txt", "jjfx.txt", "lcfx.txt",
                                                 "zzfx.txt", "ksfx.txt", "dtlppysm.txt"};
  return names;
}

void CLoginDlg::InitUpdateFileTable() {
  struct row {
    const char* title;
    std::string remote, local;
  };
  const std::string other = g_LoginConfig.OtherFileName.substr(0, 38);
  const std::string cache = g_LoginConfig.CacheFileName;
  const row rows[kUpdateFileCount] = {
      {"券商信息文件", other, other},
      {"概念板块股", "block.dat", "hq_cache\\block.dat"},
      {"信息文件", "zhb.zip", "hq_cache\\zhb.zip"},
      {"机构数据文件", "jgdata.zip", "hq_cache\\jgdata.zip"},
      {"苇航趋势导航信息", "xml/tend_std.xml", "tend_std.xml"},
      {"券商趋势导航信息", "xml/tend_qs.xml", "tend_qs.xml"},
      {"缓冲信息文件", cache.empty() ? std::string() : "xml/" + cache,
       cache.empty() ? std::string() : "hq_cache\\" + cache},
  };
  for (int i = 0; i < kUpdateFileCount; ++i) {
    SetField(m_updateFiles[i].title, Utf8ToGbk(rows[i].title));
    SetField(m_updateFiles[i].remoteName, rows[i].remote);
    SetField(m_updateFiles[i].localName, rows[i].local);
  }
  m_updateIndex = -1;
}

std::string CLoginDlg::UpdateLocalPath(int index) const {
  if (index < 0 || index >= kUpdateFileCount) return std::string();
  std::string normal;
  if (!SafeRelativeName(Field(m_updateFiles[index].localName), &normal)) return std::string();
  for (char& c : normal)
    if (c == '/') c = '\\';
  return g_PrivatePath + normal;
}

void CLoginDlg::StartFileUpdate(int index) {
  if (index < 0 || index >= kUpdateFileCount) return;
  m_updateIndex = index;
  m_askedAgain = 0;
  const std::string remote = Field(m_updateFiles[index].remoteName);
  // A name from the configuration that would leave its folder is not asked for.
  if (remote.empty() || !SafeRelativeName(remote, nullptr) || UpdateLocalPath(index).empty()) {
    if (!remote.empty()) m_updateFailures.push_back(remote + ": 文件名无效");
    NextUpdateStep(index);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "更新%s...", GbkToUtf8(Field(m_updateFiles[index].title)).c_str());
  SetStatusText(text);
  m_download.SyncLater(true);   // synced on the writer thread; the login waits for it at its end
  Send(kTagFileInfo);
  if (!g_HqProtocol->ReqFileInfo(remote.c_str())) FailAttempt("连接失败!");
}

int CLoginDlg::CheckFileInfo(int index) {
  if (index < 0 || index >= kUpdateFileCount) return -1;
  char check = 0;
  char md5[33] = {};
  const int size = g_HqProtocol->GetAnswerFlagText(&check, md5);
  const std::string path = UpdateLocalPath(index);
  // The institution data: whether this server offers it at all.
  if (index == 3) g_RatingDataOnServer = size > 0 ? 1 : 0;
  const int r = m_download.Begin(size, std::string(FieldText(md5, 32)), check == 1, path, index == 4 || index == 5);
  if (r == CFileDownload::kFinished) return 1;
  if (r == CFileDownload::kFailed) {
    m_updateFailures.push_back(Field(m_updateFiles[index].remoteName) + ": " + m_download.Error());
    return 1;
  }
  Send(kTagFileChunk);
  if (!g_HqProtocol->ReqFileChunk(Field(m_updateFiles[index].remoteName).c_str(), 0)) {
    FailAttempt("连接失败!");
    return 0;
  }
  m_progress->setRange(0, size);
  m_progress->setValue(0);
  return 0;
}

int CLoginDlg::StoreFileChunk(int index) {
  if (index < 0 || index >= kUpdateFileCount) return -1;
  const CAnswerReader a = CAnswerReader::Quote();
  const int r = m_download.OnChunk(a.I32(0), a.Data() + std::min(4, a.Length()), std::max(0, a.Length() - 4));
  if (r == CFileDownload::kMore) {
    const long long received = m_download.Received();
    char text[96];
    std::snprintf(text, sizeof text, "更新%s%3d%%", GbkToUtf8(Field(m_updateFiles[index].title)).c_str(),
                  (int)(received * 100 / std::max(1LL, m_download.Size())));
    SetStatusText(text);
    Send(kTagFileChunk);
    if (!g_HqProtocol->ReqFileChunk(Field(m_updateFiles[index].remoteName).c_str(), (int)received)) {
      FailAttempt("连接失败!");
      return 0;
    }
    m_progress->setValue((int)received);
    return 0;
  }
  if (r == CFileDownload::kFailed) {
    // The old file stays; the login goes on.
    const std::string why = m_download.Error();
    m_updateFailures.push_back(Field(m_updateFiles[index].remoteName) + ": " + why);
    if (why == "写盘错误!") {
      // Named, so the user can see which file (or folder in its place) it is.
      const std::string text = why + "\n文件" + ResolvePath(UpdateLocalPath(index)) + "无法写入,已跳过,原来的文件保持不变.";
      AppMessageBox(GetSafeHwnd(), text.c_str(), MB_ICONWARNING);
    } else {
      SetStatusText("更新" + GbkToUtf8(Field(m_updateFiles[index].title)) + "失败: " + why);
    }
    return 1;
  }
  if (m_download.Stored()) ++m_laterWrites;
  PostProcessUpdatedFile(index);
  return 1;
}

void CLoginDlg::PostProcessUpdatedFile(int index) {
  const std::string cache = g_PrivatePath + "hq_cache\\";
  switch (index) {
    case 0: {
      if (!IsZipFile(Field(m_updateFiles[0].localName).c_str())) return;
      int gotEmbwt = 0, gotNewHost = 0;
      ExtractLoginZip(UpdateLocalPath(0), g_PrivatePath, &gotEmbwt, &gotNewHost);
      if (gotEmbwt) MoveOver(g_PrivatePath + "embwt.cfg", g_HomePath + "embwt.cfg");
      if (gotNewHost) {
        host_list hq{}, info{}, trade{}, vipTrade{}, ds{};
        proxy_settings relays{};
        ReadHostLists(&hq, &info, &trade, &vipTrade, &ds, &relays, 0, g_PrivatePath + "newhost.lst", 0, 0);
        WriteHostLists(&hq, &info, &trade, &vipTrade, &ds, &relays, 0, g_HomePath + "connect.cfg");
      }
      for (const std::string& name : HomeFolderUpdateFiles()) MoveOver(g_PrivatePath + name, g_HomePath + name);
      for (const std::string& name : PluginTextUpdateFiles())
        MoveOver(g_PrivatePath + name, g_HomePath + "Quarlin\\" + name);
      return;
    }
    case 2: {
      if (!ExtractLoginZip(cache + "zhb.zip", cache, nullptr, nullptr)) return;
      MoveOver(cache + "tend_std.cfg", g_PrivatePath + "tend_std.cfg");
      std::string protectedName;
      if (SafeRelativeName(g_ProtectedHostFileName, &protectedName) && protectedName.find('/') == std::string::npos)
        MoveOver(cache + protectedName, g_HomePath + protectedName);
      for (const char* name : {"l2market.dat", "hkmarket.dat", "dsss.dat"})
        MoveOver(cache + name, g_HomePath + name);
      return;
    }
    case 3: ExtractLoginZip(cache + "jgdata.zip", cache, nullptr, nullptr); return;
    case 6:
      if (IsZipFile(g_LoginConfig.CacheFileName.c_str()) && !UpdateLocalPath(6).empty())
        ExtractLoginZip(UpdateLocalPath(6), cache, nullptr, nullptr);
      return;
    default: return;
  }
}

void CLoginDlg::NextUpdateStep(int finished) {
  m_updateIndex = -1;
  const bool xmlPages = g_Switches.HasXMLFunc || g_RightM;
  switch (finished) {
    case 0:
      if (xmlPages) StartFileUpdate(4);
      else RequestMessageConfig();
      return;
    case 4: StartFileUpdate(5); return;
    case 5:
      if (!g_LoginConfig.CacheFileName.empty()) StartFileUpdate(6);
      else RequestMessageConfig();
      return;
    case 6: RequestMessageConfig(); return;
    case 1: StartFileUpdate(2); return;
    case 2:
      if (g_ServerOptions.premium_granted) StartFileUpdate(3);
      else AfterUpdateSteps();
      return;
    case 3: AfterUpdateSteps(); return;
    default: return;
  }
}

void CLoginDlg::AfterUpdateSteps() {
  m_financeDone = m_capitalDone = 0;
  if (RequestFinanceBatch()) return;
  if (RequestCapitalChangeBatch()) return;
  FinishLogin();
}
