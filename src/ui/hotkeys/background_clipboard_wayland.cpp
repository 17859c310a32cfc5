// The clipboard read without the keyboard focus on Wayland, through the
// data-control protocol (its description: protocols/data-control-v1.xml), over a
// connection of our own beside Qt's, also when Qt runs through Xwayland.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data-control-v1-client-protocol.h"
#include "ui/hotkeys/background_clipboard.h"
#include "ui/hotkeys/hot_key_backend.h"

namespace tressel::ui {
namespace {

// As long as Qt waits for an X11 clipboard owner: an owner that never writes
// gives an empty text, not a window that hangs.
constexpr std::chrono::milliseconds kOwnerDeadline{5000};

bool startsWithNoCase(const std::string& text, const char* prefix) {
  return QString::fromStdString(text).startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The charset a text/plain format names; "" for text/plain itself, nullopt for any
// other format.
std::optional<std::string> plainTextCharset(const std::string& mimeType) {
  if (mimeType == "text/plain") {
    return std::string();
  }
  if (!startsWithNoCase(mimeType, "text/plain;")) {
    return std::nullopt;
  }
  // 11 is the length of "text/plain;": "text/plain; charset=UTF-8" leaves "charset=UTF-8" after
  // the trim. Only a charset directly after the type counts, so "text/plain;format=flowed" is
  // refused.
  const QString parameters = QString::fromStdString(mimeType).mid(11).trimmed();
  if (!parameters.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
    return std::nullopt;
  }
  // 8 is the length of "charset=". Quotes go and the case is lowered because text() compares the
  // result with "utf-8" exactly.
  QString charset = parameters.mid(8).trimmed();
  charset.remove(QLatin1Char('"'));
  return charset.toLower().toStdString();
}

// Events reach the static callbacks only while a roundtrip dispatches them, on the calling thread.
// The callbacks keep m_offers and m_selection current, and text() reads from these after its own
// roundtrip.
class DataControlClipboard {
 public:
  DataControlClipboard() = default;
  // Null where the session has no Wayland display or the compositor no
  // data-control.
  static std::unique_ptr<DataControlClipboard> connect() {
    auto clipboard = std::make_unique<DataControlClipboard>();
    if (!clipboard->setUp()) {
      return nullptr;
    }
    return clipboard;
  }

  // setUp() can stop at any step, hence the null checks. The proxies go before the display they
  // belong to; the current selection is a key of m_offers, so the loop covers it.
  ~DataControlClipboard() {
    for (auto& [offer, formats] : m_offers) {
      zwlr_data_control_offer_v1_destroy(offer);
    }
    if (m_device != nullptr) {
      zwlr_data_control_device_v1_destroy(m_device);
    }
    if (m_manager != nullptr) {
      zwlr_data_control_manager_v1_destroy(m_manager);
    }
    if (m_seat != nullptr) {
      wl_seat_destroy(m_seat);
    }
    if (m_registry != nullptr) {
      wl_registry_destroy(m_registry);
    }
    if (m_display != nullptr) {
      wl_display_disconnect(m_display);
    }
  }

  DataControlClipboard(const DataControlClipboard&) = delete;
  DataControlClipboard& operator=(const DataControlClipboard&) = delete;

  std::string text() {
    // Whatever the compositor said since the last read, the current owner first.
    if (wl_display_roundtrip(m_display) < 0 || m_selection == nullptr) {
      return {};
    }
    const std::vector<std::string>& formats = m_offers[m_selection];
    // UTF-8 first, then text/plain, then text in another charset.
    std::optional<std::string> chosen;
    std::string charset;
    // Starts above each real rank (0 to 2), so the first plain-text format is taken. The strict
    // comparison keeps the earlier of two equals: iso-8859-1, text/plain, utf-8 in that order take
    // the rank from 4 to 2, 1 and 0.
    int rank = 4;
    for (const std::string& format : formats) {
      const std::optional<std::string> named = plainTextCharset(format);
      if (!named) {
        continue;
      }
      const int formatRank = *named == "utf-8" ? 0 : named->empty() ? 1 : 2;
      if (formatRank < rank) {
        rank = formatRank;
        chosen = format;
        charset = *named;
      }
    }
    if (!chosen) {
      return {};
    }
    const std::optional<QByteArray> bytes = receive(*chosen);
    if (!bytes) {
      return {};
    }
    // Text without a named charset is passed on as if it were UTF-8 already.
    if (charset.empty() || charset == "utf-8") {
      return bytes->toStdString();
    }
    QStringDecoder decoder(charset.c_str());
    if (!decoder.isValid()) {
      return {};
    }
    const QString decoded = decoder.decode(*bytes);
    return decoded.toUtf8().toStdString();
  }

 private:
  bool setUp() {
    m_display = wl_display_connect(nullptr);
    if (m_display == nullptr) {
      return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // This roundtrip returns once the compositor has announced its globals, so globalAdded has
    // filled both members by now if they exist.
    if (wl_display_roundtrip(m_display) < 0 || m_seat == nullptr || m_manager == nullptr) {
      return false;
    }
    m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
    zwlr_data_control_device_v1_add_listener(m_device, &kDeviceListener, this);
    // The device's first events name the current owner.
    return wl_display_roundtrip(m_display) >= 0;
  }

  // The owner's bytes in `format`; nullopt if it wrote nothing in time.
  std::optional<QByteArray> receive(const std::string& format) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return std::nullopt;
    }
    zwlr_data_control_offer_v1_receive(m_selection, format.c_str(), fds[1]);
    // libwayland has duplicated the descriptor for the request. Our copy must be closed, or read()
    // would never see the end of the data.
    close(fds[1]);
    // Nothing else sends the buffered request here; without the flush the owner would not hear of
    // it and poll() would run into the deadline.
    wl_display_flush(m_display);
    QByteArray bytes;
    // One deadline covers the whole transfer, not each block: after 3200 ms, poll() may wait 1800
    // ms more.
    const auto deadline = std::chrono::steady_clock::now() + kOwnerDeadline;
    bool ended = false;
    while (!ended) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{fds[0], POLLIN, 0};
      // Clamped at 0, because poll() takes a negative timeout as "wait forever".
      const int ready = poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        break;
      }
      char block[8192];
      const ssize_t got = read(fds[0], block, sizeof block);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      // 0 is the end of the data and the only complete outcome; a negative count is a read error.
      if (got <= 0) {
        ended = got == 0;
        break;
      }
      bytes.append(block, static_cast<qsizetype>(got));
    }
    close(fds[0]);
    // A transfer cut off by the deadline or an error is dropped whole, while an owner that closes
    // at once without writing gives empty bytes.
    if (!ended) {
      return std::nullopt;
    }
    return bytes;
  }

