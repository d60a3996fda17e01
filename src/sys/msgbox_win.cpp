#include "sys/msgbox_win.h"

#include "sys/winapi_win.h"

namespace tovira {

void msgBox(std::string_view text) {
  // Right-aligned and read right to left: the texts are Arabic. Above every
  // window and in front: a box hidden behind the full-screen topmost window
  // would leave the wall screen dead, waiting for a press nobody can make.
  constexpr UINT kStyle = MB_OK | MB_ICONINFORMATION | MB_RIGHT | MB_RTLREADING | MB_TOPMOST | MB_SETFOREGROUND;
  static_assert(kStyle == 0x1D0040);
  MessageBoxW(nullptr, wide(text).c_str(), L"Tovira", kStyle);
}

}  // namespace tovira
