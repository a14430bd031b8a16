/*
 * Routes mouse messages and tip texts from a host window to the tip objects registered by control
 * id. A message is offered to the distinct tips in turn, while UpdateTip picks just one by id.
 * Live managers sit in one process-wide set, so that a dying tip can be taken out of their maps;
 * the destructors of both sides depend on that set.
 */
#include "uiext/SMgrTooltip.h"

#include <algorithm>
#include <set>

#include "uiext/STooltipCmn.h"

namespace SOUI {
namespace {

std::set<SMgrTooltip*>& LiveManagers() {
  static std::set<SMgrTooltip*> managers;
  return managers;
}

}  // namespace

SMgrTooltip::SMgrTooltip(HWND host) : m_host(host) {
  m_tips[0] = CreateCommonTooltip();
  LiveManagers().insert(this);
}

SMgrTooltip::~SMgrTooltip() {
  LiveManagers().erase(this);
  // The default tip is read before the map is cleared. It is null if that tip already died and was
  // forgotten, and then nothing is destroyed. Other tips are dropped from the map but not
  // destroyed.
  IToolTip* fallback = GetDefaultTip();
  m_tips.clear();
  DestroyCommonTooltip(&fallback);
}

void SMgrTooltip::ForgetTipEverywhere(IToolTip* tip) {
  if (!tip) return;
  for (SMgrTooltip* manager : LiveManagers()) {
    // The search goes on after a match, since SetChildrenTip can put one tip under many ids. erase
    // returns the next entry, so the loop steps only when nothing was erased.
    for (auto it = manager->m_tips.begin(); it != manager->m_tips.end();) {
      if (it->second == tip) it = manager->m_tips.erase(it);
      else ++it;
    }
  }
}

std::vector<IToolTip*> SMgrTooltip::DistinctTips() const {
  std::vector<IToolTip*> tips;
  for (const auto& entry : m_tips) {
    if (entry.second && std::find(tips.begin(), tips.end(), entry.second) == tips.end()) tips.push_back(entry.second);
  }
  return tips;
}

BOOL SMgrTooltip::PreTranslateMessage(MSG* msg) {
  if (!ForMe(msg)) return FALSE;
  // A tip may be destroyed by what it does with the message: walk a copy, and skip tips
  // that left the map meanwhile.
  for (IToolTip* tip : DistinctTips()) {
    if (std::none_of(m_tips.begin(), m_tips.end(), [tip](const auto& e) { return e.second == tip; })) continue;
    if (tip->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

void SMgrTooltip::UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int scale) {
  auto it = m_tips.find(id.dwHi);
  // An id registered with a null tip is found above and stays silent; only an id with no entry
  // falls back to the default.
  if (it == m_tips.end()) it = m_tips.find(0);
  if (it == m_tips.end() || !it->second) return;
  it->second->UpdateTip(id, rect, tip, scale);
}

void SMgrTooltip::ClearTip() {
  for (IToolTip* tip : DistinctTips()) tip->ClearTip();
}

void SMgrTooltip::RelayEvent(const MSG* msg) {
  if (!ForMe(msg)) return;
  for (IToolTip* tip : DistinctTips()) tip->RelayEvent(msg);
}

void SMgrTooltip::SetChildrenTip(SWindow* control, IToolTip* tip) {
  if (!control) return;
  for (SWindow* child = control->GetWindow(GSW_FIRSTCHILD); child; child = child->GetWindow(GSW_NEXTSIBLING)) {
    if (child->GetChildrenCount() == 0) SetTip(child->GetSwnd(), tip);
    else SetChildrenTip(child, tip);
  }
  SetTip(control->GetSwnd(), tip);
}

IToolTip* SMgrTooltip::SetTip(SWND id, IToolTip* tip) {
  if (id == 0) return nullptr;  // the default tip is the manager's own
  IToolTip* previous = GetTip(id);
  m_tips[id] = tip;
  return previous;
}

// Unlike SetTip with null, which silences the control, this hands it back to the default tip.
void SMgrTooltip::RemoveTip(SWND id) {
  if (id != 0) m_tips.erase(id);
}

IToolTip* SMgrTooltip::GetTip(SWND id) const {
  auto it = m_tips.find(id);
  return it == m_tips.end() ? nullptr : it->second;
}

IToolTip* CreateCommonTooltip() {
  auto* tip = new STooltipCmn();
  tip->CreateTipWindow();
  return tip;
}

void DestroyCommonTooltip(IToolTip** tip) {
  if (!tip || !*tip) return;
  auto* common = dynamic_cast<STooltipCmn*>(*tip);
  if (!common) return;
  // DestroyWindow ends in OnFinalMessage, which deletes the object, so common must not be used
  // afterwards.
  if (common->GetHwnd()) common->DestroyWindow();
  else delete common;  // never got a window: nothing will delete it at a final message
  *tip = nullptr;
}

}  // namespace SOUI
