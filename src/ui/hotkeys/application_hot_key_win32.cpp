// System-wide hot keys on Windows: RegisterHotKey on the thread's message queue,
// WM_HOTKEY seen through Qt's native event filter.

#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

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

class Win32ApplicationHotKey final : public ApplicationHotKey, public QAbstractNativeEventFilter {
 public:
  Win32ApplicationHotKey(HotKeyCode key, QObject* parent)
      : ApplicationHotKey(key, parent), m_id(nextHotKeyId()) {
    // No window: WM_HOTKEY is posted to this thread's queue, which every message
    // loop of the thread (modal dialogs included) pumps. Key repeats are reported
    // (no MOD_NOREPEAT). Fails when another program holds the key: stay silent.
    if (RegisterHotKey(nullptr, m_id, 0, virtualKeyOf(key)) == 0) {
      return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    setRegistered(true);
  }

  ~Win32ApplicationHotKey() override {
    if (registered()) {
      if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
      }
      UnregisterHotKey(nullptr, m_id);
    }
  }

  Win32ApplicationHotKey(const Win32ApplicationHotKey&) = delete;
  Win32ApplicationHotKey& operator=(const Win32ApplicationHotKey&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message,
                         qintptr* /*result*/) override {
    if (event_type != QByteArrayLiteral("windows_generic_MSG")) {
      return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_HOTKEY || msg->hwnd != nullptr ||
        static_cast<int>(msg->wParam) != m_id) {
      return false;
    }
    // Queued, so that a handler that opens a modal dialog does not run inside the
    // platform's event dispatch.
    QMetaObject::invokeMethod(this, &ApplicationHotKey::hotKey, Qt::QueuedConnection);
    return true;
  }

 private:
  int m_id;
};

}  // namespace

std::unique_ptr<ApplicationHotKey> registerApplicationHotKey(HotKeyCode key, QObject* parent) {
  return std::make_unique<Win32ApplicationHotKey>(key, parent);
}

}  // namespace tressel::ui
