#pragma once
// A toolkit application over the program's resources and the test layouts (both compiled
// into the test executable), with the Qt render factory and the program's tooltip factory.

#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "soui/SApplication.h"
#include "soui/SHostWnd.h"
#include "support/SouiApp.h"

namespace SOUI {
// Readable failures.
inline void PrintTo(const SStringW& text, std::ostream* os) { *os << '"' << S_CW2A(text).c_str() << '"'; }
}  // namespace SOUI

namespace uiexttest {

class AppFixture : public qpxtest::SouiAppTest {
 protected:
  AppFixture() : SouiAppTest(L"UiextTestHost") {}
  void SetUp() override;
  void TearDown() override;
};

// Runs the posted work until done() holds or the time is up (ms); false on time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Lets the event loop run once over what is already queued.
void PumpOnce();

}  // namespace uiexttest
