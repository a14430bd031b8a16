#pragma once
// Values in insertion order with a key-to-position map. No lock of its own: its users guard it.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// What QLVector::IndexOf returns for a missing key: the 32-bit all-ones value, zero-extended,
// which stored callers compare against (not the 64-bit -1).
inline constexpr uint64_t kQLVectorNotFound = 4294967295u;

template <typename KEY, typename VALUE>
class QLVector {
 public:
  QLVector() = default;
  ~QLVector() = default;

  // A key already present keeps its position and gets the new value.
  void Add(const KEY& key, const VALUE& value);
  // Positions at or beyond the size are ignored; later positions move down by one.
  void RemoveAt(uint64_t position);
  void Remove(const KEY& key);
  void Clear();

  uint64_t GetSize() const { return m_values.size(); }
  // No bounds test: callers stay below GetSize().
  VALUE& At(uint64_t position) { return m_values[position]; }
  const VALUE& At(uint64_t position) const { return m_values[position]; }
  // Throws the fixed wide text (a const wchar_t*) when the key is absent.
  VALUE& Get(const KEY& key);
  const VALUE& Get(const KEY& key) const;
  // Position of the key, or kQLVectorNotFound.
  uint64_t IndexOf(const KEY& key) const;
  // All keys in key order (not insertion order).
  std::vector<KEY> GetKeys() const;
  const std::map<KEY, uint64_t>& GetIndexMap() const { return m_index; }

 private:
  static constexpr const wchar_t* kMissingKeyText =
      L"call QLVector<KEY, VALUE>::Get(KEY key):\n在数组中找不到对应的key";

  std::vector<VALUE> m_values;
  std::map<KEY, uint64_t> m_index;
};

template <typename KEY, typename VALUE>
void QLVector<KEY, VALUE>::Add(const KEY& key, const VALUE& value) {
  auto found = m_index.find(key);
  if (found != m_index.end()) {
    m_values[found->second] = value;
    return;
  }
  m_values.push_back(value);
  m_index.emplace(key, m_values.size() - 1);
}

template <typename KEY, typename VALUE>
void QLVector<KEY, VALUE>::RemoveAt(uint64_t position) {
  if (position >= m_values.size()) return;
  for (auto it = m_index.begin(); it != m_index.end();) {
    if (it->second == position) {
      it = m_index.erase(it);
      continue;
    }
    if (it->second > position) --it->second;
    ++it;
  }
  m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(position));
}

template <typename KEY, typename VALUE>
void QLVector<KEY, VALUE>::Remove(const KEY& key) {
  uint64_t position = IndexOf(key);
  if (position == kQLVectorNotFound) return;
  RemoveAt(position);
}

template <typename KEY, typename VALUE>
void QLVector<KEY, VALUE>::Clear() {
  std::vector<VALUE>().swap(m_values);
  m_index.clear();
}

template <typename KEY, typename VALUE>
VALUE& QLVector<KEY, VALUE>::Get(const KEY& key) {
  auto found = m_index.find(key);
  if (found == m_index.end()) throw kMissingKeyText;
  return m_values[found->second];
}

template <typename KEY, typename VALUE>
const VALUE& QLVector<KEY, VALUE>::Get(const KEY& key) const {
  auto found = m_index.find(key);
  if (found == m_index.end()) throw kMissingKeyText;
  return m_values[found->second];
}

template <typename KEY, typename VALUE>
uint64_t QLVector<KEY, VALUE>::IndexOf(const KEY& key) const {
  auto found = m_index.find(key);
  return found == m_index.end() ? kQLVectorNotFound : found->second;
}

template <typename KEY, typename VALUE>
std::vector<KEY> QLVector<KEY, VALUE>::GetKeys() const {
  std::vector<KEY> keys;
  keys.reserve(m_index.size());
  for (const auto& entry : m_index) keys.push_back(entry.first);
  return keys;
}
