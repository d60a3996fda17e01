#include "sys/ending_win.h"

#include "sys/handle_win.h"

namespace tovira {

void announceEnding() {
  if (UniqueHandle ending{OpenEventW(EVENT_MODIFY_STATE, FALSE, kEndingEventName)}) SetEvent(ending.get());
}

void withdrawEnding() {
  if (UniqueHandle ending{OpenEventW(EVENT_MODIFY_STATE, FALSE, kEndingEventName)}) ResetEvent(ending.get());
}

}  // namespace tovira
