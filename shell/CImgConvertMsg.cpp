/*
 * Runs the conversion page: it shows the shared parameters in the page's controls and writes the
 * user's changes back to them. Setup finds the controls, fills the choices and then subscribes the
 * handlers. Most setting handlers store a raw value in the parameters and call RefreshView, which
 * clamps the numbers and redraws the controls with their events muted, so a redraw does not start
 * another round. Window messages from workers and the refresh timer are passed to the business
 * controller, which owns the list and the batch. Controls missing from the layout stay null and
 * are skipped.
 */
#include "shell/CImgConvertMsg.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "conversion/CImgTaskResult.h"
#include "conversion/CTaskPool.h"
#include "conversion/EngineSetup.h"
#include "conversion/ImgFormat.h"
#include "conversion/ImgParam.h"
#include "foundation/Charset.h"
#include "foundation/app/AppUtil.h"
#include "shell/CBLLMain.h"
#include "shell/CDropTarget.h"
#include "shell/CIAdapterList.h"
#include "shell/ControlNameTable.h"
#include "shell/DataFolders.h"
#include "shell/PartManager.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "soui/SApplication.h"
#include "soui/SButton.h"
#include "soui/SEventSet.h"
#include "soui/SEvents.h"
#include "soui/SProgress.h"
#include "soui/SSliderBar.h"
#include "uiext/SComboBoxEx.h"
#include "uiext/SComboSearch.h"
#include "uiext/SCtrlEditEx.h"
#include "uiext/SCtrlPart.h"
#include "uiext/SMCListViewEx.h"
#include "uiext/Translated.h"
#include "win/module.h"

using namespace SOUI;

namespace {

// This text and the next are both the entries of the folder combo and the keys OnOutputDirChanged
// compares the selection with, so each must be the same in both places.
constexpr const wchar_t* kBesideSource = L"与源文件目录相同";
constexpr const wchar_t* kCustomFolder = L"自定义目录";
constexpr const wchar_t* kStartStop = L"btn_batch_start ";  // the name ends with a blank

// The page's own changes never reach its handlers.
class Muted {
 public:
  // A null window is accepted, and the events stay muted until the end of the enclosing scope.
  explicit Muted(SWindow* w) : m_w(w) {
    if (m_w) m_w->GetEventSet()->setMutedState(true);
  }
  ~Muted() {
    if (m_w) m_w->GetEventSet()->setMutedState(false);
  }
  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;

 private:
  SWindow* m_w;
};

// Slider and edit show the same number. Both are written muted because their change events lead to
// handlers that call RefreshView, which calls this function again.
void ShowStepper(SSliderBar* slider, SCtrlEditEx* edit, SWindow* up, SWindow* down, const StepperState& s) {
  if (slider) {
    Muted m(slider);
    slider->SetValue(s.value);
  }
  if (edit) {
    Muted m(edit);
    edit->SetWindowText(std::to_wstring(s.value).c_str());
  }
  if (up) up->EnableWindow(s.upEnabled, TRUE);
  if (down) down->EnableWindow(s.downEnabled, TRUE);
}

}  // namespace

namespace {
// A typed number as the edits give it: leading digits, 0 for none; far too large stays large.
int TypedNumber(const wchar_t* text) {
  // The number is clamped while still a long, before it is narrowed to int: "12abc" gives 12,
  // "abc" gives 0 and "5000000" gives 1000000, which the stepper range then cuts down.
  const long v = std::wcstol(text ? text : L"", nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, -1000000, 1000000));
}
}  // namespace

// Expects min not above max. With the range 1 to 200, 250 gives 200 with "up" disabled, 0 gives 1
// with "down" disabled, and 50 leaves both enabled.
StepperState ClampStepper(int value, int min, int max) {
  const int v = std::clamp(value, min, max);
  return {v, v != max, v != min};
}

// ---------------------------------------------------------------- view

