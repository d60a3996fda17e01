// The display process's word to its guardian that it ends on purpose: a
// named event of the session, made by the guardian and set by whoever ends
// the display process on purpose (the window going, a new version
// installing itself over the running one).
#pragma once

#include <windows.h>

namespace tovira {

inline constexpr wchar_t kEndingEventName[] = L"Local\\ToviraEnding";

// Sets the event when a guardian made it; nothing otherwise.
void announceEnding();

// A new display process starts: an ending announced by the one before it no
// longer holds.
void withdrawEnding();

}  // namespace tovira
