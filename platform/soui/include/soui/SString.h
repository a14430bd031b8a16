#pragma once
// The toolkit's string: copy-on-write with an atomic reference count, so copies are cheap and
// strings may be handed between threads (each object used by one thread at a time).
// SStringW holds wchar_t (UTF-32 here), SStringA bytes (UTF-8). Lengths and positions are in
// units of the character type. Positions out of range are clamped, never undefined.
//
// Do not pass a string object itself through "..." (Format and friends); pass c_str().

#include "win/types.h"

#include <atomic>
#include <compare>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace SOUI {

// Header in front of every string's characters.
struct TStringData {
  std::atomic<long> nRefs;  // -1 marks the shared empty block, which is never freed
  int nDataLength;          // characters in use, without the terminator
  int nAllocLength;         // characters the block can hold, without the terminator
};

template <typename T>
class TStringT {
 public:
  using XCHAR = T;
  using PXSTR = T*;
  using PCXSTR = const T*;
  using StdString = std::basic_string<T>;
  using View = std::basic_string_view<T>;

  TStringT() noexcept;
  TStringT(const TStringT& other) noexcept;
  TStringT(TStringT&& other) noexcept;
  TStringT(const T* text);  // NULL gives an empty string
  TStringT(const T* text, int length);
  explicit TStringT(T ch, int repeat = 1);
  TStringT(const StdString& text);
  ~TStringT();

  TStringT& operator=(const TStringT& other) noexcept;
  TStringT& operator=(TStringT&& other) noexcept;
  TStringT& operator=(const T* text);
  TStringT& operator=(T ch);
  TStringT& operator=(const StdString& text);

  int GetLength() const { return Data()->nDataLength; }
  bool IsEmpty() const { return GetLength() == 0; }
  void Empty();

  // Out of range: GetAt and operator[] give 0, SetAt does nothing.
  T GetAt(int index) const;
  void SetAt(int index, T ch);
  T operator[](int index) const { return GetAt(index); }

  operator const T*() const { return m_pszData; }
  const T* c_str() const { return m_pszData; }
  StdString ToStdString() const { return StdString(m_pszData, static_cast<size_t>(GetLength())); }
  explicit operator StdString() const { return ToStdString(); }
  View ToView() const { return View(m_pszData, static_cast<size_t>(GetLength())); }

  TStringT& Append(const T* text, int length);
  TStringT& Append(const T* text);
  TStringT& Append(const TStringT& text);
  TStringT& operator+=(const TStringT& text) { return Append(text); }
  TStringT& operator+=(const T* text) { return Append(text); }
  TStringT& operator+=(T ch) { return Append(&ch, 1); }
  TStringT& operator+=(const StdString& text) { return Append(text.data(), static_cast<int>(text.size())); }

  // <0, 0, >0 by character value over the whole length; NoCase after simple case mapping.
  int Compare(const T* text) const;
  int Compare(const TStringT& text) const;
  int CompareNoCase(const T* text) const;
  int CompareNoCase(const TStringT& text) const;

  // Positions, or -1.
  int Find(T ch, int start = 0) const;
  int Find(const T* text, int start = 0) const;
  int ReverseFind(T ch) const;

  TStringT Left(int count) const;
  TStringT Mid(int first) const;
  TStringT Mid(int first, int count) const;
  TStringT Right(int count) const;

  // Numbers of replacements / removals.
  int Replace(T oldCh, T newCh);
  int Replace(const T* oldText, const T* newText);
  int Remove(T ch);

  // New lengths.
  int Insert(int index, T ch);
  int Insert(int index, const T* text);
  int Delete(int index, int count = 1);

  TStringT& MakeLower();
  TStringT& MakeUpper();

  // Without an argument the blanks space, tab, line feed, vertical tab, form feed and carriage
  // return go; with one, that character.
  TStringT& Trim();
  TStringT& Trim(T ch);
  TStringT& TrimLeft();
  TStringT& TrimLeft(T ch);
  TStringT& TrimRight();
  TStringT& TrimRight(T ch);

  // Windows printf meaning (see win/wformat.h). False on a format error: Format then leaves the
  // string empty, AppendFormat leaves it unchanged.
  bool Format(const T* format, ...);
  bool FormatV(const T* format, va_list args);
  bool AppendFormat(const T* format, ...);
  bool AppendFormatV(const T* format, va_list args);

  // Direct writing: the buffer holds at least minLength characters plus a terminator and is
  // this string's own. ReleaseBuffer(-1) takes the length up to the first 0.
  T* GetBuffer(int minLength = 0);
  T* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Hidden friends, so that a char of the other width converts instead of falling through
  // to pointer arithmetic on the implicit const T*.
  friend TStringT operator+(const TStringT& a, const TStringT& b) { return TStringT(a).Append(b); }
  friend TStringT operator+(const TStringT& a, const T* b) { return TStringT(a).Append(b); }
  friend TStringT operator+(const T* a, const TStringT& b) { return TStringT(a).Append(b); }
  friend TStringT operator+(const TStringT& a, T b) { return TStringT(a).Append(&b, 1); }
  friend TStringT operator+(T a, const TStringT& b) { return TStringT(a).Append(b); }
  friend bool operator==(const TStringT& a, const TStringT& b) { return a.ToView() == b.ToView(); }
  friend bool operator==(const TStringT& a, const T* b) { return a.Compare(b) == 0; }
  friend std::strong_ordering operator<=>(const TStringT& a, const TStringT& b) { return a.Compare(b) <=> 0; }
  friend std::strong_ordering operator<=>(const TStringT& a, const T* b) { return a.Compare(b) <=> 0; }

 private:
  TStringData* Data() const { return reinterpret_cast<TStringData*>(m_pszData) - 1; }
  static T* NewBlock(int capacity);
  static void ReleaseBlock(T* chars) noexcept;
  static T* EmptyChars() noexcept;
  void AssignChars(const T* text, int length);
  // Makes the block this object's own with room for capacity characters, keeping the text.
  void MakeOwn(int capacity);
  void SetLength(int length);
  static int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }
  static bool IsBlank(T ch);

  T* m_pszData;
};

extern template class TStringT<wchar_t>;
extern template class TStringT<char>;

using SStringW = TStringT<wchar_t>;
using SStringA = TStringT<char>;
using SStringT = SStringW;

// Between the two widths through a code page (CP_ACP and CP_UTF8 are both UTF-8 here).
SStringW S_CA2W(const SStringA& text, UINT codePage = 0);
SStringA S_CW2A(const SStringW& text, UINT codePage = 0);

}  // namespace SOUI

template <typename T>
struct std::hash<SOUI::TStringT<T>> {
  size_t operator()(const SOUI::TStringT<T>& text) const noexcept {
    return std::hash<std::basic_string_view<T>>()(text.ToView());
  }
};
