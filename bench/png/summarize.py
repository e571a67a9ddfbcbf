#!/usr/bin/env python3
"""Prints the encoder comparison as a table: median wall time, CPU time of all threads and
file size of each encoder per frame, with the time and size ratios against libpng.

    build/bench/png/png_encode_bench --benchmark_format=json --benchmark_out=png.json
    python3 bench/png/summarize.py png.json
"""
import json
import re
import sys

BASELINE = "libpng_fastest_adaptive"


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = {}
    for run in runs:
        if run.get("aggregate_name") != "median":
            continue
        m = re.match(r"encode/(\w+)/text0_photo1:(\d)/width:(\d+)/height:(\d+)", run["run_name"])
        encoder, content, width, height = m.group(1), int(m.group(2)), m.group(3), m.group(4)
        frame = f"{'photo' if content else 'text'} {width}x{height}"
        medians[(frame, encoder)] = (run["real_time"], run["cpu_time"], run["bytes"])

    frames = sorted({frame for frame, _ in medians}, key=lambda f: (f.split()[0], int(f.split()[1].split("x")[0])))
    encoders = sorted({encoder for _, encoder in medians}, key=lambda e: (e != "vistrel", e))
    print(f"{'frame':<16} {'encoder':<26} {'median ms':>10} {'cpu ms':>8} {'bytes':>11} {'speed-up':>9} {'size':>7}")
    for frame in frames:
        base_ms, _, base_bytes = medians[(frame, BASELINE)]
        for encoder in encoders:
            ms, cpu, size = medians[(frame, encoder)]
            print(f"{frame:<16} {encoder:<26} {ms:>10.1f} {cpu:>8.1f} {size:>11.0f} {base_ms / ms:>8.2f}x {size / base_bytes:>7.3f}")


if __name__ == "__main__":
    main(sys.argv[1])
