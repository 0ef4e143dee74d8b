// Cookie merging, Set-Cookie collection, response decoding and the charset
// search, each at several sizes so the growth shows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "growth.h"
#include "platform/types.h"
#include "text/regex_matcher.h"
#include "web/cookies.h"
#include "web/decode.h"

namespace {

constexpr const char* kCharsetPattern = "<meta.+?charset=[^\\w]?([-\\w]+)";

// `count` items "c<i>=value<i>", from `first` on.
std::string cookie_string(int first, int count) {
  std::string out;
  for (int i = first; i < first + count; ++i) {
    if (!out.empty()) out += "; ";
    const std::string n = std::to_string(i);
    out.append("c").append(n).append("=value").append(n);
  }
  return out;
}

// Existing cookies (range 0) merged with incoming ones (range 1), half of
// which replace an existing name.
void BM_MergeCookies(benchmark::State& state) {
  const int existing_count = static_cast<int>(state.range(0));
  const int incoming_count = static_cast<int>(state.range(1));
  const std::string existing = cookie_string(0, existing_count);
  const std::string incoming = cookie_string(existing_count - incoming_count / 2, incoming_count);
  for (auto _ : state) {
    ck::Text cookie = existing;
    benchmark::DoNotOptimize(ck::merge_cookies(&cookie, incoming));
  }
  state.SetComplexityN(existing_count + incoming_count);
}
BENCHMARK(BM_MergeCookies)
    ->Args({100, 10})
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->Args({100000, 10000})
    ->Complexity();

// A header block of `lines` lines, one in four a Set-Cookie line.
void BM_CollectSetCookies(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string headers = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < lines; ++i) {
    if (i % 4 == 0)
      headers += "Set-Cookie: s" + std::to_string(i) + "=v; path=/; HttpOnly\r\n";
    else
      headers += "X-Header-" + std::to_string(i) + ": some value\r\n";
  }
  headers += "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(ck::collect_set_cookies(headers));
  state.SetComplexityN(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(headers.size()));
}
BENCHMARK(BM_CollectSetCookies)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

// A UTF-8 page of `size` bytes with a meta tag.
ck::Bytes utf8_page(std::size_t size) {
  std::string page = "<html><head><meta charset=\"utf-8\"></head><body>";
  const std::string chunk = "<p>\xE4\xB8\xAD\xE6\x96\x87 text, more text</p>\r\n";  // 中文
  page.reserve(size);
  while (page.size() + chunk.size() < size) page += chunk;
  page.resize(size, ' ');
  return ck::bytes_of(page);
}

// The page decoded to GBK, as the exchange does it, the body bytes copied out.
ck::Text decode_page(const ck::Bytes& body, ck::RegexMatcher& matcher, ck::Bytes& response_bytes) {
  return ck::decode_winhttp_response({.response_headers = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n",
                                      .body = body,
                                      .matcher = &matcher,
                                      .response_bytes = &response_bytes});
}

void BM_DecodeUtf8Page(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const ck::Bytes body = utf8_page(size);
  ck::RegexMatcher matcher;
  ck::Bytes response_bytes;
  for (auto _ : state) benchmark::DoNotOptimize(decode_page(body, matcher, response_bytes));
  state.SetComplexityN(static_cast<std::int64_t>(size));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_DecodeUtf8Page)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->Complexity();

// A page of range(0) bytes against range(1) pages of 1/range(1) of it.
void BM_DecodeUtf8PageGrowth(benchmark::State& state) {
  const auto large_size = static_cast<std::size_t>(state.range(0));
  const int k = static_cast<int>(state.range(1));
  const auto count = static_cast<std::size_t>(k);
  const ck::Bytes large = utf8_page(large_size);
  const std::vector<ck::Bytes> small(count, utf8_page(large_size / count));
  ck::RegexMatcher matcher;
  std::vector<ck::Text> texts(count);
  std::vector<ck::Bytes> bytes(count);
  ck::bench::measure_growth(
      state, k,
      [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        texts[at] = decode_page(small[at], matcher, bytes[at]);
      },
      [&] {
        for (auto& t : texts) ck::Text().swap(t);
        for (auto& b : bytes) ck::Bytes().swap(b);
      },
      [&] {
        ck::Bytes response_bytes;
        benchmark::DoNotOptimize(decode_page(large, matcher, response_bytes));
      });
}
BENCHMARK(BM_DecodeUtf8PageGrowth)
    ->Args({16 << 20, 16})
    ->Args({64 << 20, 4})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The charset pattern over a subject of `bytes` bytes whose tag stands at the
// end, so the whole subject is searched.
void BM_CharsetPattern(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string tag = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
  std::string subject;
  while (subject.size() + tag.size() + 16 < size) subject += "<link rel=x> <p>";
  subject.resize(size - tag.size(), ' ');
  subject += tag;
  ck::RegexMatcher matcher;
  for (auto _ : state) {
    matcher.execute(kCharsetPattern, subject);
    benchmark::DoNotOptimize(matcher.submatch_text(1, 1));
  }
  state.SetComplexityN(static_cast<std::int64_t>(size));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_CharsetPattern)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384)->Complexity();

// The hardest subject for that pattern: one long line of meta tags without a
// charset, where every tag's lazy ".+?" runs to the end of the line.
void BM_CharsetPatternTagsWithoutCharset(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string subject;
  while (subject.size() < size) subject += "<meta name=x>";
  subject.resize(size);
  ck::RegexMatcher matcher;
  for (auto _ : state) {
    matcher.execute(kCharsetPattern, subject);
    benchmark::DoNotOptimize(matcher.match_count());
  }
  state.SetComplexityN(static_cast<std::int64_t>(size));
}
BENCHMARK(BM_CharsetPatternTagsWithoutCharset)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Complexity(benchmark::oNSquared);

}  // namespace

BENCHMARK_MAIN();
