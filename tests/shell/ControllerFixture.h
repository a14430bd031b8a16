#pragma once
// A business controller of its own for a test: settings in a temporary folder, installed as
// the process-wide controller while it lives. Message dialogs are answered from a queue and
// recorded; the analysis can be a fake that lists nothing and needs no dialog.

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "conversion/CIBLLAnalyBridge.h"
#include "shell/CBLLMain.h"
#include "support/TempDir.h"
#include "TestShellSystem.h"
#include "uiext/SDlgTipChina.h"

namespace shelltest {

// Points $XDG_DATA_HOME at a folder while it lives, so the data folders land there.
class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
      m_had = true;
      m_saved = old;
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (m_had) setenv("XDG_DATA_HOME", m_saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

 private:
  bool m_had = false;
  std::string m_saved;
};

// The controller comes with the test's shell pieces (system), installed while it lives.
class ScopedController {
 public:
  ScopedController() : home(dir.Path()), controller(std::make_unique<CBLLMain>(dir.WFile("config_img.ini"))) {
    previous = CBLLMain::SetInstance(controller.get());
  }
  ~ScopedController() {
    controller.reset();
    CBLLMain::SetInstance(previous);
  }
  CBLLMain* operator->() const { return controller.get(); }

  TestShellSystem system;
  qpxtest::TempDir dir;
  ScopedDataHome home;
  std::unique_ptr<CBLLMain> controller;
  CBLLMain* previous = nullptr;
  int& messages = system.messages;
  std::deque<int>& answers = system.answers;
};

}  // namespace shelltest
