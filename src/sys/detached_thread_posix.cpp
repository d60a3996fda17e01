#include <thread>

#include "sys/detached_thread.h"

namespace tovira {

void startDetached(std::function<void()> work) { std::thread(std::move(work)).detach(); }

}  // namespace tovira
