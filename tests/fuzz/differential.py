"""The runner the differential checks share: each random program goes to
both engines headless, and any difference in output or exit status is a
failure whose program is kept for replay."""
import os
import random
import subprocess
import tempfile


def compare(old, new, count, seed, make_program):
    """Runs [count] programs made by make_program(rng) on both engines;
    prints each failure and a summary, and returns the failure count."""
    fails = 0
    for k in range(count):
        src = make_program(random.Random(seed * 100000 + k))
        with tempfile.NamedTemporaryFile("w", suffix=".bas", delete=False) as f:
            f.write(src)
            name = f.name
        outs = []
        for engine in (old, new):
            p = subprocess.run([engine, "--headless", name], capture_output=True, timeout=20,
                               stdin=subprocess.DEVNULL)
            outs.append((p.returncode, p.stdout))
        if outs[0] != outs[1]:
            fails += 1
            print("MISMATCH", name)
            if fails > 3:
                break
        else:
            os.unlink(name)
    print("done", count, "fails", fails)
    return fails
