/*
 * Implements a reference-counted, copy-on-write string for wide and narrow characters. m_pszData
 * points at the characters, and their TStringData header lies directly before them in the same
 * block. Copies share a block by raising nRefs; editing methods call MakeOwn for a private block,
 * change it, then use SetLength when the length changes. Default-built and emptied strings point
 * at a static block whose count of -1 keeps it out of counting and freeing. S_CA2W and S_CW2A
 * convert between the two character types by code page.
 */
#include "soui/SString.h"

#include "win/codepage.h"
#include "win/wformat.h"

#include <climits>
#include <cstring>
#include <new>

namespace SOUI {

namespace {

// Has the layout of a heap block, so code that looks for a header before the characters finds one
// for an empty string too. Its negative count can never equal 1, so MakeOwn always replaces it
// before a write.
template <typename T>
struct EmptyBlock {
  TStringData header{{-1}, 0, 0};
  T terminator[1] = {0};
};

// Constant initialization makes these blocks usable by strings constructed during the start-up of
// other static objects.
constinit EmptyBlock<wchar_t> g_emptyWide;
constinit EmptyBlock<char> g_emptyNarrow;

// NewBlock and ReleaseBlock step exactly one header between block start and characters; padding
// here would make them read the wrong place.
static_assert(offsetof(EmptyBlock<wchar_t>, terminator) == sizeof(TStringData));
static_assert(offsetof(EmptyBlock<char>, terminator) == sizeof(TStringData));

template <typename T>
size_t LengthOf(const T* text) {
  return text == nullptr ? 0 : std::char_traits<T>::length(text);
}

wchar_t FoldCase(wchar_t ch) { return WinCharToLower(ch); }
// Narrow folding covers ASCII only, so bytes of multibyte characters are compared as they are.
char FoldCase(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch; }

template <typename T>
int CompareViews(std::basic_string_view<T> a, std::basic_string_view<T> b) {
  int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

template <typename T>
int CompareViewsNoCase(std::basic_string_view<T> a, std::basic_string_view<T> b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    using U = std::make_unsigned_t<T>;
    // Comparing as unsigned puts byte 0xE9 after "z" even where plain char is signed.
    auto ca = static_cast<U>(FoldCase(a[i])), cb = static_cast<U>(FoldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With an equal common part the shorter string sorts first: "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool TryFormat(std::wstring& out, const wchar_t* format, va_list args) { return WinTryVFormatW(out, format, args); }
bool TryFormat(std::string& out, const char* format, va_list args) { return WinTryVFormatA(out, format, args); }

void LowerInPlace(wchar_t* text, int length) { CharLowerBuffW(text, static_cast<DWORD>(length)); }
void UpperInPlace(wchar_t* text, int length) { CharUpperBuffW(text, static_cast<DWORD>(length)); }
// UTF-8 mapping in place keeps the byte length; embedded zeros end a run, so map run by run.
template <typename Map>
void MapNarrowRuns(char* text, int length, Map map) {
  // For "ab", a zero and "cd" (length 5), the map runs at 0 and at 3, then i becomes 6 and the
  // loop ends. The last run relies on the terminator at text[length].
  for (int i = 0; i < length;) {
    map(text + i);
    i += static_cast<int>(std::strlen(text + i)) + 1;
  }
}
void LowerInPlace(char* text, int length) { MapNarrowRuns(text, length, CharLowerA); }
void UpperInPlace(char* text, int length) { MapNarrowRuns(text, length, CharUpperA); }

[[noreturn]] void TooLong() { throw std::bad_alloc(); }

int CheckedSum(int a, int b) {
  // Tested by subtraction because a + b itself could overflow. Both arguments are expected to be
  // non-negative.
  if (b > INT_MAX - a) TooLong();
  return a + b;
}

}  // namespace

template <typename T>
T* TStringT<T>::EmptyChars() noexcept {
  if constexpr (sizeof(T) == sizeof(char)) {
    return g_emptyNarrow.terminator;
  } else {
    return g_emptyWide.terminator;
  }
}

// Returns an empty, terminated block with a count of 1. capacity leaves out the terminator, which
// is added to the allocation; the caller must still fill the characters and call SetLength.
template <typename T>
T* TStringT<T>::NewBlock(int capacity) {
  if (capacity < 0 || static_cast<size_t>(capacity) > (SIZE_MAX - sizeof(TStringData)) / sizeof(T) - 1) TooLong();
  void* raw = ::operator new(sizeof(TStringData) + sizeof(T) * (static_cast<size_t>(capacity) + 1));
  auto* header = new (raw) TStringData{{1}, 0, capacity};
  T* chars = reinterpret_cast<T*>(header + 1);
  chars[0] = 0;
  return chars;
}

template <typename T>
void TStringT<T>::ReleaseBlock(T* chars) noexcept {
  if (chars == EmptyChars()) return;
  TStringData* header = reinterpret_cast<TStringData*>(chars) - 1;
  // The release half publishes this owner's writes and the acquire half lets the last owner see
  // them all before it frees the block.
  if (header->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    header->~TStringData();
    ::operator delete(header);
  }
}

template <typename T>
TStringT<T>::TStringT() noexcept : m_pszData(EmptyChars()) {}

template <typename T>
TStringT<T>::TStringT(const TStringT& other) noexcept : m_pszData(other.m_pszData) {
  TStringData* header = Data();
  // Relaxed order is enough, since the source string already holds a reference that keeps the
  // block alive. The static empty block is not counted.
  if (header->nRefs.load(std::memory_order_relaxed) >= 0) header->nRefs.fetch_add(1, std::memory_order_relaxed);
}

template <typename T>
TStringT<T>::TStringT(TStringT&& other) noexcept : m_pszData(other.m_pszData) {
  other.m_pszData = EmptyChars();
}

template <typename T>
TStringT<T>::TStringT(const T* text) : m_pszData(EmptyChars()) {
  AssignChars(text, static_cast<int>(LengthOf(text)));
}

template <typename T>
TStringT<T>::TStringT(const T* text, int length) : m_pszData(EmptyChars()) {
  // Null text or a negative length gives an empty string. Otherwise exactly length characters are
  // read, so embedded zeros are kept.
  AssignChars(text, text == nullptr || length < 0 ? 0 : length);
}

template <typename T>
TStringT<T>::TStringT(T ch, int repeat) : m_pszData(EmptyChars()) {
  if (repeat <= 0) return;
  m_pszData = NewBlock(repeat);
  std::char_traits<T>::assign(m_pszData, static_cast<size_t>(repeat), ch);
  SetLength(repeat);
}

template <typename T>
TStringT<T>::TStringT(const StdString& text) : m_pszData(EmptyChars()) {
  if (text.size() > static_cast<size_t>(INT_MAX)) TooLong();
  AssignChars(text.data(), static_cast<int>(text.size()));
}

template <typename T>
TStringT<T>::~TStringT() {
  ReleaseBlock(m_pszData);
}

template <typename T>
TStringT<T>& TStringT<T>::operator=(const TStringT& other) noexcept {
  // Covers self-assignment and two strings that already share a block.
  if (m_pszData == other.m_pszData) return *this;
  TStringT copy(other);
  std::swap(m_pszData, copy.m_pszData);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::operator=(TStringT&& other) noexcept {
  // A swap, so the other string ends up with this one's old contents rather than becoming empty.
  if (this != &other) std::swap(m_pszData, other.m_pszData);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::operator=(const T* text) {
  // The text may point into this string's own block; build first, then swap.
  TStringT copy(text);
  std::swap(m_pszData, copy.m_pszData);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::operator=(T ch) {
  TStringT copy(ch, 1);
  std::swap(m_pszData, copy.m_pszData);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::operator=(const StdString& text) {
  TStringT copy(text);
  std::swap(m_pszData, copy.m_pszData);
  return *this;
}

// Fills the new block before releasing the old one, so text may point into the current characters,
// and a failed allocation leaves the string unchanged. With length 0, text is not read and may be
// null.
template <typename T>
void TStringT<T>::AssignChars(const T* text, int length) {
  if (length == 0) {
    Empty();
    return;
  }
  T* block = NewBlock(length);
  std::char_traits<T>::copy(block, text, static_cast<size_t>(length));
  ReleaseBlock(m_pszData);
  m_pszData = block;
  SetLength(length);
}

// The block must belong to this string alone and have room for length characters plus the
// terminator; neither is checked here.
template <typename T>
void TStringT<T>::SetLength(int length) {
  Data()->nDataLength = length;
  m_pszData[length] = 0;
}

// Guarantees a block with a single owner and room for at least capacity characters, keeping the
// contents. Call it before writing through m_pszData, or the change would show in every string
// sharing the block. Pointers taken earlier may dangle afterwards.
template <typename T>
void TStringT<T>::MakeOwn(int capacity) {
  TStringData* header = Data();
  if (header->nRefs.load(std::memory_order_acquire) == 1 && header->nAllocLength >= capacity) return;
  int length = header->nDataLength;
  if (capacity < length) capacity = length;
  // Grow by half again when appending, so repeated appends stay linear.
  if (header->nRefs.load(std::memory_order_acquire) == 1 && capacity > header->nAllocLength) {
    // With 100 allocated, a request for 101 gets 150, while a request for 400 gets exactly 400.
    int grown = header->nAllocLength + header->nAllocLength / 2;
    if (grown > capacity) capacity = grown;
  }
  T* block = NewBlock(capacity);
  std::char_traits<T>::copy(block, m_pszData, static_cast<size_t>(length));
  ReleaseBlock(m_pszData);
  m_pszData = block;
  SetLength(length);
}

template <typename T>
void TStringT<T>::Empty() {
  ReleaseBlock(m_pszData);
  m_pszData = EmptyChars();
}

template <typename T>
T TStringT<T>::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_pszData[index] : T(0);
}

template <typename T>
void TStringT<T>::SetAt(int index, T ch) {
  if (index < 0 || index >= GetLength()) return;
  // The index is checked first, so a call out of range does not cost a shared string its block.
  MakeOwn(GetLength());
  m_pszData[index] = ch;
}

template <typename T>
TStringT<T>& TStringT<T>::Append(const T* text, int length) {
  if (text == nullptr || length <= 0) return *this;
  int oldLength = GetLength();
  // Checked before anything is changed, so an append that would be too long throws with the string
  // intact.
  int newLength = CheckedSum(oldLength, length);
  // The text may lie inside this string's block, which MakeOwn may replace.
  if (text >= m_pszData && text <= m_pszData + Data()->nAllocLength) {
    StdString copy(text, static_cast<size_t>(length));
    MakeOwn(newLength);
    std::char_traits<T>::copy(m_pszData + oldLength, copy.data(), copy.size());
  } else {
    MakeOwn(newLength);
    std::char_traits<T>::copy(m_pszData + oldLength, text, static_cast<size_t>(length));
  }
  SetLength(newLength);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::Append(const T* text) {
  return Append(text, static_cast<int>(LengthOf(text)));
}

template <typename T>
TStringT<T>& TStringT<T>::Append(const TStringT& text) {
  // Shares the other string's block instead of copying its characters.
  if (IsEmpty()) return *this = text;
  return Append(text.m_pszData, text.GetLength());
}

template <typename T>
int TStringT<T>::Compare(const T* text) const {
  return CompareViews(ToView(), View(text == nullptr ? EmptyChars() : text));
}

template <typename T>
int TStringT<T>::Compare(const TStringT& text) const {
  return CompareViews(ToView(), text.ToView());
}

template <typename T>
int TStringT<T>::CompareNoCase(const T* text) const {
  return CompareViewsNoCase(ToView(), View(text == nullptr ? EmptyChars() : text));
}

template <typename T>
int TStringT<T>::CompareNoCase(const TStringT& text) const {
  return CompareViewsNoCase(ToView(), text.ToView());
}

template <typename T>
int TStringT<T>::Find(T ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t pos = ToView().find(ch, static_cast<size_t>(start));
  return pos == View::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int TStringT<T>::Find(const T* text, int start) const {
  // start may equal the length, though nothing can match there. An empty needle is reported as not
  // found, unlike in the standard library.
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  View needle(text);
  if (needle.empty()) return -1;
  size_t pos = ToView().find(needle, static_cast<size_t>(start));
  return pos == View::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int TStringT<T>::ReverseFind(T ch) const {
  size_t pos = ToView().rfind(ch);
  return pos == View::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
TStringT<T> TStringT<T>::Mid(int first, int count) const {
  int length = GetLength();
  first = Clamp(first, 0, length);
  // Clamped against what is left after first: on 5 characters, Mid(3, 10) returns 2. A negative
  // first becomes 0 and leaves count as given.
  count = Clamp(count, 0, length - first);
  // The whole string is returned as a shared copy, without a new block.
  if (first == 0 && count == length) return *this;
  return TStringT(m_pszData + first, count);
}

template <typename T>
TStringT<T> TStringT<T>::Mid(int first) const {
  return Mid(first, GetLength());
}

template <typename T>
TStringT<T> TStringT<T>::Left(int count) const {
  return Mid(0, count);
}

template <typename T>
TStringT<T> TStringT<T>::Right(int count) const {
  // Clamp before subtracting, so Right(10) of a 4-character string starts at 0 and not at -6.
  count = Clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

template <typename T>
int TStringT<T>::Replace(T oldCh, T newCh) {
  // Without a match the method returns before MakeOwn, so a shared block stays shared.
  if (oldCh == newCh || Find(oldCh) < 0) return 0;
  MakeOwn(GetLength());
  int count = 0;
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pszData[i] != oldCh) continue;
    m_pszData[i] = newCh;
    ++count;
  }
  return count;
}

template <typename T>
int TStringT<T>::Replace(const T* oldText, const T* newText) {
  if (oldText == nullptr || *oldText == 0) return 0;
  View from(oldText);
  View to(newText == nullptr ? EmptyChars() : newText);
  // This view and possibly both arguments point into the current block, so the result is built in
  // out and assigned only at the end.
  View current = ToView();
  StdString out;
  int count = 0;
  size_t start = 0;
  for (size_t pos = current.find(from); pos != View::npos; pos = current.find(from, start)) {
    out.append(current.substr(start, pos - start));
    out.append(to);
    // The search resumes after the match in the source, so inserted text is never matched again:
    // replacing "aa" by "a" in "aaaa" gives "aa" and a count of 2.
    start = pos + from.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(current.substr(start));
  *this = out;
  return count;
}

template <typename T>
int TStringT<T>::Remove(T ch) {
  if (Find(ch) < 0) return 0;
  MakeOwn(GetLength());
  int kept = 0;
  for (int i = 0; i < GetLength(); ++i) {
    // Compacts in place; kept never passes i, so no unread character is overwritten. Removing "a"
    // from "abca" leaves "bc" and returns 2.
    if (m_pszData[i] != ch) m_pszData[kept++] = m_pszData[i];
  }
  int removed = GetLength() - kept;
  SetLength(kept);
  return removed;
}

template <typename T>
int TStringT<T>::Insert(int index, T ch) {
  return Insert(index, StdString(1, ch).c_str());
}

template <typename T>
int TStringT<T>::Insert(int index, const T* text) {
  int length = GetLength();
  index = Clamp(index, 0, length);
  int count = static_cast<int>(LengthOf(text));
  if (count == 0) return length;
  StdString insert(text, static_cast<size_t>(count));  // text may point into this string
  int newLength = CheckedSum(length, count);
  MakeOwn(newLength);
  // The tail moves first, with an overlap-tolerant move. Inserting "cd" at 2 in "abef" shifts "ef"
  // to 4, then fills 2 and 3.
  std::char_traits<T>::move(m_pszData + index + count, m_pszData + index, static_cast<size_t>(length - index));
  std::char_traits<T>::copy(m_pszData + index, insert.data(), insert.size());
  SetLength(newLength);
  return newLength;
}

template <typename T>
int TStringT<T>::Delete(int index, int count) {
  int length = GetLength();
  index = Clamp(index, 0, length);
  count = Clamp(count, 0, length - index);
  if (count == 0) return length;
  MakeOwn(length);
  // Deleting 2 characters at 1 from "abcdef" moves "def" from 3 to 1; SetLength then ends the text
  // at 4.
  std::char_traits<T>::move(m_pszData + index, m_pszData + index + count, static_cast<size_t>(length - index - count));
  SetLength(length - count);
  return length - count;
}

template <typename T>
TStringT<T>& TStringT<T>::MakeLower() {
  // MakeOwn would allocate a block for an empty string, so it is left alone.
  if (IsEmpty()) return *this;
  MakeOwn(GetLength());
  LowerInPlace(m_pszData, GetLength());
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::MakeUpper() {
  if (IsEmpty()) return *this;
  MakeOwn(GetLength());
  UpperInPlace(m_pszData, GetLength());
  return *this;
}

template <typename T>
bool TStringT<T>::IsBlank(T ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

template <typename T>
TStringT<T>& TStringT<T>::TrimLeft() {
  int n = 0;
  while (n < GetLength() && IsBlank(m_pszData[n])) ++n;
  // When n is 0, Delete returns before MakeOwn, so a string with nothing to trim keeps sharing its
  // block.
  Delete(0, n);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::TrimLeft(T ch) {
  int n = 0;
  while (n < GetLength() && m_pszData[n] == ch) ++n;
  Delete(0, n);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::TrimRight() {
  int end = GetLength();
  while (end > 0 && IsBlank(m_pszData[end - 1])) --end;
  Delete(end, GetLength() - end);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::TrimRight(T ch) {
  int end = GetLength();
  while (end > 0 && m_pszData[end - 1] == ch) --end;
  Delete(end, GetLength() - end);
  return *this;
}

template <typename T>
TStringT<T>& TStringT<T>::Trim() {
  // Trimming the right end first leaves fewer characters to move when the left end is cut.
  return TrimRight().TrimLeft();
}

template <typename T>
TStringT<T>& TStringT<T>::Trim(T ch) {
  return TrimRight(ch).TrimLeft(ch);
}

template <typename T>
bool TStringT<T>::FormatV(const T* format, va_list args) {
  // Formatting goes to a separate string because the arguments may point at this string's own
  // characters. The result is assigned even when TryFormat reports failure.
  StdString out;
  bool ok = TryFormat(out, format, args);
  *this = out;
  return ok;
}

template <typename T>
bool TStringT<T>::Format(const T* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = FormatV(format, args);
  va_end(args);
  return ok;
}

template <typename T>
bool TStringT<T>::AppendFormatV(const T* format, va_list args) {
  StdString out;
  // Unlike FormatV, a failure leaves the string as it was.
  if (!TryFormat(out, format, args)) return false;
  *this += out;
  return true;
}

template <typename T>
bool TStringT<T>::AppendFormat(const T* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = AppendFormatV(format, args);
  va_end(args);
  return ok;
}

// Gives direct write access to at least minLength characters plus a terminator. Follow the writing
// with ReleaseBuffer, which records the new length, and do not copy the string in between, since
// the copy would share the block being written.
template <typename T>
T* TStringT<T>::GetBuffer(int minLength) {
  if (minLength < 0) minLength = 0;
  // Always this string's own block, never the shared empty one.
  MakeOwn(minLength);
  return m_pszData;
}

template <typename T>
T* TStringT<T>::GetBufferSetLength(int length) {
  if (length < 0) length = 0;
  T* buffer = GetBuffer(length);
  // Growing clears only the added part: from length 3 to 5, positions 3 and 4 become zero.
  if (length > GetLength()) std::char_traits<T>::assign(buffer + GetLength(), static_cast<size_t>(length - GetLength()), T(0));
  SetLength(length);
  return buffer;
}

template <typename T>
void TStringT<T>::ReleaseBuffer(int newLength) {
  TStringData* header = Data();
  // The static empty block is shared by all empty strings and must not be written, not even its
  // length.
  if (header->nRefs.load(std::memory_order_relaxed) < 0) return;
  int capacity = header->nAllocLength;
  // A negative length means "up to the first zero"; the scan stops at the capacity if there is
  // none.
  if (newLength < 0) {
    newLength = 0;
    while (newLength < capacity && m_pszData[newLength] != 0) ++newLength;
  }
  SetLength(Clamp(newLength, 0, capacity));
}

// The member bodies live in this source file, so other files can link only against the character
// types instantiated here.
template class TStringT<wchar_t>;
template class TStringT<char>;

SStringW S_CA2W(const SStringA& text, UINT codePage) {
  if (text.IsEmpty()) return SStringW();
  // The first call only measures. Because the source length is passed explicitly, n counts no
  // terminator and embedded zeros are converted too; ReleaseBuffer(n) adds the terminator.
  int n = MultiByteToWideChar(codePage, 0, text.c_str(), text.GetLength(), nullptr, 0);
  if (n <= 0) return SStringW();
  SStringW out;
  MultiByteToWideChar(codePage, 0, text.c_str(), text.GetLength(), out.GetBuffer(n), n);
  out.ReleaseBuffer(n);
  return out;
}

SStringA S_CW2A(const SStringW& text, UINT codePage) {
  if (text.IsEmpty()) return SStringA();
  int n = WideCharToMultiByte(codePage, 0, text.c_str(), text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return SStringA();
  SStringA out;
  WideCharToMultiByte(codePage, 0, text.c_str(), text.GetLength(), out.GetBuffer(n), n, nullptr, nullptr);
  out.ReleaseBuffer(n);
  return out;
}

}  // namespace SOUI
