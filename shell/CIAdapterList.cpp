/*
 * Turns the state the conversion workers leave in each listed image into the rows of the task
 * list, and routes clicks on row buttons back to the business controller. The data half looks
 * items up by path or index, and its setters do nothing when the item is not listed. Binding a row
 * loads the item's atomic state and progress, asks a plain function how such a row looks, and
 * applies that look to the row's controls. Each binding also stores the row's position in its
 * buttons, and the click handlers find their item through that number, so a changed list has to be
 * bound again before its buttons match.
 */
#include "shell/CIAdapterList.h"

#include "conversion/CImgTaskResult.h"
#include "shell/CBLLMain.h"
#include "shell/OpenUrl.h"
#include "shell/ControlNameTable.h"
#include "shell/ShellSystem.h"
#include "soui/SButton.h"
#include "soui/SEventSet.h"
#include "soui/SEvents.h"
#include "soui/SProgress.h"
#include "soui/SwndContainer.h"
#include "uiext/MgrModalDlg.h"
#include "uiext/TextFit.h"
#include "win/shell.h"

using namespace SOUI;

// Depends on its arguments alone and touches no window. The caller applies the result, and a field
// left at its default is either skipped there or resets the row.
TaskRowLook TaskRowLookOf(int32_t state, int32_t progress, bool cancelling) {
  // Only a queued item is shown as cancelling while the batch stops; a finished or idle one keeps
  // its own look. The change is made to the local copy, so the item's stored state stays kQueued.
  if (cancelling && state == CIImage::kQueued) state = CIImage::kCancelling;
  TaskRowLook look;
  switch (state) {
    case CIImage::kIdle:
      look.resultText = L"0%";
      look.setResultText = true;
      look.progress = 0;
      look.actionSkin = L"skin_btn_start_convert";
      look.actionTip = L"开始转换";
      break;
    case CIImage::kQueued: {
      // A destroyed item leaves -1 in its cell: that is no percentage.
      const int32_t p = progress < 0 ? 0 : (progress > 100 ? 100 : progress);
      // The value is clamped for display: 140 gives "100%", -1 gives "0%" and 37 gives "37%".
      look.resultText.Format(L"%d%%", p);
      look.setResultText = true;
      look.progress = p;
      look.actionSkin = L"skin_btn_stop_item";
      look.actionTip = L"终止转换";
      break;
    }
    // No action tip is given here, so the button keeps the tip of an earlier binding; it is
    // disabled further down.
    case CIImage::kCancelling:
      look.resultText = L"正在取消";
      look.setResultText = true;
      look.progress = 0;
      look.actionSkin = L"skin_btn_stop_item";
      break;
    case CIImage::kFailed:
      look.resultText = L"转换失败";
      look.setResultText = true;
      // A failed row fills its bar completely, and the fail skin is what sets it apart from a
      // converted one.
      look.progress = 100;
      look.actionSkin = L"skin_btn_renew_item";
      look.actionTip = L"重新转换";
      look.tipSkin = L"skin_list_item_fail_tip";
      look.progressSkin = L"skin_progress_fail_radius";
      break;
    case CIImage::kConverted:
      look.resultText = L"转换成功";
      look.setResultText = true;
      look.progress = 100;
      look.actionSkin = L"skin_btn_renew_item";
      look.actionTip = L"重新转换";
      look.tipSkin = L"skin_list_item_success_tip";
      break;
    // An unknown state sets no text, and progress stays -1, so the row keeps what it last showed.
    default:
      break;
  }
  look.actionEnabled = state != CIImage::kCancelling;
  // Relies on the numeric order of the states: the result icon shows only for values above
  // kCancelling, so a new state's place in the enum decides whether it gets the icon.
  look.tipVisible = state > CIImage::kCancelling;
  return look;
}

// Names are built from the column index alone, for example "row_2" for column 2.
SStringW CIAdapterData::GetColumnName(int iCol) const {
  SStringW name;
  name.Format(L"row_%d", iCol);
  return name;
}

// Returns the shared item so that the caller can go on filling it in after it is listed.
std::shared_ptr<CIImage> CIAdapterData::AddItem(const SStringW& path) {
  auto item = std::make_shared<CIImage>(path);
  m_items.Add(path, item);
  return item;
}

void CIAdapterData::AddItem(const SStringW& path, std::shared_ptr<CIImage> item) {
  m_items.Add(path, std::move(item));
}

