/*
 * Turns clock values into stamps, calendar fields and duration texts, and draws random numbers and
 * strings. Stamps pass from a time value through LocalTimeOf to FormatTm, while FormatLocalNow
 * reads the system's local time directly because it also needs milliseconds. The narrow variants
 * convert the result of their wide counterparts, so both give the same text. The random functions
 * share RandomValue as their single source.
 */
#include "foundation/TimeRandom.h"

#include "foundation/Charset.h"
#include "foundation/StringUtil.h"
#include "win/misc.h"
#include "win/time.h"

#include <cerrno>
#include <cwchar>

namespace {

std::wstring FormatTm(const wchar_t* format, const std::tm& time) {
  wchar_t buffer[64];
  // The result is the length without the terminator, or 0 when the text does not fit in 64
  // characters, which gives an empty string. A "%Y-%m-%d#%H-%M-%S" stamp takes 19.
  size_t length = std::wcsftime(buffer, sizeof(buffer) / sizeof(buffer[0]), format, &time);
  return std::wstring(buffer, length);
}

uint32_t RandomValue() {
  unsigned int value = 0;
  rand_s(&value);  // a failing generator leaves 0, which is still a valid draw
  return value;
}

}  // namespace

bool LocalTimeOf(int64_t time, std::tm& out) {
  auto value = static_cast<std::time_t>(time);
  return localtime_r(&value, &out) != nullptr;
}

std::wstring NowStampCompact() {
  std::tm now{};
  if (!LocalTimeOf(std::time(nullptr), now)) return L"Error,GetDateTime";
  return FormatTm(L"%Y%m%d#%H-%M-%S", now);
}

std::wstring FormatLocalNow(const wchar_t* format) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return FormatWStr(format, int(now.wYear), int(now.wMonth), int(now.wDay), int(now.wHour),
                    int(now.wMinute), int(now.wSecond), int(now.wMilliseconds));
}

std::wstring StampOfTm(const std::tm& time) { return FormatTm(L"%Y-%m-%d#%H-%M-%S", time); }

std::wstring StampOfTime(int64_t time) {
  std::tm local{};
  if (!LocalTimeOf(time, local)) return {};
  return StampOfTm(local);
}

int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so December 2024 is stored as 124 and 11.
  time.tm_year = year - 1900;
  time.tm_mon = month == 0 ? 0 : month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_isdst = 0;
  return static_cast<int64_t>(std::mktime(&time));
}

bool GetLocalTimeValue(int64_t& out, bool show) {
  // Cleared first so that a code shown below comes from these calls and not from an earlier
  // failure.
  errno = 0;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    if (show) ShowLocalTimeError(static_cast<uint32_t>(errno));
    return false;
  }
  out = static_cast<int64_t>(now);
  return true;
}

void ShowLocalTimeError(uint32_t code) {
  MessageBoxW(nullptr, FormatErrorCode(code).c_str(), L"GetLocalTimeValue", MB_SYSTEMMODAL);
}

std::tm* LocalTime64(const int64_t* time) {
  // One buffer per thread: the next call on the same thread overwrites the earlier result, while
  // other threads are not affected.
  thread_local std::tm buffer;
  if (time == nullptr) return nullptr;
  auto value = static_cast<std::time_t>(*time);
  return localtime_r(&value, &buffer);
}

// mktime also rewrites the caller's fields into their normal ranges.
int64_t MakeTime64(std::tm* time) { return static_cast<int64_t>(std::mktime(time)); }

int64_t Time64(int64_t* out) {
  auto now = static_cast<int64_t>(std::time(nullptr));
  if (out != nullptr) *out = now;
  return now;
}

std::wstring DurationText(uint32_t milliseconds) {
  // Each remainder strips the larger units before the division: 3723004 ms gives 1 h, 2 min, 3 s
  // and 4 ms, so "01-02-03.004".
  return FormatWStr(L"%.2d-%.2d-%.2d.%.3d", int(milliseconds / 3600000),
                    int(milliseconds % 3600000 / 60000), int(milliseconds % 60000 / 1000),
                    int(milliseconds % 1000));
}

std::string DurationTextNarrow(uint32_t milliseconds) {
  return WideToNarrowStr(DurationText(milliseconds));
}

std::wstring ElapsedText(uint32_t first, uint32_t second) {
  // Subtracts the smaller from the larger, so the unsigned result cannot wrap and the argument
  // order does not matter.
  return DurationText(first > second ? first - second : second - first);
}

std::string ElapsedTextNarrow(uint32_t first, uint32_t second) {
  return WideToNarrowStr(ElapsedText(first, second));
}

uint32_t RandomBelow(uint32_t n) {
  // Guards the remainder below against division by zero.
  if (n == 0) return 0;
  return RandomValue() % n;
}

std::wstring RandomAlnumString(uint32_t count) {
  std::wstring text;
  text.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The kind is drawn first, so digits fill about a third of the text, and a given digit turns
    // up more often than a given letter.
    uint32_t kind = RandomValue() % 3;
    uint32_t pick = RandomValue();
    if (kind == 0)
      text += static_cast<wchar_t>(L'A' + pick % 26);
    else if (kind == 1)
      text += static_cast<wchar_t>(L'a' + pick % 26);
    else
      text += static_cast<wchar_t>(L'0' + pick % 10);
  }
  return text;
}

std::string RandomAlnumStringNarrow(uint32_t count) {
  return WideToNarrowStr(RandomAlnumString(count));
}
