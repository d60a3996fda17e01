// The status screen's text and arithmetic, and the message it shows.
#pragma once

#include <mutex>
#include <string>

namespace tovira {

// The status text (UTF-8) is written by the runtime installer's thread and
// read by the painter, so it is only ever replaced or copied whole.
class StatusText {
 public:
  void set(std::string text);
  std::string get() const;

 private:
  mutable std::mutex lock_;
  std::string text_;
};

// The product name, an empty line, then the message.
std::string statusScreenText(const std::string& message);

// Character height in pixels: a 22nd of the client height, never under 22.
int statusFontPx(int clientHeight);

// Top of a text block of measuredHeight centred in a client area of the
// given height; negative when the text is taller than the window.
int statusTextTop(int clientBottom, int measuredHeight);

// "جارٍ التحقق من مكوّنات البرنامج…": shown while the runtime is looked for.
extern const char kStatusCheckingComponents[];
// Shown while the web view is made anew after its browser ended, and while a
// creation that failed waits to be tried again.
extern const char kStatusRestarting[];
extern const char kStatusRetrying[];

}  // namespace tovira
