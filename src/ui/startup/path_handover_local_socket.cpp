// The hand-over over a local socket: a Unix domain socket in the session's private
// folder, or a named pipe that only the user reaches.
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstddef>
#include <optional>

#include "core/startup/path_handover.h"
#include "platform/process_start.h"
#include "ui/startup/single_instance.h"

namespace tressel::ui {

namespace {

// A running window answers between the blocks of a copy and inside its notices,
// but not while it lists a large tree: the start waits that long for its answer.
constexpr int kConnectTimeoutMs = 5'000;
constexpr int kAnswerTimeoutMs = 120'000;

// Reads one message from one connection, then answers it or drops it.
class HandoverConnection final : public QObject {
 public:
  HandoverConnection(QLocalSocket* socket, PathHandoverServer& server)
      : QObject(socket), m_socket(socket), m_server(server) {
    m_socket->setReadBufferSize(static_cast<qint64>(core::kHandoverMaxBodyBytes));
    connect(m_socket, &QLocalSocket::readyRead, this, &HandoverConnection::read);
    connect(m_socket, &QLocalSocket::disconnected, m_socket, &QObject::deleteLater);
    QTimer::singleShot(PathHandoverServer::kMessageTimeoutMs, this, [this] { drop(); });
    read();
  }

 private:
  void read() {
    if (m_done) {
      return;
    }
    if (!m_bodyLength) {
      if (m_socket->bytesAvailable() < static_cast<qint64>(core::kHandoverLengthBytes)) {
        return;
      }
      std::byte length[core::kHandoverLengthBytes];
      m_socket->read(reinterpret_cast<char*>(length), sizeof length);
      m_bodyLength = core::HandoverBodyLength(length);
      if (!m_bodyLength) {
        drop();
        return;
      }
    }
    m_body += m_socket->read(static_cast<qint64>(*m_bodyLength) - m_body.size());
    if (static_cast<std::size_t>(m_body.size()) < *m_bodyLength) {
      return;
    }
    if (m_socket->bytesAvailable() > 0) {
      drop();  // more than one message
      return;
    }
    const std::optional<std::vector<std::string>> paths = core::HandoverPaths(
        std::string_view(m_body.constData(), static_cast<std::size_t>(m_body.size())));
    if (!paths) {
      drop();
      return;
    }
    m_done = true;
    // Asked while the start waits for its answer, before it can end.
    const std::optional<std::int64_t> started = platform::StartOfPeer(m_socket->socketDescriptor());
    m_socket->write(&core::kHandoverTaken, 1);
    m_socket->flush();
    m_socket->disconnectFromServer();
    // Told after the answer: taking them may open notices of their own.
    emit m_server.pathsHandedOver(*paths, started);
  }

  void drop() {
    if (m_done) {
      return;
    }
    m_done = true;
    m_socket->abort();
    m_socket->deleteLater();
  }

  QLocalSocket* m_socket;
  PathHandoverServer& m_server;
  std::optional<std::size_t> m_bodyLength;
  QByteArray m_body;
  bool m_done = false;
};

bool someoneListens(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  const bool listens = probe.waitForConnected(kConnectTimeoutMs);
  probe.abort();
  return listens;
}

}  // namespace

struct PathHandoverServer::Listener {
  QLocalServer server;
};

PathHandoverServer::PathHandoverServer(const QString& name)
    : m_name(name), m_listener(std::make_unique<Listener>()) {
  QLocalServer& server = m_listener->server;
  server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server, &QLocalServer::newConnection, this, [this, &server] {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
      new HandoverConnection(socket, *this);
    }
  });
}

PathHandoverServer::~PathHandoverServer() = default;

std::unique_ptr<PathHandoverServer> PathHandoverServer::listen(const QString& name) {
  if (name.isEmpty()) {
    return nullptr;
  }
  // Qt makes the socket under another name and renames it into place, over whatever
  // is there: a live window's socket is never taken, a dead one's is.
  if (someoneListens(name)) {
    return nullptr;
  }
  QLocalServer::removeServer(name);
  std::unique_ptr<PathHandoverServer> handover(new PathHandoverServer(name));
  return handover->m_listener->server.listen(name) ? std::move(handover) : nullptr;
}

Handover handPathsOver(const QString& name, std::span<const std::string> paths) {
  const std::optional<std::string> frame = core::HandoverFrame(paths);
  if (name.isEmpty() || !frame) {
    return Handover::kNoWindow;
  }
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return Handover::kNoWindow;
  }
  socket.write(frame->data(), static_cast<qint64>(frame->size()));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) {
      return Handover::kUnanswered;
    }
  }
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kAnswerTimeoutMs)) {
      return Handover::kUnanswered;
    }
  }
  char answer = 0;
  socket.read(&answer, 1);
  return answer == core::kHandoverTaken ? Handover::kTaken : Handover::kUnanswered;
}

}  // namespace tressel::ui
