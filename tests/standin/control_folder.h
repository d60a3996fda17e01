// Injection by the test. TOVIRA_STANDIN_CONTROL names a folder; each poll
// takes its files in name order and deletes each after it was acted on:
//   *.msg   first line the page's source URI, the rest after the first LF
//           the message text, verbatim (UTF-8, may be empty): a string message
//   *.json  the same with JSON content: a message that is not a string
//   *.perm  first line the URI, second line the permission kind number: a
//           permission request, whose resulting state is journaled
//   *.fail  one decimal process failure kind: ProcessFailed, then journaled;
//           kind 0 (the browser process exited) closes the view first
// Files are given to the newest web view still open, until it is closed.
// A test writes a file under another name and renames it, so a poll never
// sees half a file.
#pragma once

#include "webview/webview2_abi_win.h"

namespace tovira::standin {

void takeControlFiles(ICoreWebView2_3* target);

}  // namespace tovira::standin
