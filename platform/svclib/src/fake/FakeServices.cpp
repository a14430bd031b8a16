/*
 * Records service calls with their arguments and returns the answers a test has set beforehand.
 * The root accessors go through Offered, the text getters through Answer and the remaining calls
 * through Record, so all of them land in one list in the order they arrive. A single mutex guards
 * the list, the answers and the switches. It is not recursive, so a method must not call one of
 * these helpers while holding it.
 */
#include "svclib/FakeServices.h"

namespace svcfake {

namespace {

// Null and empty arguments look the same in the record.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

std::wstring Number(long long value) { return std::to_wstring(value); }

}  // namespace

// Here op is the answer key, the bare method name such as "BuildPageUrl", not the recorded
// "Pages.BuildPageUrl". GetValue uses "GetValue:" and the key. Setting a key again replaces its
// text.
void FakeServices::SetAnswer(const std::string& op, const std::wstring& text) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_answers[op] = text;
}

void FakeServices::SetAdEnabled(bool enabled) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_adEnabled = enabled;
}

void FakeServices::SetOpenServicePageResult(bool opened) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_openResult = opened;
}

// With false the root accessors return null, so a test can check how callers cope with missing
// services.
void FakeServices::SetOffersServices(bool offers) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_offersServices = offers;
}

// The copy is made under the lock, so a test can walk it while other threads go on recording.
std::vector<Call> FakeServices::Calls() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_calls;
}

// Matches the full recorded name, interface prefix included, such as "Events.SendEvent".
std::vector<Call> FakeServices::CallsOf(const std::string& op) const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<Call> calls;
  for (const auto& call : m_calls) {
    if (call.op == op) calls.push_back(call);
  }
  return calls;
}

// Answers and switches stay as set; only the record is emptied.
void FakeServices::ClearCalls() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_calls.clear();
}

void FakeServices::Record(const std::string& op, std::vector<std::wstring> args) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_calls.push_back(Call{op, std::move(args)});
}

// Records the call and looks up the answer under one lock. The pointer leads into m_handedOut,
// apart from m_answers, so a later SetAnswer does not touch text already handed out. The next call
// with the same answer key overwrites it, on whichever thread it comes. A key without an answer
// gives empty text, not null.
const wchar_t* FakeServices::Answer(const std::string& op, std::vector<std::wstring> args,
                                    const std::string& answerKey) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_calls.push_back(Call{op, std::move(args)});
  auto it = m_answers.find(answerKey);
  std::wstring& kept = m_handedOut[answerKey];
  kept = it == m_answers.end() ? std::wstring() : it->second;
  return kept.c_str();
}

// T is named by the caller, so this is converted to the right base before it is returned. The
// request is recorded even when null is the reply.
template <class T>
T* FakeServices::Offered(T* self, const char* op) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_calls.push_back(Call{op, {}});
  return m_offersServices ? self : nullptr;
}

// A null info records an empty argument list, which a test can tell from a structure whose seven
// texts are empty. The order of the texts here is the order tests see.
bool FakeServices::Start(const SvcStartInfo* info) {
  std::vector<std::wstring> args;
  if (info) {
    args = {Text(info->internalName), Text(info->configPath), Text(info->productId),
            Text(info->requestKey), Text(info->webServiceUrl), Text(info->webManagementUrl),
            Text(info->productSiteUrl)};
  }
  Record("Root.Start", std::move(args));
  return true;
}

void FakeServices::SetMainWindow(void* mainWindow) {
  // The handle is kept as the decimal value of the pointer, so it can be compared as text.
  Record("Root.SetMainWindow", {Number(reinterpret_cast<long long>(mainWindow))});
}

void FakeServices::SetWebManagementUrl(const wchar_t* url, int32_t flags) {
  Record("Root.SetWebManagementUrl", {Text(url), Number(flags)});
}