// The bounds check comes before the cast to an unsigned index. The -1 that IndexOf gives for an
// unknown path therefore ends as null here, which the path-based methods rely on.
std::shared_ptr<CIImage> CIAdapterData::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items.At(static_cast<uint64_t>(index));
}

std::shared_ptr<CIImage> CIAdapterData::Find(const SStringW& path) const {
  return GetAt(IndexOf(path));
}

// Translates the container's own "not found" value into -1, the form GetAt and RemoveAt reject.
int CIAdapterData::IndexOf(const SStringW& path) const {
  const uint64_t index = m_items.IndexOf(path);
  return index == kQLVectorNotFound ? -1 : static_cast<int>(index);
}

// Copies only the size and dimension fields of the result; state, progress and error text have
// their own setters.
void CIAdapterData::UpdateInfo(const SStringW& path, const CImgTaskResult& result) {
  auto item = Find(path);
  if (!item) return;
  item->width = result.width;
  item->height = result.height;
  item->sizeText = result.sizeText.c_str();
  item->dimensionText = result.dimensionText.c_str();
}

// An unlisted path passes through as index -1, and SetStateAt then finds no item and changes
// nothing.
void CIAdapterData::SetState(const SStringW& path, int32_t state) {
  SetStateAt(IndexOf(path), state);
}

bool CIAdapterData::SetProgress(const SStringW& path, int32_t value) {
  return SetProgressAt(IndexOf(path), value);
}

void CIAdapterData::SetErrorText(const SStringW& path, const SStringW& text) {
  if (auto item = Find(path)) item->errorText = text;
}

// The state is replaced atomically, and the row shows it at its next binding; no observer is told
// from here.
void CIAdapterData::SetStateAt(int index, int32_t state) {
  if (auto item = GetAt(index)) item->state.exchange(state);
}

// False means that there is no item at the index.
bool CIAdapterData::SetProgressAt(int index, int32_t value) {
  auto item = GetAt(index);
  if (!item) return false;
  item->progress->exchange(value);
  return true;
}

void CIAdapterData::RemoveAt(int index) {
  // Without this check the -1 of an unknown path would become a huge unsigned index in the cast
  // below.
  if (index < 0 || index >= GetCount()) return;
  m_items.RemoveAt(static_cast<uint64_t>(index));
}

void CIAdapterData::Remove(const SStringW& path) {
  RemoveAt(IndexOf(path));
}

namespace {

void SetTextAndTip(SWindow* cell, const SStringW& text) {
  if (!cell) return;
  cell->SetWindowText(text.c_str());
  cell->SetToolTipText(text.c_str());
}

}  // namespace

