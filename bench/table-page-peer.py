#!/usr/bin/env python3
"""The 5 MB table page of bench_BigTablePageBench beside Dillo on the same file.

First the benchmark runs (its three loads of the page, which it also writes), giving our wait
for the first rows and the memory the load took. Then Dillo opens the same file RUNS times (3
unless given) in an 800 by 600 window of its own under Xvfb, without its bars: its wait is from
the start until a look at the window (ImageMagick's import, every few tenths of a second; each
look's length is printed as the figure's resolution) finds the rows drawn, and its memory the
growth of its peak resident size from when its window showed until the page has settled (no
growth for two seconds). The medians are compared. Our first rows are drawn into a canvas in
the benchmark's own process and Dillo's onto the display: both are the first screen a reader
sees. Usage: bench/table-page-peer.py [BUILD_DIR] [RUNS]
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
bench = os.path.join(build, "bench", "bench_BigTablePageBench")
page = "/tmp/tolm-big-table-bench.html"  # the file the benchmark writes
for tool in ("Xvfb", "xdotool", "dillo", "import"):
    if not shutil.which(tool):
        sys.exit(f"table-page-peer: {tool} is missing (apt-get install xvfb xdotool dillo imagemagick)")
if not os.access(bench, os.X_OK):
    sys.exit(f"table-page-peer: no {bench}: build first (scripts/build)")

source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ours_env = dict(os.environ)
for name, value in (("TOLM_SOURCE_DIR", source), ("TOLM_BINARY_DIR", build), ("TOLM_DISPLAY", "headless"),
                    ("TOLM_KEYCHAIN", "file"), ("FONTCONFIG_FILE", os.path.join(build, "fonts.conf"))):
    ours_env.setdefault(name, value)
with tempfile.NamedTemporaryFile(suffix=".json") as out:
    done = subprocess.run([bench, "--benchmark_filter=BM_Ours_FirstRows", "--benchmark_out=" + out.name,
                           "--benchmark_out_format=json"], env=ours_env, capture_output=True, text=True)
    try:
        ours = next(b for b in json.load(out)["benchmarks"] if b["name"].startswith("BM_Ours_FirstRows"))
    except (ValueError, KeyError, StopIteration):
        sys.exit(f"table-page-peer: {bench} gave no figures:\n{done.stdout}{done.stderr}")
if ours.get("error_occurred"):
    sys.exit(f"table-page-peer: {bench}: {ours.get('error_message')}")
ours_seconds = ours["real_time"] / 1000.0  # the benchmark's unit is the millisecond
ours_mb = ours["MB"]

# Xvfb picks a free display itself and writes its number once it takes clients.
read_end, write_end = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                         "-noreset"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
os.close(write_end)
with os.fdopen(read_end) as numbers:
    number = numbers.readline().strip()
if not number:
    sys.exit("table-page-peer: Xvfb did not start")
env = dict(os.environ, DISPLAY=":" + number)
env.pop("XDG_RUNTIME_DIR", None)


def status(pid):
    with open(f"/proc/{pid}/status") as lines:
        fields = dict(line.split(":", 1) for line in lines)
    return int(fields["VmRSS"].split()[0]) * 1024, int(fields["VmHWM"].split()[0]) * 1024


def dark_pixels(window):
    shot = subprocess.run(["import", "-silent", "-window", window, "-depth", "8", "gray:-"], env=env,
                          capture_output=True).stdout
    return sum(1 for value in shot if value < 128)


def end_helpers_of(home):
    mark = b"HOME=" + home.encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if mark not in environ.read().split(b"\0"):
                    continue
            os.kill(int(pid), signal.SIGKILL)
        except (OSError, ProcessLookupError):
            pass


def dillo_once(home):
    run_env = dict(env, HOME=home)
    start = time.monotonic()
    dillo = subprocess.Popen(["dillo", "-f", "-g", "800x600", page], env=run_env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        window = None
        while window is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "dillo"], env=run_env,
                                   capture_output=True, text=True)
            if found.returncode == 0:
                window = found.stdout.split()[0]
            elif dillo.poll() is not None or time.monotonic() - start > 60:
                sys.exit("table-page-peer: Dillo's window did not show")
            else:
                time.sleep(0.002)
        shown = time.monotonic() - start
        shown_rss, _ = status(dillo.pid)
        looks = []
        while True:
            look = time.monotonic()
            if dark_pixels(window) > 1000:
                break
            looks.append(time.monotonic() - look)
            if time.monotonic() - start > 300:
                sys.exit("table-page-peer: Dillo drew no rows within five minutes")
        first_rows = time.monotonic() - start
        looks.append(time.monotonic() - look)
        # The page has settled once the peak stops growing for two seconds.
        _, peak = status(dillo.pid)
        settled = time.monotonic()
        while time.monotonic() - settled < 2:
            time.sleep(0.1)
            _, now = status(dillo.pid)
            if now != peak:
                peak, settled = now, time.monotonic()
        return first_rows, (peak - shown_rss) / 1e6, peak / 1e6, max(looks), shown
    finally:
        dillo.terminate()
        dillo.wait()
        # Dillo reads files through a helper daemon of its own, started for this profile; any of
        # its processes that outlive the stop are ended by their ids.
        subprocess.run(["/usr/libexec/dillo/dpidc", "stop"], env=run_env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        end_helpers_of(home)


figures = []
try:
    for _ in range(runs):
        home = tempfile.mkdtemp(prefix="table-page-peer-")
        try:
            figures.append(dillo_once(home))
        finally:
            shutil.rmtree(home, ignore_errors=True)
finally:
    xvfb.terminate()
    xvfb.wait()

dillo_seconds = statistics.median(f[0] for f in figures)
dillo_mb = statistics.median(f[1] for f in figures)
dillo_peak = statistics.median(f[2] for f in figures)
resolution = max(f[3] for f in figures)
dillo_shown = statistics.median(f[4] for f in figures)
print(f"the 5 MB table page's first rows (Dillo: medians of {runs} runs, to within {resolution:.2f} s)")
print(f"  wait:   tolm {ours_seconds:6.2f} s    dillo {dillo_seconds:6.2f} s    ratio {ours_seconds / dillo_seconds:.2f}"
      f"   (from the open; Dillo's from its start, its window showing after {dillo_shown:.2f} s)")
print(f"  memory: tolm {ours_mb:6.0f} MB   dillo {dillo_mb:6.0f} MB   ratio {ours_mb / dillo_mb:.2f}"
      f"   (growth over the load; Dillo's peak {dillo_peak:.0f} MB)")
