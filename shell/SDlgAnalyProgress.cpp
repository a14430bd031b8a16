/*
 * Drives a modal progress display around an analysis running on another thread. Initialisation
 * looks up the controls, starts the analysis and paints once; after that a timer polls the
 * analysis for position, count and status. Closing only calls Cancel, and the dialog stays up
 * until the posted UM_ANALYSIS_DONE arrives on the window's thread.
 */
#include "shell/SDlgAnalyProgress.h"

#include "conversion/CIBLLAnalyBridge.h"
#include "soui/SEvents.h"
#include "soui/SProgress.h"

using namespace SOUI;

SDlgAnalyProgress::SDlgAnalyProgress(IAnalyInterface* analysis)
    : SDlgBase(L"LAYOUT:XML_DLG_ANALYPROGRESS"), m_analysis(analysis) {}

SDlgAnalyProgress::~SDlgAnalyProgress() = default;

int SDlgAnalyProgress::ProgressValue(uint64_t index, uint64_t count, int32_t status) {
  if (count == 0) return 0;
  const uint64_t percent = status < 0 ? 0 : static_cast<uint64_t>(status);
  // Both divisions round down. With 4 files, index 1 and status 50 the current file adds
  // 50*100/4/100 = 12 and the finished one 100/4 = 25, giving 37.
  return static_cast<int>(percent * 100 / count / 100 + index * 100 / count);
}

SStringW SDlgAnalyProgress::FileNameOf(const SStringW& path) {
  const int slash = path.ReverseFind(L'/');
  if (slash < 0) return SStringW();
  return path.Mid(slash + 1);
}

BOOL SDlgAnalyProgress::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                             DWORD dwMsgMapID) {
  if (dwMsgMapID == 0) {
    switch (uMsg) {
      case WM_INITDIALOG: OnInit(); break;
      case WM_TIMER:
        if (wParam == TIMER_ANALYSIS_REFRESH) Refresh();
        break;
      case UM_ANALYSIS_DONE:
        EndDialog(IDOK);
        lResult = 0;
        return TRUE;
      case WM_CLOSE:
        if (m_analysis) m_analysis->Cancel();
        lResult = 0;
        return TRUE;
      default: break;
    }
  }
  return SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

void SDlgAnalyProgress::OnInit() {
  // The flag keeps a repeated WM_INITDIALOG from starting the analysis twice.
  if (m_started || !m_analysis) return;
  m_started = true;
  ::SetTimer(m_hWnd, TIMER_ANALYSIS_REFRESH, 1000, nullptr);
  // The callback captures the window handle by value, so the analysis thread never touches the
  // dialog object.
  HWND self = m_hWnd;
  m_fileName = FindChildByName(L"txt_filename");
  m_count = FindChildByName(L"txt_analyprogress");
  m_progress = FindChildByName2<SProgress>(L"progress_analy");
  if (m_progress) m_progress->SetRange(0, 100);
  // The doubled percent sign survives this first formatting: a count of 12 leaves "%d/12", which
  // Refresh turns into "3/12".
  m_countFormat.Format(L"%%d/%llu", static_cast<unsigned long long>(m_analysis->GetCount()));
  // Runs on the analysis thread: it only posts.
  m_analysis->Start([self] { ::PostMessageW(self, UM_ANALYSIS_DONE, 0, 0); });
  // Fills the controls now instead of after the first one-second tick.
  Refresh();
}

void SDlgAnalyProgress::Refresh() {
  if (!m_analysis) return;
  SStringW path;
  const uint64_t index = m_analysis->GetCurrent(path);
  const uint64_t count = m_analysis->GetCount();
  const int32_t status = m_analysis->GetStatus();
  if (m_progress) m_progress->SetValue(ProgressValue(index, count, status));
  const SStringW name = FileNameOf(path);
  if (m_fileName) {
    m_fileName->SetWindowText(name);
    m_fileName->SetToolTipText(name);
  }
  if (m_count) {
    SStringW text;
    text.Format(m_countFormat.c_str(), static_cast<int>(index));
    m_count->SetWindowText(text);
  }
}

BOOL SDlgAnalyProgress::_HandleEvent(EventArgs* evt) {
  if (evt && evt->GetID() == EventCmd::EventID && evt->nameFrom == L"btn_close") {
    if (m_analysis) m_analysis->Cancel();
    return TRUE;
  }
  return SDlgBase::_HandleEvent(evt);
}
