/*
 * Keeps options in a sorted map between two directions of use: SetValue fills it for BuildCmdLine
 * to write out, and Parse refills it from a text for GetValue to look up. Values stay in the map
 * as they came, with any outer quotes, which are stripped only when a value is written or read.
 */
#include "foundation/CmdLineParse.h"

#include "foundation/StringUtil.h"

#include <locale>

namespace {

// Removes every leading and every trailing double quote.
std::wstring StripQuotes(const std::wstring& value) {
  size_t first = FirstNonQuote(value);
  if (first == std::wstring::npos) return {};
  size_t last = LastNotOf(value, L"\"");
  return value.substr(first, last - first + 1);
}

}  // namespace

size_t FirstNonQuote(const std::wstring& text) { return text.find_first_not_of(L'"'); }

size_t LastNotOf(const std::wstring& text, const std::wstring& set) {
  return text.find_last_not_of(set);
}

CCmdLineParse::CCmdLineParse(int argc, const wchar_t* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m_cmdLine += L' ';
    if (argv[i] != nullptr) m_cmdLine += argv[i];
  }
}

bool CCmdLineParse::SetValue(const std::wstring& name, const std::wstring& value) {
  // Outer quotes are removed before the test, so "a" in quotes passes while a"b is refused.
  if (StripQuotes(value).find(L'"') != std::wstring::npos) {
    m_errText.Format(L"Err:参数有异常\r\n%s", value.c_str());
    return false;
  }
  m_values[name] = value;
  return true;
}

void CCmdLineParse::BuildCmdLine(std::wstring& cmdLine) const {
  std::wstring line;
  for (auto it = m_values.begin(); it != m_values.end(); ++it) {
    if (it != m_values.begin()) line += L' ';
    line += it->first;
    line += L"=\"";
    line += StripQuotes(it->second);
    line += L'"';
  }
  cmdLine = line;
}

bool CCmdLineParse::Parse(const std::wstring& text) {
  m_values.clear();
  // Blanks as the C++ locale classifies them (the "\s" of a regular expression).
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
  auto blank = [&ctype](wchar_t c) { return ctype.is(std::ctype_base::space, c); };
  const size_t n = text.size();
  size_t at = 0;
  while (at < n) {
    if (blank(text[at])) {
      ++at;
      continue;
    }
    // One run of non-blanks [at, end): where its last "=" is, and whether "=" follows it.
    size_t end = at, lastEq = std::wstring::npos;
    for (; end < n && !blank(text[end]); ++end)
      if (text[end] == L'=') lastEq = end;
    size_t next = end;
    while (next < n && blank(text[next])) ++next;
    const bool eqAfter = next < n && text[next] == L'=';
    // The first "/" of the run that starts an option: a name of two characters at least.
    size_t slash = std::wstring::npos;
    for (size_t i = at; i + 1 < end && slash == std::wstring::npos; ++i)
      if (text[i] == L'/' && (eqAfter || (lastEq != std::wstring::npos && lastEq >= i + 2))) slash = i;
    // A run without an option is skipped whole, along with the blanks after it.
    if (slash == std::wstring::npos) {
      at = next;
      continue;
    }
    // The last "=" splits the run, so /a=b=c gives the name /a=b and the value c.
    const size_t nameEnd = eqAfter ? end : lastEq;
    size_t value = (eqAfter ? next : lastEq) + 1;
    size_t valueEnd = value;
    // The value must start right after the "=": in "/a = 1" the blank there makes the value empty,
    // and the 1 is then skipped as a run of its own. An opening quote without a partner counts as
    // an ordinary character.
    size_t close = value < n && text[value] == L'"' ? text.find(L'"', value + 1) : std::wstring::npos;
    if (close != std::wstring::npos) {
      valueEnd = close + 1;
    } else {
      while (valueEnd < n && !blank(text[valueEnd])) ++valueEnd;
    }
    // The closing quote is stored with the value. A name that occurs again replaces the earlier
    // value.
    m_values[ChangeCase(text.substr(slash, nameEnd - slash), true)] = text.substr(value, valueEnd - value);
    at = valueEnd;
  }
  if (m_values.empty()) {
    m_errText.Format(L"Err:无法解析命令行参数\r\n%s", text.c_str());
    return false;
  }
  return true;
}

bool CCmdLineParse::GetValue(const std::wstring& name, std::wstring& value) const {
  if (name.empty()) return false;
  auto it = m_values.find(ChangeCase(name, true));
  if (it == m_values.end()) return false;
  std::wstring stored(it->second.c_str());  // up to the first 0 character
  // Quotes go first and blanks second, so blanks just inside the quotes are trimmed too.
  value = TrimSpaces(StripQuotes(stored));
  return true;
}
