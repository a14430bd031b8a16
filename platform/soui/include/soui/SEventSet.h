#pragma once
// An event set: the events a control declares (id and name) and their subscribers. Only
// declared events fire or can be subscribed; an identical subscription is not added twice;
// a muted set fires nothing.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "soui/SEvents.h"

namespace SOUI {

class ISlotFunctor {
 public:
  virtual ~ISlotFunctor() = default;
  virtual BOOL operator()(EventArgs* evt) = 0;
  virtual ISlotFunctor* Clone() const = 0;
  virtual bool Equal(const ISlotFunctor& other) const = 0;
};

template <class T>
class MemberFunctionSlot : public ISlotFunctor {
 public:
  typedef BOOL (T::*Fn)(EventArgs*);
  MemberFunctionSlot(Fn fn, T* obj) : m_fn(fn), m_obj(obj) {}
  BOOL operator()(EventArgs* evt) override { return (m_obj->*m_fn)(evt); }
  ISlotFunctor* Clone() const override { return new MemberFunctionSlot(m_fn, m_obj); }
  bool Equal(const ISlotFunctor& other) const override {
    auto* o = dynamic_cast<const MemberFunctionSlot*>(&other);
    return o && o->m_fn == m_fn && o->m_obj == m_obj;
  }

 private:
  Fn m_fn;
  T* m_obj;
};

class FreeFunctionSlot : public ISlotFunctor {
 public:
  typedef BOOL (*Fn)(EventArgs*, void* ctx);
  FreeFunctionSlot(Fn fn, void* ctx) : m_fn(fn), m_ctx(ctx) {}
  BOOL operator()(EventArgs* evt) override { return m_fn(evt, m_ctx); }
  ISlotFunctor* Clone() const override { return new FreeFunctionSlot(m_fn, m_ctx); }
  bool Equal(const ISlotFunctor& other) const override {
    auto* o = dynamic_cast<const FreeFunctionSlot*>(&other);
    return o && o->m_fn == m_fn && o->m_ctx == m_ctx;
  }

 private:
  Fn m_fn;
  void* m_ctx;
};

// A callable with a key of the caller's choice: two slots with the same key are the same.
class StdFunctionSlot : public ISlotFunctor {
 public:
  StdFunctionSlot(std::function<BOOL(EventArgs*)> fn, const void* key) : m_fn(std::move(fn)), m_key(key) {}
  BOOL operator()(EventArgs* evt) override { return m_fn(evt); }
  ISlotFunctor* Clone() const override { return new StdFunctionSlot(m_fn, m_key); }
  bool Equal(const ISlotFunctor& other) const override {
    auto* o = dynamic_cast<const StdFunctionSlot*>(&other);
    return o && m_key && o->m_key == m_key;
  }

 private:
  std::function<BOOL(EventArgs*)> m_fn;
  const void* m_key;
};

template <class T>
MemberFunctionSlot<T> Subscriber(BOOL (T::*fn)(EventArgs*), T* obj) {
  return MemberFunctionSlot<T>(fn, obj);
}
inline FreeFunctionSlot Subscriber(BOOL (*fn)(EventArgs*, void*), void* ctx) { return FreeFunctionSlot(fn, ctx); }

class SEventSet {
 public:
  void addEvent(DWORD id, const wchar_t* name);
  void removeEvent(DWORD id);
  bool isEventPresent(DWORD id) const { return m_events.count(id) > 0; }
  // Event id by its name, 0 when none is declared under it.
  DWORD GetEventID(const SStringW& name) const;
  // FALSE when the event is not declared or the subscription is already there.
  bool subscribeEvent(DWORD id, const ISlotFunctor& slot);
  bool unsubscribeEvent(DWORD id, const ISlotFunctor& slot);
  // Runs the subscribers in subscription order; each TRUE counts in args.handled.
  void FireEvent(EventArgs& args);
  void setMutedState(bool muted) { m_muted = muted; }
  bool isMuted() const { return m_muted; }

 private:
  struct Event {
    SStringW name;
    std::vector<std::shared_ptr<ISlotFunctor>> subscribers;
  };
  std::map<DWORD, Event> m_events;
  bool m_muted = false;
};

}  // namespace SOUI
