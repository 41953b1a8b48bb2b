#!/usr/bin/env python3
"""Start-up time to the first window on screen: tolm beside dillo, both under one Xvfb.

The time runs from starting the program until its window is mapped and visible (xdotool
search --onlyvisible on the window class, looked for every few milliseconds). "cold" is a start on an empty profile (the
stores are made), "warm" a start on a profile an earlier start made. Each program is ended
after its window appeared. The two programs take turns, RUNS (5 unless given) cold starts and as
many warm ones each, and the medians are compared. Usage: bench/startup-peer.py [BUILD_DIR] [RUNS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
tolm = os.path.join(build, "app", "tolm")
for tool in ("Xvfb", "xdotool", "dillo"):
    if not shutil.which(tool):
        sys.exit(f"startup-peer: {tool} is missing (apt-get install xvfb xdotool dillo)")
if not os.access(tolm, os.X_OK):
    sys.exit(f"startup-peer: {tolm} is not built")

# Xvfb picks a free display itself and writes its number once it takes clients (a number of
# our own choosing may be another Xvfb's on a shared machine).
read_end, write_end = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                         "-noreset"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
os.close(write_end)
with os.fdopen(read_end) as numbers:
    number = numbers.readline().strip()
if not number:
    sys.exit("startup-peer: Xvfb did not start")
env = dict(os.environ, DISPLAY=":" + number)
env.pop("XDG_RUNTIME_DIR", None)  # every start runs on its own


def window_shown(window_class):
    # xdotool's own --sync waits half a second between looks: too coarse; one look per call.
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--class", window_class], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def processor_seconds(pid):
    # User and system time of all the program's threads so far (/proc's stat, in clock ticks).
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def time_to_window(argv, window_class, extra_env):
    start = time.monotonic()
    program = subprocess.Popen(argv, env=dict(env, **extra_env), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    while not window_shown(window_class):
        if program.poll() is not None:
            sys.exit(f"startup-peer: {argv[0]} ended before its window showed")
        if time.monotonic() - start > 60:
            program.kill()
            sys.exit(f"startup-peer: no {window_class} window within a minute")
        time.sleep(0.002)
    elapsed = time.monotonic() - start
    processor = processor_seconds(program.pid)
    program.terminate()
    try:
        program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    return elapsed, processor


def profile_env(home_var, home):
    return {home_var: home} if home_var == "TOLM_PROFILE" else {"HOME": home}


programs = [("tolm", [tolm], "tolm", "TOLM_PROFILE"), ("dillo", ["dillo"], "dillo", "HOME")]
cold = {name: [] for name, *_ in programs}
warm = {name: [] for name, *_ in programs}
homes = []
try:
    # The programs take turns, so that a change in the machine's load falls on both. Each cold
    # start has an empty profile of its own; the warm starts share the profile the first made.
    kept = {}
    for _ in range(runs):
        for name, argv, window_class, home_var in programs:
            home = tempfile.mkdtemp(prefix="startup-peer-")
            homes.append(home)
            cold[name].append(time_to_window(argv, window_class, profile_env(home_var, home)))
            kept.setdefault(name, home)
    for _ in range(runs):
        for name, argv, window_class, home_var in programs:
            warm[name].append(time_to_window(argv, window_class, profile_env(home_var, kept[name])))
finally:
    xvfb.terminate()
    xvfb.wait()
    for home in homes:
        shutil.rmtree(home, ignore_errors=True)

print(f"start-up to the first window (medians of {runs} starts each; processor time of all threads until then,"
      " less moved by the machine's load, beside it)")
for label, starts in (("cold", cold), ("warm", warm)):
    tolm_s, dillo_s = (statistics.median(t[0] for t in starts[n]) for n in ("tolm", "dillo"))
    tolm_cpu, dillo_cpu = (statistics.median(t[1] for t in starts[n]) for n in ("tolm", "dillo"))
    print(f"  {label}: tolm {tolm_s * 1000:7.1f} ms   dillo {dillo_s * 1000:7.1f} ms   ratio {tolm_s / dillo_s:.2f}"
          f"   (processor: {tolm_cpu * 1000:.0f} ms against {dillo_cpu * 1000:.0f} ms,"
          f" {tolm_cpu / max(dillo_cpu, 0.001):.2f})")
    print(f"  aim, a {label} start within 2x Dillo's: {'met' if tolm_s <= 2 * dillo_s else 'not met'}")
