// Threads nobody waits for: the HTTP workers, the time query, the update,
// the remote poller, the delayed work of the UI queue. On Windows they start
// through the C runtime's own call, not std::thread: when threads start and
// end close together, the static pthreads library behind std::thread now and
// then hands a new detached thread a null start argument (the program
// crashes) or never runs it (seen under load, about once in 25,000 starts).
#pragma once

#include <functional>

namespace tovira {

// Runs work on a new thread that ends by itself. Throws std::system_error,
// as std::thread does, when no thread can be had; work must not throw (an
// exception leaving it ends the program, as on any thread).
void startDetached(std::function<void()> work);

}  // namespace tovira
