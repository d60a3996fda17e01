#include "window/status_screen_win.h"

#include "sys/handle_win.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

constexpr COLORREF kTextColour = 0xF0F0F0;
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_RTLREADING;
constexpr UINT kDrawFlags = DT_WORDBREAK | DT_CENTER | DT_RTLREADING;

}  // namespace

void setStatus(MainWindow& w, std::string text) {
  w.status.set(std::move(text));
  if (w.hwnd) InvalidateRect(w.hwnd, nullptr, TRUE);
}

void paintStatusScreen(MainWindow& w) {
  PaintScope paint(w.hwnd);
  const HDC dc = paint.dc();
  RECT client{};
  GetClientRect(w.hwnd, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(w.background.get()));

  // A new font each paint, so the size follows the window after a rotation.
  const UniqueGdi font(CreateFontW(-statusFontPx(client.bottom), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
  const SelectScope selected(dc, font.get());
  SetTextColor(dc, kTextColour);
  SetBkMode(dc, TRANSPARENT);

  std::wstring text = wide(statusScreenText(w.status.get()));
  const int length = static_cast<int>(text.size());
  RECT measured = client;
  DrawTextW(dc, text.data(), length, &measured, kMeasureFlags);
  client.top = statusTextTop(client.bottom, measured.bottom - measured.top);
  DrawTextW(dc, text.data(), length, &client, kDrawFlags);
}

}  // namespace tovira
