#include "services/CheckForUpdate.h"

#include "net/CCurlHttpQuery.h"

#include "foundation/Charset.h"
#include "foundation/UrlCoding.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/WindowHelpers.h"
#include "services/ProductVersion.h"
#include "services/ServiceMessage.h"
#include "services/ServicesModule.h"
#include "uiext/MgrModalDlg.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <map>
#include <thread>

extern char** environ;

namespace {

// Dotted decimal parts without leading zeros; false when the text is not one.
bool SplitVersion(const std::wstring& text, std::vector<std::wstring>& parts) {
  size_t begin = text.find_first_not_of(L" \t");
  size_t end = text.find_last_not_of(L" \t");
  if (begin == std::wstring::npos) return false;
  const std::wstring trimmed = text.substr(begin, end - begin + 1);
  parts.clear();
  size_t start = 0;
  for (;;) {
    size_t dot = trimmed.find(L'.', start);
    std::wstring part = trimmed.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    // An empty part rejects texts such as "3..1", ".5" and "3." with its trailing dot.
    if (part.empty()) return false;
    for (wchar_t c : part) {
      if (c < L'0' || c > L'9') return false;
    }
    // Leading zeros are cut so that CompareNumber can rank by length: "010" becomes "10", and "0"
    // becomes an empty text, the same as a missing part.
    size_t nonZero = part.find_first_not_of(L'0');
    parts.push_back(nonZero == std::wstring::npos ? std::wstring() : part.substr(nonZero));
    if (dot == std::wstring::npos) return true;
    start = dot + 1;
  }
}

// -1, 0 or 1 for digit texts without leading zeros, of any length.
int CompareNumber(const std::wstring& a, const std::wstring& b) {
  // Without leading zeros the longer text is the larger number, so "10" beats "9" although it
  // sorts first as text. Nothing is converted to an integer, so a long part cannot overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int Show(const wchar_t* title, const wchar_t* ok, const wchar_t* cancel, const std::wstring& text, HWND owner) {
  ServiceMessage message{title, ok, cancel, {text}};
  return ShowServiceMessage(message, owner);
}

// A GET that fails on an HTTP error status, so only a real answer counts.
class UpdateQuery : public CCurlHttpQuery {
 public:
  UpdateQuery(const std::string& url) : CCurlHttpQuery(url.c_str(), "", kUpdateConnectMs, kUpdateTimeoutMs) {}

 protected:
  bool SetExtraOptions() override { return CCurlHttpQuery::SetExtraOptions() && SetOpt(CURLOPT_FAILONERROR, 1L); }
};

bool HasPackageLine(const std::string& body) {
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line.compare(first, 8, "package=") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Missing files and refused access become Windows error codes; other errors keep their errno
// value.
int ErrnoToCode(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    default: return error;
  }
}

}  // namespace

std::wstring IntToWStr(uint32_t value) { return FormatWStr(L"%u", value); }

bool IsNewerVersion(const std::wstring& server, const std::wstring& local) {
  std::vector<std::wstring> s, l;
  if (!SplitVersion(server, s) || !SplitVersion(local, l)) return false;
  const size_t count = std::max(s.size(), l.size());
  for (size_t i = 0; i < count; ++i) {
    // The shorter version is padded with empty parts that count as zero: "3.1" equals "3.1.0",
    // while "3.1.2" against "3.1" is settled at the third part, 2 against nothing.
    int c = CompareNumber(i < s.size() ? s[i] : std::wstring(), i < l.size() ? l[i] : std::wstring());
    if (c != 0) return c > 0;
  }
  return false;
}

std::vector<std::string> UpdaterArguments(const std::wstring& baseUrl, const std::wstring& versionInfo,
                                          const std::wstring& programPath, uint32_t processId) {
  // The map sorts by name, which gives the ascending argument order whatever order the pairs are
  // written in here.
  const std::map<std::wstring, std::wstring> pairs = {
      {L"/urlbasemain", baseUrl}, {L"/verinfo", versionInfo}, {L"/appfile", programPath},
      {L"/ppid", IntToWStr(processId)}, {L"/oversea", L"0"}};
  std::vector<std::string> arguments;
  for (const auto& [name, value] : pairs) arguments.push_back(WideToUtf8Str(name + L"=" + value));
  return arguments;
}

