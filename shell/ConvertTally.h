#pragma once
// The counts of one conversion batch: results per source extension (as written, case kept),
// successes, failures and the failed source paths in arrival order. UI thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ConvertTally {
 public:
  bool Reset();
  // Counts every result; only a path with an extension adds to the per-extension map.
  int32_t CountExtension(const std::wstring& path);
  int32_t AddSuccess() { return ++m_successes; }
  int32_t AddFailure(const std::wstring& path);
  int32_t SuccessCount() const { return m_successes; }
  int32_t FailureCount() const { return m_failures; }
  int32_t CountedCount() const { return m_counted; }
  const std::vector<std::wstring>& FailedPaths() const { return m_failedPaths; }
  std::map<std::wstring, std::wstring> ExtensionCountsAsText() const;

 private:
  std::map<std::wstring, int32_t> m_extensions;
  int32_t m_counted { 0 };
  int32_t m_successes { 0 };
  int32_t m_failures { 0 };
  std::vector<std::wstring> m_failedPaths;
};
