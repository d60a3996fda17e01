#include <windows.h>
#include <process.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "sys/detached_thread.h"

namespace tovira {
namespace {

using Work = std::function<void()>;

unsigned __stdcall runWork(void* p) noexcept {
  const std::unique_ptr<Work> work(static_cast<Work*>(p));
  (*work)();
  return 0;
}

}  // namespace

void startDetached(std::function<void()> work) {
  auto owned = std::make_unique<Work>(std::move(work));
  // _beginthreadex rather than CreateThread: the thread may use the C runtime.
  const uintptr_t thread = _beginthreadex(nullptr, 0, runWork, owned.get(), 0, nullptr);
  if (thread == 0) throw std::system_error(errno, std::generic_category(), "no thread to be had");
  owned.release();  // the thread owns it now
  CloseHandle(reinterpret_cast<HANDLE>(thread));
}

}  // namespace tovira