int StartUpdater(const std::string& path, const std::vector<std::string>& arguments) {
  // Insisting on an absolute path keeps the lookup independent of the current working directory.
  if (path.empty() || path.front() != '/') return ERROR_FILE_NOT_FOUND;
  if (::access(path.c_str(), X_OK) != 0) return ErrnoToCode(errno);
  // The pointers borrow the texts of path and arguments, which must stay unchanged until the spawn
  // returns; the closing null marks the end of the vector.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns its error number instead of setting errno, so the returned value is the
  // one converted.
  if (error != 0) return ErrnoToCode(error);
  // Reaped on a thread of its own, so the UI thread never waits for the updater.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, which is then repeated. Without this wait the ended updater
    // would stay a zombie for as long as this program runs.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

std::string UpdateInfoUrl(const std::wstring& baseUrl, const std::wstring& versionInfo) {
  std::string url = WideToUtf8Str(baseUrl);
  if (url.empty() || url.back() != '/') url += '/';
  return url + "update/latest?verinfo=" + UrlEncode(WideToUtf8Str(versionInfo), false);
}

UpdateAnswer AskUpdateServer(const std::wstring& baseUrl, const std::wstring& versionInfo) {
  const std::string address = WideToUtf8Str(baseUrl);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return UpdateAnswer::Unreachable;
  UpdateQuery query(UpdateInfoUrl(baseUrl, versionInfo));
  if (!query.PerformSync()) return UpdateAnswer::Unreachable;
  return HasPackageLine(query.GetResponse()) ? UpdateAnswer::Newer : UpdateAnswer::Latest;
}

bool CheckForUpdate(HWND parent, const std::wstring& baseUrl, bool showLatest) {
  std::wstring folder;
  // With the folder left empty the updater path becomes the bare name, which StartUpdater refuses
  // as not absolute, so the user sees error 2.
  if (!GetModuleDir(folder)) folder.clear();
  return CheckForUpdate(parent, baseUrl, showLatest, folder);
}

bool CheckForUpdate(HWND parent, const std::wstring& baseUrl, bool showLatest, const std::wstring& programFolder) {
  ServicesModule& services = ServicesModule::Instance();
  IServerConfig* config = services.Config();
  const wchar_t* serverText = config ? config->GetServerVersion() : nullptr;
  const std::wstring serverVersion = serverText ? serverText : L"";
  SOUI::CMgrModalDlg& modal = SOUI::CMgrModalDlg::Instance();

  IProductInfo* product = services.Product();
  const wchar_t* versionText = product ? product->GetVersionInfo() : nullptr;
  const std::wstring versionInfo = versionText ? versionText : L"";

  // An empty server version means the services library heard nothing from the server: ask
  // the update server itself, so a failed check is never told as "nothing newer".
  UpdateAnswer answer = IsNewerVersion(serverVersion, kProductVersionCompact) ? UpdateAnswer::Newer
                                                                            : UpdateAnswer::Latest;
  if (serverVersion.find_first_not_of(L" \t") == std::wstring::npos) answer = AskUpdateServer(baseUrl, versionInfo);
  if (answer == UpdateAnswer::Unreachable) {
    if (showLatest) Show(L"提示", L"确认", L"", kUpdateUnreachableText, modal.GetTopOwner());
    return false;
  }
  if (answer == UpdateAnswer::Latest) {
    if (showLatest) Show(L"提示", L"确认", L"", L"当前已是最新版！", modal.GetTopOwner());
    return false;
  }

  // A forced update asks like any other: only OK starts the updater.
  if (HWND top = modal.GetTopOwner()) BringWindowToFrontTop(top);
  if (Show(L"提示", L"更新", L"取消", L"检测到新版本，是否关闭软件并更新？", modal.GetTopOwner()) != 1) return false;

  std::wstring programPath;
  if (!GetModuleFilePath(programPath)) {
    Show(L"提示", L"确认", L"", L"Error:无法获取本产品路径", parent);
    return false;
  }

  std::wstring updaterPath = programFolder;
  if (!updaterPath.empty() && updaterPath.back() != L'/') updaterPath += L'/';
  updaterPath += kUpdaterName;
  const int result = StartUpdater(WideToUtf8Str(updaterPath),
                                  UpdaterArguments(baseUrl, versionInfo, programPath,
                                                   static_cast<uint32_t>(::getpid())));
  if (result == 0) return true;
  Show(L"提示", L"确认", L"", FormatWStr(L"Error:无法启动更新器,%d", result), parent);
  return false;
}