// Binds one row, which may have shown another item before, so whatever is not set here remains
// from that earlier binding.
void CIAdapterList::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
  if (!pItem) return;
  // The controls are created from the template only while the row is empty; the tooltip is
  // attached in the same step, once per created row.
  if (pItem->GetChildrenCount() == 0) {
    pItem->CreateChildren(xmlTemplate);
    if (SWindow* tip = pItem->FindChildByName(ctrl_name::list_item_tip)) CBLLMain::Instance()->AttachTooltip(tip);
  }
  SWindow* name = pItem->FindChildByName(ctrl_name::edit_item_name);
  SWindow* size = pItem->FindChildByName(ctrl_name::edit_item_size);
  SWindow* dims = pItem->FindChildByName(ctrl_name::edit_item_time);
  SWindow* result = pItem->FindChildByName(ctrl_name::list_item_result_text);
  SWindow* tip = pItem->FindChildByName(ctrl_name::list_item_tip);
  auto* bar = pItem->FindChildByName2<SProgress>(ctrl_name::list_item_pgrs);
  SWindow* action = pItem->FindChildByName(ctrl_name::btn_item_task_process);
  SWindow* folder = pItem->FindChildByName(ctrl_name::btn_item_catalog);
  SWindow* remove = pItem->FindChildByName(ctrl_name::btn_item_delete);

  const std::shared_ptr<CIImage> item = GetAt(position);
  if (!item) return;

  if (name) {
    // The visible name is shortened to fit the control, while its tooltip carries the full name.
    name->SetWindowText(EllipsizeFileNameToWindow(name, item->name).c_str());
    name->SetToolTipText(item->name.c_str());
  }
  SetTextAndTip(size, item->sizeText);
  SetTextAndTip(dims, item->dimensionText);

  // Workers may change both values during the binding, so each is loaded once and the whole row is
  // drawn from these two copies.
  const int32_t progress = item->progress->load();
  const int32_t state = item->state.load();
  const TaskRowLook look = TaskRowLookOf(state, progress, m_cancelling);
  if (result && look.setResultText) result->SetWindowText(look.resultText.c_str());
  if (bar) {
    if (look.progress >= 0) bar->SetValue(look.progress);
    // Set on every binding, so a row that last showed a failed item loses the fail skin again.
    bar->SetAttribute(L"posSkin", look.progressSkin, FALSE);
  }
  if (action) {
    if (look.actionSkin) action->SetAttribute(L"skin", look.actionSkin, FALSE);
    if (look.actionTip) action->SetToolTipText(look.actionTip);
    action->EnableWindow(look.actionEnabled, TRUE);
  }
  if (tip) {
    if (look.tipSkin) tip->SetAttribute(L"skin", look.tipSkin, FALSE);
    tip->SetVisible(look.tipVisible, TRUE);
    // Only a failed item explains itself here; for other states the text is emptied so that an old
    // error does not stay on a reused row.
    tip->SetToolTipText(state == CIImage::kFailed ? item->errorText.c_str() : L"");
  }

  struct Button {
    SWindow* wnd;
    BOOL (CIAdapterList::*handler)(EventArgs*);
  };
  for (const Button& b : {Button{action, &CIAdapterList::OnActionClick}, Button{folder, &CIAdapterList::OnOpenFolderClick},
                          Button{remove, &CIAdapterList::OnRemoveClick}}) {
    if (!b.wnd) continue;
    // The position is the only link from a button to its item, which is why it is written again on
    // every binding.
    b.wnd->SetUserData(static_cast<ULONG_PTR>(position));
    b.wnd->SubscribeEvent(EventCmd::EventID, Subscriber(b.handler, this));
    b.wnd->SubscribeEvent(EventSwndMouseLeave::EventID, Subscriber(&CIAdapterList::OnButtonMouseLeave, this));
  }
}

// Reads the position stored by getView. It gives null without a sender window or when the position
// is now past the end of the list.
std::shared_ptr<CIImage> CIAdapterList::ItemOfSender(EventArgs* evt) const {
  auto* sender = evt ? dynamic_cast<SWindow*>(evt->sender) : nullptr;
  if (!sender) return nullptr;
  return GetAt(static_cast<int>(sender->GetUserData()));
}

BOOL CIAdapterList::OnActionClick(EventArgs* evt) {
  auto item = ItemOfSender(evt);
  if (!item) return TRUE;
  // The state at the moment of the click decides: a queued item is cancelled, and otherwise the
  // controller tries to queue it.
  CBLLMain::Instance()->ItemAction(item->path.c_str(), item->state.load());
  notifyDataSetChanged();
  return TRUE;
}

BOOL CIAdapterList::OnOpenFolderClick(EventArgs* evt) {
  auto item = ItemOfSender(evt);
  if (!item) return TRUE;
  const HWND owner = CMgrModalDlg::Instance().GetTopOwner();
  const std::wstring path = item->path.c_str();
  if (!CBLLMain::System().ShowInFolder(owner, path)) TellCannotOpen(owner, OpenTarget::Folder, path);
  return TRUE;
}

BOOL CIAdapterList::OnRemoveClick(EventArgs* evt) {
  auto item = ItemOfSender(evt);
  if (!item) return TRUE;
  // The item may go: keep its path.
  const SStringW path = item->path;
  // The rows are bound again only when the controller reports true, since a removal shifts the
  // positions of the rows below.
  if (CBLLMain::Instance()->ConfirmRemoveItem(path.c_str())) notifyDataSetChanged();
  return TRUE;
}

// Leaving a button gives up the mouse capture and clears its pushed state, so it does not stay
// drawn as pressed when the pointer moves away with the button held.
BOOL CIAdapterList::OnButtonMouseLeave(EventArgs* evt) {
  auto* sender = evt ? dynamic_cast<SWindow*>(evt->sender) : nullptr;
  if (!sender) return TRUE;
  if (ISwndContainer* container = sender->GetContainer()) container->OnReleaseSwndCapture();
  sender->ModifyState(0, WndState_PushDown, TRUE);
  return TRUE;
}
