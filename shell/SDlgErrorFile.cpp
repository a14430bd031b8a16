/*
 * Presents a shared CAdtrError as the list's adapter and sums it up in one line. The dialog holds
 * a counted reference from constructor to destructor, so the list's data outlives the view; OnInit
 * connects the two, and EndDialog empties the data.
 */
#include "shell/SDlgErrorFile.h"

#include "shell/CAdtrError.h"
#include "shell/CBLLMain.h"
#include "shell/SMsgMain.h"
#include "shell/SPartBottom.h"
#include "soui/SEvents.h"
#include "soui/SListView.h"

using namespace SOUI;

SDlgErrorFile::SDlgErrorFile(CAdtrError* errors) : SDlgBase(L"LAYOUT:XML_DLG_ERRORFILE"), m_errors(errors) {
  if (m_errors) m_errors->AddRef();
}

SDlgErrorFile::~SDlgErrorFile() {
  if (m_errors) m_errors->Release();
}

// Outside export mode the counts are not used. The row count includes one row that is no failure,
// so 4 rows with 5 successes read as 5 exported and 3 failed.
SStringW SDlgErrorFile::SummaryText(const CAdtrError& errors) {
  if (errors.GetMode() != CAdtrError::kModeExport) return SStringW(L"无法导入该文件，请检查失败原因");
  const int rows = static_cast<int>(errors.Rows().size());
  if (rows <= 1) return SStringW(L"无法导出该文件，失败原因如下");
  SStringW text;
  text.Format(L"成功导出文件%d个，失败文件%d个，失败原因如下", errors.GetSuccessCount(), rows - 1);
  return text;
}

BOOL SDlgErrorFile::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                         DWORD dwMsgMapID) {
  if (dwMsgMapID == 0 && uMsg == WM_INITDIALOG) OnInit();
  return SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

void SDlgErrorFile::OnInit() {
  // A repeated WM_INITDIALOG must not attach the adapter again.
  if (m_initialised) return;
  m_initialised = true;
  m_list = FindChildByName2<SListView>(L"error_list_view");
  if (m_list && m_errors) m_list->SetAdapter(m_errors);
  if (SWindow* summary = FindChildByName(L"txt_failnum"); summary && m_errors)
    summary->SetWindowText(SummaryText(*m_errors));
}

// The buttons call this override too, so none of them needs to reset the list itself.
void SDlgErrorFile::EndDialog(INT_PTR code) {
  SDlgBase::EndDialog(code);
  // Every way out empties the list, the window close and the registry's recall included.
  if (m_errors) m_errors->Reset();
}

BOOL SDlgErrorFile::_HandleEvent(EventArgs* evt) {
  if (evt && evt->GetID() == EventCmd::EventID) {
    if (evt->nameFrom == L"btn_ok") {
      EndDialog(IDOK);
      return TRUE;
    }
    if (evt->nameFrom == L"btn_close") {
      EndDialog(IDCLOSE);
      return TRUE;
    }
    if (evt->nameFrom == L"btn_service") {
      // The bottom bar's customer-service link.
      SMsgMain* main = CBLLMain::Instance()->GetMainWindow();
      // Either the main window or its bottom bar may be absent; the click is then swallowed. The
      // dialog stays open in both cases.
      if (SPartBottom* bottom = main ? main->GetBottomHandler() : nullptr) bottom->OnCustomerClick();
      return TRUE;
    }
  }
  return SDlgBase::_HandleEvent(evt);
}
