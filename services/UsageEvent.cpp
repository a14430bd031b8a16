/*
 * Turns program and page events into compact JSON and passes them, with a category, to the
 * library's event sink. The reporting functions ask IsUsageReportOn first, then build a record and
 * hand it on; SendUsageEvent does not ask, so a new caller must do so itself. Page events are
 * parsed, checked and written out again instead of being built here. The context map is one shared
 * object without a lock.
 */
#include "services/UsageEvent.h"

#include "conversion/CImgTaskResult.h"
#include "conversion/ImgParam.h"
#include "foundation/Base64Ex.h"
#include "foundation/Charset.h"
#include "foundation/FolderTree.h"
#include "foundation/StringUtil.h"
#include "services/CJsonCppReader.h"
#include "services/ServicesModule.h"

#include <json/reader.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Not towlower: it follows the user's locale, and a Turkish one lowers "GIF" to "gıf".
std::wstring Lower(const std::wstring& text) { return ChangeCase(text, true); }

// The common frame of the program's own events: window and button empty, type "process".
CCodeData ProcessRecord() {
  CCodeData record;
  record.SetWindow(L"").SetButton(L"").SetType(L"process");
  return record;
}

void SendToSink(const std::wstring& category, const std::wstring& json) {
  IEventSink* sink = ServicesModule::Instance().Events();
  // Without a sink the event is dropped silently; callers get no sign of it.
  if (sink) sink->SendEvent(category.c_str(), json.c_str());
}

// The category of a page event: a string as it stands, another scalar as text; false for an
// array or an object.
bool CategoryText(const Json::Value& value, std::string& text) {
  // A null value, which is also what a missing "log_type" yields, counts as an empty category and
  // not as an error.
  if (value.isNull()) {
    text.clear();
    return true;
  }
  return CJsonCppReader::ValueToText(value, text);
}

}  // namespace

UsageEventContextMap& UsageEventContext() {
  // Returned by reference, so a value set by one caller is seen by the next event that reads the
  // context.
  static UsageEventContextMap context{{L"function_module", L"other"},
                                      {L"trigger_position", L"title"}};
  return context;
}

void InitUsageEventContext() { UsageEventContext(); }

void SetMapWStr(UsageEventContextMap& map, const std::wstring& key, const std::wstring& value) {
  map[key] = value;
}

// operator[] does the inserting, which is why the map cannot be const and why building an
// invitation record may change its context.
std::wstring GetMapWStr(UsageEventContextMap& map, const std::wstring& key) { return map[key]; }

bool IsUsageReportOn() {
  // Asked anew for each event, so a changed switch counts from the next one. No library, no
  // configuration object or a null value all mean off.
  IServerConfig* config = ServicesModule::Instance().Config();
  if (!config) return false;
  const wchar_t* value = config->GetReportSwitch();
  return value && std::wstring(value) == L"1";
}

void SendUsageEvent(const std::wstring& category, CqJsonCpp& record) {
  SendToSink(category, record.ToJsonWide());
}

int64_t GetFileSize64(const std::wstring& path) {
  struct stat st {};
  if (path.empty() || ::stat(WideToUtf8Str(path).c_str(), &st) != 0) return 0;
  if (!S_ISREG(st.st_mode)) return 0;  // a folder has no size of its own
  return static_cast<int64_t>(st.st_size);
}

CqJsonCpp BuildFileParameter(const std::wstring& path) {
  std::wstring extension;
  const size_t dot = path.rfind(L'.');
  const size_t slash = path.rfind(L'/');
  // A dot before the last slash belongs to a folder: "/a.b/photo" has no extension, while
  // "/a/Photo.PNG" gives "png" after lower-casing.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
    extension = path.substr(dot + 1);
  CqJsonCpp parameter;
  parameter.SetString(L"format", Lower(extension));
  // A missing file counts as 0 bytes, so the record is still built.
  parameter.SetString(L"size", FormatByteSize(static_cast<uint64_t>(GetFileSize64(path))).c_str());
  return parameter;
}

