#pragma once
// An ordered map from wide key to value with its own critical section. The lock switch is
// off when constructed: a store used by one thread at a time takes no lock.

#include "foundation/ThreadTask.h"
#include "win/sync.h"

#include <map>
#include <string>
#include <utility>

template <class V>
class LockedMap {
 public:
  using Map = std::map<std::wstring, V>;

  LockedMap() { InitializeCriticalSection(&m_section); }
  ~LockedMap() { DeleteCriticalSection(&m_section); }
  LockedMap(const LockedMap&) = delete;
  LockedMap& operator=(const LockedMap&) = delete;

  void Set(const std::wstring& key, const V& value) {
    ScopedCritSec guard(&m_section, m_locked);
    m_map[key] = value;
  }

  // The value under key, created empty when absent.
  V& At(const std::wstring& key) {
    ScopedCritSec guard(&m_section, m_locked);
    return m_map[key];
  }

  // Runs f on the value under key (created when absent) while holding the lock, so that
  // appending to a sequence is one locked operation.
  template <class F>
  void Update(const std::wstring& key, F&& f) {
    ScopedCritSec guard(&m_section, m_locked);
    std::forward<F>(f)(m_map[key]);
  }

  // Runs f on the whole map while holding the lock.
  template <class F>
  void Visit(F&& f) const {
    ScopedCritSec guard(&m_section, m_locked);
    std::forward<F>(f)(m_map);
  }

  const Map& Get() const { return m_map; }
  bool IsEmpty() const {
    ScopedCritSec guard(&m_section, m_locked);
    return m_map.empty();
  }

  void SetLocked(bool locked) { m_locked = locked; }

 private:
  mutable CRITICAL_SECTION m_section;
  bool m_locked { false };
  Map m_map;
};
