#pragma once
// The conversion page's behaviour: the control events write into the working settings, the
// workers' messages go to the business controller, the main window's 400 ms timer refreshes
// the rows and the overall progress. Building the page starts the conversion engine.

#include "shell/CImgConvertUI.h"
#include "shell/IFileDropHandler.h"

namespace SOUI {
class EventArgs;
}

class CImgConvertMsg : public CImgConvertUI, public IFileDropHandler {
 public:
  CImgConvertMsg(SMsgMain* main, SOUI::SCtrlPart* part);
  ~CImgConvertMsg() override;

  void OnInitDialog() override;
  void OnCommand(WORD, WORD, LPARAM) override {}
  LRESULT OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCopyData(WPARAM, LPARAM) override {}
  void OnTimer(UINT_PTR id) override;

  bool OnDropFiles(HDROP drop) override;
  bool IsInitialised() const { return m_initialised; }

 private:
  void FillChoices();
  void RegisterDropTarget();
  BOOL OnAddFile(SOUI::EventArgs*);
  BOOL OnAddDir(SOUI::EventArgs*);
  BOOL OnClearFiles(SOUI::EventArgs*);
  BOOL OnFormatChanged(SOUI::EventArgs* evt);
  BOOL OnSearchClear(SOUI::EventArgs*);
  BOOL OnSearchTextChanged(SOUI::EventArgs*);
  BOOL OnResolutionStep(SOUI::EventArgs* evt);
  BOOL OnResolutionChanged(SOUI::EventArgs* evt);
  BOOL OnQualityStep(SOUI::EventArgs* evt);
  BOOL OnQualityChanged(SOUI::EventArgs* evt);
  BOOL OnDpiChanged(SOUI::EventArgs* evt);
  BOOL OnOutputDirChanged(SOUI::EventArgs* evt);
  BOOL OnOpenOutputDir(SOUI::EventArgs*);
  BOOL OnStartStop(SOUI::EventArgs*);
  BOOL OnResolutionBoxClick(SOUI::EventArgs*);
  BOOL OnQualityBoxClick(SOUI::EventArgs*);

  bool m_initialised { false };
};
