// The status screen: the product name and one message, painted while there
// is no web view.
#pragma once

#include <string>

#include "window/window_win.h"

namespace tovira {

// Replaces the message and asks for a repaint of the whole window. Any thread.
void setStatus(MainWindow& w, std::string text);

// The window's WM_PAINT while there is no web view.
void paintStatusScreen(MainWindow& w);

}  // namespace tovira
