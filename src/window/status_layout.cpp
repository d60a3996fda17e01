#include "window/status_layout.h"

namespace tovira {

const char kStatusCheckingComponents[] = "جارٍ التحقق من مكوّنات البرنامج…";
const char kStatusRestarting[] = "جارٍ إعادة تشغيل العرض…";
const char kStatusRetrying[] = "تعذّر تشغيل العرض، ستُعاد المحاولة بعد قليل…";

void StatusText::set(std::string text) {
  std::lock_guard<std::mutex> hold(lock_);
  text_.swap(text);
}

std::string StatusText::get() const {
  std::lock_guard<std::mutex> hold(lock_);
  return text_;
}

std::string statusScreenText(const std::string& message) { return "Tovira\n\n" + message; }

int statusFontPx(int clientHeight) {
  constexpr int kMinFontPx = 22;
  const int px = clientHeight / 22;
  return px < kMinFontPx ? kMinFontPx : px;
}

int statusTextTop(int clientBottom, int measuredHeight) { return (clientBottom - measuredHeight) / 2; }

}  // namespace tovira
