#pragma once
// Local-time stamps for names and logs, duration texts, time conversions, and random values
// from the system's cryptographic generator.
// Time values are signed 64-bit seconds since 1970.

#include <cstdint>
#include <ctime>
#include <string>

// "%Y%m%d#%H-%M-%S" of now; "Error,GetDateTime" when the local time cannot be computed.
std::wstring NowStampCompact();
// format receives year, month, day, hour, minute, second and millisecond of now, as ints.
std::wstring FormatLocalNow(const wchar_t* format);
// "%Y-%m-%d#%H-%M-%S".
std::wstring StampOfTm(const std::tm& time);
std::wstring StampOfTime(int64_t time);  // empty when it cannot be converted
// Month 0 counts as January; computed as standard time (daylight-saving flag 0).
int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);
bool LocalTimeOf(int64_t time, std::tm& out);
// Now as a time value. On failure, with show set, a box tells the error number.
bool GetLocalTimeValue(int64_t& out, bool show);
void ShowLocalTimeError(uint32_t code);

// The run-time calls, unchanged. LocalTime64 returns a buffer of the calling thread.
std::tm* LocalTime64(const int64_t* time);
int64_t MakeTime64(std::tm* time);
int64_t Time64(int64_t* out);

// "hh-mm-ss.mmm", hours not wrapped at 24.
std::wstring DurationText(uint32_t milliseconds);
std::string DurationTextNarrow(uint32_t milliseconds);
// Of the absolute difference.
std::wstring ElapsedText(uint32_t first, uint32_t second);
std::string ElapsedTextNarrow(uint32_t first, uint32_t second);

// 0 to n - 1; 0 for n = 0.
uint32_t RandomBelow(uint32_t n);
// count random characters of A-Z, a-z and 0-9.
std::wstring RandomAlnumString(uint32_t count);
std::string RandomAlnumStringNarrow(uint32_t count);
