#pragma once
// The conversion page's view: its controls (the window tree owns them) and the refresh of the
// settings they show, the rows and the overall progress.

#include "shell/IImgPart.h"

namespace SOUI {
class SImageButton;
class SMCListViewEx;
class SProgress;
class SComboSearch;
class SSliderBar;
class SCtrlEditEx;
class SComboBoxEx;
class SWindow;
}  // namespace SOUI

// What the refresh shows for a value with its range: the clamped value and which of its two
// step buttons can be pressed.
struct StepperState {
  int value;
  bool upEnabled;
  bool downEnabled;
};
StepperState ClampStepper(int value, int min, int max);

class CImgConvertUI : public IImgPart {
 public:
  using IImgPart::IImgPart;

  void RefreshView() override;
  void BindList(CIAdapterList* adapter) override;
  void SetParam(ImgParam* param) override { m_param = param; }
  void SetConverting(bool converting) override;
  void RefreshProgress() override;

  // The texts of the output-folder choice's items, item 0 first (for tests and tools).
  SOUI::SComboBoxEx* OutputChoice() const { return m_outDir; }

 protected:
  void FindControls();

  SOUI::SImageButton* m_addFile { nullptr };
  SOUI::SImageButton* m_addDir { nullptr };
  SOUI::SImageButton* m_clear { nullptr };
  SOUI::SWindow* m_fileNum { nullptr };
  SOUI::SMCListViewEx* m_list { nullptr };
  SOUI::SProgress* m_progressAll { nullptr };
  SOUI::SWindow* m_progressNum { nullptr };
  SOUI::SWindow* m_progressFiles { nullptr };
  SOUI::SComboSearch* m_format { nullptr };
  SOUI::SImageButton* m_searchClear { nullptr };
  SOUI::SSliderBar* m_resolution { nullptr };
  SOUI::SImageButton* m_resolutionUp { nullptr };
  SOUI::SImageButton* m_resolutionDown { nullptr };
  SOUI::SCtrlEditEx* m_resolutionEdit { nullptr };
  SOUI::SSliderBar* m_quality { nullptr };
  SOUI::SImageButton* m_qualityUp { nullptr };
  SOUI::SImageButton* m_qualityDown { nullptr };
  SOUI::SCtrlEditEx* m_qualityEdit { nullptr };
  SOUI::SComboBoxEx* m_dpi { nullptr };
  SOUI::SComboBoxEx* m_outDir { nullptr };
  SOUI::SImageButton* m_openDir { nullptr };
  SOUI::SImageButton* m_startStop { nullptr };
  bool m_formatPending { true };
};
