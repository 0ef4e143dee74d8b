// A small HTTP/1.1 server with the part of cpp-httplib's server interface
// that the test servers use (tests/support/local_server.cpp and
// fake_service.cpp), for the Windows test build: Debian installs only the
// library's declarations, its code is a Linux shared library. Plain HTTP
// only; the Linux side adds TLS (tests/support/host_services.h).
//
// One request per connection: every answer carries "Connection: close".
// Request bodies are read by Content-Length; header names compare ignoring
// ASCII case, as the library's do.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {

namespace detail {
// Less-than for header names that ignores ASCII case: only A to Z are lowered, so "Content-Length"
// and "content-length" are equivalent keys, while other bytes compare as plain char.
struct ci {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      return lower(x) < lower(y);
    });
  }
};

// Turns each "%XX" with two hex digits into that byte; a '%' without two hex digits after it is
// copied unchanged, and '+' stays '+'.
inline std::string percent_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      // The two hex digits give 0 to 255, for example "%2F" gives 47, which is '/'.
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      // Skips the two digits; the loop's own increment then moves past the last one.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Status text for the status line; any code not listed still goes out with its number, followed by
// "Unknown".
inline const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

// Loops because send may take fewer bytes than offered; each call is capped at 1 MiB so the length
// fits an int. It returns false on the first error or zero-byte send, without saying how much went
// out.
inline bool send_all(SOCKET s, const std::string& data) {
  std::size_t at = 0;
  while (at < data.size()) {
    const int n = ::send(s, data.data() + at, static_cast<int>(std::min<std::size_t>(data.size() - at, 1 << 20)), 0);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace detail

using Headers = std::multimap<std::string, std::string, detail::ci>;

// Filled in by serve from one request head and its Content-Length body.
struct Request {
  std::string method;
  std::string target;  // as sent
  std::string path;    // before "?", percent-decoded
  Headers headers;
  std::string body;

  bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
  // A missing header gives an empty string, so only has_header can tell absent from empty.
  std::string get_header_value(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Where a provided body goes: straight to the connection, so a body of any
// length is never held; write fails once the peer has gone.
class DataSink {
 public:
  // Does not own the socket; serve closes it.
  explicit DataSink(SOCKET s) : s_(s) {}
  // written_ grows only when every byte went out, and serve passes it to the provider as the next
  // offset.
  bool write(const char* data, std::size_t size) {
    if (!detail::send_all(s_, std::string(data, size))) return false;
    written_ += size;
    return true;
  }
  std::size_t written() const { return written_; }

 private:
  SOCKET s_;
  std::size_t written_ = 0;
};

using ContentProvider = std::function<bool(std::size_t offset, std::size_t length, DataSink& sink)>;

// When provider is set, body stays empty and provided_length becomes the sent Content-Length.
struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  ContentProvider provider;
  std::size_t provided_length = 0;

  // Erasing first keeps a single Content-Type, since the multimap would otherwise hold both.
  void set_content(const std::string& content, const std::string& content_type) {
    body = content;
    headers.erase("Content-Type");
    headers.emplace("Content-Type", content_type);
  }
  void set_content_provider(std::size_t length, const std::string& content_type, ContentProvider content,
                            std::function<void(bool)> = nullptr) {
    // Empties body so that, after the headers, only the provider's bytes are sent.
    set_content("", content_type);
    provider = std::move(content);
    provided_length = length;
  }
};

class Server {
 public:
  using Handler = std::function<void(const Request&, Response&)>;

  // started_ records whether Winsock started, so the destructor cleans up only after a successful
  // start.
  Server() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  // stop runs first so the listener is closed before WSACleanup.
  virtual ~Server() {
    stop();
    if (started_) ::WSACleanup();
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Routes are tried in registration order and the first match wins.
  Server& Get(const std::string& pattern, Handler h) { return route("GET", pattern, std::move(h)); }
  Server& Post(const std::string& pattern, Handler h) { return route("POST", pattern, std::move(h)); }
  Server& Put(const std::string& pattern, Handler h) { return route("PUT", pattern, std::move(h)); }
  Server& Delete(const std::string& pattern, Handler h) { return route("DELETE", pattern, std::move(h)); }
  Server& Options(const std::string& pattern, Handler h) { return route("OPTIONS", pattern, std::move(h)); }
  Server& Patch(const std::string& pattern, Handler h) { return route("PATCH", pattern, std::move(h)); }

  // Applied to each socket as it is accepted, so it must be set before listening.
  void set_tcp_nodelay(bool on) { nodelay_ = on; }
  bool is_valid() const { return started_; }
  bool is_running() const { return running_.load(); }

  // bind gives the bound port or -1, so any real port counts as success.
  bool bind_to_port(const std::string& host, int port) { return bind(host, port) > 0; }
  // Binds port 0 so the system picks one; the chosen port is returned.
  int bind_to_any_port(const std::string& host, int = 0) { return bind(host, 0); }

  // Blocks the caller, polling every 50 ms so a stop is seen quickly, and gives each connection
  // its own thread. These threads are joined only once the loop ends.
  bool listen_after_bind() {
    if (listener_ == INVALID_SOCKET) return false;
    running_ = true;
    while (!stopping_) {
      WSAPOLLFD p{};
      p.fd = listener_;
      p.events = POLLRDNORM;
      // Both a timeout (0) and an error (negative) just go round again.
      if (::WSAPoll(&p, 1, 50) <= 0) continue;
      const SOCKET client = ::accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      if (nodelay_) {
        BOOL one = TRUE;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
      }
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, client] { serve(client); });
    }
    // Swapping lets the joins run without holding the lock.
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    // Cleared only after every worker is joined, so once stop returns, no serve call from this
    // loop is still running.
    running_ = false;
    return true;
  }

  // stopping_ ends the accept loop, stalled reads and provider loops. It is never reset, and
  // listener_ becomes invalid, so a stopped server cannot listen again.
  void stop() {
    stopping_ = true;
    while (running_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (listener_ != INVALID_SOCKET) ::closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };

  Server& route(const char* method, const std::string& pattern, Handler h) {
    // A malformed pattern makes std::regex throw here, at registration.
    routes_.push_back({method, std::regex(pattern), std::move(h)});
    return *this;
  }

  // IPv4 only: inet_pton wants a numeric address, so a name such as "localhost" fails with -1.
  // getsockname reads back the real port, so port 0 yields the one the system picked.
  int bind(const std::string& host, int port) {
    if (!started_) return -1;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ == INVALID_SOCKET) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
    int len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::closesocket(listener_);
      listener_ = INVALID_SOCKET;
      return -1;
    }
    return ntohs(addr.sin_port);
  }

  // Reads one request, answers it and closes the connection.
  void serve(SOCKET s) {
    // Collects raw bytes; anything past head and body is ignored.
    std::string buffer;
    // Waits in 50 ms rounds, checking stopping_, then appends one recv of up to 64 KiB. Error,
    // peer close or stop give false.
    auto fill = [&] {
      while (!stopping_) {
        WSAPOLLFD p{};
        p.fd = s;
        p.events = POLLRDNORM;
        const int ready = ::WSAPoll(&p, 1, 50);
        if (ready < 0) return false;
        if (ready == 0) continue;
        char chunk[65536];
        const int n = ::recv(s, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
      }
      return false;
    };
    std::size_t head_end;
    // The head ends at the first blank line; each check searches the whole buffer again.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) {
        ::closesocket(s);
        return;
      }
    Request req;
    const std::string head = buffer.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    // For "GET /a%20b?x=1 HTTP/1.1" the target is "/a%20b?x=1" and the path is "/a b". With only
    // one space sp2 equals sp1, so the target is empty.
    const std::size_t sp1 = request_line.find(' ');
    const std::size_t sp2 = request_line.rfind(' ');
    req.method = request_line.substr(0, sp1);
    req.target = sp2 > sp1 ? request_line.substr(sp1 + 1, sp2 - sp1 - 1) : std::string();
    req.path = detail::percent_decode(req.target.substr(0, req.target.find('?')));
    // Each header line starts two bytes after the previous CRLF. Lines without a colon are
    // skipped, and leading spaces or tabs are cut from the value, so "Host:  x" gives "x".
    while (line_end != std::string::npos && line_end < head.size()) {
      const std::size_t next = head.find("\r\n", line_end + 2);
      const std::string line =
          head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::size_t v = colon + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
        req.headers.emplace(line.substr(0, colon), line.substr(v));
      }
      line_end = next;
    }
    // A missing or non-numeric Content-Length gives 0, so no body is awaited.
    const std::size_t length = std::strtoul(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    // head_end + 4 is the first byte after the blank line.
    while (buffer.size() < head_end + 4 + length)
      if (!fill()) {
        ::closesocket(s);
        return;
      }
    req.body = buffer.substr(head_end + 4, length);

    Response res;
    // HEAD runs the GET handler, and the Content-Length sent is the one GET would send.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    bool routed = false;
    for (const Route& r : routes_)
      if (r.method == method && std::regex_match(req.path, r.pattern)) {
        r.handler(req, res);
        routed = true;
        break;
      }
    // No route gives 404 with an empty body.
    if (!routed) res.status = 404;
    std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + detail::reason(res.status) + "\r\n";
    for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
    const std::size_t body_length = res.provider ? res.provided_length : res.body.size();
    out += "Content-Length: " + std::to_string(body_length) + "\r\nConnection: close\r\n\r\n";
    // For provider responses body is empty, so this adds nothing.
    if (req.method != "HEAD") out += res.body;
    // Each call gets the offset written so far and the bytes still owed. The loop ends when all
    // are written, on stop, or when the provider returns false.
    if (detail::send_all(s, out) && res.provider && req.method != "HEAD") {
      DataSink sink(s);
      while (sink.written() < body_length && !stopping_)
        if (!res.provider(sink.written(), body_length - sink.written(), sink)) break;
    }
    ::shutdown(s, SD_SEND);
    // Let the peer read everything before the socket goes, waiting a second
    // at most for it to close its side.
    DWORD wait_ms = 1000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait_ms), sizeof wait_ms);
    // At most 100 reads; each one ends on the 1 s timeout, on an error or when the peer closes,
    // and leftover client bytes are dropped.
    char drain[4096];
    for (int i = 0; i < 100 && ::recv(s, drain, sizeof drain, 0) > 0; ++i) {
    }
    ::closesocket(s);
  }

  bool started_ = false;
  bool nodelay_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  // Read by worker threads and the accept loop; stop sets it.
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  // Worker threads read this without a lock, so routes must be added before listen_after_bind
  // starts.
  std::vector<Route> routes_;
};

}  // namespace httplib
