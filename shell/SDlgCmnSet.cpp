/*
 * Shows two settings from ImgParam and writes them back only on OK. OnInit fills the controls when
 * WM_INITDIALOG arrives, and both the keys and the button events end in OnOk or in EndDialog with
 * another code.
 */
#include "shell/SDlgCmnSet.h"

#include <algorithm>
#include <thread>

#include "conversion/ImgParam.h"
#include "uiext/SComboBoxEx.h"

using namespace SOUI;

// A count of 0 asks the standard library, which may itself answer 0 when it does not know;
// ChoiceCount copes with that.
SDlgCmnSet::SDlgCmnSet(ImgParam* settings, unsigned hardwareThreads)
    : SDlgBase(kLayout), m_settings(settings),
      m_hardwareThreads(hardwareThreads ? hardwareThreads : std::thread::hardware_concurrency()) {}

// 8 threads give 4 choices; 1 or 0 would give none, so the lower bound makes it 1.
int SDlgCmnSet::ChoiceCount(unsigned hardwareThreads) { return std::max(1, static_cast<int>(hardwareThreads / 2)); }

// With 4 choices a stored 6 shows index 3 and a stored 0 shows index 0. The inner max keeps the
// upper bound of clamp from falling below the lower one, which would be undefined.
int SDlgCmnSet::IndexForCount(int storedCount, int choiceCount) {
  return std::clamp(storedCount, 1, std::max(1, choiceCount)) - 1;
}

BOOL SDlgCmnSet::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID) {
  if (dwMsgMapID == 0) {
    if (uMsg == WM_INITDIALOG) OnInit();
    if (uMsg == WM_KEYDOWN) {
      // The buttons' keys: Enter is OK, N is cancel, Escape the close button.
      switch (wParam) {
        case VK_RETURN: OnOk(); lResult = 0; return TRUE;
        case 'N': EndDialog(IDCANCEL); lResult = 0; return TRUE;
        case VK_ESCAPE: EndDialog(IDCLOSE); lResult = 0; return TRUE;
        default: break;
      }
    }
  }
  return SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

void SDlgCmnSet::OnInit() {
  m_threads = FindChildByName2<SComboBoxEx>(L"cbx_s_thread");
  m_createDir = FindChildByName(L"check_create_dir");
  if (m_threads) {
    // Muted while filling, so that inserting and selecting entries do not raise events as if the
    // user had chosen.
    m_threads->GetEventSet()->setMutedState(true);
    const int count = ChoiceCount(m_hardwareThreads);
    for (int i = 1; i <= count; ++i) m_threads->InsertItem(i - 1, std::to_wstring(i).c_str());
    m_threads->SetCurSel(IndexForCount(m_settings ? m_settings->threadCount : 1, count));
    m_threads->GetEventSet()->setMutedState(false);
  }
  if (m_createDir) {
    m_createDir->GetEventSet()->setMutedState(true);
    m_createDir->SetCheck(m_settings && m_settings->productSubfolder);
    m_createDir->GetEventSet()->setMutedState(false);
  }
}

void SDlgCmnSet::OnOk() {
  EndDialog(IDOK);
  if (!m_settings) return;
  if (m_createDir) m_settings->productSubfolder = m_createDir->IsChecked() != FALSE;
  // GetCurSel is negative without a selection; max turns that into index 0, so at least 1 is
  // stored.
  if (m_threads) m_settings->threadCount = std::max(0, m_threads->GetCurSel()) + 1;
}

BOOL SDlgCmnSet::_HandleEvent(EventArgs* evt) {
  if (evt->GetID() == EVT_CMD) {
    if (evt->idFrom == IDOK) {
      OnOk();
      return TRUE;
    }
    if (evt->idFrom == IDCANCEL) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    if (evt->nameFrom == L"btn_close") {
      EndDialog(IDCLOSE);
      return TRUE;
    }
  }
  return SDlgBase::_HandleEvent(evt);
}
