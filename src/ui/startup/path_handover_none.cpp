// No hand-over where the program has neither local sockets nor named pipes: no window
// listens, and every start opens a window of its own.
#include "ui/startup/single_instance.h"

namespace tressel::ui {

struct PathHandoverServer::Listener {};

PathHandoverServer::PathHandoverServer(const QString& name) : m_name(name) {}

PathHandoverServer::~PathHandoverServer() = default;

std::unique_ptr<PathHandoverServer> PathHandoverServer::listen(const QString&) {
  return nullptr;
}

Handover handPathsOver(const QString&, std::span<const std::string>) {
  return Handover::kNoWindow;
}

}  // namespace tressel::ui
