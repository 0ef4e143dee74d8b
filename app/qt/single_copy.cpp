#include "app/qt/single_copy.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QThread>

namespace ck {
namespace {

constexpr int kConnectMs = 2000;

// The abstract namespace has no permissions: any user of the machine may
// hold the name or connect to it. Only our own user counts, on either side.
bool peer_is_same_user(const QLocalSocket& socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
    return false;
  return credentials.uid == ::getuid();
}

}  // namespace

SingleCopy::SingleCopy(const std::filesystem::path& program_folder)
    : name_(program_folder.empty() ? QString() : name_for(program_folder)) {
  server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
    // Another user's connection is closed unanswered: only a later start of
    // our own brings the window forward.
    bool asked = false;
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      asked = asked || peer_is_same_user(*socket);
      socket->close();
      socket->deleteLater();
    }
    if (asked) bring_window_to_front();
  });
}

QString SingleCopy::name_for(const std::filesystem::path& program_folder) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(program_folder, ec);
  if (ec) folder = program_folder;
  const std::string& bytes = folder.native();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                               QCryptographicHash::Sha256)
          .toHex()
          .left(32);
  // An absolute name, so Qt does not put the temporary folder (which may
  // differ between two starts) in front of it.
  return QStringLiteral("/vipcheckin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleCopy::claim() {
  // A folder that cannot be told has no name to guard it: a name made up for
  // it would be another folder's guard. Unguarded, as when the guard cannot
  // be set up.
  if (name_.isEmpty()) return true;
  // Two copies started at the same moment may both miss each other's server
  // and race for the name; the loser finds the winner on the next round.
  for (int round = 0; round < 5; ++round) {
    if (ask_running_copy()) return false;
    if (server_.listen(name_)) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return true;
    QThread::msleep(20);
  }
  return true;
}

bool SingleCopy::ask_running_copy() {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name_, QIODevice::ReadWrite);
  if (!socket.waitForConnected(kConnectMs)) return false;
  // Connecting is the whole request: the running copy shows its window.
  const bool ours = peer_is_same_user(socket);
  socket.disconnectFromServer();
  return ours;
}

void SingleCopy::bring_window_to_front() {
  if (!window_) return;
  if (window_->isMinimized()) {
    window_->showNormal();
  } else {
    window_->show();
  }
  window_->raise();
  window_->activateWindow();
}

}  // namespace ck
