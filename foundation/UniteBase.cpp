/*
 * Manages the wide text blocks in which the library's classes keep their error and auxiliary
 * texts. Formatting builds a complete string first, and SetText then sizes the block and copies
 * the string in. CUniteBase frees both of its blocks on destruction, since the records do not free
 * themselves.
 */
#include "foundation/UniteBase.h"

#include "foundation/StringUtil.h"

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>

namespace {

wchar_t* NewBlock(uint32_t characters) {
  auto* block = static_cast<wchar_t*>(std::calloc(characters, sizeof(wchar_t)));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

UniteTextBuf::UniteTextBuf() { Reset(); }

wchar_t* UniteTextBuf::Reset() {
  text = NewBlock(kInitialCapacity);
  capacity = kInitialCapacity;
  return text;
}

void UniteTextBuf::Free() {
  // The null stored next makes a second Free harmless. The capacity keeps its old value until
  // Reset or Recreate.
  std::free(text);
  text = nullptr;
}

uint32_t UniteTextBuf::Reserve(uint32_t n) {
  if (n == 0) n = 1;
  uint32_t previous = capacity;
  // Compares with the recorded capacity, not the real block size: after 260 and then Reserve(10),
  // Reserve(50) allocates anew. A new block drops the old text.
  if (n >= capacity) {
    // Allocate first, so a failure leaves the old block in place.
    wchar_t* block = NewBlock(n);
    std::free(text);
    text = block;
  }
  capacity = n;
  return previous;
}

wchar_t* UniteTextBuf::Recreate(uint32_t n) {
  if (n == 0) n = 1;
  wchar_t* block = NewBlock(n);
  std::free(text);
  text = block;
  capacity = n;
  return text;
}

void UniteTextBuf::SetText(const wchar_t* value, uint32_t length) {
  Reserve(length + 1);
  // Matters when length + 1 wraps to 0: Reserve then records 1, and the count becomes 0 instead of
  // running past the block.
  uint32_t count = length < capacity ? length : capacity - 1;
  for (uint32_t i = 0; i < count; ++i) text[i] = value[i];
  text[count] = L'\0';
}

void UniteTextBuf::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring formatted = FormatWStrV(format, args);
  va_end(args);
  SetText(formatted.c_str(), static_cast<uint32_t>(formatted.size()));
}

void UniteTextBuf::FormatDecodeTableError(int code) {
  std::wstring formatted = ::FormatDecodeTableError(code);
  SetText(formatted.c_str(), static_cast<uint32_t>(formatted.size()));
}

CUniteBase::~CUniteBase() {
  m_auxText.Free();
  m_errText.Free();
}
