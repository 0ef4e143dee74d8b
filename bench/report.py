#!/usr/bin/env python3
"""Turns the results of bench/run_all.sh into the table of docs/performance.md."""
import json
import os
import platform
import re
import subprocess
import sys

folder = sys.argv[1]


def load(name):
    with open(os.path.join(folder, name + ".json")) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        key = b.get("run_name", b["name"])
        runs[key] = b
    return data["context"], runs


def pick(runs, name):
    """The run called `name`, or the one whose name only adds suffixes to it."""
    if name in runs:
        return runs[name]
    for key, value in runs.items():
        if key.startswith(name + "/"):
            return value
    raise KeyError(name)


def ms(b):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * factor


def mbs(b):
    return b["bytes_per_second"] / 1e6


rows = []


def row(what, ours, reference, ref_name, ratio, note=""):
    rows.append((what, ours, reference, ref_name, ratio, note))


context, text = load("text")
for size, label in ((1 << 20, "1 MiB"), (16 << 20, "16 MiB")):
    ref = pick(text, f"BM_Memchr/{size}")
    for name, what in (("BM_TextBetween", "text_between, marker near the end"),
                       ("BM_UrlEncode", "url_encode"), ("BM_UrlDecode", "url_decode"),
                       ("BM_GbkToUtf8", "gbk_to_utf8"), ("BM_Utf8ToGbk", "utf8_to_gbk")):
        b = pick(text, f"{name}/{size}")
        row(f"{what}, {label}", f"{mbs(b):,.0f} MB/s", f"{mbs(ref):,.0f} MB/s", "memchr, same buffer",
            f"{mbs(ref) / mbs(b):.2f}")



def growth_pair(runs, name, what):
    """The growth rows of one measure_growth benchmark: 1/16 and 16/64 MiB."""
    for large, k, small_label, large_label in ((16 << 20, 16, "1 MiB", "16 MiB"), (64 << 20, 4, "16 MiB", "64 MiB")):
        b = pick(runs, f"{name}/{large}/{k}")
        row(f"{what}, {large_label} against {k} x {small_label}", f"{b['large_ms']:.2f} ms",
            f"{b['small_ms'] * k:.2f} ms", f"{k} runs at {small_label} (linear), in turn with it", f"{b['growth']:.2f}")


growth_pair(text, "BM_UrlEncodeGrowth", "url_encode")

_, web = load("web")


def growth(name, small, large, factor, what, unit):
    a, b = pick(web, f"{name}/{small}"), pick(web, f"{name}/{large}")
    row(what, f"{ms(b):.3f} ms", f"{ms(a) * factor:.3f} ms", f"{factor}x the run at 1/{factor} size (linear)",
        f"{ms(b) / (ms(a) * factor):.2f}", unit)


growth("BM_MergeCookies", "100/10", "1000/100", 10, "merge_cookies, 1,000 existing + 100 incoming", "")
growth("BM_CollectSetCookies", "1000", "10000", 10, "collect_set_cookies, 10,000 header lines", "")
growth_pair(web, "BM_DecodeUtf8PageGrowth", "decode_winhttp_response, UTF-8 page")
growth("BM_CharsetPattern", "256", "1024", 4, "RegexMatcher, charset pattern over 1 KiB", "")

_, ex = load("exchange")
for name, what in (("BM_WinhttpGet1KiBAgainstCurlTool", "http_request_winhttp, GET of 1 KiB"),
                   ("BM_ComGet1KiBAgainstCurlTool", "http_request_com, GET of 1 KiB")):
    b = pick(ex, name)
    row(what, f"{b['exchange_ms']:.2f} ms", f"{b['curl_tool_ms']:.2f} ms", "curl command, same request (median)",
        f"{b['ratio']:.3f}")
big, tool = pick(ex, "BM_WinhttpGet64MiBAgainstLibcurl"), pick(ex, "BM_CurlToolGet64MiB")
row("http_request_winhttp, 64 MiB body", f"{big['exchange_mbs']:,.0f} MB/s", f"{big['libcurl_mbs']:,.0f} MB/s",
    "bare libcurl in this process, a fresh handle, body appended to a buffer (medians, in turn)",
    f"{big['ratio']:.2f}")
row("http_request_winhttp, 64 MiB body", f"{big['exchange_mbs']:,.0f} MB/s",
    f"{big['libcurl_discarding_mbs']:,.0f} MB/s", "bare libcurl in this process, the body counted and dropped (median)",
    f"{big['libcurl_discarding_mbs'] / big['exchange_mbs']:.2f}")
row("http_request_winhttp, 64 MiB body", f"{big['exchange_mbs']:,.0f} MB/s", f"{tool['curl_tool_mbs']:,.0f} MB/s",
    "curl command to /dev/null (median)", f"{tool['curl_tool_mbs'] / big['exchange_mbs']:.2f}")

_, ck = load("checkin")
whole, four = pick(ck, "BM_WholeRunAgainstLibcurl"), pick(ck, "BM_CurlToolFourRequests")
row("whole run: refresh, two check-ins, notice", f"{whole['whole_run_ms']:.2f} ms", f"{whole['libcurl_ms']:.2f} ms",
    "the same four requests through bare libcurl in this process, a fresh handle each (medians, in turn)",
    f"{whole['ratio']:.3f}")
row("whole run: refresh, two check-ins, notice", f"{whole['whole_run_ms']:.2f} ms", f"{four['curl_tool_ms']:.2f} ms",
    "the same four requests by the curl command (median)", f"{whole['whole_run_ms'] / four['curl_tool_ms']:.3f}")

