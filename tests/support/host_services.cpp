/*
 * On Windows, HostService opens one loopback TCP connection to the port named in
 * CK_HOST_HELPER_PORT. It sends the command as one line and splits the one-line answer into words.
 * Any failure, or an answer starting with "ERROR", leaves the reply empty, so ok() is false. The
 * socket stays open until destruction. host_path maps a Linux path onto the Z: drive. On other
 * platforms, every request fails and paths are unchanged.
 */
#include "tests/support/host_services.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#endif

#include <cstdlib>
#include <sstream>

namespace ck::testing {

#ifdef _WIN32

HostService::HostService(const std::string& command) {
  const char* port = std::getenv("CK_HOST_HELPER_PORT");
  if (!port) return;
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return;
  // Stored before connect, so the destructor closes the socket even when a later step fails.
  socket_ = static_cast<long long>(s);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
  const std::string line = command + "\n";
  if (::send(s, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) return;
  std::string answer;
  char c;
  while (::recv(s, &c, 1, 0) == 1 && c != '\n') answer += c;
  std::istringstream words(answer);
  for (std::string w; words >> w;) reply_.push_back(w);
  if (!reply_.empty() && reply_[0] == "ERROR") reply_.clear();
}

HostService::~HostService() {
  if (socket_ >= 0) ::closesocket(static_cast<SOCKET>(socket_));
}

std::string host_path(const std::string& unix_path) {
  // Example: "/tmp/a" becomes "Z:\tmp\a".
  std::string out = "Z:" + unix_path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

#else

HostService::HostService(const std::string&) {}
HostService::~HostService() = default;
std::string host_path(const std::string& unix_path) { return unix_path; }

#endif

}  // namespace ck::testing
