#include "sys/msgbox_win.h"

#include "sys/winapi_win.h"

namespace tovira {

void msgBox(std::string_view text) {
  // Right-aligned and read right to left: the texts are Arabic.
  constexpr UINT kStyle = MB_OK | MB_ICONINFORMATION | MB_RIGHT | MB_RTLREADING;
  static_assert(kStyle == 0x180040);
  MessageBoxW(nullptr, wide(text).c_str(), L"Tovira", kStyle);
}

}  // namespace tovira