void CImgConvertUI::FindControls() {
  // Has to run before the choices are filled and the handlers subscribed, since both work on the
  // pointers gathered here.
  if (!m_part) return;
  m_addFile = m_part->FindChildByName2<SImageButton>(ctrl_name::btn_add_file);
  m_addDir = m_part->FindChildByName2<SImageButton>(ctrl_name::btn_add_dir);
  m_clear = m_part->FindChildByName2<SImageButton>(L"btn_clear_file");
  m_fileNum = m_part->FindChildByName(L"text_file_num");
  m_list = m_part->FindChildByName2<SMCListViewEx>(ctrl_name::list_convert_view);
  m_progressAll = m_part->FindChildByName2<SProgress>(L"pgrs_convert_all");
  m_progressNum = m_part->FindChildByName(L"pgrs_convert_all_num");
  m_progressFiles = m_part->FindChildByName(L"tx_convert_all_file");
  m_format = m_part->FindChildByName2<SComboSearch>(L"cbx_s_format");
  // The clear button is a child of the search edit, not of the page, so it can only be looked up
  // through the edit.
  if (m_format && m_format->GetSearchEdit())
    m_searchClear = m_format->GetSearchEdit()->FindChildByName2<SImageButton>(L"search_clear");
  m_resolution = m_part->FindChildByName2<SSliderBar>(L"sbar_resolution");
  m_resolutionUp = m_part->FindChildByName2<SImageButton>(L"btn_resolution_up");
  m_resolutionDown = m_part->FindChildByName2<SImageButton>(L"btn_resolution_down");
  m_resolutionEdit = m_part->FindChildByName2<SCtrlEditEx>(L"edit_resolution");
  m_quality = m_part->FindChildByName2<SSliderBar>(L"sbar_quality");
  m_qualityUp = m_part->FindChildByName2<SImageButton>(L"btn_quality_up");
  m_qualityDown = m_part->FindChildByName2<SImageButton>(L"btn_quality_down");
  m_qualityEdit = m_part->FindChildByName2<SCtrlEditEx>(L"edit_quality");
  m_dpi = m_part->FindChildByName2<SComboBoxEx>(L"cbx_s_Dpi");
  m_outDir = m_part->FindChildByName2<SComboBoxEx>(L"cbx_s_outdir");
  m_openDir = m_part->FindChildByName2<SImageButton>(L"btn_oepn_dir");
  m_startStop = m_part->FindChildByName2<SImageButton>(kStartStop);
}

// RefreshView takes its file count from the adapter set here; until then it shows 0.
void CImgConvertUI::BindList(CIAdapterList* adapter) {
  if (!adapter) return;
  if (m_list) m_list->SetAdapter(adapter);
}

// Changes only the button's caption. The controller calls it when a batch starts or ends, and
// clicking the button does not touch the caption directly.
void CImgConvertUI::SetConverting(bool converting) {
  if (m_startStop) m_startStop->SetWindowText(converting ? L"停止转换" : L"开始转换");
}

// Brings the controls in line with the parameters and also corrects the parameters, so handlers
// may store an out-of-range number as long as they call this afterwards.
void CImgConvertUI::RefreshView() {
  if (!m_param) return;
  if (m_fileNum) {
    const int count = m_list && m_list->GetAdapter() ? m_list->GetAdapter()->getCount() : 0;
    SStringW text;
    text.Format(Translated(L"源图片文件（%d个）").c_str(), count);
    m_fileNum->SetWindowText(text.c_str());
  }
  // The stored format is selected only while the flag is set. Later refreshes leave the combo
  // alone, because OnFormatChanged has already taken the user's choice.
  if (m_formatPending && m_format) {
    Muted m(m_format);
    m_format->SetCurSel(IndexOfOutputFormat(m_param->format));
    m_formatPending = false;
  }

  const StepperState res = ClampStepper(m_param->resolution, 1, 200);
  // The clamped value is written back, so a step up at 200 stores 201 for a moment and ends at 200
  // again.
  m_param->resolution = res.value;
  ShowStepper(m_resolution, m_resolutionEdit, m_resolutionUp, m_resolutionDown, res);
  const StepperState qual = ClampStepper(m_param->quality, 1, 100);
  m_param->quality = qual.value;
  ShowStepper(m_quality, m_qualityEdit, m_qualityUp, m_qualityDown, qual);

  if (m_dpi) {
    Muted m(m_dpi);
    m_dpi->SetCurSel(IndexOfDpi(m_param->dpi));
  }
  if (m_outDir) {
    Muted m(m_outDir);
    // The combo has two fixed entries, and a chosen folder is put in front of them as a third.
    // More than two entries means an earlier folder is still there, and it goes first so that
    // folders do not pile up.
    if (m_outDir->GetCount() > 2) m_outDir->DeleteString(0);
    SStringW shown;
    if (m_param->WritesToFolder()) {
      shown = m_param->GetOutputDir(false);
      m_outDir->InsertItem(0, shown.c_str());
    } else {
      shown = kBesideSource;
    }
    m_outDir->SetToolTipText(shown.c_str());
    // Entry 0 is the folder just inserted or, without one, the "beside the source" entry.
    // Selecting it also undoes a selection that led to no change, such as a cancelled folder
    // choice.
    m_outDir->SetCurSel(0);
  }
  if (m_openDir) m_openDir->SetVisible(m_param->WritesToFolder(), TRUE);
}