CqJsonCpp BuildTransferParameter(const ImgParam& settings) {
  CqJsonCpp parameter;
  // A negative dpi means the resolution is left unchanged and is reported as such in words; 300
  // gives "300dpi". Quality and ratio are always numbers: 80 gives "80%".
  parameter.SetString(L"dpi", settings.dpi < 0 ? std::wstring(L"不修改")
                                               : FormatWStr(L"%ddpi", settings.dpi));
  parameter.SetString(L"format", Lower(settings.format.c_str()));
  parameter.SetString(L"quality", FormatWStr(L"%d%%", settings.quality));
  parameter.SetString(L"ratio", FormatWStr(L"%d%%", settings.resolution));
  return parameter;
}

CCodeData BuildPageLoadFailRecord(const std::wstring& pageUrl) {
  const std::string bytes = WideToUtf8Str(pageUrl);
  CCodeData record = ProcessRecord();
  record.SetExtString(L"describe", L"load_web_page_fail");
  // The UTF-8 bytes are encoded, not the wide characters, so the text does not depend on the size
  // of wchar_t.
  record.SetExtString(L"url", CBase64Ex::EncodeToWide(bytes.data(), bytes.size()));
  return record;
}

CCodeData BuildConversionRecord(const std::wstring& sourcePath, const std::wstring& outputPath,
                                bool succeeded, const ImgParam& settings) {
  CCodeData record = ProcessRecord();
  // The size is read from disk at this moment, so the output must already be written when the
  // record is built.
  record.SetExtObject(L"export_picture_parameter", BuildFileParameter(outputPath));
  record.SetExtString(L"function_module", L"picture_transfer");
  record.SetExtObject(L"import_picture_parameter", BuildFileParameter(sourcePath));
  record.SetExtString(L"result", succeeded ? L"1" : L"0");
  record.SetExtObject(L"transfer_picture_parameter", BuildTransferParameter(settings));
  return record;
}

CCodeData BuildInvitationRecord(UsageEventContextMap& context) {
  CCodeData record;
  // Names the main window, so it does not start from ProcessRecord, which leaves the window empty.
  record.SetWindow(L"MainWnd").SetButton(L"").SetType(L"process");
  record.SetExtString(L"event_type", L"invitation");
  record.SetExtString(L"function_module", GetMapWStr(context, L"function_module"));
  return record;
}

void ReportWebPageLoadFail(const std::wstring& pageUrl) {
  if (!IsUsageReportOn()) return;
  CCodeData record = BuildPageLoadFailRecord(pageUrl);
  SendUsageEvent(L"3", record);
}

void SendConversionEvent(const CImgTaskResult& result, const ImgParam& settings) {
  if (!IsUsageReportOn()) return;
  CCodeData record = BuildConversionRecord(result.path, result.outputPath,
                                           result.status == kImgConverted, settings);
  SendUsageEvent(L"1", record);
}

// Gated like the others: nothing leaves the machine unless the server's switch says so.
void SendInvitationEvent(UsageEventContextMap& context) {
  if (!IsUsageReportOn()) return;
  CCodeData record = BuildInvitationRecord(context);
  SendUsageEvent(L"1", record);
}

void ForwardPageEvent(const std::wstring& pageJson, bool fillWindow) {
  if (!IsUsageReportOn()) return;
  const std::string text = WideToUtf8Str(pageJson);
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // Text that is not valid JSON, or whose top level is not an object, is dropped before any member
  // is read.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return;
  if (!root.isObject()) return;

  std::string category;
  if (!CategoryText(root.get("log_type", Json::Value()), category)) return;

  Json::Value content = root.get("log_content", Json::Value());
  if (fillWindow) {
    // Json::Value::get and operator[] with a name work only on an object or null, so other kinds
    // must leave here. A null record becomes an object on assignment: a missing "log_content"
    // turns into {"window":"MainWnd"}.
    if (!content.isNull() && !content.isObject()) return;  // no record to fill
    const Json::Value& window = content.get("window", Json::Value());
    // A window that is neither null nor an empty string, such as a number, is left as the page
    // wrote it.
    if (window.isNull() || (window.isString() && window.asString().empty()))
      content["window"] = "MainWnd";
  }
  SendToSink(Utf8ToWideStr(category), Utf8ToWideStr(WriteCompactJsonUtf8(content)));
}
