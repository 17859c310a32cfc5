// Presses keys on a Wayland desktop through KWin's fake-input protocol, as a
// keyboard would: wayland_fake_keys CODE... where each CODE is a Linux input key
// code (F6 is 64, F7 is 65) pressed and let go; CODE:N presses it N times before
// letting go, as a held key repeats. Ends when the compositor has taken every event.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;

void globalAdded(void* /*data*/, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}

void globalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_fake_keys: no Wayland display\n");
    return 2;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (fake_input == nullptr) {
    std::fprintf(stderr, "wayland_fake_keys: the compositor offers no fake input\n");
    return 2;
  }
  org_kde_kwin_fake_input_authenticate(fake_input, "tressel tests", "press keys");
  for (int i = 1; i < argc; ++i) {
    char* rest = nullptr;
    const unsigned long code = std::strtoul(argv[i], &rest, 10);
    const unsigned long presses = *rest == ':' ? std::strtoul(rest + 1, nullptr, 10) : 1;
    for (unsigned long press = 0; press < presses; ++press) {
      org_kde_kwin_fake_input_keyboard_key(fake_input, static_cast<uint32_t>(code), 1);
    }
    org_kde_kwin_fake_input_keyboard_key(fake_input, static_cast<uint32_t>(code), 0);
  }
  wl_display_roundtrip(display);
  org_kde_kwin_fake_input_destroy(fake_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
