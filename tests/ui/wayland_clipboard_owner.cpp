// Owns the Wayland clipboard as another program would, through the data-control
// protocol: wayland_clipboard_owner FORMAT... offers the bytes read from standard
// input in exactly those formats, says OWNED once the compositor has the offer, and
// serves every read until another program takes the clipboard.
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "data-control-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* manager = nullptr;
// Filled completely before the offer is made, then read by each send.
std::string bytes;
bool cancelled = false;

void globalAdded(void* /*data*/, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t /*version*/) {
  const std::string named(interface);
  // The null check keeps the first seat when the compositor announces several.
  if (named == wl_seat_interface.name && seat == nullptr) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (named == zwlr_data_control_manager_v1_interface.name && manager == nullptr) {
    manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
  }
}

// Has nothing to do but must exist: libwayland aborts when an event arrives for a null listener
// entry.
void globalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

// Serves one read. The same bytes go out whichever offered format was asked for.
void send(void* /*data*/, zwlr_data_control_source_v1* /*source*/, const char* /*format*/,
          int32_t fd) {
  size_t written = 0;
  while (written < bytes.size()) {
    // A write may take part of the data: if 4096 of 10000 bytes go first, the next call starts at
    // offset 4096 with 5904 left.
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count <= 0) {
      break;
    }
    written += static_cast<size_t>(count);
  }
  // The descriptor belongs to this side once received, and the reader sees the end of the data
  // only when it is closed.
  close(fd);
}

void cancel(void* /*data*/, zwlr_data_control_source_v1* /*source*/) {
  // Only sets a flag, because this runs inside dispatch; main destroys the source after its loop.
  cancelled = true;
}

const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};
const zwlr_data_control_source_v1_listener kSourceListener = {send, cancel};

}  // namespace

int main(int argc, char** argv) {
  // Reads to end of file, so the caller must close its end of the input before anything is
  // offered. Blanks and NUL bytes are kept.
  bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_clipboard_owner: no Wayland display\n");
    return 2;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  // The globals arrive as events; without this round trip both pointers would still be null below.
  wl_display_roundtrip(display);
  if (seat == nullptr || manager == nullptr) {
    std::fprintf(stderr, "wayland_clipboard_owner: the compositor offers no data-control\n");
    return 2;
  }
  zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
  zwlr_data_control_source_v1_add_listener(source, &kSourceListener, nullptr);
  // The formats must be named before the source becomes the selection; the protocol forbids adding
  // them afterwards.
  for (int i = 1; i < argc; ++i) {
    zwlr_data_control_source_v1_offer(source, argv[i]);
  }
  zwlr_data_control_device_v1_set_selection(device, source);
  // Returns once the compositor has handled the requests sent before it, which is what makes OWNED
  // true.
  wl_display_roundtrip(display);
  std::printf("OWNED\n");
  std::fflush(stdout);
  // Dispatch blocks until events come and runs send and cancel from here; a negative result means
  // the connection failed.
  while (!cancelled && wl_display_dispatch(display) >= 0) {
  }
  zwlr_data_control_source_v1_destroy(source);
  zwlr_data_control_device_v1_destroy(device);
  wl_display_disconnect(display);
  return 0;
}
