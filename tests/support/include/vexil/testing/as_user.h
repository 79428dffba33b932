#pragma once

#include <functional>

namespace vexil::testing {

// The unprivileged user that tests act as when they need a second user: "nobody".
inline constexpr unsigned nobodyId = 65534;

// Runs `body` in a forked child that has dropped to user and group `uid` and returns the child's
// exit status (body's result), or -1 when the child could not become that user (not root) or
// did not exit normally. Only for tests that run as root: check `canSwitchUser()` first.
int runAsUser(unsigned uid, const std::function<int()>& body);

// True when this process may act as another user (it runs as root).
bool canSwitchUser();

}  // namespace vexil::testing
