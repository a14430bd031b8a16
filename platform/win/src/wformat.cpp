/*
 * Turns a Windows-style printf format and its argument list into a wide or narrow string. The
 * public functions all lead to TryFormat, which copies the caller's va_list and hands it to a
 * Formatter. The Formatter copies literal text, parses one specification at a time, and lets
 * Convert pick the handler that takes the argument. Numbers are printed by the host's snprintf
 * through CFormat, while strings, characters and pointers are padded here. A specification that
 * cannot be handled fails the whole call and empties the output.
 */
#include "win/wformat.h"

#include "utf8.h"

#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// va_list wrapped so that helpers can share one position in the argument list.
struct ArgList {
  va_list ap;
};

enum class Length { None, Char, Short, Long, LongLong, LongDouble, Pointer, Int32, Wide };

// A width or precision of -1 means none was given. Zero is a real precision: "%.0s" prints no text
// at all.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  int width = -1;
  int precision = -1;
  Length length = Length::None;
  char conversion = 0;
};

// Floats follow the "C" locale, as the Windows run-time does unless told otherwise;
// Qt applications set the process locale from the environment.
locale_t CLocale() {
  // Created once, on first use, and kept for the life of the process. If newlocale fails this
  // stays null and ScopedCLocale leaves the locale alone.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// uselocale switches the calling thread only, so other threads keep their locale. Without the
// switch, a process locale with a decimal comma would print 1.5 as "1,5".
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
  ~ScopedCLocale() {
    if (previous_) uselocale(previous_);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

// Length of at most max bytes of text, without a UTF-8 sequence cut at the end; never reads
// text[max].
size_t BoundedUtf8Length(const char* text, size_t max) {
  // Stopping before max means the terminator was found, so the text is whole and nothing was cut.
  size_t n = strnlen(text, max);
  if (n < max) return n;
  // Walks back over at most three continuation bytes to find the byte that starts the last
  // sequence. For bytes 61 C3 A9 with max 2, the last byte kept is C3, which needs two bytes but
  // has one, so the result is 1. With max 3 the sequence is complete and stays.
  size_t lead = n;
  while (lead > 0 && n - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return n;
  auto b = static_cast<unsigned char>(text[lead - 1]);
  if (b < 0xC0) return n;
  size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  return n - (lead - 1) < need ? lead - 1 : n;
}

std::wstring Widen(const char* text, size_t size) { return winlayer::WideFromUtf8(text, size); }
std::string Narrow(const wchar_t* text, size_t size) { return winlayer::Utf8FromWide(text, size); }

// Runs snprintf on a rebuilt narrow conversion; returns false if the C library refuses.
template <typename T>
bool CFormat(std::string& out, const Spec& spec, const char* lengthModifier, T value) {
  // The length modifier comes from the caller, not from spec.length, because it must describe the
  // type of value as passed here. The callers have already widened integers to 64 bits.
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += '.' + std::to_string(spec.precision);
  f += lengthModifier;
  f += spec.conversion;

  char small[128];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return false;
  // snprintf returns the full length without the terminator, so a result of exactly 128 was
  // already cut and needs the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
    return true;
  }
  // One extra byte makes room for the terminator and is dropped again afterwards: "%200d" gives n
  // = 200, a buffer of 201 and a final size of 200.
  out.assign(static_cast<size_t>(n) + 1, '\0');
  if (std::snprintf(out.data(), out.size(), f.c_str(), value) != n) return false;
  out.resize(static_cast<size_t>(n));
  return true;
}

// Char is the type of both format and output. The argument list is held by reference, so each
// conversion goes on where the one before it stopped.
template <typename Char>
class Formatter {
 public:
  using String = std::basic_string<Char>;

  Formatter(String& out, ArgList& args) : out_(out), args_(args) {}

  // ParseSpec moves p past the conversion letter, so the loop resumes at the text behind it. A
  // lone '%' at the end fails there, because it meets the terminator.
  bool Run(const Char* format) {
    for (const Char* p = format; *p != 0;) {
      if (*p != '%') {
        out_ += *p++;
        continue;
      }
      ++p;
      Spec spec;
      if (!ParseSpec(p, spec)) return false;
      if (!Convert(spec)) return false;
    }
    return true;
  }

 private:
  // Without any digit the value is 0, which is what "%.f" relies on. Checking after each digit
  // keeps v far below the limit of long long.
  static bool ParseNumber(const Char*& p, int& value) {
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (v > INT_MAX) return false;
    }
    value = static_cast<int>(v);
    return true;
  }

  // Reads flags, width, precision, length and conversion in that fixed order. A '*' takes its int
  // at once, so "%*.*f" consumes width, then precision, and only later the number.
  bool ParseSpec(const Char*& p, Spec& spec) {
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '#') spec.alt = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      ++p;
      int w = va_arg(args_.ap, int);
      // A negative width argument means left alignment in its absolute value: -8 acts like "%-8".
      // INT_MIN has no positive counterpart in an int, so it becomes INT_MAX.
      if (w < 0) {
        spec.left = true;
        w = w == INT_MIN ? INT_MAX : -w;
      }
      spec.width = w;
    } else if (*p >= '0' && *p <= '9') {
      if (!ParseNumber(p, spec.width)) return false;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        int prec = va_arg(args_.ap, int);
        // A negative precision argument counts as no precision.
        spec.precision = prec < 0 ? -1 : prec;
      } else {
        spec.precision = 0;
        if (!ParseNumber(p, spec.precision)) return false;
      }
    }
    switch (*p) {
      case 'h':
        ++p;
        spec.length = Length::Short;
        if (*p == 'h') {
          ++p;
          spec.length = Length::Char;
        }
        break;
      case 'l':
        ++p;
        spec.length = Length::Long;
        if (*p == 'l') {
          ++p;
          spec.length = Length::LongLong;
        }
        break;
      case 'L': ++p; spec.length = Length::LongDouble; break;
      case 'w': ++p; spec.length = Length::Wide; break;
      case 'j': ++p; spec.length = Length::LongLong; break;
      case 'z':
      case 't': ++p; spec.length = Length::Pointer; break;
      case 'I':
        ++p;
        if (p[0] == '6' && p[1] == '4') {
          p += 2;
          spec.length = Length::LongLong;
        } else if (p[0] == '3' && p[1] == '2') {
          p += 2;
          spec.length = Length::Int32;
        } else {
          spec.length = Length::Pointer;
        }
        break;
      default: break;
    }
    // The range test must precede the cast. A wide U+0173 would otherwise shrink to 0x73 and be
    // taken for 's'.
    if (*p == 0 || *p > 0x7F) return false;
    spec.conversion = static_cast<char>(*p++);
    return true;
  }

  // Whether a %s or %c of this spec takes a wide argument.
  static bool TakesWide(const Spec& spec) {
    // An explicit h, l or w decides first. Otherwise %s matches the format's own character type
    // and %S the opposite one: in a wide format %s takes wide text and %S narrow text, and in a
    // narrow format it is the reverse.
    if (spec.length == Length::Short) return false;
    if (spec.length == Length::Long || spec.length == Length::Wide) return true;
    bool upper = spec.conversion == 'S' || spec.conversion == 'C';
    return sizeof(Char) == sizeof(wchar_t) ? !upper : upper;
  }

  // Width counts units of Char, so UTF-8 output is measured in bytes. Filling is by spaces even if
  // the zero flag was given.
  void Pad(const String& text, const Spec& spec) {
    size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    size_t fill = width > text.size() ? width - text.size() : 0;
    if (!spec.left) out_.append(fill, static_cast<Char>(' '));
    out_ += text;
    if (spec.left) out_.append(fill, static_cast<Char>(' '));
  }

  void AppendAscii(const std::string& text) {
    for (char c : text) out_ += static_cast<Char>(static_cast<unsigned char>(c));
  }

  static String FromNarrow(const char* text, size_t size) {
    if constexpr (sizeof(Char) == 1) {
      return String(text, size);
    } else {
      return Widen(text, size);
    }
  }

  static String FromWide(const wchar_t* text, size_t size) {
    if constexpr (sizeof(Char) == 1) {
      return Narrow(text, size);
    } else {
      return String(text, size);
    }
  }

  void FormatString(const Spec& spec) {
    if (TakesWide(spec)) {
      const wchar_t* s = va_arg(args_.ap, const wchar_t*);
      if (s == nullptr) s = L"(null)";
      // With a precision the scan stops at that many characters, so the text needs no terminator
      // within that range. The substitute is cut too: a null pointer under "%.3s" prints "(nu".
      size_t n = spec.precision >= 0 ? wcsnlen(s, static_cast<size_t>(spec.precision)) : std::wcslen(s);
      Pad(FromWide(s, n), spec);
      return;
    }
    const char* s = va_arg(args_.ap, const char*);
    if (s == nullptr) s = "(null)";
    size_t n = spec.precision >= 0 ? BoundedUtf8Length(s, static_cast<size_t>(spec.precision)) : std::strlen(s);
    Pad(FromNarrow(s, n), spec);
  }

  void FormatChar(const Spec& spec) {
    if (TakesWide(spec)) {
      wchar_t c = static_cast<wchar_t>(va_arg(args_.ap, wint_t));
      Pad(FromWide(&c, 1), spec);
      return;
    }
    char c = static_cast<char>(va_arg(args_.ap, int));
    if constexpr (sizeof(Char) == 1) {
      Pad(String(1, c), spec);
    } else {
      // A lone byte is only a character when it is ASCII in UTF-8.
      auto b = static_cast<unsigned char>(c);
      Pad(String(1, b < 0x80 ? static_cast<wchar_t>(b) : L'\xFFFD'), spec);
    }
  }

  // The argument is read at its promoted type, narrowed for h and hh, then printed as 64 bits.
  // Thus "%hhd" with 300 prints 44. The default case also serves l and I32, which are 32 bits wide
  // on Windows.
  bool FormatSigned(const Spec& spec) {
    long long v;
    switch (spec.length) {
      case Length::Char: v = static_cast<signed char>(va_arg(args_.ap, int)); break;
      case Length::Short: v = static_cast<short>(va_arg(args_.ap, int)); break;
      case Length::LongLong:
      case Length::LongDouble: v = va_arg(args_.ap, long long); break;
      case Length::Pointer: v = va_arg(args_.ap, intptr_t); break;
      default: v = va_arg(args_.ap, int); break;
    }
    std::string text;
    if (!CFormat(text, spec, "ll", v)) return false;
    AppendAscii(text);
    return true;
  }

  // Reading the argument as unsigned before widening keeps the upper half zero: "%x" of -1 prints
  // ffffffff, not sixteen digits.
  bool FormatUnsigned(const Spec& spec) {
    unsigned long long v;
    switch (spec.length) {
      case Length::Char: v = static_cast<unsigned char>(va_arg(args_.ap, unsigned int)); break;
      case Length::Short: v = static_cast<unsigned short>(va_arg(args_.ap, unsigned int)); break;
      case Length::LongLong:
      case Length::LongDouble: v = va_arg(args_.ap, unsigned long long); break;
      case Length::Pointer: v = va_arg(args_.ap, uintptr_t); break;
      default: v = va_arg(args_.ap, unsigned int); break;
    }
    std::string text;
    if (!CFormat(text, spec, "ll", v)) return false;
    AppendAscii(text);
    return true;
  }

  bool FormatFloat(const Spec& spec) {
    // Must stay alive until snprintf has run, since the decimal point is chosen there.
    ScopedCLocale cLocale;
    std::string text;
    bool ok = spec.length == Length::LongDouble
                  ? CFormat(text, spec, "L", va_arg(args_.ap, long double))
                  : CFormat(text, spec, "", va_arg(args_.ap, double));
    if (!ok) return false;
    AppendAscii(text);
    return true;
  }

  void FormatPointer(const Spec& spec) {
    auto v = reinterpret_cast<uintptr_t>(va_arg(args_.ap, void*));
    // Two hex digits per byte plus the terminator, so a 64-bit pointer prints as sixteen
    // upper-case digits without 0x: 0x1A2B becomes 0000000000001A2B.
    char digits[2 * sizeof v + 1];
    std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof v),
                  static_cast<unsigned long long>(v));
    String text;
    for (const char* d = digits; *d; ++d) text += static_cast<Char>(*d);
    Pad(text, spec);
  }

  bool Convert(const Spec& spec) {
    switch (spec.conversion) {
      // Takes no argument, and ignores any width or flags given with it.
      case '%': out_ += static_cast<Char>('%'); return true;
      case 's':
      case 'S': FormatString(spec); return true;
      case 'c':
      case 'C': FormatChar(spec); return true;
      case 'd':
      case 'i': return FormatSigned(spec);
      case 'u':
      case 'o':
      case 'x':
      case 'X': return FormatUnsigned(spec);
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': return FormatFloat(spec);
      case 'p': FormatPointer(spec); return true;
      default: return false;  // %n included: it writes through an argument pointer
    }
  }

  String& out_;
  ArgList& args_;
};

