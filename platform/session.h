#pragma once
// The end of the user's session, or a request to terminate, seen as one
// callback on the UI thread.
#include <functional>

namespace plat {

// Calls `handler` on the UI thread on SIGTERM, SIGHUP and SIGINT, and when the
// session manager asks the application to save before the session ends.
void onSessionEnd(std::function<void()> handler);

} // namespace plat
