// The rotation of the primary display: reading it, changing it with the
// sides swapped when portrait and landscape trade places, and restoring the
// one the page chose last. The display calls come in through DisplayApi, so
// the arithmetic is tested without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovira {

// The fields of a display mode that a rotation reads or writes; the platform
// keeps every other field of the record as the system gave it.
struct DisplayMode {
  uint32_t orientation = 0;  // 0 default, 1 = 90°, 2 = 180°, 3 = 270°
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fields = 0;  // which fields a change applies
  bool operator==(const DisplayMode&) const = default;
};

// DM_DISPLAYORIENTATION | DM_PELSWIDTH | DM_PELSHEIGHT
inline constexpr uint32_t kRotationFields = 0x180080;

struct DisplayApi {
  // The current mode of the primary display; nothing when it cannot be read.
  std::function<std::optional<DisplayMode>()> current;
  // Applies a mode (recording it in the system's settings); 0 on success,
  // otherwise the system's signed result code.
  std::function<int32_t(const DisplayMode&)> apply;
};

// The current orientation, 0 to 3, or -1 when it cannot be read.
int64_t getOrientation(const DisplayApi& display);

// The mode that turns `from` to orientation n: the sides trade places when
// exactly one of the two orientations is odd (portrait against landscape).
DisplayMode rotatedMode(const DisplayMode& from, uint32_t n);

// Makes orientation n current; "ok" or "err". Logs the change or the
// system's refusal; an unreadable display or an unchanged orientation logs
// nothing.
std::string setOrientation(int64_t n, const DisplayApi& display);

// At start-up, before the window exists: turns the display to the stored
// rotation when one is stored, is one of 0 to 3 (anything else is logged and
// left alone), the display is readable and it differs.
void restoreRotation(std::optional<uint32_t> stored, const DisplayApi& display);

}  // namespace tovira
