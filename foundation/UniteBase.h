#pragma once
// The error-text convention of the library's stateful classes: an operation returns false or
// an empty result and leaves a wide "Err:" text in the object for the caller to read.

#include <cstdint>

// A growable wide text block. It has no destructor: the owning object frees the block
// (Free, or its own destructor), which keeps the record trivially embeddable.
struct UniteTextBuf {
  static constexpr uint32_t kInitialCapacity = 260;

  UniteTextBuf();

  // Construction again, on a record whose block was freed.
  wchar_t* Reset();
  void Free();
  // n at or above the recorded capacity: a new zero-filled block of n characters. In every
  // case the recorded capacity becomes n (a smaller n keeps the larger block). A request of 0
  // counts as 1, so MaxLength never wraps. Returns the previous capacity.
  uint32_t Reserve(uint32_t n);
  // Frees the block and allocates n zero-filled characters (at least 1).
  wchar_t* Recreate(uint32_t n);

  uint32_t Capacity() const { return capacity; }
  uint32_t MaxLength() const { return capacity - 1; }
  uint32_t SizeInBytes() const { return capacity * static_cast<uint32_t>(sizeof(wchar_t)); }

  // The text becomes the formatted result (Windows printf meaning, %s a wide text); the
  // capacity becomes its length + 1. A format error leaves an empty text.
  void Format(const wchar_t* format, ...);
  void FormatDecodeTableError(int code);

  wchar_t* text = nullptr;  // always terminated; allocation failure throws std::bad_alloc
  uint32_t capacity = 0;

 private:
  void SetText(const wchar_t* value, uint32_t length);
};

// Base of the utility and HTTP classes: an error text and an auxiliary text that derived
// classes may use. Not copyable: both blocks are owned by pointer.
class CUniteBase {
 public:
  CUniteBase() = default;
  CUniteBase(const CUniteBase&) = delete;
  CUniteBase& operator=(const CUniteBase&) = delete;
  virtual ~CUniteBase();

  // Nothing in the base; request classes reset themselves here.
  virtual void Init() {}
  virtual const wchar_t* GetErrText() const { return m_errText.text; }
  virtual void ClearErrText() { m_errText.text[0] = L'\0'; }
  virtual const wchar_t* GetAuxText() const { return m_auxText.text; }
  virtual void ClearAuxText() { m_auxText.text[0] = L'\0'; }
  virtual const wchar_t* GetLastErrText() const { return GetErrText(); }
  virtual void ClearLastErrText() { ClearErrText(); }
  virtual const wchar_t* GetLastAuxText() const { return GetAuxText(); }
  virtual void ClearLastAuxText() { ClearAuxText(); }

 protected:
  UniteTextBuf m_errText;
  UniteTextBuf m_auxText;
};

// Scope object the HTTP classes keep on their stack around each debug trace line; it writes
// nothing itself.
class CDebugStr {
 public:
  CDebugStr() = default;
  explicit CDebugStr(bool enabled) : m_enabled(enabled) {}
  virtual ~CDebugStr() = default;

  virtual bool Output() { Commit(); return true; }
  virtual bool Open() { return true; }
  virtual bool Close() { return true; }
  virtual void Enable() { m_enabled = true; }
  virtual bool Commit() { return Close(); }

  bool IsEnabled() const { return m_enabled; }

 private:
  bool m_enabled = true;
};