  // Erasing first makes sure an offer is destroyed once only; null and offers already gone are
  // ignored.
  void forget(zwlr_data_control_offer_v1* offer) {
    if (offer != nullptr && m_offers.erase(offer) > 0) {
      zwlr_data_control_offer_v1_destroy(offer);
    }
  }

  static void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version) {
    auto* self = static_cast<DataControlClipboard*>(data);
    const std::string named(interface);
    if (named == wl_seat_interface.name && self->m_seat == nullptr) {
      self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (named == zwlr_data_control_manager_v1_interface.name && self->m_manager == nullptr) {
      // Binding above the announced version is a protocol error, and kDeviceListener handles the
      // events up to version 2: 1 stays 1, 3 becomes 2.
      self->m_manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
          registry, name, &zwlr_data_control_manager_v1_interface, std::min<uint32_t>(version, 2)));
    }
  }
  // Does nothing, but must exist: libwayland aborts on an event whose listener entry is null.
  static void globalRemoved(void*, wl_registry*, uint32_t) {}

  static void dataOffer(void* data, zwlr_data_control_device_v1*,
                        zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // Creates the entry even if no format follows, so that forget() finds the offer. The listener
    // is attached right here because the format events come next.
    self->m_offers[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &kOfferListener, self);
  }
  static void selection(void* data, zwlr_data_control_device_v1*,
                        zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // A new selection makes the previous offer useless, so it is freed before the pointer is
    // replaced. A null offer means an empty clipboard.
    if (self->m_selection != offer) {
      self->forget(self->m_selection);
    }
    self->m_selection = offer;
  }
  static void finished(void* data, zwlr_data_control_device_v1* device) {
    auto* self = static_cast<DataControlClipboard*>(data);
    self->forget(self->m_selection);
    self->m_selection = nullptr;
    // The device is dead after this event. Clearing m_device keeps the destructor from destroying
    // it twice, and with no selection text() gives an empty text.
    zwlr_data_control_device_v1_destroy(device);
    self->m_device = nullptr;
  }
  // The primary selection (middle click) is not the clipboard.
  static void primarySelection(void* data, zwlr_data_control_device_v1*,
                               zwlr_data_control_offer_v1* offer) {
    // This offer came through dataOffer too, so it has to be freed here or m_offers would grow
    // with each middle-click selection.
    auto* self = static_cast<DataControlClipboard*>(data);
    if (offer != self->m_selection) {
      self->forget(offer);
    }
  }
  static void offerFormat(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType) {
    auto* self = static_cast<DataControlClipboard*>(data);
    self->m_offers[offer].emplace_back(mimeType);
  }

  // libwayland keeps a pointer to the listener, so these tables are static; their entries follow
  // the order of the events in the protocol.
  static constexpr wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};
  static constexpr zwlr_data_control_device_v1_listener kDeviceListener = {
      dataOffer, selection, finished, primarySelection};
  static constexpr zwlr_data_control_offer_v1_listener kOfferListener = {offerFormat};

  wl_display* m_display = nullptr;
  wl_registry* m_registry = nullptr;
  wl_seat* m_seat = nullptr;
  zwlr_data_control_manager_v1* m_manager = nullptr;
  zwlr_data_control_device_v1* m_device = nullptr;
  // Null while the clipboard is empty; otherwise also a key of m_offers, which governs its
  // lifetime.
  zwlr_data_control_offer_v1* m_selection = nullptr;
  std::unordered_map<zwlr_data_control_offer_v1*, std::vector<std::string>> m_offers;
};

// Made at the first use, in Wayland sessions only; null where there is no way.
DataControlClipboard* sessionClipboard() {
  // A failed connection is remembered as well: the null stays for the rest of the process, without
  // another try.
  static const std::unique_ptr<DataControlClipboard> clipboard =
      hotKeyBackendOfThisSession() == HotKeyBackend::Portal ? DataControlClipboard::connect()
                                                            : nullptr;
  return clipboard.get();
}

}  // namespace

std::optional<std::string> backgroundClipboardText() {
  DataControlClipboard* clipboard = sessionClipboard();
  if (clipboard == nullptr) {
    return std::nullopt;
  }
  // A failed read gives an empty text, not nullopt, so the caller does not turn to Qt's clipboard
  // because of it.
  return clipboard->text();
}

bool backgroundClipboardAvailable() {
  // The first call may connect and wait for the compositor; later ones only look at the stored
  // pointer.
  return sessionClipboard() != nullptr;
}

}  // namespace tressel::ui
