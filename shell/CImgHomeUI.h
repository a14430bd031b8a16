#pragma once
// The home page's view: its three controls (the add buttons and the drop area).

#include "shell/IImgPart.h"

namespace SOUI {
class SImageButton;
}

class CImgHomeUI : public IImgPart {
 public:
  using IImgPart::IImgPart;

  void RefreshView() override {}
  void BindList(CIAdapterList*) override {}

 protected:
  void FindControls();

  SOUI::SImageButton* m_addFile { nullptr };
  SOUI::SImageButton* m_addDir { nullptr };
  SOUI::SImageButton* m_dropArea { nullptr };
};
