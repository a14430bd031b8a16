#pragma once
// Permission tests mean nothing for root, who may read and write any file, and CI runs as
// root. RunUnprivileged runs such a test's body as an ordinary user would: directly when this
// process is not root, else in a child process switched to the user "nobody".

#include <functional>
#include <string>

namespace qpxtest {

// handOver: a folder the body works in that root made (it is given to "nobody" first, with
// everything in it). Failures inside the child are printed by it and fail the test; the test
// is skipped when the switch itself is refused.
void RunUnprivileged(const std::function<void()>& body, const std::string& handOver = "");

}  // namespace qpxtest
