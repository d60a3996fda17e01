// The one window: a borderless topmost popup over the primary display, its
// message loop and window procedure, and the hand-over of work to the UI
// thread.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "sys/handle_win.h"
#include "window/status_layout.h"
#include "window/ui_queue.h"
#include "window/page_trial.h"
#include "window/watchdog.h"

namespace tovira {

// Private message that asks the UI thread to drain the window's queue.
inline constexpr UINT WM_RUNQUEUE = WM_APP + 7;
// The test build's way to hang the UI thread for good, as a deadlock in the
// runtime would: the guardian must notice. The release build ignores it.
inline constexpr UINT WM_TESTBLOCKUI = WM_APP + 29;

// What the window needs from the web view. The web view set-up fills this in;
// while no view is present the window shows the status screen and the
// watchdog sleeps.
struct ViewHooks {
  // Set when the embedding starts; cleared while a lost view is made anew.
  bool present = false;
  std::function<void(const RECT&)> setBounds;  // does nothing until the controller exists
  // The watchdog's remedies, rung by rung.
  std::function<void()> navigateStart;
  std::function<void()> recreate;
  std::function<void()> restart;
  // A page on trial failed: the page before it (or the carried page) goes in.
  std::function<void()> rollBack;
  // The page on trial lasted its window.
  std::function<void()> trialPassed;
  // Whether the restart rung may restart the program for the page on screen.
  std::function<bool()> mayRestart;
  // Closes the controller: called before the window is destroyed.
  std::function<void()> close;
};

// The UI thread's state around the window. Start-up makes the one instance,
// keeps it for the life of the process and hands it down; the window
// procedure finds it through the window's user data. Everything here is
// touched on the UI thread only, except where a member says otherwise.
struct MainWindow {
  // Null until createWindow; written once before any background task exists,
  // so any thread may read it.
  HWND hwnd = nullptr;
  DWORD uiThreadId = 0;
  UiQueue queue;       // any thread appends (onUI)
  StatusText status;   // any thread replaces it (setStatus)
  UniqueGdi background;
  ViewHooks view;
  // The page's last sign of life, or its last (re)load: set at program load,
  // after the first navigation, by each heartbeat and by every reload.
  MonoClock::time_point lastHeartbeat = MonoClock::now();
  WatchdogLadder ladder;
  PageTrial trial;
  // Start-up's own work at every watchdog tick (the guardian kept alive),
  // and what it does before the window goes on purpose (the guardian told).
  std::function<void()> everyTick;
  std::function<void()> endingOnPurpose;
};

struct ScreenSize {
  int width, height;
};
ScreenSize screenSize();

void createWindow(MainWindow& w);
void msgLoop();
// Arms the watchdog's timer, which also keeps the window in its place;
// start-up arms it as soon as the window exists.
void startTicking(MainWindow& w);
void fitWindow(MainWindow& w);
// Runs the closure on the UI thread at the next drain. Any thread.
void onUI(MainWindow& w, Closure c);
// The same once delay has passed, counted on a thread of its own.
void onUIAfter(MainWindow& w, std::chrono::milliseconds delay, Closure c);
// Ends the program from the message loop: the view's controller is closed,
// then the window destroyed, and the loop returns. Any thread; safe inside
// the web view's own event callbacks, which must not destroy the window.
void closeWindow(MainWindow& w);
// True on the thread that created the window.
bool onUiThread(const MainWindow& w);

}  // namespace tovira