void CImgConvertUI::RefreshProgress() {
  CBLLMain* bll = CBLLMain::Instance();
  // The overall value counts hundredths of a percent: 4250 sets the bar to 4250 and shows "42%",
  // the fraction being dropped.
  const int value = std::clamp(bll->OverallPercent(), 0, 10000);
  if (m_progressAll) m_progressAll->SetValue(value);
  if (m_progressNum) m_progressNum->SetWindowText((std::to_wstring(value / 100) + L"%").c_str());
  if (m_progressFiles) {
    const std::wstring text = bll->ProgressText();
    m_progressFiles->SetWindowText(text.c_str());
    // With nothing to count the text is "0/0", and the label is hidden.
    m_progressFiles->SetVisible(text != L"0/0", TRUE);
  }
}

// ---------------------------------------------------------------- behaviour

CImgConvertMsg::CImgConvertMsg(SMsgMain* main, SCtrlPart* part) : CImgConvertUI(main, part) {
  // The engine gets the program folder, a work folder and a log file inside the work folder, all
  // as UTF-8. Its temporary files are cleaned once it has been started, when the page is destroyed
  // and after each finished batch.
  const std::string work = Utf16ToUtf8(ModuleImageFolder());
  const std::string program = Utf16ToUtf8(GetExeFolder());
  const std::string log = work + "/Errorlog.txt";
  StartEngine(program, work, log);  // a failing engine shows as failed rows
  CBLLMain::Instance()->CleanEngineTemp();
}

CImgConvertMsg::~CImgConvertMsg() {
  CBLLMain::Instance()->CleanEngineTemp();
}

