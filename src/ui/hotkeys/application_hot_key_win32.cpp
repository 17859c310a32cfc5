// System-wide hot keys on Windows: RegisterHotKey on a hidden message-only window
// of the backend's own.
//
// A registration without a window posts WM_HOTKEY to the thread's queue, and the
// native modal loops of the system's file dialog and folder browser drop thread
// messages. A message for a window is dispatched to its window procedure by every
// message loop of the thread, so the keys keep working while those dialogs are open.

#include <windows.h>
#include <QMetaObject>

#include <atomic>
#include <memory>

#include "ui/hotkeys/application_hot_key.h"

namespace tressel::ui {
namespace {

UINT virtualKeyOf(HotKeyCode key) {
  return key == HotKeyCode::F6 ? VK_F6 : VK_F7;
}

// Registration ids of an application lie in 0x0000..0xBFFF.
int nextHotKeyId() {
  static std::atomic<int> next{1};
  return next++;
}

class Win32ApplicationHotKey final : public ApplicationHotKey {
 public:
  Win32ApplicationHotKey(HotKeyCode key, QObject* parent)
      : ApplicationHotKey(key, parent), m_id(nextHotKeyId()) {
    m_window = CreateWindowExW(0, windowClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window == nullptr) {
      return;
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Key repeats are reported (no MOD_NOREPEAT). Fails when another program holds
    // the key: stay silent.
    if (RegisterHotKey(m_window, m_id, 0, virtualKeyOf(key)) != 0) {
      setRegistered(true);
    }
  }

  ~Win32ApplicationHotKey() override {
    if (m_window == nullptr) {
      return;
    }
    if (registered()) {
      UnregisterHotKey(m_window, m_id);
    }
    DestroyWindow(m_window);
  }

  Win32ApplicationHotKey(const Win32ApplicationHotKey&) = delete;
  Win32ApplicationHotKey& operator=(const Win32ApplicationHotKey&) = delete;

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
    if (message == WM_HOTKEY) {
      auto* self =
          reinterpret_cast<Win32ApplicationHotKey*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (self != nullptr && static_cast<int>(wParam) == self->m_id) {
        // Queued, so that a handler that opens a modal dialog does not run inside
        // the window procedure.
        QMetaObject::invokeMethod(self, &ApplicationHotKey::hotKey, Qt::QueuedConnection);
        return 0;
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // The class of the backend's windows, registered once for the process.
  static LPCWSTR windowClass() {
    static const ATOM atom = [] {
      WNDCLASSEXW description{};
      description.cbSize = sizeof description;
      description.lpfnWndProc = &windowProcedure;
      description.hInstance = GetModuleHandleW(nullptr);
      description.lpszClassName = L"TresselHotKeyWindow";
      return RegisterClassExW(&description);
    }();
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom));
  }

  int m_id;
  HWND m_window = nullptr;
};

}  // namespace

std::unique_ptr<ApplicationHotKey> registerApplicationHotKey(HotKeyCode key, QObject* parent) {
  return std::make_unique<Win32ApplicationHotKey>(key, parent);
}

}  // namespace tressel::ui
