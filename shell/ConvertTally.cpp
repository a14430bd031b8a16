/*
 * Keeps the running totals of a batch. Counting a result and recording its success or failure are
 * separate calls, neither of which implies the other.
 */
#include "shell/ConvertTally.h"

#include "conversion/OutputNaming.h"

bool ConvertTally::Reset() {
  m_extensions.clear();
  m_failedPaths.clear();
  m_counted = m_successes = m_failures = 0;
  return true;
}

int32_t ConvertTally::CountExtension(const std::wstring& path) {
  const std::wstring extension = PathGetExtension(SOUI::SStringW(path)).ToStdString();
  // After three paths, one without an extension, m_counted is 3 while the map's counts add up to
  // 2.
  if (!extension.empty()) ++m_extensions[extension];
  return ++m_counted;
}

int32_t ConvertTally::AddFailure(const std::wstring& path) {
  m_failedPaths.push_back(path);
  return ++m_failures;
}

std::map<std::wstring, std::wstring> ConvertTally::ExtensionCountsAsText() const {
  std::map<std::wstring, std::wstring> text;
  for (const auto& [extension, count] : m_extensions) text.emplace(extension, std::to_wstring(count));
  return text;
}
