"""Calls too large for this machine, each in a child process with no
address-space limit: each must be refused with the message of the array at
which the call's total passes the machine's physical memory, within a
second, while the child's resident size stays below 1 GiB. A watchdog ends a
child whose resident size passes that, so that a call that takes the memory
fails this test instead of the machine.

Usage: oversized_calls.py OCTAVE_CLI OCTAVE_PLUGIN_DIR PYTHON PYTHON_MODULE_DIR
(an empty OCTAVE_CLI or PYTHON leaves that host's cases out)."""

import os
import signal
import subprocess
import sys
import time

GiB = 1 << 30
RSS_LIMIT = GiB


def physical_memory():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no MemTotal in /proc/meminfo")


def padded(L):
    Lp = (L + 7) // 8 * 8
    return Lp + 8 if Lp % 64 == 0 else Lp


def half_table_rows(L):
    """Receive dimensions M for which the received table of L candidates
    takes 0.6 of the machine's memory: it fits alone, but with the packed
    copy of the same size the total passes the memory."""
    M = (physical_memory() * 6 // 10) // (16 * L) + 1
    table = L * (16 * M + 8)
    packed = 2 * M * padded(L) * 8
    assert table < physical_memory() < table + packed
    return M


RECEIVED = "not enough memory for the received constellation table"
PACKED = "not enough memory for the packed received constellation table"

# Octave: h is 2^16 x 1, so L = 2^16 candidates of M' = 2^16 dimensions,
# a received table of 64 GiB from 1 MiB of input.
OCTAVE_CASES = [
    ("sorvane_floor, L = M' = 2^16", "h = complex(ones(2^16,1), zeros(2^16,1));", "sorvane_floor(h, h, 0.1, 1)", RECEIVED),
    ("sorvane, L = M' = 2^16", "h = complex(ones(2^16,1), zeros(2^16,1));", "sorvane(h, h, 0.1, 1, 1)", RECEIVED),
    ("sorvane_gmi, L = M' = 2^16", "h = complex(ones(2^16,1), zeros(2^16,1));", "sorvane_gmi(h, h, 0.1, 1, 1)", RECEIVED),
    ("sorvane_rates, L = M' = 2^16", "h = complex(ones(2^16,1), zeros(2^16,1));",
     "sorvane_rates(h, h, 0.1, 1, 'draws', 1)", RECEIVED),
    ("sorvane_mmse, L = M' = 2^16", "h = complex(ones(2^16,1), zeros(2^16,1));", "[r, E] = sorvane_mmse(h, h, 0.1, 1, 1)",
     RECEIVED),
    # N' = 2^16 used columns and L = 1 (bits = 0): E alone is 64 GiB.
    ("sorvane_mmse, N' = 2^16", "h = complex(ones(1,2^16), zeros(1,2^16));",
     "[r, E] = sorvane_mmse(h, h, 0.1, 2^16, 1)", "not enough memory for E"),
    # Two samples of M' = 2^12 dimensions, L = 2^20 candidates: the received
    # table alone is 64 GiB.
    ("sorvane_measured, L = 2^20, M' = 2^12",
     "h = complex(ones(2^12,1), zeros(2^12,1)); x = complex(ones(2^20,1), zeros(2^20,1));",
     "sorvane_measured([h h], [1 2], x, 1, 'channel', h, 'noise', 'scalar')", RECEIVED),
    ("sorvane_floor, each array fits, not all",
     "x = complex(ones(2^16,1), zeros(2^16,1)); h = complex(ones(%d,1), zeros(%d,1));" % ((half_table_rows(1 << 16),) * 2),
     "sorvane_floor(h, x, 0.1, 1)", PACKED),
]

# Python: 2^20 x 1 arrays, L = M' = 2^20.
PYTHON_CASES = [
    ("lower_bound, L = M' = 2^20", "h = np.ones((2**20, 1), complex)", "sorvane.lower_bound(h, h, 0.1, 1)", RECEIVED),
    ("mutual_information, L = M' = 2^20", "h = np.ones((2**20, 1), complex)",
     "sorvane.mutual_information(h, h, 0.1, 1, 1, seed=1)", RECEIVED),
    ("gmi, L = M' = 2^20", "h = np.ones((2**20, 1), complex)", "sorvane.gmi(h, h, 0.1, 1, 1, seed=1)", RECEIVED),
    ("rates, L = M' = 2^20", "h = np.ones((2**20, 1), complex)",
     "sorvane.rates(h, h, 0.1, 1, quadrature=1)", RECEIVED),
    ("mmse, L = M' = 2^20", "h = np.ones((2**20, 1), complex)", "sorvane.mmse(h, h, 0.1, 1, 1, seed=1)", RECEIVED),
    ("measured_rates, L = 2^20, M' = 2^12", "h = np.ones((2**12, 1), complex); x = np.ones((2**20, 1), complex)",
     "sorvane.measured_rates(np.hstack([h, h]), [0, 1], x, 1, channel=h, noise='scalar')", RECEIVED),
    ("mutual_information, each array fits, not all",
     "x = np.ones((2**16, 1), complex); h = np.ones((%d, 1), complex)" % half_table_rows(1 << 16),
     "sorvane.mutual_information(h, x, 0.1, 1, 1, seed=1)", PACKED),
]


def octave_script(setup, call):
    """A call that does not assign its outputs itself assigns one, r."""
    call = call if call.startswith("[") else "r = " + call
    return (setup + " t = tic; try, " + call + "; fprintf('ANSWERED\\n'); "
            "catch e, fprintf('REFUSED %.3f %s\\n', toc(t), e.message); end")


def python_script(setup, call):
    return ("import time, numpy as np, sorvane\n" + setup + "\nt = time.monotonic()\n"
            "try:\n    " + call + "\n    print('ANSWERED')\n"
            "except MemoryError as e:\n    print('REFUSED %.3f %s' % (time.monotonic() - t, e))\n")


def resident(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run_child(argv, env):
    """Runs argv, ending it where its resident size passes RSS_LIMIT or it
    runs past two minutes; returns (output, peak resident bytes, why ended)."""
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    ended = ""
    start = time.monotonic()
    while True:
        # wait4 reaps the child and gives its own peak resident size.
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            child.returncode = status
            break
        if resident(child.pid) > RSS_LIMIT:
            ended = "killed: resident size passed 1 GiB"
        elif time.monotonic() - start > 120:
            ended = "killed: still running after 120 s"
        if ended:
            child.send_signal(signal.SIGKILL)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = status
            break
        time.sleep(0.01)
    output = child.stdout.read().decode(errors="replace")
    return output, usage.ru_maxrss * 1024, ended


def check(name, argv, env, message):
    output, peak, ended = run_child(argv, env)
    lines = [l for l in output.splitlines() if l.startswith(("REFUSED", "ANSWERED"))]
    problems = []
    seconds = "-"
    if ended:
        problems.append(ended)
    if peak >= RSS_LIMIT:
        problems.append("peak resident size %.2f GiB" % (peak / GiB))
    if not lines or not lines[0].startswith("REFUSED"):
        problems.append("not refused")
    else:
        _, seconds, text = lines[0].split(" ", 2)
        if not text.endswith(message):
            problems.append("refused with %r, not %r" % (text, message))
        if float(seconds) >= 1.0:
            problems.append("refused after %s s" % seconds)
    if "Standard exception: the call needs" not in output:
        problems.append("no report of what the call needs")
    status = "ok" if not problems else "FAIL: " + "; ".join(problems)
    print("%-48s refused in %5s s, peak %6.1f MiB  %s" % (name, seconds, peak / 2**20, status))
    if problems:
        print("    output: " + output.strip().replace("\n", "\n            "))
    return not problems


def main():
    octave, plugins, python, module = sys.argv[1:5]
    env = dict(os.environ, OCTAVE_HISTFILE="/dev/null")
    results = []
    if octave:
        for name, setup, call, message in OCTAVE_CASES:
            argv = [octave, "--norc", "--no-history", "--no-window-system", "--path", plugins,
                    "--eval", octave_script(setup, call)]
            results.append(check(name, argv, env, message))
    if python:
        penv = dict(env, PYTHONPATH=module)
        for name, setup, call, message in PYTHON_CASES:
            argv = [python, "-c", python_script(setup, call)]
            results.append(check(name, argv, penv, message))
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    return 0 if results and all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
