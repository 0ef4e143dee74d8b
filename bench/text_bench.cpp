// Throughput of the text utilities on bodies of 1 MiB and 16 MiB, with
// memchr over the same buffer as the yardstick of what memory allows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "growth.h"
#include "tests/support/support.h"
#include "text/codepage.h"
#include "text/cut.h"
#include "text/url.h"

namespace {

// An answer-like text mixing ASCII and GBK (about a third of it double-byte).
std::string mixed_text(std::size_t size) {
  // The Chinese parts go through gbk(), so the chunk holds ASCII and double-byte GBK; it is
  // repeated until the text reaches the size.
  const std::string chunk = "{\"msg\":\"" + ck::testing::gbk("签到成功获得成长值：") + "12\",\"code\":0,\"note\":\"" +
                            ck::testing::gbk("今日已领取，明天再来") + "\",\"list\":[1,2,3]},";
  std::string text;
  // The loop below can overshoot by up to one chunk, so reserving size plus one chunk avoids a
  // reallocation before the resize.
  text.reserve(size + chunk.size());
  while (text.size() < size) text += chunk;
  // Cutting at an exact size can leave a lead byte without its second byte.
  text.resize(size);
  // Do not end inside a double-byte character.
  std::size_t i = 0;
  while (i < text.size()) i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  // The scan treats each byte at or above 0x80 as a lead and steps two; if the last step lands
  // past the end, the final byte is a lone lead, e.g. size 10 with a lead at 9 gives i = 11, so
  // byte 9 becomes 'x'.
  if (i > text.size()) text.back() = 'x';
  return text;
}

// The marker overwrites the same number of bytes 64 before the end, so the length stays the
// requested size and a search scans nearly all of it.
std::string with_marker_near_end(std::size_t size) {
  std::string text = mixed_text(size);
  const std::string tail = "\"vusession\":\"3F2A9C0D11\",\"x\":1}";
  text.replace(text.size() - tail.size() - 64, tail.size(), tail);
  return text;
}

// Every plain benchmark runs at 1 MiB and at 16 MiB.
void sizes(benchmark::internal::Benchmark* b) { b->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond); }

void BM_Memchr(benchmark::State& state) {
  const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const char* data = text.data();
    benchmark::DoNotOptimize(data);  // keep the call from being hoisted out of the loop
    // No byte of the text is 0x01, since GBK lead and trail bytes are never that value, so each
    // call scans the whole buffer.
    benchmark::DoNotOptimize(std::memchr(data, '\x01', text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memchr)->Apply(sizes);

void BM_TextBetween(benchmark::State& state) {
  const std::string text = with_marker_near_end(static_cast<std::size_t>(state.range(0)));
  // Checked once before timing, so a lost marker is reported instead of timing a search that finds
  // nothing.
  if (ck::text_between(text, "vusession\":\"", "\"") != "3F2A9C0D11") state.SkipWithError("marker not found");
  for (auto _ : state) benchmark::DoNotOptimize(ck::text_between(text, "vusession\":\"", "\""));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TextBetween)->Apply(sizes);

void BM_UrlEncode(benchmark::State& state) {
  const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ck::url_encode(text, true));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UrlEncode)->Apply(sizes);

// url_encode at range(0) bytes against range(1) runs at 1/range(1) of it.
void BM_UrlEncodeGrowth(benchmark::State& state) {
  const auto large_size = static_cast<std::size_t>(state.range(0));
  const int k = static_cast<int>(state.range(1));
  const std::string large = mixed_text(large_size);
  // The k small inputs are separate copies of one text of large_size / k bytes, e.g. 16 copies of
  // 1 MiB against 16 MiB.
  const std::vector<std::string> small(static_cast<std::size_t>(k),
                                       mixed_text(large_size / static_cast<std::size_t>(k)));
  std::vector<std::string> kept(static_cast<std::size_t>(k));
  ck::bench::measure_growth(
      state, k,
      [&](int i) { kept[static_cast<std::size_t>(i)] = ck::url_encode(small[static_cast<std::size_t>(i)], true); },
      [&] {
        // Swapping with an empty string frees the buffer, where clear would keep its capacity, so
        // the memory is actually released inside the timed batch.
        for (auto& text : kept) std::string().swap(text);
      },
      [&] { benchmark::DoNotOptimize(ck::url_encode(large, true)); });
}
BENCHMARK(BM_UrlEncodeGrowth)->Args({16 << 20, 16})->Args({64 << 20, 4})->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_UrlDecode(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  // Encoding expands the text, so half the size is encoded, doubled by appending itself until long
  // enough, then cut to exactly the size.
  std::string encoded = ck::url_encode(mixed_text(size / 2), true);
  while (encoded.size() < size) encoded += encoded;
  encoded.resize(size);
  for (auto _ : state) benchmark::DoNotOptimize(ck::url_decode(encoded));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UrlDecode)->Apply(sizes);

void BM_GbkToUtf8(benchmark::State& state) {
  const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ck::gbk_to_utf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GbkToUtf8)->Apply(sizes);

void BM_Utf8ToGbk(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  // Conversion to UTF-8 makes the text longer, so it is cut back to the size below.
  std::string utf8 = ck::gbk_to_utf8(mixed_text(size));
  // Cut to the size at a character start.
  utf8.resize(size);
  while (!utf8.empty() && (static_cast<unsigned char>(utf8.back()) & 0xC0) == 0x80) utf8.pop_back();
  // After the trailing continuation bytes are dropped, the lead byte that began them goes too,
  // which can also drop a complete final character.
  if (!utf8.empty() && static_cast<unsigned char>(utf8.back()) >= 0xC0) utf8.pop_back();
  for (auto _ : state) benchmark::DoNotOptimize(ck::utf8_to_gbk(utf8));
  // Bytes are counted from the cut UTF-8 text, which can be a few bytes short of range(0).
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(utf8.size()));
}
BENCHMARK(BM_Utf8ToGbk)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
