#pragma once
// The modal dialog shown while added files are analysed: it starts the analysis, shows the
// file in hand, "done/total" and a bar, refreshed every second, and ends (with 1) only when the
// analysis thread reports that it has stopped. Closing (button, Esc, window close) asks the
// analysis to stop after the file in hand.

#include "uiext/SDlgBase.h"

class IAnalyInterface;
namespace SOUI {
class SProgress;
}

#define UM_ANALYSIS_DONE 1047
#define TIMER_ANALYSIS_REFRESH 38

class SDlgAnalyProgress : public SOUI::SDlgBase {
 public:
  explicit SDlgAnalyProgress(IAnalyInterface* analysis);
  ~SDlgAnalyProgress() override;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

  // The bar's value for a position out of a count with the current file's percent.
  static int ProgressValue(uint64_t index, uint64_t count, int32_t status);
  // The text after the last "/" of a path; empty without one or when it ends with one.
  static SOUI::SStringW FileNameOf(const SOUI::SStringW& path);
  void Refresh();

 protected:
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;

 private:
  void OnInit();

  IAnalyInterface* m_analysis;  // not owned; outlives the dialog
  SOUI::SProgress* m_progress { nullptr };
  SOUI::SWindow* m_fileName { nullptr };
  SOUI::SWindow* m_count { nullptr };
  SOUI::SStringW m_countFormat;
  bool m_started { false };
};
