#include "services/CBLLDumpCatchUpload.h"

#include "foundation/Charset.h"
#include "foundation/SysInfo.h"
#include "foundation/UrlCoding.h"
#include "services/CCatchHelperDll.h"
#include "net/CCurlHttpPost.h"
#include "services/ServicesModule.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

std::string Utf8Of(const wchar_t* text) { return text ? WideToUtf8Str(text) : std::string(); }

bool IsHttps(const std::wstring& url) { return url.rfind(L"https://", 0) == 0 && url.size() > 8; }

// The reply as lines, without a trailing empty one.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  // The <= lets text ending in a newline yield a last empty line, which the trimming below
  // removes: "a\r\n\nb\n" gives "a", "", "b". Inner empty lines stay.
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

CBLLDumpCatchUpload::~CBLLDumpCatchUpload() = default;

void CBLLDumpCatchUpload::SetInfo(const char* versionInfo, const char* userId, const char* machineCode) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields["vform"] = versionInfo ? versionInfo : "";
  m_fields["uid"] = userId ? userId : "";
  m_fields["mcode"] = machineCode ? machineCode : "";
}

std::string CBLLDumpCatchUpload::FormatExceptionLine(const CatchExceptionRecord& record,
                                                     const std::string& sysName) {
  // The address after one literal "0x": all its digits, upper case, leading zeros kept.
  char head[160];
  std::snprintf(head, sizeof(head), "ExceptionCode:0x%08x,ExceptionFlags:0x%08x,SysName:", record.ExceptionCode,
                record.ExceptionFlags);
  char tail[160];
  // The width is twice the pointer size: with 8-byte pointers, 0x1234AB prints as
  // 0x00000000001234AB. The * takes an int, hence the cast.
  std::snprintf(tail, sizeof(tail), ",ExceptionAddress:0x%0*" PRIXPTR ",NumberParameters:0x%08x\n\n\n",
                static_cast<int>(sizeof(void*) * 2), reinterpret_cast<uintptr_t>(record.ExceptionAddress),
                record.NumberParameters);
  // The system name is joined here rather than formatted, so its length cannot overrun the fixed
  // buffers.
  return head + sysName + tail;
}

// Takes no lock, because OnCrash calls it with m_lock already held and a second lock would
// deadlock.
std::string CBLLDumpCatchUpload::BuildBody() const { return BuildQueryString(m_fields, true); }

// Returns 1 only when the post succeeded. The lock is held throughout the transfer, so SetInfo and
// TakeMessage block until it ends.
int32_t CBLLDumpCatchUpload::OnCrash(CatchExceptionPointers* pointers, const char* dumpText) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_reportCount >= 1) return 0;  // one report per run; the others wait
  ServicesModule& services = ServicesModule::Instance();
  IServerConfig* config = services.Config();
  const wchar_t* reportSwitch = config ? config->GetReportSwitch() : nullptr;
  const std::wstring url = services.Settings().crashReportUrl;
  if (!reportSwitch || std::wcscmp(reportSwitch, L"1") != 0 || !IsHttps(url)) return 0;
  // Counted after the checks and before the post: a report refused by the switch or the URL leaves
  // the one attempt unused, while a failed transfer spends it.
  ++m_reportCount;

  m_fields["exception"] = NarrowToUtf8Str(dumpText ? dumpText : "");
  // Current values replace those from SetInfo; without a product or user object the earlier ones
  // remain.
  if (IProductInfo* product = services.Product()) {
    m_fields["vform"] = Utf8Of(product->GetVersionInfo());
    m_fields["mcode"] = Utf8Of(product->GetMachineCode());
  }
  if (IUserInfo* user = services.User()) m_fields["uid"] = Utf8Of(user->GetUserId());
  // operator[] inserts an empty string for a missing key and leaves an existing value alone.
  for (const char* key : {"mcode", "uid", "vform"}) m_fields[key];  // sent empty when unknown
  if (pointers && pointers->ExceptionRecord) {
    m_fields["exception"] += FormatExceptionLine(*pointers->ExceptionRecord, WideToUtf8Str(GetOsProductName()));
  }

  CCurlHttpPost post(WideToUtf8Str(url).c_str(), m_caPath.c_str(), kConnectTimeoutMs, kTimeoutMs, false);
  post.SetPostFields(BuildBody());
  post.SetSync(true);
  const bool sent = post.Perform();
  post.SetSync(false);
  ServiceMessage message;
  message.okText = L"确认";
  if (sent) {
    // Up to the first NUL, shown as plain text.
    message.title = L"提示";
    message.lines = Lines(Utf8ToWideStr(std::string(post.GetResponse())));
  } else {
    message.title = L"错误";
    const wchar_t* error = post.GetErrText();
    message.lines = {error ? error : L""};
  }
  m_message = std::move(message);
  return sent ? 1 : 0;
}

std::optional<ServiceMessage> CBLLDumpCatchUpload::TakeMessage() {
  std::lock_guard<std::mutex> lock(m_lock);
  std::optional<ServiceMessage> message = std::move(m_message);
  // A moved-from optional still counts as holding a value, so without the reset the next call
  // would return a hollow message.
  m_message.reset();
  return message;
}

namespace {


// The folder and its parent (the data folder); only the user may look in.
bool EnsureFolder(const std::wstring& folder) {
  std::string path = WideToUtf8Str(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path.front() != '/') return false;
  // Trailing slashes are already gone, otherwise this would yield the folder itself: "/a/b/c/"
  // gives the parent "/a/b". For "/c" the parent is empty and gets skipped. Higher levels must
  // already exist.
  const std::string parent = path.substr(0, path.rfind('/'));
  for (const std::string& p : {parent, path}) {
    // The parent is made first, since mkdir creates one level only; a path that already exists is
    // accepted.
    if (!p.empty() && ::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

CBLLDumpCatchUpload* CrashObserver() {
  // Lives until the process ends: the library may call it at any time.
  static CBLLDumpCatchUpload* observer = new CBLLDumpCatchUpload();
  return observer;
}

bool InitCrashCatching(const std::wstring& reportFolder) {
  static CCatchHelperDll* loader = new CCatchHelperDll();
  CBLLDumpCatchUpload* observer = CrashObserver();
  ICatchMgrExport* exported = loader->GetExportInterface();
  ICatchMgr* mgr = exported ? exported->GetCatchMgr() : nullptr;
  if (!mgr) return false;
  if (!EnsureFolder(reportFolder) || !mgr->SetReportFolder(WideToUtf8Str(reportFolder).c_str())) return false;
  ServicesModule& services = ServicesModule::Instance();
  std::string version, userId, machineCode;
  if (IProductInfo* product = services.Product()) {
    version = Utf8Of(product->GetVersionInfo());
    machineCode = Utf8Of(product->GetMachineCode());
  }
  if (IUserInfo* user = services.User()) userId = Utf8Of(user->GetUserId());
  observer->SetInfo(version.c_str(), userId.c_str(), machineCode.c_str());
  mgr->SetField("vform", version.c_str());
  mgr->SetField("uid", userId.c_str());
  mgr->SetField("mcode", machineCode.c_str());
  mgr->RegisterObserver(observer);
  return true;
}

bool ShowCrashReportMessage(HWND owner) {
  std::optional<ServiceMessage> message = CrashObserver()->TakeMessage();
  if (!message) return false;
  ShowServiceMessage(*message, owner);
  return true;
}
