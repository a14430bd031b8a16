#pragma once
// Usage events: what the user does, as a category and a compact JSON record handed to the
// services library's event sink. Nothing is built or sent unless the server's report switch
// is exactly "1".

#include "services/CCodeData.h"

#include <cstdint>
#include <map>
#include <string>

class CImgTaskResult;
struct ImgParam;

using UsageEventContextMap = std::map<std::wstring, std::wstring>;

// The process-wide context ("function_module", "trigger_position"), made on first use with
// "other" and "title". UI thread only.
UsageEventContextMap& UsageEventContext();
void InitUsageEventContext();

void SetMapWStr(UsageEventContextMap& map, const std::wstring& key, const std::wstring& value);
// An absent key is inserted with an empty value.
std::wstring GetMapWStr(UsageEventContextMap& map, const std::wstring& key);

bool IsUsageReportOn();

// Hands the record's JSON to the event sink (a CCodeData gives its full record).
void SendUsageEvent(const std::wstring& category, CqJsonCpp& record);

void ReportWebPageLoadFail(const std::wstring& pageUrl);
void SendConversionEvent(const CImgTaskResult& result, const ImgParam& settings);
void SendInvitationEvent(UsageEventContextMap& context);
// Forwards an event a web page composed: {"log_type": category, "log_content": record}.
// With fillWindow, a record without a "window" (or with an empty one) gets "MainWnd".
void ForwardPageEvent(const std::wstring& pageJson, bool fillWindow);

// The records, built apart so that they can be checked.
CCodeData BuildPageLoadFailRecord(const std::wstring& pageUrl);
CCodeData BuildConversionRecord(const std::wstring& sourcePath, const std::wstring& outputPath,
                                bool succeeded, const ImgParam& settings);
CCodeData BuildInvitationRecord(UsageEventContextMap& context);

// "format": extension lower-cased (empty when the last "." is not in the file name);
// "size": FormatByteSize of the file's size.
CqJsonCpp BuildFileParameter(const std::wstring& path);
CqJsonCpp BuildTransferParameter(const ImgParam& settings);
// 0 when no file is found under the path (the foundation's form answers -1).
int64_t GetFileSize64(const std::wstring& path);
