#pragma once

#include <memory>

#include "ui/hotkeys/application_hot_key.h"

class QObject;

namespace tressel::ui {

// The backends registerApplicationHotKey() chooses between on Linux.
std::unique_ptr<ApplicationHotKey> makeX11ApplicationHotKey(HotKeyCode key, QObject* parent);
std::unique_ptr<ApplicationHotKey> makePortalApplicationHotKey(HotKeyCode key, QObject* parent);

}  // namespace tressel::ui
