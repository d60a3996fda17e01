#pragma once

namespace tovira {

// True when another copy already runs in this Windows session; its window is
// then brought to the front. Otherwise this copy holds the guard until it
// ends. A guard that cannot be created lets this copy run.
bool anotherCopyRuns();

// Gives the guard up, so that a copy this process starts just before it ends
// is never turned away by it. Any thread; later calls do nothing.
void releaseSingleInstanceGuard();

// True while this process holds the guard: it is the session's one copy and
// has not handed the screen over to a new one.
bool holdsSingleInstanceGuard();

// After giving the guard up and starting a new copy: waits until that copy
// holds the guard, at most limitMs, so that no moment passes with no copy
// running (the guardian would take it for a crash). False when it never did.
bool waitForNewCopy(unsigned long limitMs);

}  // namespace tovira
