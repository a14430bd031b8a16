#pragma once
// A flag word with assign, set, clear and test-all operations. Base of a few value types; its
// destructor is protected and not virtual, so nothing can be deleted through it.

#include <cstdint>

class CStateUtil {
 public:
  CStateUtil() = default;
  CStateUtil(const CStateUtil&) = default;
  CStateUtil& operator=(const CStateUtil&) = default;

  virtual void Set(uint32_t state) { m_state = state; }
  virtual void Add(uint32_t bits) { m_state |= bits; }
  virtual void Remove(uint32_t bits) { m_state &= ~bits; }
  virtual bool HasAll(uint32_t bits) const { return (m_state & bits) == bits; }

  uint32_t Get() const { return m_state; }

 protected:
  ~CStateUtil() = default;

 private:
  uint32_t m_state { 0 };
};
