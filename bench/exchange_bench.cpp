// Both HTTP exchanges against a local server: one GET of a 1 KiB answer,
// each set beside the same request made by the curl command-line tool (the
// ratio of the medians of many interleaved runs), and a 64 MiB body read
// whole through http_request_winhttp, beside bare libcurl in this process
// and the curl tool reading it.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "growth.h"
#include "tests/support/local_server.h"
#include "web/http_com.h"
#include "web/http_winhttp.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

ck::testing::HttpServer& server() {
  static ck::testing::HttpServer s;
  static bool routes = [] {
    s.on("/1k", [](const ck::testing::RecordedRequest&) { return ck::testing::Reply{.body = std::string(1024, 'k')}; });
    return true;
  }();
  (void)routes;
  return s;
}

constexpr std::size_t kBigBody = std::size_t{64} << 20;

// The 64 MiB answer, made once and sent from the same memory every time, so
// the server's share of each figure is only the sending.
ck::testing::RawServer& big_server() {
  static ck::testing::RawServer s(ck::testing::RawServer::reply(
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(kBigBody) +
      "\r\nConnection: close\r\n\r\n" + std::string(kBigBody, 'm')));
  return s;
}

// The curl tool fetching `url` to /dev/null, started without a shell.
bool curl_tool(const std::string& url) {
  std::string u = url;
  char* argv[] = {const_cast<char*>("curl"),
                  const_cast<char*>("-s"),
                  const_cast<char*>("-o"),
                  const_cast<char*>("/dev/null"),
                  u.data(),
                  nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using ck::bench::median;
using ck::bench::seconds_of;

// Every iteration makes the exchange's request and the curl tool's, one after
// the other, so both see the same machine load; the counters hold medians.
void ratio_to_curl_tool(benchmark::State& state, const std::function<bool(const std::string&)>& exchange) {
  const std::string url = server().url("/1k");
  std::vector<double> ours, tool;
  for (auto _ : state) {
    bool ok = true;
    ours.push_back(seconds_of([&] { ok = exchange(url) && ok; }));
    tool.push_back(seconds_of([&] { ok = curl_tool(url) && ok; }));
    if (!ok) {
      state.SkipWithError("a request failed");
      break;
    }
  }
  state.counters["exchange_ms"] = median(ours) * 1e3;
  state.counters["curl_tool_ms"] = median(tool) * 1e3;
  state.counters["ratio"] = median(tool) > 0 ? median(ours) / median(tool) : 0;
}

void BM_WinhttpGet1KiBAgainstCurlTool(benchmark::State& state) {
  ratio_to_curl_tool(state, [](const std::string& url) {
    ck::Text status;
    const ck::Text page = ck::http_request_winhttp({.url = url, .status_text = &status});
    return status == "200 OK" && page.size() == 1024;
  });
}
BENCHMARK(BM_WinhttpGet1KiBAgainstCurlTool)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ComGet1KiBAgainstCurlTool(benchmark::State& state) {
  ratio_to_curl_tool(state, [](const std::string& url) {
    int status = 0;
    const ck::Bytes body = ck::http_request_com({.url = url, .status_code = &status});
    return status == 200 && body.size() == 1024;
  });
}
BENCHMARK(BM_ComGet1KiBAgainstCurlTool)->Iterations(200)->Unit(benchmark::kMillisecond);

std::size_t append_to(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<ck::Bytes*>(out)->insert(static_cast<ck::Bytes*>(out)->end(), data, data + size * count);
  return size * count;
}

// The body through bare libcurl: a fresh easy handle, a write callback
// appending to a buffer, nothing else set.
bool libcurl_get(const std::string& url, ck::Bytes* body) {
  CURL* e = curl_easy_init();
  if (!e) return false;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &append_to);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, body);
  const bool ok = curl_easy_perform(e) == CURLE_OK;
  curl_easy_cleanup(e);
  return ok;
}

std::size_t count_only(char*, std::size_t size, std::size_t count, void* total) {
  *static_cast<std::size_t*>(total) += size * count;
  return size * count;
}

// The same with a write callback that only counts: the transfer alone, with
// none of the body kept, as the curl tool writing to /dev/null.
bool libcurl_get_discarding(const std::string& url, std::size_t* total) {
  CURL* e = curl_easy_init();
  if (!e) return false;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &count_only);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, total);
  const bool ok = curl_easy_perform(e) == CURLE_OK;
  curl_easy_cleanup(e);
  return ok;
}

// Every iteration reads the body through the exchange and through bare
// libcurl, the order swapped every other iteration, and then through bare
// libcurl discarding it; the counters hold the medians in MB/s and the ratio
// of the times of the first two.
void BM_WinhttpGet64MiBAgainstLibcurl(benchmark::State& state) {
  const std::string url = big_server().url("/64m");
  std::vector<double> ours, libcurl;
  bool ok = true;
  auto exchange = [&] {
    ours.push_back(seconds_of([&] {
      ck::Bytes bytes;
      const ck::Text text = ck::http_request_winhttp({.url = url, .response_bytes = &bytes});
      ok = ok && bytes.size() == kBigBody && text.size() == kBigBody;
    }));
  };
  auto reference = [&] {
    libcurl.push_back(seconds_of([&] {
      ck::Bytes bytes;
      ok = libcurl_get(url, &bytes) && bytes.size() == kBigBody && ok;
    }));
  };
  std::vector<double> discarding;
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      exchange();
      reference();
    } else {
      reference();
      exchange();
    }
    ours_first = !ours_first;
    discarding.push_back(seconds_of([&] {
      std::size_t total = 0;
      ok = libcurl_get_discarding(url, &total) && total == kBigBody && ok;
    }));
    if (!ok) {
      state.SkipWithError("the body did not arrive whole");
      return;
    }
  }
  const double o = median(ours), l = median(libcurl), d = median(discarding);
  state.counters["exchange_mbs"] = o > 0 ? kBigBody / o / 1e6 : 0;
  state.counters["libcurl_mbs"] = l > 0 ? kBigBody / l / 1e6 : 0;
  state.counters["libcurl_discarding_mbs"] = d > 0 ? kBigBody / d / 1e6 : 0;
  state.counters["ratio"] = l > 0 ? o / l : 0;
}
BENCHMARK(BM_WinhttpGet64MiBAgainstLibcurl)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same body fetched by the curl tool into /dev/null: a process start and
// no copy of the body at all. Apart from the above, as a process start and
// exit leaves the machine busy for whatever runs next.
void BM_CurlToolGet64MiB(benchmark::State& state) {
  const std::string url = big_server().url("/64m");
  std::vector<double> tool;
  for (auto _ : state) {
    bool ok = true;
    tool.push_back(seconds_of([&] { ok = curl_tool(url); }));
    if (!ok) {
      state.SkipWithError("the curl tool failed");
      return;
    }
  }
  state.counters["curl_tool_mbs"] = median(tool) > 0 ? kBigBody / median(tool) / 1e6 : 0;
}
BENCHMARK(BM_CurlToolGet64MiB)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
