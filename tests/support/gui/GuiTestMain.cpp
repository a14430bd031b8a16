// The main of the tests that need a GUI application (fonts, images, widgets) on the offscreen
// platform: the toolkit's, the UI extensions' and the shell's.
#include <gtest/gtest.h>

#include "support/QtApp.h"
#include "win/window.h"

int main(int argc, char** argv) {
  WinInitGuiEnvironment();
  qpxtest::EnsureQtApp();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
