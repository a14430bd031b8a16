#pragma once
// The error-file dialog: the error list under a one-line summary. OK and the close button
// (also Esc) end it with 1 and 8; a window close ends it with 2. However it ends, the error
// list is emptied, so the next batch of errors starts with new headings.

#include "uiext/SDlgBase.h"

class CAdtrError;
namespace SOUI {
class SListView;
}

class SDlgErrorFile : public SOUI::SDlgBase {
 public:
  explicit SDlgErrorFile(CAdtrError* errors);
  ~SDlgErrorFile() override;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;
  void EndDialog(INT_PTR code) override;

  // The summary line for the list's mode and counts.
  static SOUI::SStringW SummaryText(const CAdtrError& errors);
  SOUI::SListView* GetListView() const { return m_list; }

 protected:
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;

 private:
  void OnInit();

  CAdtrError* m_errors { nullptr };  // a counted reference
  SOUI::SListView* m_list { nullptr };
  bool m_initialised { false };
};
