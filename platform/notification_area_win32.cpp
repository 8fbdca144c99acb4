// The notification area on Windows: one icon with a balloon, owned by a
// message-only window (never shown, never in the taskbar), kept up by a
// message loop of its own.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "platform/code_page_win32.h"
#include "platform/notification_area.h"

namespace platform {
namespace {

// The message the shell sends about the icon and its balloon.
constexpr UINT kIconMessage = WM_APP + 1;

// Set by the window once the notice need not be kept up any longer.
struct Keeping {
  bool over = false;
};

LRESULT CALLBACK NoticeWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* keeping = reinterpret_cast<Keeping*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (keeping && message == WM_CLOSE) {
    keeping->over = true;
    return 0;
  }
  if (keeping && message == kIconMessage) {
    // The event is the low word of l, with NOTIFYICON_VERSION_4 and without.
    const UINT event = LOWORD(l);
    if (event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK || event == NIN_BALLOONHIDE)
      keeping->over = true;
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// text into field (size WCHARs), as much as fits with its null, through
// lstrcpynW: under Wine, whose relay trace shows the text of each such
// copy (up to about 200 characters) but not the texts inside the notice's
// structure, a test can read what was shown.
template <std::size_t size>
void CopyInto(WCHAR (&field)[size], const std::string& text) {
  lstrcpynW(field, win32::WideFromUtf8(text).c_str(), static_cast<int>(size));
}

// body into szInfo one line at a time, each with its line break, so that
// the trace shows every line whole.
void CopyBody(NOTIFYICONDATAW& data, const std::string& body) {
  constexpr std::size_t kSize = ARRAYSIZE(data.szInfo);
  std::size_t at = 0, start = 0;
  while (start <= body.size() && at + 1 < kSize) {
    std::size_t end = body.find('\n', start);
    end = end == std::string::npos ? body.size() : end + 1;
    const std::wstring line =
        win32::WideFromUtf8(std::string_view(body).substr(start, end - start));
    lstrcpynW(data.szInfo + at, line.c_str(), static_cast<int>(kSize - at));
    at += std::min(line.size(), kSize - 1 - at);
    if (end == body.size()) break;
    start = end;
  }
}

// Takes the messages of this thread until the notice is over or the
// deadline has passed.
void KeepUp(const Keeping& keeping, ULONGLONG deadline) {
  while (!keeping.over) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace

bool ShowAreaNotice(const AreaNotice& notice, std::chrono::milliseconds longest) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = NoticeWindow;
  window_class.hInstance = instance;
  window_class.lpszClassName = kAreaNoticeWindowClass;
  // A second notice of the process finds the class made.
  if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  const HWND window = CreateWindowExW(0, kAreaNoticeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, instance, nullptr);
  if (!window) return false;
  Keeping keeping;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&keeping));

  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  data.uFlags = NIF_ICON | NIF_TIP | NIF_INFO | NIF_MESSAGE;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WARNING));
  // The program's beeps are its sound.
  data.dwInfoFlags = NIIF_WARNING | NIIF_NOSOUND;
  CopyInto(data.szTip, notice.tip);
  CopyInto(data.szInfoTitle, notice.title);
  CopyBody(data, notice.body);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(longest.count());
  const bool shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (shown) {
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    KeepUp(keeping, deadline);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  return shown;
}

}  // namespace platform
