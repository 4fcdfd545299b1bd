#!/usr/bin/env python3
"""Runs the same generated scripts on two builds of the headless runner and compares every
output byte for byte: the trace, the WAV, screenshots, state files and save states, then the
runs taken up again from each save state (--load). Prints one line per difference and a count;
exits 1 when anything differs.

    python3 tools/identity/compare_outputs.py --ref OLD/qolt --new build/default/qolt [--count 40] [--seed 1]

Used to check that a change of the hosts or the session leaves what the game does untouched.
"""
import argparse
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile


def make_script(rng, index):
    """A script of random play: the menu, the options, both games, walking, jumping, running,
    quitting to the menu, with pictures, states and saves at random moments."""
    lines = []
    speed = rng.choice(["1", "1", "1", "1.5", "0.5", "3", "1000"]) if index % 3 else "1"
    hh, mm, ss = rng.randrange(24), rng.randrange(60), rng.randrange(60)
    if index % 5 == 4:
        hh, mm, ss = 23, 59, 50  # across midnight
    lines.append(f"0 machine {hh:02d}:{mm:02d}:{ss:02d}.{rng.randrange(10**9):09d} {speed}")
    if index % 7 != 6:
        lines.append("0 joystick 75 75")
    t = rng.uniform(3.0, 5.0)
    if index % 4 == 1:  # the options screen first
        lines.append(f"{t:.9f} key 2")
        t += 0.3
        lines.append(f"{t:.9f} key 2")
        t += 0.3
        lines.append(f"{t:.9f} key space")
        for _ in range(rng.randrange(1, 6)):
            t += rng.uniform(0.1, 0.5)
            lines.append(f"{t:.9f} key {rng.choice(['4', '6', '2', '8'])}")
        t += 0.5
        lines.append(f"{t:.9f} key space")
        t += rng.uniform(1.0, 2.0)
    if index % 2:
        lines.append(f"{t:.9f} key 2")  # game B
        t += 0.2
    lines.append(f"{t:.9f} key space")
    end = t + rng.uniform(15, 90)
    outputs = 0
    while t < end:
        t += rng.expovariate(4.0)
        r = rng.random()
        if r < 0.35:
            x = rng.choice([0, 20, 60, 75, 90, 130, 255])
            y = rng.choice([75, 75, 75, 20, 130])
            lines.append(f"{t:.9f} joystick {x} {y}")
        elif r < 0.6:
            lines.append(f"{t:.9f} button {rng.choice('ab')} {rng.choice(['down', 'up'])}")
        elif r < 0.66:
            lines.append(f"{t:.9f} key {rng.choice(['4', '6', 'x', 'space', '2'])}")
        elif r < 0.67 and index % 6 == 5:
            lines.append(f"{t:.9f} key q")
            t += 1.0
            lines.append(f"{t:.9f} key space")
        elif r < 0.75:
            outputs += 1
            kind = rng.choice(["screenshot", "state", "save"])
            ext = {"screenshot": "png", "state": "json", "save": "qsave"}[kind]
            lines.append(f"{t:.9f} {kind} out{outputs}.{ext}")
    lines.append(f"{max(end, t) + 0.1:.9f} end")
    return "\n".join(lines) + "\n"


def run(binary, folder, script_name, extra):
    proc = subprocess.run([binary, "--headless", "--script", script_name, "--trace", "trace.jsonl",
                           "--audio", "sound.wav"] + extra, cwd=folder, capture_output=True, timeout=600)
    return proc.returncode, proc.stderr.decode(errors="replace")


def compare_folders(a, b, label):
    differences = []
    names = sorted(set(os.listdir(a)) | set(os.listdir(b)))
    for name in names:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if not (os.path.exists(pa) and os.path.exists(pb)):
            differences.append(f"{label}: {name} only in one")
        elif not filecmp.cmp(pa, pb, shallow=False):
            differences.append(f"{label}: {name} differs")
    return differences


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ref", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    ref, new = os.path.abspath(args.ref), os.path.abspath(args.new)
    rng = random.Random(args.seed)
    scratch = tempfile.mkdtemp(prefix="qolt-identity-")
    differences, runs, files = [], 0, 0
    statuses, loaded_statuses = {}, {}
    refused_before = 0
    try:
        for i in range(args.count):
            script = make_script(rng, i)
            folders = {}
            for which, binary in (("ref", ref), ("new", new)):
                folder = os.path.join(scratch, f"{i}-{which}")
                os.makedirs(folder)
                with open(os.path.join(folder, "s.script"), "w") as f:
                    f.write(script)
                status, err = run(binary, folder, "s.script", [])
                with open(os.path.join(folder, "status"), "w") as f:
                    f.write(f"{status}\n{err}")
                statuses[status] = statuses.get(status, 0) + 1
                folders[which] = folder
                runs += 1
            files += len(os.listdir(folders["ref"]))
            differences += compare_folders(folders["ref"], folders["new"], f"script {i}")
            # Every save state taken up again with the script's later events (its machine line
            # left out: the state sets the machine).
            saves = sorted(n for n in os.listdir(folders["ref"]) if n.endswith(".qsave"))
            later = "".join(l + "\n" for l in script.splitlines()[1:] if " save " not in l)
            for save in saves[:3]:
                loaded = {}
                for which, binary in (("ref", ref), ("new", new)):
                    folder = os.path.join(scratch, f"{i}-{save}-{which}")
                    os.makedirs(folder)
                    shutil.copy(os.path.join(folders["ref"], save), os.path.join(folder, "start.qsave"))
                    with open(os.path.join(folder, "s.script"), "w") as f:
                        f.write(later)
                    status, err = run(binary, folder, "s.script", ["--load", "start.qsave"])
                    with open(os.path.join(folder, "status"), "w") as f:
                        f.write(f"{status}\n{err}")
                    loaded_statuses[status] = loaded_statuses.get(status, 0) + 1
                    loaded[which] = folder
                    runs += 1
                with open(os.path.join(loaded["ref"], "status")) as f:
                    ref_status = f.read()
                if ref_status.startswith("2\n") and "too far after its keyframe" in ref_status:
                    # The reference build refused to load a state it had written itself (a moment
                    # far after its keyframe on a fast machine); builds since load it.
                    refused_before += 1
                    continue
                files += len(os.listdir(loaded["ref"]))
                differences += compare_folders(loaded["ref"], loaded["new"], f"script {i} from {save}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for d in differences:
        print(d)
    print(f"{runs} runs (exit statuses: {dict(sorted(statuses.items()))} of the scripts' own runs, "
          f"{dict(sorted(loaded_statuses.items()))} of the loaded ones), "
          f"{files} files compared, {len(differences)} differences; {refused_before} loads the reference "
          f"refused as too far after their keyframes left out")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
