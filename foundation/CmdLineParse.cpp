#include "foundation/CmdLineParse.h"

#include "foundation/StringUtil.h"

#include <vector>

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
  std::vector<std::vector<std::wstring>> matches;
  // An empty quoted value matches as "" instead of running on to the next option's quote.
  if (!m_regex.fetchAll(matches, LR"((/\S+)\s*=(".*?"|\S*))", text)) {
    m_errText.Format(L"Err:无法解析命令行参数\r\n%s", text.c_str());
    return false;
  }
  for (const auto& match : matches) {
    if (match.size() != 3) {
      m_errText.Format(L"Err:参数有异常\r\n%s", match.empty() ? L"" : match[0].c_str());
      return false;
    }
    m_values[ChangeCase(match[1], true)] = match[2];
  }
  return true;
}

bool CCmdLineParse::GetValue(const std::wstring& name, std::wstring& value) const {
  if (name.empty()) return false;
  auto it = m_values.find(ChangeCase(name, true));
  if (it == m_values.end()) return false;
  std::wstring stored(it->second.c_str());  // up to the first 0 character
  value = TrimSpaces(StripQuotes(stored));
  return true;
}
