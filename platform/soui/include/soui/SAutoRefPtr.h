#pragma once
// Smart pointer over reference-counted objects (AddRef/Release). Taking a raw pointer adds a
// reference; Attach takes over one the caller already holds (a new object's first one).

#include <cstddef>
#include <utility>

namespace SOUI {

template <typename T>
class SAutoRefPtr {
 public:
  SAutoRefPtr() noexcept = default;
  SAutoRefPtr(std::nullptr_t) noexcept {}
  SAutoRefPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  SAutoRefPtr(const SAutoRefPtr& other) noexcept : SAutoRefPtr(other.p_) {}
  SAutoRefPtr(SAutoRefPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <typename U>
  SAutoRefPtr(const SAutoRefPtr<U>& other) noexcept : SAutoRefPtr(static_cast<U*>(other)) {}
  ~SAutoRefPtr() {
    if (p_) p_->Release();
  }

  SAutoRefPtr& operator=(const SAutoRefPtr& other) noexcept { return *this = other.p_; }
  SAutoRefPtr& operator=(SAutoRefPtr&& other) noexcept {
    SAutoRefPtr(std::move(other)).Swap(*this);
    return *this;
  }
  SAutoRefPtr& operator=(T* p) noexcept {
    SAutoRefPtr(p).Swap(*this);  // adds before releasing, so self-assignment is safe
    return *this;
  }

  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  operator T*() const noexcept { return p_; }
  T* get() const noexcept { return p_; }
  bool operator!() const noexcept { return p_ == nullptr; }

  // For factories that write a pointer carrying its own reference: releases what is held.
  T** operator&() noexcept {
    Release();
    return &p_;
  }

  void Attach(T* p) noexcept {
    if (p_) p_->Release();
    p_ = p;
  }
  T* Detach() noexcept { return std::exchange(p_, nullptr); }
  void Release() noexcept {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  void Swap(SAutoRefPtr& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace SOUI