void CImgConvertMsg::OnInitDialog() {
  // A second call would subscribe the handlers again and add the choices twice.
  if (m_initialised) return;
  // The timer sends its refresh message to this window and does nothing while it is unset.
  if (m_host) m_hostWnd = m_host->GetHwnd();
  FindControls();
  FillChoices();
  RegisterDropTarget();
  CBLLMain* bll = CBLLMain::Instance();
  if (m_part)
    for (const wchar_t* name : {L"tip_quality", L"tip_resolution", L"tip_Dpi"})
      bll->AttachTooltip(m_part->FindChildByName(name));

  // Subscribes one member function to one event and skips a control that was not found.
  auto on = [this](SWindow* w, int event, BOOL (CImgConvertMsg::*fn)(EventArgs*)) {
    if (w) w->SubscribeEvent(event, Subscriber(fn, this));
  };
  on(m_addFile, EventCmd::EventID, &CImgConvertMsg::OnAddFile);
  on(m_addDir, EventCmd::EventID, &CImgConvertMsg::OnAddDir);
  on(m_clear, EventCmd::EventID, &CImgConvertMsg::OnClearFiles);
  on(m_format, EventCBSeSelChange::EventID, &CImgConvertMsg::OnFormatChanged);
  on(m_searchClear, EventCmd::EventID, &CImgConvertMsg::OnSearchClear);
  if (m_format) on(m_format->GetSearchEdit(), EventRENotify::EventID, &CImgConvertMsg::OnSearchTextChanged);
  // The direction is kept in the button itself, so both buttons share one handler; StepOf reads
  // the number back, with -1 surviving the trip through the unsigned type.
  if (m_resolutionUp) m_resolutionUp->SetUserData(static_cast<ULONG_PTR>(1));
  if (m_resolutionDown) m_resolutionDown->SetUserData(static_cast<ULONG_PTR>(-1));
  on(m_resolutionUp, EventCmd::EventID, &CImgConvertMsg::OnResolutionStep);
  on(m_resolutionDown, EventCmd::EventID, &CImgConvertMsg::OnResolutionStep);
  // Slider and edit share one handler as well, and ValueOf tells them apart by the event ID.
  on(m_resolution, EventSliderPos::EventID, &CImgConvertMsg::OnResolutionChanged);
  on(m_resolutionEdit, SEvtEditStateChanged::EventID, &CImgConvertMsg::OnResolutionChanged);
  if (m_qualityUp) m_qualityUp->SetUserData(static_cast<ULONG_PTR>(1));
  if (m_qualityDown) m_qualityDown->SetUserData(static_cast<ULONG_PTR>(-1));
  on(m_qualityUp, EventCmd::EventID, &CImgConvertMsg::OnQualityStep);
  on(m_qualityDown, EventCmd::EventID, &CImgConvertMsg::OnQualityStep);
  on(m_quality, EventSliderPos::EventID, &CImgConvertMsg::OnQualityChanged);
  on(m_qualityEdit, SEvtEditStateChanged::EventID, &CImgConvertMsg::OnQualityChanged);
  on(m_dpi, EventCBSelChange::EventID, &CImgConvertMsg::OnDpiChanged);
  on(m_outDir, EventCBSelChange::EventID, &CImgConvertMsg::OnOutputDirChanged);
  on(m_openDir, EventCmd::EventID, &CImgConvertMsg::OnOpenOutputDir);
  on(m_startStop, EventCmd::EventID, &CImgConvertMsg::OnStartStop);
  m_initialised = true;
  if (m_part) {
    on(m_part->FindChildByName(L"edit_resolution_fox"), EventCmd::EventID, &CImgConvertMsg::OnResolutionBoxClick);
    on(m_part->FindChildByName(L"edit_quality_fox"), EventCmd::EventID, &CImgConvertMsg::OnQualityBoxClick);
  }
}

// Entries are added in the order of the format and DPI lists, because the change handlers use the
// combo index directly as an index into those lists.
void CImgConvertMsg::FillChoices() {
  if (m_format) {
    Muted m(m_format);
    for (const ImgFormatInfo& f : GetOutputFormatList()) m_format->InsertItem(-1, f.name.c_str(), f.id);
    m_format->SetCurSel(0);
  }
  if (m_dpi) {
    Muted m(m_dpi);
    for (const ImgDpiInfo& d : GetDpiList()) m_dpi->InsertItem(-1, d.label.c_str(), d.dpi);
    m_dpi->SetCurSel(0);
  }
  if (m_outDir) {
    Muted m(m_outDir);
    m_outDir->InsertItem(-1, kBesideSource, 0);
    m_outDir->InsertItem(-1, kCustomFolder, 0);
  }
}

void CImgConvertMsg::RegisterDropTarget() {
  if (!m_list || !m_list->GetContainer()) return;
  // The target keeps a plain pointer to this page and hands dropped files to OnDropFiles, so the
  // page must live as long as the target can be called.
  auto* target = new CDropTarget(this);
  m_list->GetContainer()->RegisterDragDrop(m_list->GetSwnd(), target);
  target->Release();  // the host keeps the only reference
}

