"""Ctrl-C during a long call: SIGINT about a second into a call of 2^31 - 1
draws ends it with KeyboardInterrupt within about a second, nothing is
printed on stderr (no exception lost in the cancel check), and the next
call in the same process works and gives the bits it gives alone."""

import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import sorvane

CHILD = """
import sys, time
import numpy as np, sorvane
H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
X = sorvane.candidate_vectors(sorvane.qam(16), 2)
print("started", flush=True)
try:
    {call}
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
print(sorvane.mutual_information(H, X, 0.1, 2, 200, seed=1, workers=2).hex(), flush=True)
"""

LONG = 2**31 - 1
CALLS = [
    f"sorvane.mutual_information(H, X, 0.1, 2, {LONG}, seed=1)",
    f"sorvane.mutual_information(H, X, 0.1, 2, {LONG}, seed=1, workers=4)",
    f"sorvane.mutual_information_se(H, X, [0.1, 0.2], 2, {LONG - 1}, 2, seed=1, workers=2)",
    f"sorvane.gmi(H, X, 0.1, 2, {LONG}, seed=1, workers=3)",
    f"sorvane.mmse(H, X, 0.1, 2, {LONG}, seed=1, workers=2)",
]


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT is sent with os.kill")
@pytest.mark.parametrize("call", CALLS)
def test_ctrl_c_ends_a_long_call(call):
    child = subprocess.Popen([sys.executable, "-c", CHILD.format(call=call)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=dict(os.environ))
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(1.0)
        assert child.poll() is None, "the call ended by itself"
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        outcome = child.stdout.readline()
        delay = time.monotonic() - sent
        after = child.stdout.readline().strip()
        _, errors = child.communicate(timeout=60)
    finally:
        child.kill()
        child.wait()
    assert outcome == "interrupted\n"
    assert delay < 1.0, delay
    assert errors == ""
    H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
    X = sorvane.candidate_vectors(sorvane.qam(16), 2)
    assert after == sorvane.mutual_information(H, X, 0.1, 2, 200, seed=1).hex()
