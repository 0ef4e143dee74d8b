/*
 * Runs real servers on the loopback address for tests. An httplib server sends every method
 * through one catch-all handler, which records each request under a mutex and then answers from a
 * per-path Handler or with "ok". A RawServer's accept thread hands each connection to a worker
 * thread that runs the caller's Script over a RawConnection. A tinyproxy child process (on
 * Windows, a HostService reply) is read back through its log. Each destructor first signals stop,
 * then joins or reaps its threads or process before the sockets go. Recorded data is copied out
 * under the lock, so tests may read it while handlers still run.
 */
#include "tests/support/local_server.h"

#ifdef _WIN32
// It brings in winsock2.h, which must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include "tests/windows/mini_httplib.h"
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/ascii.h"
#include "tests/support/host_services.h"

#ifndef _WIN32
// Passed to posix_spawnp so tinyproxy starts with this test program's environment.
extern char** environ;
#endif

namespace ck::testing {
namespace {

using platform::equals_ignoring_ascii_case;

#ifdef _WIN32
// Windows sockets under the names the POSIX code uses.
constexpr int SOCK_CLOEXEC = 0;
// Windows has no SIGPIPE, so send needs no flag there.
constexpr int MSG_NOSIGNAL = 0;
using socklen_t = int;
using ssize_t = long long;
int close_socket(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
int poll(pollfd* fds, unsigned long n, int timeout) { return ::WSAPoll(fds, n, timeout); }
// The flags are ignored. INVALID_SOCKET becomes -1 so the shared `fd < 0` checks work on both
// platforms.
int accept4(int fd, sockaddr* addr, socklen_t* len, int) {
  const SOCKET s = ::accept(static_cast<SOCKET>(fd), addr, len);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
int open_socket() {
  // WSAStartup runs once per process through static local initialization; a failure is cached, so
  // every later call returns -1.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return -1;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
#else
int close_socket(int fd) { return ::close(fd); }
// SOCK_CLOEXEC keeps the socket from being inherited by the tinyproxy child spawned below.
int open_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif

int bound_socket(int* port) {
  int fd = open_socket();
  if (fd < 0) return -1;
#ifndef _WIN32
  // (On Windows this option would let a second server take the same port.)
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close_socket(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

// True only when a TCP connect succeeds, that is when something already listens on the port. Only
// the POSIX tinyproxy start uses it, hence maybe_unused.
[[maybe_unused]] bool port_accepts(int port) {
  int fd = open_socket();
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close_socket(fd);
  return ok;
}

}  // namespace

// Returns the first match, so a header sent with an empty value reads the same as a missing one;
// has_header tells them apart.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equals_ignoring_ascii_case(k, name)) return v;
  return {};
}

// Counts repeated lines, e.g. two "Accept" headers in any case give 2.
int RecordedRequest::header_count(std::string_view name) const {
  return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                        [&](const auto& h) { return equals_ignoring_ascii_case(h.first, name); }));
}

// The socket is closed at once, so the port is free only at that moment; it returns 0 when nothing
// could be bound.
int unused_port() {
  int port = 0;
  int fd = bound_socket(&port);
  if (fd >= 0) close_socket(fd);
  return port;
}

#ifndef _WIN32
const TlsFiles& tls_files() {
  // Built once per program, so a missing file is reported only in the first test that asks. Both
  // files must sit beside CK_TEST_CA_FILE under the names server.pem and server-key.pem.
  static const TlsFiles files = [] {
#ifdef CK_TEST_CA_FILE
    const std::filesystem::path folder = std::filesystem::path(CK_TEST_CA_FILE).parent_path();
    TlsFiles f{folder / "server.pem", folder / "server-key.pem"};
    if (!std::filesystem::exists(f.certificate) || !std::filesystem::exists(f.key))
      ADD_FAILURE() << "no test certificate in " << folder << " (scripts/make-test-ca.sh makes it)";
    return f;
#else
    ADD_FAILURE() << "this build trusts no test certificate authority: configure it with -DCK_TEST_CA_FILE, "
                     "as scripts/test.sh does";
    return TlsFiles{};
#endif
  }();
  return files;
}

const TlsFiles& untrusted_tls_files() {
  // Static so the folder and the generated files stay for the whole program, shared by every
  // untrusted server.
  static TempDir folder;
  static const TlsFiles files = [] {
    TlsFiles f{folder.path() / "cert.pem", folder.path() / "key.pem"};
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
        " -keyout '" +
        f.key.string() + "' -out '" + f.certificate.string() + "' >/dev/null 2>&1";
    // A failure is reported once, and the same paths are still returned.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl could not make a certificate";
    return f;
  }();
  return files;
}
#endif

// --- HttpServer -----------------------------------------------------------

struct HttpServer::Impl {
  // Held through the base type so an SSLServer fits as well.
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  // Guards requests and handlers, which the listener threads and the test thread share.
  mutable std::mutex mutex;
  std::vector<RecordedRequest> requests;
  std::map<std::string, Handler> handlers;
  // Windows: the Linux side's TLS front before the plain server.
  std::unique_ptr<HostService> tls_front;

  // Drops the REMOTE_/LOCAL_ entries httplib adds to its header map, so only what the client sent
  // is kept. The handler is copied out under the lock and called outside it, so a handler that
  // calls on() or requests() does not deadlock.
  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record;
    record.method = req.method;
    record.target = req.target;
    for (const auto& [k, v] : req.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
        record.headers.emplace_back(k, v);
    record.body = req.body;
    Handler handler;
    {
      std::lock_guard lock(mutex);
      requests.push_back(record);
      // Exact match on httplib's path, which has no query.
      if (auto it = handlers.find(req.path); it != handlers.end()) handler = it->second;
    }
    Reply reply;
    // The request is already recorded, so requests() shows it even while its handler is still
    // running.
    if (handler)
      reply = handler(record);
    else
      reply.body = "ok";
    res.status = reply.status;
    for (auto& [k, v] : reply.headers) res.headers.emplace(k, v);
    // Bodies above 1 MiB (1 << 20 bytes) are streamed. The shared_ptr keeps the string alive for
    // the provider, which may run after handle returns. Each call writes at most 64 KiB from
    // offset, e.g. a 3 MiB body goes out as 48 writes of 65536 bytes.
    if (reply.body.size() > (std::size_t{1} << 20)) {
      auto data = std::make_shared<std::string>(std::move(reply.body));
      res.set_content_provider(
          data->size(), reply.content_type, [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(data->data() + offset, std::min<std::size_t>(length, std::size_t{1} << 16));
          });
    } else {
      res.set_content(reply.body, reply.content_type.c_str());
    }
  }
};

HttpServer::HttpServer(Tls tls) : impl_(std::make_unique<Impl>()), tls_(tls != Tls::off) {
#ifdef _WIN32
  impl_->server = std::make_unique<httplib::Server>();
#else
  if (tls_) {
    const auto& files = tls == Tls::on ? tls_files() : untrusted_tls_files();
    impl_->server = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
#endif
  auto& s = *impl_->server;
  // The raw Impl pointer stays valid because the destructor stops and joins the server before
  // impl_ goes.
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
  s.Get(".*", handler);
  s.Post(".*", handler);
  s.Put(".*", handler);
  s.Delete(".*", handler);
  s.Options(".*", handler);
  s.Patch(".*", handler);
  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    ADD_FAILURE() << "the test server could not bind";
    return;
  }
  // s lives in impl_ until the destructor joins this thread.
  impl_->thread = std::thread([&s] { s.listen_after_bind(); });
  // Waits at most 500 × 2 ms, about 1 s, so the first request does not race the startup; it goes
  // on silently if the server never reports running.
  for (int i = 0; i < 500 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
#ifdef _WIN32
  if (tls_) {
    impl_->tls_front =
        std::make_unique<HostService>("TLS " + std::to_string(port_) + (tls == Tls::on ? "" : " 0 untrusted"));
    if (!impl_->tls_front->ok()) {
      ADD_FAILURE() << "no TLS front from the Linux side (run under scripts/wine-run.sh)";
      return;
    }
    // Clients then connect to the front's port, not to the plain server's.
    port_ = std::stoi(impl_->tls_front->reply()[0]);
  }
#endif
}

// stop must come before join, because listen_after_bind blocks until the server stops; after a
// failed bind no thread was started and joinable is false.
HttpServer::~HttpServer() {
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Replaces any earlier handler for the same path; may be called while the server runs.
void HttpServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[path] = std::move(handler);
}

std::string HttpServer::host() const {
#ifdef _WIN32
  // The test certificate the prefix trusts names localhost; the request
  // object checks the name and cannot be told to ignore it under Wine.
  if (tls_) return "localhost";
#endif
  return "127.0.0.1";
}

std::string HttpServer::origin() const {
  return std::string(tls_ ? "https" : "http") + "://" + host() + ":" + std::to_string(port_);
}

std::string HttpServer::url(std::string_view path_and_query) const { return origin() + std::string(path_and_query); }

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

RecordedRequest HttpServer::last_request() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.empty() ? RecordedRequest{} : impl_->requests.back();
}

std::size_t HttpServer::request_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

// --- RawServer ------------------------------------------------------------

RawConnection::RawConnection(int fd, const std::atomic<bool>* stopping, std::function<void(const std::string&)> record)
    : fd_(fd), stopping_(stopping), record_(std::move(record)) {}

RawConnection::~RawConnection() { close(); }

// Polls in 50 ms slices, so the stop flag is seen within about 50 ms; EINTR retries. Any reported
// event, hangup included, returns true, and the recv that follows then sees 0 or an error.
bool RawConnection::wait_readable() {
  while (!stopping_->load()) {
    pollfd p{};
    p.fd = fd_;
    p.events = POLLIN;
    int n = poll(&p, 1, 50);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

// Accumulates bytes in buffer_ until "\r\n\r\n", takes Content-Length (case-insensitive, last one
// wins, no chunked bodies) and reads until the body is complete. Only that request is removed from
// buffer_, so pipelined bytes wait for the next call. E.g. a 100-byte head with Content-Length: 5
// returns the first 105 bytes.
std::string RawConnection::read_request() {
  if (fd_ < 0) return {};
  auto fill = [&] {
    if (!wait_readable()) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t head_end;
  while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return {};
  // head_end now counts the blank line's 4 bytes.
  head_end += 4;
  std::size_t length = 0;
  std::istringstream lines(buffer_.substr(0, head_end));
  for (std::string line; std::getline(lines, line);) {
    auto colon = line.find(':');
    if (colon != std::string::npos && equals_ignoring_ascii_case(line.substr(0, colon), "Content-Length"))
      length = std::strtoul(line.c_str() + colon + 1, nullptr, 10);
  }
  while (buffer_.size() < head_end + length)
    if (!fill()) return {};
  std::string request = buffer_.substr(0, head_end + length);
  buffer_.erase(0, head_end + length);
  // Only complete requests are recorded; on peer close or stop "" is returned and partial bytes
  // stay in buffer_.
  if (record_) record_(request);
  return request;
}

// Loops over partial writes. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
// After close() it returns false, even for empty input.
bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd_ >= 0;
}

// Discards whatever the peer sends; ends on peer close, an error or stop.
void RawConnection::hold() {
  char chunk[4096];
  while (fd_ >= 0 && wait_readable())
    if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return;
}

// Can be called repeatedly; the destructor calls it too, so scripts may close early.
void RawConnection::close() {
  if (fd_ >= 0) close_socket(fd_);
  fd_ = -1;
}

// Backlog 64; the accept thread starts only once listening works.
RawServer::RawServer(Script script) : script_(std::move(script)) {
  listen_fd_ = bound_socket(&port_);
  if (listen_fd_ < 0 || ::listen(listen_fd_, 64) != 0) {
    ADD_FAILURE() << "the raw test server could not listen";
    return;
  }
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The acceptor is joined first so no new workers are added. Workers are then swapped out under the
// lock and joined outside it, because their record callback takes mutex_. The listening socket
// closes last.
RawServer::~RawServer() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  if (listen_fd_ >= 0) close_socket(listen_fd_);
}

// connections_ counts each accepted connection before its script runs. Each worker stays in
// workers_ until the destructor joins it.
void RawServer::accept_loop() {
  while (!stopping_) {
    pollfd p{};
    p.fd = listen_fd_;
    p.events = POLLIN;
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      RawConnection connection(fd, &stopping_, [this](const std::string& request) {
        std::lock_guard inner(mutex_);
        raw_requests_.push_back(request);
      });
      // The connection closes when the script returns, through RawConnection's destructor.
      script_(connection);
    });
  }
}

std::string RawServer::url(std::string_view path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path_and_query);
}

std::vector<std::string> RawServer::raw_requests() const {
  std::lock_guard lock(mutex_);
  return raw_requests_;
}

RawServer::Script RawServer::never_answer() {
  return [](RawConnection& c) {
    c.read_request();
    c.hold();
  };
}

// The response is copied into the script, so each connection sends the same bytes.
RawServer::Script RawServer::reply(std::string response) {
  return [response](RawConnection& c) {
    c.read_request();
    c.send(response);
    c.close();
  };
}

// E.g. a 10-byte response with piece 4 goes out as 4, 4 and 2 bytes with two gaps; substr trims
// the last piece. Stops early if a send fails.
RawServer::Script RawServer::dribble(std::string response, std::size_t piece, std::chrono::milliseconds gap) {
  return [response, piece, gap](RawConnection& c) {
    c.read_request();
    for (std::size_t at = 0; at < response.size(); at += piece) {
      if (at > 0) std::this_thread::sleep_for(gap);
      if (!c.send(std::string_view(response).substr(at, piece))) return;
    }
    c.close();
  };
}

// The filler is built once; the last piece is trimmed to what remains, e.g. body 10 with piece 4
// sends 4, 4 and 2. Stops early when the server stops or the peer stops reading.
RawServer::Script RawServer::stream(std::string head, std::uint64_t body_bytes, std::size_t piece,
                                    std::chrono::milliseconds gap) {
  return [head, body_bytes, piece, gap](RawConnection& c) {
    c.read_request();
    if (!c.send(head)) return;
    const std::string filler(piece, '9');
    for (std::uint64_t sent = 0; sent < body_bytes && !c.stopping(); sent += piece) {
      if (sent > 0 && gap.count() > 0) std::this_thread::sleep_for(gap);
      if (!c.send(std::string_view(filler).substr(
              0, static_cast<std::size_t>(std::min<std::uint64_t>(piece, body_bytes - sent)))))
        return;
    }
    c.close();
  };
}

// --- TinyProxy ------------------------------------------------------------

#ifdef _WIN32

TinyProxy::TinyProxy(std::string user, std::string password) : folder_(std::make_unique<TempDir>()) {
  service_ =
      std::make_unique<HostService>("PROXY " + (user.empty() ? "-" : user) + " " + (password.empty() ? "-" : password));
  // The reply must hold at least two lines: the port, then the log path.
  if (!service_->ok() || service_->reply().size() < 2) {
    ADD_FAILURE() << "no tinyproxy from the Linux side (run under scripts/wine-run.sh)";
    return;
  }
  port_ = std::stoi(service_->reply()[0]);
  log_ = host_path(service_->reply()[1]);
  // There is no local process; pid_ = 1 only makes running() true, and the default destructor
  // kills nothing.
  pid_ = 1;
}

TinyProxy::~TinyProxy() = default;

#else

// Up to 5 attempts, each on a fresh port: write the config, spawn "tinyproxy -d -c conf" with
// stdout and stderr in stdout.txt, then poll up to 250 × 20 ms (about 5 s) for a connect. A child
// that exits leads to the next attempt; a failed spawn stops at once.
TinyProxy::TinyProxy(std::string user, std::string password) : folder_(std::make_unique<TempDir>()) {
  log_ = folder_->path() / "tinyproxy.log";
  const auto conf = folder_->path() / "tinyproxy.conf";
  const auto log = folder_->path() / "tinyproxy.log";
  const auto out = folder_->path() / "stdout.txt";
  for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
    port_ = unused_port();
    // Truncated on each attempt so only the current port stays. BasicAuth is written only with a
    // user name.
    std::ofstream(conf, std::ios::trunc) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
                                         << "LogFile \"" << log.string() << "\"\nLogLevel Connect\n"
                                         << "MaxClients 50\nAllow 127.0.0.1\n"
                                         << (user.empty() ? "" : "BasicAuth " + user + " " + password + "\n");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Points stderr at the same file as stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string conf_path = conf.string();
    char* argv[] = {const_cast<char*>("tinyproxy"), const_cast<char*>("-d"), const_cast<char*>("-c"), conf_path.data(),
                    nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "tinyproxy", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) break;
    bool up = false;
    for (int i = 0; i < 250 && !up; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) break;  // it gave up (port taken?)
      up = port_accepts(port_);
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // waitpid returning 0 means the child still runs without listening, so it is killed and reaped
    // to leave no zombie.
    if (up) {
      pid_ = pid;
    } else if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  if (pid_ <= 0) ADD_FAILURE() << "tinyproxy did not start";
}

// SIGTERM first, then up to 100 × 20 ms (2 s) of waiting, then SIGKILL and a blocking wait.
TinyProxy::~TinyProxy() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

#endif

std::string TinyProxy::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> TinyProxy::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  const std::string marker = "Request (file descriptor ";
  for (std::string line; std::getline(in, line);) {
    auto at = line.find(marker);
    if (at == std::string::npos) continue;
    auto colon = line.find("): ", at);
    if (colon != std::string::npos) lines.push_back(line.substr(colon + 3));
  }
  return lines;
}

// Skips the request line up to the first CRLF and collects each line up to the next CRLF, stopping
// at the blank line or when no CRLF follows. E.g. "GET / HTTP/1.1\r\nHost: a\r\nX: 1\r\n\r\n" with
// with_host false gives ["X: 1"]. The Host prefix match is case-sensitive.
std::vector<std::string> wire_headers(const std::string& raw, bool with_host) {
  std::vector<std::string> lines;
  std::size_t at = raw.find("\r\n");
  while (at != std::string::npos) {
    const std::size_t next = raw.find("\r\n", at + 2);
    if (next == std::string::npos || next == at + 2) break;
    std::string line = raw.substr(at + 2, next - at - 2);
    if (with_host || line.rfind("Host: ", 0) != 0) lines.push_back(std::move(line));
    at = next;
  }
  return lines;
}

std::vector<std::string> callers_headers(const std::string& raw) {
  std::vector<std::string> lines = wire_headers(raw, false);
#ifdef _WIN32
  // Only a trailing Keep-Alive line is dropped.
  if (!lines.empty() && lines.back() == "Connection: Keep-Alive") lines.pop_back();
#endif
  return lines;
}

}  // namespace ck::testing
