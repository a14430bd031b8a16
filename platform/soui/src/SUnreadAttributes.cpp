/*
 * Collects notes about ignored attributes in the recorder constructed last on the current thread.
 * Each recorder remembers the one before it and restores it when destroyed, so recorders must be
 * destroyed in reverse order of construction.
 */
#include "soui/SUnreadAttributes.h"

#include "soui/SObject.h"

namespace SOUI {

namespace {
thread_local SUnreadAttributes* t_recorder = nullptr;
}  // namespace

SUnreadAttributes::SUnreadAttributes() : m_previous(t_recorder) { t_recorder = this; }

SUnreadAttributes::~SUnreadAttributes() { t_recorder = m_previous; }

void SUnreadAttributes::Note(const wchar_t* element, const SStringW& attribute, const SStringW& value, Kind kind) {
  // With no recorder alive on this thread the note is dropped.
  if (!t_recorder) return;
  t_recorder->m_entries.push_back({SStringW(element ? element : L""), attribute, value, kind});
}

void SUnreadAttributes::NoteIgnored(const SObject* object, const SStringW& attribute, const SStringW& value) {
  Note(object ? object->GetObjectClass() : nullptr, attribute, value, Kind::Ignored);
}

void SUnreadAttributes::NoteIgnored(const void*, const SStringW& attribute, const SStringW& value) {
  Note(nullptr, attribute, value, Kind::Ignored);
}

}  // namespace SOUI
