#pragma once
// Attributes no object took. While a recorder lives on a thread (tests, tools), every
// attribute that no level of an object knew, every one the toolkit accepts without any
// effect, and every element no factory makes is noted with the element it was given to, so
// a layout that asks for more than the toolkit does is found instead of silently ignored.
// Without a recorder nothing is kept.

#include <vector>

#include "soui/SString.h"

namespace SOUI {

class SObject;

class SUnreadAttributes {
 public:
  enum class Kind {
    Unknown,         // no level of the object knows the name
    Ignored,         // known, accepted, and without effect here
    UnknownElement,  // no object was made for the element (attribute empty)
  };
  struct Entry {
    SStringW element;
    SStringW attribute;
    SStringW value;
    Kind kind;
  };

  // Becomes the thread's recorder until destroyed (the one before it is restored then).
  SUnreadAttributes();
  ~SUnreadAttributes();
  SUnreadAttributes(const SUnreadAttributes&) = delete;
  SUnreadAttributes& operator=(const SUnreadAttributes&) = delete;

  const std::vector<Entry>& Entries() const { return m_entries; }
  void Clear() { m_entries.clear(); }

  // What the toolkit notes; nothing happens without a recorder.
  static void Note(const wchar_t* element, const SStringW& attribute, const SStringW& value, Kind kind);
  static void NoteIgnored(const SObject* object, const SStringW& attribute, const SStringW& value);
  static void NoteIgnored(const void* owner, const SStringW& attribute, const SStringW& value);

 private:
  std::vector<Entry> m_entries;
  SUnreadAttributes* m_previous;
};

}  // namespace SOUI