LRESULT CImgConvertMsg::OnUserMessage(UINT msg, WPARAM wParam, LPARAM) {
  CBLLMain* bll = CBLLMain::Instance();
  switch (msg) {
    case UM_REFRESH_TASKS:
      // The rows are bound again first, then the overall progress is drawn. The controller also
      // sends this message at the end of a batch, before the end dialog opens.
      bll->NotifyListObservers();
      RefreshProgress();
      break;
    case UM_ITEM_CONVERTED: {
      // Sent by a worker that waits: the record is taken here and freed with this scope.
      const std::unique_ptr<CImgTaskResult> result = TakeTaskResult(wParam);
      // The record may be null, in which case OnItemResult returns without changing anything.
      bll->OnItemResult(result.get());
      break;
    }
    case UM_FILES_ADDED:
      bll->RunAnalysis();
      break;
    case UM_POOL_IDLE:
      // This message can arrive several times for one batch; the controller checks for remaining
      // workers and its run flags, so only one of them ends the run.
      bll->OnBatchFinished();
      break;
    default:
      break;
  }
  return 0;
}

void CImgConvertMsg::OnTimer(UINT_PTR id) {
  // Sent, not posted, so the refresh is complete before the timer handler returns.
  if (id == TIMER_MAIN_REFRESH && m_hostWnd) ::SendMessageW(m_hostWnd, UM_REFRESH_TASKS, 0, 0);
  // Marks the timer message as not handled, so that other handlers of the window still get it.
  SetMsgHandled(FALSE);
}

bool CImgConvertMsg::OnDropFiles(HDROP drop) {
  CBLLMain* bll = CBLLMain::Instance();
  // During a running job the drop is reported as handled but its files are not added.
  if (bll->IsBusy()) return true;
  return bll->List().OnDropFiles(drop);
}

BOOL CImgConvertMsg::OnAddFile(EventArgs*) {
  CBLLMain::Instance()->AddFiles();
  return TRUE;
}

BOOL CImgConvertMsg::OnAddDir(EventArgs*) {
  CBLLMain::Instance()->AddFolder();
  return TRUE;
}

BOOL CImgConvertMsg::OnClearFiles(EventArgs*) {
  CBLLMain::Instance()->ConfirmRemoveAll();
  return TRUE;
}

BOOL CImgConvertMsg::OnFormatChanged(EventArgs* evt) {
  if (!m_param || !evt) return TRUE;
  const int index = static_cast<EventCBSeSelChange*>(evt)->nIndex;
  const std::vector<ImgFormatInfo> formats = GetOutputFormatList();
  // A selection outside the list, such as -1 for none, leaves the parameters as they are.
  if (index < 0 || index >= static_cast<int>(formats.size())) return TRUE;  // not a listed format
  // Name and ID are taken from the same entry and have to change together.
  m_param->format = formats[index].name;
  m_param->formatId = formats[index].id;
  RefreshView();
  return TRUE;
}

BOOL CImgConvertMsg::OnSearchClear(EventArgs*) {
  if (m_format && m_format->GetSearchEdit()) m_format->GetSearchEdit()->SetWindowText(L"");
  return TRUE;
}

// The clear button is visible only while there is text to clear.
BOOL CImgConvertMsg::OnSearchTextChanged(EventArgs*) {
  if (m_searchClear && m_format && m_format->GetSearchEdit())
    m_searchClear->SetVisible(!m_format->GetSearchEdit()->GetWindowText().IsEmpty(), TRUE);
  return TRUE;
}

namespace {
// A missing or foreign sender gives 0, which leaves the value unchanged.
int StepOf(EventArgs* evt) {
  auto* w = evt ? dynamic_cast<SWindow*>(evt->sender) : nullptr;
  return w ? static_cast<int>(static_cast<intptr_t>(w->GetUserData())) : 0;
}
}  // namespace

BOOL CImgConvertMsg::OnResolutionStep(EventArgs* evt) {
  if (!m_param) return TRUE;
  // No range check is needed here because RefreshView clamps the sum before it is shown.
  m_param->resolution += StepOf(evt);
  RefreshView();
  return TRUE;
}

BOOL CImgConvertMsg::OnQualityStep(EventArgs* evt) {
  if (!m_param) return TRUE;
  m_param->quality += StepOf(evt);
  RefreshView();
  return TRUE;
}

