#pragma once
// The settings dialog: how many files are converted at the same time, and whether the output
// goes into the product sub-folder. OK writes both into the working settings; cancel, the
// close button, Escape and a system close leave them as they were.

#include "uiext/SDlgBase.h"

struct ImgParam;
namespace SOUI {
class SComboBoxEx;
}

class SDlgCmnSet : public SOUI::SDlgBase {
 public:
  static constexpr const wchar_t* kLayout = L"LAYOUT:XML_CMNSET";

  // settings: the working settings, not owned. hardwareThreads 0: the machine's.
  explicit SDlgCmnSet(ImgParam* settings, unsigned hardwareThreads = 0);

  // The choices 1 .. hardwareThreads / 2, at least one.
  static int ChoiceCount(unsigned hardwareThreads);
  // The entry shown for a stored count: the nearest choice.
  static int IndexForCount(int storedCount, int choiceCount);

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;

 private:
  void OnInit();
  void OnOk();

  ImgParam* m_settings;
  unsigned m_hardwareThreads;
  SOUI::SComboBoxEx* m_threads { nullptr };
  SOUI::SWindow* m_createDir { nullptr };
};