app = open(os.path.join(folder, "app.txt")).read()
ours = re.search(r"start-up to first frame \(\w+\): median ([\d.]+) ms", app)
bare = re.search(r"start-up to first frame of the bare Qt window \(\w+\): median ([\d.]+) ms", app)
if ours and bare:
    row("window start-up to first frame (Xvfb)", f"{float(ours.group(1)):.1f} ms", f"{float(bare.group(1)):.1f} ms",
        "bare Qt window of the same controls and CJK texts (medians, in turn)",
        f"{float(ours.group(1)) / float(bare.group(1)):.2f}")
ours = re.search(r"resident memory when idle: ([\d.]+) MiB \(median of ([\d ]+) KiB", app)
bare = re.search(r"resident memory of the bare Qt window when idle: ([\d.]+) MiB \(median of ([\d ]+) KiB", app)
ratio = re.search(r"resident memory ratio, ours over the bare Qt window: ([\d.]+)", app)
if ours and bare and ratio:
    row("resident memory, idle window", f"{float(ours.group(1)):.1f} MiB", f"{float(bare.group(1)):.1f} MiB",
        "bare Qt window of the same controls and CJK texts, its clock written every second (medians, in turn)",
        ratio.group(1))
m = re.search(r"= ([\d.]+) % of one core", app)
if m:
    row("CPU of an idle window over 60 s", f"{float(m.group(1)):.4f} %", "0.1 %", "target",
        f"{float(m.group(1)) / 0.1:.2f}")

wine_path = os.path.join(folder, "wine.txt")
if os.path.exists(wine_path):
    wine = open(wine_path).read()
    ours = re.search(r"^  ours: ([\d.]+) ms", wine, re.M)
    bare = re.search(r"^  bare Win32 window of the same controls: ([\d.]+) ms", wine, re.M)
    if ours and bare:
        row("Wine start-up to first frame", f"{float(ours.group(1)):.1f} ms", f"{float(bare.group(1)):.1f} ms",
            "bare Win32 window of the same controls (medians, in turn)",
            f"{float(ours.group(1)) / float(bare.group(1)):.2f}")
    idle = re.findall(r"resident memory when idle: ([\d.]+) MiB", wine)
    if len(idle) == 2:
        row("Wine resident memory, idle window", f"{float(idle[0]):.1f} MiB", f"{float(idle[1]):.1f} MiB",
            "bare Win32 window of the same controls, its clock written every second",
            f"{float(idle[0]) / float(idle[1]):.2f}")

cpu = context.get("mhz_per_cpu", "?")
load = open(os.path.join(folder, "load.txt")).read().split() if os.path.exists(os.path.join(folder, "load.txt")) else []
print("# Performance\n")
print("Every figure below comes from one run of `bench/run_all.sh` on one machine "
      f"({context.get('num_cpus', '?')} cores at {cpu} MHz, {platform.system()} {platform.release()}, "
      f"{context.get('date', '')}). Run it again with:\n")
print("    bench/run_all.sh\n")
print("It builds `build-bench` in Release, runs `text_bench`, `web_bench`, `exchange_bench`, "
      "`checkin_bench` (Google Benchmark), `bench/app_idle.sh` (whole-process figures of the Qt window "
      "under Xvfb) and `bench/app_idle_wine.sh` (the same of the Win32 window under Wine, from a Release "
      "build in `build-windows`), and writes this file. Every ratio is ours over the reference in time (or size): "
      "below 1 means ours is faster or smaller; for the throughput rows it is the reference's MB/s over "
      "ours, and for the growth rows 1 means the operation grows exactly linearly.\n")
if len(load) == 2:
    print(f"The machine is shared: its load average over one minute was {load[0]} when the run started "
          f"and {load[1]} when it ended.\n")
print("| benchmark | ours | reference | reference is | ratio |")
print("| --- | --- | --- | --- | --- |")
for what, ours, ref, ref_name, ratio, _ in rows:
    print(f"| {what} | {ours} | {ref} | {ref_name} | {ratio} |")
print("""
## How the comparisons are made

- Rows marked "in turn" time ours and the reference alternately within one
  benchmark (the order swapped every other time for the exchanges) and
  compare medians, so both see the same load on a shared machine. The curl
  command runs apart: a process start and exit leaves the machine busy for
  whatever runs next.
- Growth rows time one run at the large size against k runs at 1/k of it.
  The small runs favour the small size twice over: their input and output
  stay in the caches, and their buffers come back warm from the heap, while
  a buffer above the allocator's limit (32 MiB at most) is fresh memory from
  the system on every run, which the kernel must zero and map page by page.
  The 16 against 64 MiB rows compare two sizes that both take fresh memory
  and both miss the caches; they show the growth itself.
- The 64 MiB body is served from memory made once, so the server's share is
  the sending alone. The curl command writes the body to /dev/null and keeps
  none of it; the exchange and bare libcurl both hold the whole body in
  memory, as a caller of the exchange gets it; bare libcurl dropping the
  body shows the transfer's own share.
- The window rows start our program and its bare reference in turn on one
  X server with the same fonts: fifteen start-ups of each (medians), and for
  the Qt window three idle runs of each, whose resident memory is read five
  seconds after the start (medians). The start-up covers loading the
  program and its libraries; under Wine it covers Wine's start of a process
  too, its session already up.""")