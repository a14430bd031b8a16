#pragma once
// Reference counting of the toolkit's objects. A new object starts with one reference, owned
// by whoever created it; the last Release calls OnFinalRelease, which deletes the object
// unless a class overrides it.

#include <atomic>

namespace SOUI {

struct IObjRef {
  virtual ~IObjRef() = default;
  virtual long AddRef() = 0;
  virtual long Release() = 0;
  virtual void OnFinalRelease() = 0;
};

template <typename T>
class TObjRefImpl : public T {
 public:
  template <typename... Args>
  explicit TObjRefImpl(Args&&... args) : T(static_cast<Args&&>(args)...) {}

  long AddRef() override { return m_cRef.fetch_add(1, std::memory_order_relaxed) + 1; }

  long Release() override {
    long left = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) OnFinalRelease();
    return left;
  }

  void OnFinalRelease() override { delete this; }

  long GetRefCount() const { return m_cRef.load(std::memory_order_relaxed); }

 protected:
  std::atomic<long> m_cRef{1};
};

}  // namespace SOUI
