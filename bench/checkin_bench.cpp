// One whole daily run (session refresh, both check-ins, the notice) against
// the fake service on loopback, next to the same four requests made in this
// process through bare libcurl (a fresh easy handle each, as the run makes
// a fresh exchange each) and by the curl command-line tool.
//
// Needs a build whose service origins point at 127.0.0.1 (build-test, as
// ./scripts/test.sh configures it, or build-bench, as bench/run_all.sh does).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "growth.h"

#include "checkin/host.h"
#include "checkin/refresh.h"
#include "platform/files.h"
#include "platform/seams/files_seam.h"
#include "tests/support/fake_service.h"
#include "tests/support/support.h"

extern char** environ;

namespace {

using ck::Text;

class BenchHost : public ck::CheckInHost {
 public:
  Text cookie_text() const override { return "a=1;vwz_vusession=OLD;vwz_vuserid=42;"; }
  Text vstk_text() const override { return "f3a9c1"; }
  Text server_key_text() const override { return "SCT12345"; }
  void append_log(std::string_view line) override { lines_ += line.empty() ? 0 : 1; }
  Text status_part_text(int part) const override { return part == 3 ? count_ : Text(); }
  void set_status_part_text(int part, std::string_view text) override {
    if (part == 3) count_ = Text(text);
  }
  bool save_settings() override { return true; }
  bool ignore_certificate_errors() const override { return false; }
  long lines() const { return lines_; }

 private:
  Text count_;
  long lines_ = 0;
};

struct Fixture {
  ck::testing::TempDir folder;
  ck::platform::ScopedProgramDirectory directory{ck::platform::path_text(folder.path())};
  std::unique_ptr<ck::testing::FakeService> service;
  std::string failure;

  Fixture() {
    failure = ck::testing::fake_service_unavailable_reason();
    if (!failure.empty()) return;
    service = std::make_unique<ck::testing::FakeService>();
    if (!service->running()) failure = service->failure_reason();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The run's four requests, as the service sees them.
struct Request {
  std::string url{};
  bool post = false;  // with an empty body
  std::string cookie{};
  bool user_agent = false;
};

const std::string& run_user_agent() {
  static const std::string ua =
      "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/47.0.2526.80 Safari/537.36 Core/1.47.277.400 WZBrowser/9.4.7658.400";
  return ua;
}

std::vector<Request> four_requests() {
  const auto& o = ck::testing::build_origins();
  return {
      {.url = o.session_refresh +
              "/user/auth_refresh?vappid=73111083&vsecret=9c4e27d0b83a5f16e2d94c07a8b3f5e1d60c92a7b4e8"
              "f3d5&type=wz&g_tk=&g_vstk=f3a9c1",
       .post = true,
       .cookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;",
       .user_agent = true},
      {.url = o.membership_task + "/fcgi-bin/comm_cgi?name=hierarchical_task_system&cmd=2&_=",
       .cookie = "a=1;vwz_vusession=NEW;vwz_vuserid=42;"},
      {.url = o.mobile_checkin + "/x/bu/mobile_checkin", .cookie = "vwz_vusession=NEW;vwz_vuserid=42;main_login=wz;"},
      {.url = o.push_endpoint_base + "SCT12345.send?text=2026/12/11%208:30:00%20%E7%AD%BE%E5%88%B0%E6%88%90%E5%8A%9F"
                                     "%E7%AC%AC%E4%BA%8C%E6%AC%A1%EF%BC%9A5"},
  };
}

std::size_t append_to(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One request through bare libcurl: a fresh easy handle, the answer read into
// a string, certificates not checked (as the run's exchanges do not).
bool libcurl_request(const Request& r) {
  CURL* e = curl_easy_init();
  if (!e) return false;
  std::string answer;
  curl_slist* headers = nullptr;
  if (r.user_agent) headers = curl_slist_append(headers, ("User-Agent: " + run_user_agent()).c_str());
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  if (r.post) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
  }
  if (!r.cookie.empty()) curl_easy_setopt(e, CURLOPT_COOKIE, r.cookie.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &append_to);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &answer);
  const bool ok = curl_easy_perform(e) == CURLE_OK && !answer.empty();
  curl_easy_cleanup(e);
  curl_slist_free_all(headers);
  return ok;
}

// The same request as a curl command line, started without a shell.
bool curl_tool_request(const Request& r) {
  std::vector<std::string> command = {"curl", "-s", "-k", "-o", "/dev/null"};
  if (r.post) command.insert(command.end(), {"-X", "POST", "-d", ""});
  if (r.user_agent) command.insert(command.end(), {"-H", "User-Agent: " + run_user_agent()});
  if (!r.cookie.empty()) command.insert(command.end(), {"-b", r.cookie});
  command.push_back(r.url);
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every iteration makes one whole run and the four requests through libcurl,
// in turn, the order swapped every other iteration, so both see the same load
// and neither always follows the other; the counters hold medians and ratio.
void BM_WholeRunAgainstLibcurl(benchmark::State& state) {
  if (!fixture().failure.empty()) {
    state.SkipWithError(fixture().failure.c_str());
    return;
  }
  const auto requests = four_requests();
  BenchHost host;
  std::vector<double> ours, libcurl;
  bool ok = true;
  auto whole_run = [&] { ours.push_back(ck::bench::seconds_of([&] { ck::refresh_session(host); })); };
  auto reference = [&] {
    libcurl.push_back(ck::bench::seconds_of([&] {
      for (const auto& r : requests) ok = libcurl_request(r) && ok;
    }));
  };
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      whole_run();
      reference();
    } else {
      reference();
      whole_run();
    }
    ours_first = !ours_first;
    if (!ok) {
      state.SkipWithError("a libcurl request failed");
      return;
    }
  }
  if (host.lines() != 2 * static_cast<long>(state.iterations())) {
    state.SkipWithError("a run was not recognised");
    return;
  }
  const double o = ck::bench::median(ours), l = ck::bench::median(libcurl);
  state.counters["whole_run_ms"] = o * 1e3;
  state.counters["libcurl_ms"] = l * 1e3;
  state.counters["ratio"] = l > 0 ? o / l : 0;
}
BENCHMARK(BM_WholeRunAgainstLibcurl)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// The four requests by the curl tool, apart from the above: a process start
// and exit leaves the machine busy for whatever runs next.
void BM_CurlToolFourRequests(benchmark::State& state) {
  if (!fixture().failure.empty()) {
    state.SkipWithError(fixture().failure.c_str());
    return;
  }
  const auto requests = four_requests();
  std::vector<double> tool;
  for (auto _ : state) {
    bool ok = true;
    tool.push_back(ck::bench::seconds_of([&] {
      for (const auto& r : requests) ok = curl_tool_request(r) && ok;
    }));
    if (!ok) {
      state.SkipWithError("the curl tool failed");
      return;
    }
  }
  state.counters["curl_tool_ms"] = ck::bench::median(tool) * 1e3;
}
BENCHMARK(BM_CurlToolFourRequests)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
