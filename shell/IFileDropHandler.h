#pragma once
// What a page does with files dropped on its drop target.

#include "win/windows.h"

class IFileDropHandler {
 public:
  virtual ~IFileDropHandler() = default;
  virtual bool OnDropFiles(HDROP drop) = 0;
};
