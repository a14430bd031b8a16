#pragma once
// Text helpers of the services library (it links no program code).

#include <cstddef>
#include <string>

namespace svc {

std::string ToUtf8(const std::wstring& wide);
std::wstring FromUtf8(const std::string& utf8);
// A null text is empty.
inline std::wstring Copy(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// The returned pointer stays valid until the next KeepText of the same slot on this thread.
enum class Slot {
  PageUrl, SignedPageUrl, SystemInfo, ServerVersion, ProductSiteUrl, ReportSwitch, Value,
  LocalVersion, VersionInfo, MachineCode, UserId, SessionId, Count
};
const wchar_t* KeepText(Slot slot, std::wstring text);

// A JSON string literal, quotes included.
std::string JsonString(const std::string& utf8);
// Percent-encoding of every byte except letters, digits and "-._~".
std::string PercentEncode(const std::string& bytes);
std::string HexLower(const unsigned char* data, size_t length);
std::string HmacSha256Hex(const std::string& key, const std::string& message);
// Hex text of count random bytes from the system's generator; empty when it fails.
std::string RandomHex(size_t count);
bool IsHttpUrl(const std::string& url);

}  // namespace svc
