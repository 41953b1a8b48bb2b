#!/usr/bin/env python3
"""Runs hostile pages through the browser and tolm-render and says which did not end well.

    tools/run-bad-input.py [--build DIR] [--timeout SECONDS] [--network] [--jobs N] FOLDER...

Each .html file of the folders (and the page.html or p0.html of each sub-folder: a page with
its frame pages) is loaded once by the browser, headless, with a fresh profile, a screenshot
and a quit limit, and once drawn by tools/tolm-render. A run passes when the program exits by
itself with status 0 before the timeout and prints no sanitizer report. --network also starts
hostile-http.py from the first folder that has one and loads its pages (endless bodies, bombs,
redirect chains, header floods) in the browser. The build folder defaults to build-sanitize
when it holds the programs, else build. Exit status: the number of failed runs (at most 100).
"""
import argparse
import concurrent.futures
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The runs under way, ended with the script however it ends.
RUNNING = set()
RUNNING_LOCK = threading.Lock()
SANITIZER_MARKS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:', 'WARNING: ThreadSanitizer')
# The network cases of hostile-http.py a page of the browser loads.
NETWORK_PATHS = ('never-ends', 'never-ends-chunked', 'never-ends-one-line', 'never-ends-image', 'big-line-100',
                 'img-page', 'css-page', 'script-page', 'xhr-page', 'frames-page', 'gzip-bomb', 'gzip-bomb-chunked',
                 'gzip-double', 'deflate-bomb', 'chunk-huge', 'chunk-tiny', 'chunk-trailer-flood', 'redir/0',
                 'redir-self', 'cookie-flood', 'cookie-huge', 'header-huge', 'header-endless', 'headers-million',
                 'continue-flood', 'content-length-lie-long', 'mixed-replace-flood', 'auth-loop')


def pages(folders):
    found = []
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isdir(path):
                for first in ('page.html', 'p0.html'):
                    if os.path.exists(os.path.join(path, first)):
                        found.append(os.path.join(path, first))
                        break
            elif name.endswith('.html'):
                found.append(path)
    return found


def run(command, timeout, env=None, cwd=None):
    """(status, seconds, output); status None when it had to be killed at the timeout."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env, cwd=cwd,
                                   start_new_session=True)
        with RUNNING_LOCK:
            RUNNING.add(process)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
        finally:
            with RUNNING_LOCK:
                RUNNING.discard(process)
        out.seek(0)
        text = out.read().decode('utf-8', 'replace')
    return status, time.monotonic() - start, text


def verdict(what, status, seconds, text):
    reports = [line for line in text.splitlines() if any(mark in line for mark in SANITIZER_MARKS)]
    if status is None:
        return False, '%s: still running after %.0f s (killed)' % (what, seconds)
    if reports:
        return False, '%s: %s' % (what, reports[0].strip())
    if status != 0:
        return False, '%s: exit status %d after %.1f s' % (what, status, seconds)
    return True, '%s: ok in %.1f s' % (what, seconds)


def browser(build, target, timeout, scratch):
    profile = tempfile.mkdtemp(prefix='profile-', dir=scratch)
    env = dict(os.environ, TOLM_DISPLAY='headless', TOLM_PROFILE=profile)
    shot = os.path.join(profile, 'shot.png')
    # --quit-after counts sixtieths of a second: two seconds of the page's life, then quit.
    status, seconds, text = run([os.path.join(build, 'app', 'tolm'), '--screenshot', shot, '--quit-after', '120',
                                 target], timeout, env)
    return verdict('browser ' + target, status, seconds, text)


def render(build, target, timeout, scratch):
    out = tempfile.mktemp(suffix='.png', dir=scratch)
    status, seconds, text = run([os.path.join(build, 'tools', 'tolm-render'), target, out], timeout)
    return verdict('render ' + target, status, seconds, text)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', help='the build folder (default: build-sanitize, else build)')
    parser.add_argument('--timeout', type=float, default=180, help='seconds a run may take (default 180)')
    parser.add_argument('--network', action='store_true', help='also the pages of hostile-http.py')
    parser.add_argument('--jobs', type=int, default=2, help='runs at once (default 2)')
    parser.add_argument('folders', nargs='+')
    args = parser.parse_args()
    build = args.build
    if build is None:
        build = os.path.join(ROOT, 'build-sanitize')
        if not os.path.exists(os.path.join(build, 'app', 'tolm')):
            build = os.path.join(ROOT, 'build')
    # Fontconfig keeps blocks of its own to the end, as in the tests.
    os.environ.setdefault('LSAN_OPTIONS', 'suppressions=' + os.path.join(ROOT, 'tests', 'support',
                                                                          'lsan-fontconfig.supp'))
    # A stop (Ctrl-C, or a kill) ends the runs under way and the server too.
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    scratch = tempfile.mkdtemp(prefix='tolm-bad-input-')
    work = []
    for page in pages(args.folders):
        work.append((browser, page))
        work.append((render, page))
    server = None
    if args.network:
        script = next((os.path.join(f, 'hostile-http.py') for f in args.folders
                       if os.path.exists(os.path.join(f, 'hostile-http.py'))), None)
        if script is None:
            print('no hostile-http.py in the folders', file=sys.stderr)
            return 100
        port = free_port()
        # Its log goes into the scratch folder with a copy of the script.
        copy = os.path.join(scratch, 'hostile-http.py')
        shutil.copy(script, copy)
        server = subprocess.Popen([sys.executable, copy, str(port), '3600'], stdout=subprocess.PIPE, text=True)
        if server.stdout.readline().strip() != 'ready':
            print('hostile-http.py did not start', file=sys.stderr)
            server.kill()
            server.wait()
            shutil.rmtree(scratch, ignore_errors=True)
            return 100
        for path in NETWORK_PATHS:
            work.append((browser, 'http://127.0.0.1:%d/%s' % (port, path)))
    failed = 0
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    try:
        results = [pool.submit(kind, build, target, args.timeout, scratch) for kind, target in work]
        for result in results:
            ok, line = result.result()
            print(('PASS ' if ok else 'FAIL ') + line, flush=True)
            failed += 0 if ok else 1
    except KeyboardInterrupt:
        failed = max(failed, 1)
    finally:
        pool.shutdown(wait=False, cancel_futures=True)
        with RUNNING_LOCK:
            for process in RUNNING:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        pool.shutdown(wait=True)
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    print('%d of %d runs failed' % (failed, len(work)))
    return min(failed, 100)


if __name__ == '__main__':
    sys.exit(main())
