#pragma once

#include <string_view>

namespace tovira {

// A blocking, right-to-left information box captioned "Tovira". Returns when
// the user dismisses it; reports nothing when it cannot be shown.
void msgBox(std::string_view text);

}  // namespace tovira