template <typename Char>
bool TryFormat(std::basic_string<Char>& out, const Char* format, va_list args) {
  out.clear();
  if (format == nullptr) return false;
  ArgList list;
  // Reading from a copy leaves the caller's list where it was, so the caller can still use it from
  // the same position.
  va_copy(list.ap, args);
  bool ok = Formatter<Char>(out, list).Run(format);
  va_end(list.ap);
  // Text written before the failing specification is dropped, so a failure never yields half a
  // result.
  if (!ok) out.clear();
  return ok;
}

}  // namespace

// The return value tells a refused format from one that really produces empty text.
bool WinTryVFormatW(std::wstring& out, const wchar_t* format, va_list args) {
  return TryFormat(out, format, args);
}

bool WinTryVFormatA(std::string& out, const char* format, va_list args) {
  return TryFormat(out, format, args);
}

// A refused format gives an empty string here, the same as a format with no output. Callers that
// must tell them apart need the Try form.
std::wstring WinVFormatW(const wchar_t* format, va_list args) {
  std::wstring out;
  TryFormat(out, format, args);
  return out;
}

std::string WinVFormatA(const char* format, va_list args) {
  std::string out;
  TryFormat(out, format, args);
  return out;
}

std::wstring WinFormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = WinVFormatW(format, args);
  va_end(args);
  return out;
}

std::string WinFormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = WinVFormatA(format, args);
  va_end(args);
  return out;
}
