// The web-view tests on the scripted fake engine.
#include <gtest/gtest.h>

#include <cstdio>

#include "WebViewTestEnv.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::wstring error;
  if (!webviewtest::StartEnvironment(WKE_BACKEND_FAKE, error)) {
    std::fprintf(stderr, "web-view library: %ls\n", error.c_str());
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  ShutdownWkeLibrary();
  return result;
}