namespace {
// The value a slider move or a finished edit carries; false for an edit that is still being
// typed into (a typed value counts once the edit loses the focus; no number gives 0).
bool ValueOf(EventArgs* evt, SCtrlEditEx* edit, int32_t& value) {
  // When this gives false, the value is untouched. Every event other than a slider move is cast to
  // the edit's state event, so a handler using this function may be subscribed to these two kinds
  // only.
  if (!evt) return false;
  if (evt->GetID() == EventSliderPos::EventID) {
    value = static_cast<EventSliderPos*>(evt)->nPos;
    return true;
  }
  if (static_cast<SEvtEditStateChanged*>(evt)->bEditing || !edit) return false;
  value = TypedNumber(edit->GetWindowText().c_str());
  return true;
}
}  // namespace

BOOL CImgConvertMsg::OnResolutionChanged(EventArgs* evt) {
  // The value goes straight into the parameter by reference, and RefreshView then clamps it: an
  // emptied edit gives 0 and ends as 1.
  if (m_param && ValueOf(evt, m_resolutionEdit, m_param->resolution)) RefreshView();
  return TRUE;
}

BOOL CImgConvertMsg::OnQualityChanged(EventArgs* evt) {
  if (m_param && ValueOf(evt, m_qualityEdit, m_param->quality)) RefreshView();
  return TRUE;
}

BOOL CImgConvertMsg::OnDpiChanged(EventArgs* evt) {
  if (!m_param || !evt) return TRUE;
  const int index = static_cast<EventCBSelChange*>(evt)->nCurSel;
  const std::vector<ImgDpiInfo>& list = GetDpiList();
  if (index < 0 || index >= static_cast<int>(list.size())) return TRUE;
  // The number and its label come from the same entry, so they stay in step.
  m_param->dpi = list[index].dpi;
  m_param->dpiLabel = list[index].label;
  RefreshView();
  return TRUE;
}

BOOL CImgConvertMsg::OnOutputDirChanged(EventArgs*) {
  if (!m_param || !m_outDir) return TRUE;
  const int sel = m_outDir->GetCurSel();
  if (sel < 0) return TRUE;
  // The entry is recognised by its text, not its index, because a chosen folder at the front moves
  // the two fixed entries down by one. Picking that folder entry matches neither text and only
  // redraws.
  const SStringW text = m_outDir->GetLBText(sel);
  if (text == kBesideSource) {
    m_param->outputMode = kOutputBesideSource;
  } else if (text == kCustomFolder) {
    CBLLMain* bll = CBLLMain::Instance();
    const bool chosen = bll->List().ChooseOutputFolder();
    if (PartManager* pages = PartManager::Current())
      if (IImgPart* page = pages->CurrentPage()) page->RefreshView();
    // The mode changes only after a folder was really chosen. The page refresh above ran with the
    // old mode, so the RefreshView below is what shows the new one.
    if (chosen) m_param->outputMode = kOutputToFolder;
  }
  RefreshView();
  return TRUE;
}

BOOL CImgConvertMsg::OnOpenOutputDir(EventArgs*) {
  // The host window becomes the owner of the message shown when the folder cannot be opened.
  CBLLMain::Instance()->OpenOutputFolder(m_hostWnd);
  return TRUE;
}

BOOL CImgConvertMsg::OnStartStop(EventArgs*) {
  // One button serves both ways: the controller stops the batch if one is running and otherwise
  // tries to start one.
  CBLLMain::Instance()->ToggleConversion();
  return TRUE;
}

// A click on the box named here moves the keyboard focus into its edit; the typed number is taken
// over later, when editing ends.
BOOL CImgConvertMsg::OnResolutionBoxClick(EventArgs*) {
  if (m_resolutionEdit) m_resolutionEdit->SetFocus();
  return TRUE;
}

BOOL CImgConvertMsg::OnQualityBoxClick(EventArgs*) {
  if (m_qualityEdit) m_qualityEdit->SetFocus();
  return TRUE;
}
