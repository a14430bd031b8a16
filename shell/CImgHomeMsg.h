#pragma once
// The home page's behaviour: the add buttons and the drop area (click or drop files on it).

#include "shell/CImgHomeUI.h"
#include "shell/IFileDropHandler.h"

namespace SOUI {
class EventArgs;
}

class CImgHomeMsg : public CImgHomeUI, public IFileDropHandler {
 public:
  using CImgHomeUI::CImgHomeUI;

  void OnInitDialog() override;
  void OnCommand(WORD notifyCode, WORD id, LPARAM lParam) override {}
  LRESULT OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCopyData(WPARAM wParam, LPARAM lParam) override {}
  void OnTimer(UINT_PTR id) override;

  // Busy (a conversion runs): true, nothing added; else the dropped paths are added.
  bool OnDropFiles(HDROP drop) override;

  bool IsInitialised() const { return m_initialised; }

 private:
  void RegisterDropTarget();
  BOOL OnAddFile(SOUI::EventArgs* evt);
  BOOL OnAddDir(SOUI::EventArgs* evt);
  BOOL OnDropAreaClick(SOUI::EventArgs* evt);
  BOOL OnClearFiles(SOUI::EventArgs* evt);

  bool m_initialised { false };
};
