// The shell tests need a GUI application (fonts, widgets) on the offscreen platform.
#include <gtest/gtest.h>

#include "support/QtApp.h"
#include "win/window.h"

int main(int argc, char** argv) {
  WinInitGuiEnvironment();
  qpxtest::EnsureQtApp();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
