#include "conversion/CCMNProgress.h"

#include <cstring>
#include <utility>

namespace {

constexpr size_t kTagPrefixLength = 5;

// Compares the first five characters; a shorter text matches only an equally short one.
bool SameTagPrefix(const char* reported, const std::string& filter) {
  return std::strncmp(reported ? reported : "", filter.c_str(), kTagPrefixLength) == 0;
}

}  // namespace

CCMNProgress::CCMNProgress(std::shared_ptr<std::atomic<int32_t>> progress, std::shared_ptr<std::atomic<bool>> cancel,
                           int32_t stage)
    : m_progress(std::move(progress)), m_cancel(std::move(cancel)), m_stage(stage) {}

void CCMNProgress::SetRange(int32_t base, int32_t span) {
  m_base.store(base);
  m_span.store(span);
}

void CCMNProgress::SetTagFilter(const std::string& tag) {
  m_tag = tag;
  m_filterOn.store(true);
}

bool CCMNProgress::OnProgress(const char* tag, int32_t done, int32_t total) {
  if (!m_progress) return true;
  if (m_filterOn.load() && !SameTagPrefix(tag, m_tag)) return true;
  if (total == 0) return true;
  const double share = static_cast<double>(done) / static_cast<double>(total) * m_span.load();
  const auto value = static_cast<int32_t>(m_base.load() + share);
  // Compare-and-swap: a completion (100) stored by a stopping thread meanwhile is never
  // overwritten with a smaller value.
  int32_t current = m_progress->load();
  while (value > current && !m_progress->compare_exchange_weak(current, value)) {
  }
  return true;
}

bool CCMNProgress::IsCancelled() {
  return m_cancel && m_cancel->load();
}
