#include "window/orientation.h"

#include "sys/log.h"

namespace tovira {

int64_t getOrientation(const DisplayApi& display) {
  const auto mode = display.current();
  return mode ? int64_t{mode->orientation} : -1;
}

DisplayMode rotatedMode(const DisplayMode& from, uint32_t n) {
  DisplayMode to = from;
  to.orientation = n;
  if ((from.orientation & 1) != (n & 1)) {
    to.width = from.height;
    to.height = from.width;
  }
  to.fields = kRotationFields;
  return to;
}

std::string setOrientation(int64_t n, const DisplayApi& display) {
  const auto mode = display.current();
  if (!mode) return "err";
  if (n == int64_t{mode->orientation}) return "ok";
  const int32_t result = display.apply(rotatedMode(*mode, static_cast<uint32_t>(n)));
  if (result == 0) {
    logf("rotated to %d", n);
    return "ok";
  }
  logf("rotate %d failed: %d", n, result);
  return "err";
}

void restoreRotation(std::optional<uint32_t> stored, const DisplayApi& display) {
  if (!stored) return;
  // The registry is outside input as much as the page is: only the page's
  // own four values reach the display.
  if (*stored > 3) {
    logf("stored rotation %d out of range, ignored", int64_t{*stored});
    return;
  }
  const int64_t current = getOrientation(display);
  if (current < 0 || current == int64_t{*stored}) return;
  setOrientation(int64_t{*stored}, display);
}

}  // namespace tovira