IPageService* FakeServices::Pages() { return Offered<IPageService>(this, "Root.Pages"); }
IServerConfig* FakeServices::Config() { return Offered<IServerConfig>(this, "Root.Config"); }
IProductInfo* FakeServices::Product() { return Offered<IProductInfo>(this, "Root.Product"); }
IUserInfo* FakeServices::User() { return Offered<IUserInfo>(this, "Root.User"); }
IEventSink* FakeServices::Events() { return Offered<IEventSink>(this, "Root.Events"); }

const wchar_t* FakeServices::BuildPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                          const wchar_t* baseUrl) {
  return Answer("Pages.BuildPageUrl", {Text(paramJson), Text(path), Text(baseUrl)},
                "BuildPageUrl");
}

bool FakeServices::OpenServicePage(const wchar_t* productName, const wchar_t* sourceTag,
                                   int32_t reserved, const wchar_t* baseUrl) {
  // Record takes and releases the lock itself, so the guard for the result can only come after it.
  Record("Pages.OpenServicePage",
         {Text(productName), Text(sourceTag), Number(reserved), Text(baseUrl)});
  std::lock_guard<std::mutex> guard(m_lock);
  return m_openResult;
}

const wchar_t* FakeServices::BuildSignedPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                                const wchar_t* baseUrl, const wchar_t* appKey) {
  return Answer("Pages.BuildSignedPageUrl",
                {Text(paramJson), Text(path), Text(baseUrl), Text(appKey)},
                "BuildSignedPageUrl");
}

const wchar_t* FakeServices::GetSystemInfo() {
  return Answer("Pages.GetSystemInfo", {}, "GetSystemInfo");
}

const wchar_t* FakeServices::GetServerVersion() {
  return Answer("Config.GetServerVersion", {}, "GetServerVersion");
}

const wchar_t* FakeServices::GetProductSiteUrl() {
  return Answer("Config.GetProductSiteUrl", {}, "GetProductSiteUrl");
}

bool FakeServices::IsAdEnabled() {
  Record("Config.IsAdEnabled", {});
  std::lock_guard<std::mutex> guard(m_lock);
  return m_adEnabled;
}

const wchar_t* FakeServices::GetReportSwitch() {
  return Answer("Config.GetReportSwitch", {}, "GetReportSwitch");
}

const wchar_t* FakeServices::GetValue(const wchar_t* key) {
  std::wstring name = Text(key);
  // Each key gets its own answer and its own kept text. Characters are narrowed one by one, which
  // keeps ASCII keys intact; the recorded argument stays wide.
  std::string answerKey = "GetValue:" + std::string(name.begin(), name.end());
  return Answer("Config.GetValue", {name}, answerKey);
}

const wchar_t* FakeServices::GetLocalVersion() {
  return Answer("Product.GetLocalVersion", {}, "GetLocalVersion");
}

const wchar_t* FakeServices::GetVersionInfo() {
  return Answer("Product.GetVersionInfo", {}, "GetVersionInfo");
}

const wchar_t* FakeServices::GetMachineCode() {
  return Answer("Product.GetMachineCode", {}, "GetMachineCode");
}

const wchar_t* FakeServices::GetUserId() { return Answer("User.GetUserId", {}, "GetUserId"); }

void FakeServices::SetProductId(const wchar_t* productId) {
  Record("Events.SetProductId", {Text(productId)});
}

void FakeServices::SetRequestKey(const wchar_t* requestKey) {
  Record("Events.SetRequestKey", {Text(requestKey)});
}

// Recorded under its own name, so it cannot be mistaken for "Root.Start".
void FakeServices::Start() { Record("Events.Start", {}); }

void FakeServices::SetMode(int32_t mode) { Record("Events.SetMode", {Number(mode)}); }

// The JSON is stored as received, without parsing, so tests compare the exact text.
void FakeServices::SendEvent(const wchar_t* category, const wchar_t* eventJson) {
  Record("Events.SendEvent", {Text(category), Text(eventJson)});
}

const wchar_t* FakeServices::GetSessionId() {
  return Answer("Events.GetSessionId", {}, "GetSessionId");
}

}  // namespace svcfake
