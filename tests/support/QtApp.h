#pragma once
// The Qt application of a test executable, created once on the main thread (gtest runs every
// test there). Tests run on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <functional>

class QApplication;
class QCoreApplication;

namespace qpxtest {

// A QApplication (GUI); Qt's own high-DPI scaling is off, as in the program.
QApplication* EnsureQtApp();
// A QCoreApplication only, for tests that must run without any GUI (message-only windows).
// Must not be mixed with EnsureQtApp in one executable.
QCoreApplication* EnsureQtCoreApp();
// Runs the event loop (posted window messages, modal loops) until done() or the time is up;
// false on time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace qpxtest
