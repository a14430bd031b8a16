/*
 * Keeps a table of events by ID, each with a name and a list of subscribers, and calls those
 * subscribers when an event fires. An event must be added before it can be subscribed to or fired.
 */
#include "soui/SEventSet.h"

#include "soui/SWnd.h"

namespace SOUI {

EventArgs::EventArgs(SObject* s) : sender(s), idFrom(s ? s->GetID() : 0), nameFrom(s ? s->GetName() : L"") {}

void SEventSet::addEvent(DWORD id, const wchar_t* name) {
  // Adding an ID again keeps its name and subscribers.
  if (m_events.count(id)) return;
  m_events[id].name = name;
}

void SEventSet::removeEvent(DWORD id) { m_events.erase(id); }

DWORD SEventSet::GetEventID(const SStringW& name) const {
  for (const auto& entry : m_events)
    if (entry.second.name.CompareNoCase(name) == 0) return entry.first;
  return 0;
}

bool SEventSet::subscribeEvent(DWORD id, const ISlotFunctor& slot) {
  auto it = m_events.find(id);
  if (it == m_events.end()) return false;
  for (const auto& existing : it->second.subscribers)
    if (existing->Equal(slot)) return false;
  // A clone is stored, so the caller's slot may go away.
  it->second.subscribers.emplace_back(slot.Clone());
  return true;
}

bool SEventSet::unsubscribeEvent(DWORD id, const ISlotFunctor& slot) {
  auto it = m_events.find(id);
  if (it == m_events.end()) return false;
  auto& list = it->second.subscribers;
  for (auto s = list.begin(); s != list.end(); ++s) {
    if ((*s)->Equal(slot)) {
      list.erase(s);
      return true;
    }
  }
  return false;
}

void SEventSet::FireEvent(EventArgs& args) {
  if (m_muted) return;
  auto it = m_events.find(static_cast<DWORD>(args.GetID()));
  if (it == m_events.end()) return;
  // A copy: a subscriber may unsubscribe (itself or others) while the event runs.
  auto subscribers = it->second.subscribers;
  // A slot removed during this round is still called, as the loop walks the copy. The count in
  // handled grows by one for each slot that returns true.
  for (auto& slot : subscribers) {
    if ((*slot)(&args)) ++args.handled;
  }
}

}  // namespace SOUI
