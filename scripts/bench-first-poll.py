#!/usr/bin/env python3
"""Prints, in nanoseconds, the best of five times from starting the notifier (headless, with
VANTREL_REPORT=1) to its first report of the user's box; the notifier is then stopped.

    scripts/bench-first-poll.py PATH/TO/vantrel

ULMEX_ROOT names the workstation; XDG_RUNTIME_DIR is set to a directory of its own."""
import os
import subprocess
import sys
import tempfile
import time


def first_poll(program, env):
    start = time.monotonic_ns()
    child = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        for line in child.stdout:
            if b"envelope(s) waiting" in line:
                return time.monotonic_ns() - start
        raise SystemExit("bench-first-poll: the notifier ended without a report")
    finally:
        child.kill()
        child.wait()


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ, ULMEX_UI="headless", VANTREL_REPORT="1", XDG_RUNTIME_DIR=runtime)
        print(min(first_poll(program, env) for _ in range(5)))


main()
