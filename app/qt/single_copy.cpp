#include "app/qt/single_copy.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QCryptographicHash>
#include <QThread>

namespace ck {
namespace {

constexpr int kConnectMs = 2000;

struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The name in the abstract namespace: a leading zero byte, then the name's
// bytes and nothing more (the length says where it ends).
std::optional<AbstractAddress> address_of(const QString& name) {
  const QByteArray bytes = name.toUtf8();
  AbstractAddress a;
  if (static_cast<std::size_t>(bytes.size()) + 1 > sizeof a.address.sun_path) return std::nullopt;
  a.address.sun_family = AF_UNIX;
  std::copy(bytes.begin(), bytes.end(), a.address.sun_path + 1);
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(bytes.size()));
  return a;
}

// The abstract namespace has no permissions: any user of the machine may
// hold the name or connect to it. Only our own user counts, on either side.
bool peer_is_same_user(int socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

}  // namespace

SingleCopy::SingleCopy(const std::filesystem::path& program_folder)
    : name_(program_folder.empty() ? QString() : name_for(program_folder)) {}

SingleCopy::~SingleCopy() {
  notifier_.reset();
  if (listener_ >= 0) ::close(listener_);
}

QString SingleCopy::name_for(const std::filesystem::path& program_folder) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(program_folder, ec);
  if (ec) folder = program_folder;
  const std::string& bytes = folder.native();
  const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(32);
  // The leading "/" is the name earlier versions held, so a copy of one and
  // of the other in one folder still find each other.
  return QStringLiteral("/vipcheckin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleCopy::claim() {
  // A folder that cannot be told has no name to guard it: a name made up for
  // it would be another folder's guard. Unguarded, as when the guard cannot
  // be set up.
  if (name_.isEmpty()) return true;
  // Two copies started at the same moment may both miss each other's
  // listener and race for the name; the loser finds the winner on the next
  // round.
  for (int round = 0; round < 5; ++round) {
    if (ask_running_copy()) return false;
    if (listen()) return true;
    if (errno != EADDRINUSE) return true;
    QThread::msleep(20);
  }
  return true;
}

bool SingleCopy::listen() {
  const auto a = address_of(name_);
  if (!a) {
    errno = ENAMETOOLONG;
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a->address), a->length) != 0 || ::listen(fd, 16) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  listener_ = fd;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { answer_connections(); });
  return true;
}

void SingleCopy::answer_connections() {
  // Another user's connection is closed unanswered: only a later start of
  // our own brings the window forward.
  bool asked = false;
  for (int c; (c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    asked = asked || peer_is_same_user(c);
    ::close(c);
  }
  if (asked) bring_window_to_front();
}

bool SingleCopy::ask_running_copy() {
  const auto a = address_of(name_);
  if (!a) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A listener whose queue is full makes connect wait, at most this long.
  const timeval limit{kConnectMs / 1000, (kConnectMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Connecting is the whole request: the running copy shows its window.
  const bool ours =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&a->address), a->length) == 0 && peer_is_same_user(fd);
  ::close(fd);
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
