#pragma once
// The stack of pushed pools behind the skin and style pool managers: oldest first, each entry
// holding a reference, searched from the newest down.

#include <iterator>
#include <vector>

namespace SOUI {

template <typename Pool>
class SPoolStack {
 public:
  void Push(Pool* pool) {
    if (!pool) return;
    pool->AddRef();
    m_pools.push_back(pool);
  }
  // Removes that one pool, wherever it stands; false when it was not pushed.
  bool Pop(Pool* pool) {
    for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it) {
      if (*it != pool) continue;
      m_pools.erase(std::next(it).base());
      pool->Release();
      return true;
    }
    return false;
  }
  void Clear() {
    for (Pool* pool : m_pools) pool->Release();
    m_pools.clear();
  }
  // The first non-empty answer of find(pool), newest pool first.
  template <typename Find>
  auto FindTopDown(Find find) const -> decltype(find(static_cast<Pool*>(nullptr))) {
    for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it)
      if (auto found = find(*it)) return found;
    return {};
  }

 private:
  std::vector<Pool*> m_pools;
};

}  // namespace SOUI
