#pragma once
// A toolkit application over the test resources (compiled from res/uires.idx) with the Qt
// render factory, for the duration of one test.

#include "support/SouiApp.h"

namespace souitest {

// The application with the UI definition "uidef:xml_init" of the test resources.
class AppFixture : public qpxtest::SouiAppTest {
 protected:
  AppFixture() : SouiAppTest(L"SoUiTestHost") {}
};

}  // namespace souitest
