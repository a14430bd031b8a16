#!/usr/bin/env python3
"""HEIC -> JPG (quality 90, 100 %) throughput: our engine with N threads against N parallel
ImageMagick `convert` processes and N parallel `heif-convert` processes.

    python3 build/bench/heic_to_jpg.py [--threads 8] [--photos 8] [--rounds 4] [--data DIR]

It generates 12-megapixel test photos once (a synthetic scene with gradients, shapes and noise,
encoded by heif-enc at quality 80, like a phone's), keeps them in the data folder, converts
photos x rounds files with each contender and prints images per second, peak memory per
worker and the ratios. Not a test: nothing here runs under ctest.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 4032, 3024
DECODED_8BIT_KIB = WIDTH * HEIGHT * 3 / 1024


def make_photos(folder, count):
    os.makedirs(folder, exist_ok=True)
    photos = []
    for i in range(count):
        heic = os.path.join(folder, f"photo{i}.heic")
        photos.append(heic)
        if os.path.exists(heic):
            continue
        png = os.path.join(folder, f"photo{i}.png")
        # A scene with smooth areas, edges and sensor-like noise, different per photo.
        subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", f"gradient:hsb({i * 40 % 360},60%,70%)-hsb({(i * 40 + 150) % 360},80%,30%)",
                        "-fill", "white", "-draw", f"circle {1000 + i * 200},1500 {1600 + i * 200},1900",
                        "-fill", "rgb(40,60,20)", "-draw", f"rectangle 2500,{300 + i * 100} 3800,2800",
                        "-seed", str(i), "-attenuate", "0.05", "+noise", "Gaussian",
                        "-depth", "8", f"PNG24:{png}"], check=True)
        subprocess.run(["heif-enc", "-q", "80", "-o", heic, png], check=True, stdout=subprocess.DEVNULL)
        os.remove(png)
    return photos


def run_parallel(commands, threads):
    """Runs the commands, at most `threads` at a time; returns (seconds, peak KiB per process)."""
    pending = list(commands)
    running = {}
    peak = 0
    start = time.monotonic()
    while pending or running:
        while pending and len(running) < threads:
            cmd = pending.pop(0)
            proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            running[proc.pid] = (proc, cmd)
        pid, status, usage = os.wait4(-1, 0)
        if pid in running:
            _, cmd = running.pop(pid)
            if status != 0:
                sys.exit(f"failed: {' '.join(cmd)}")
            peak = max(peak, usage.ru_maxrss)
    return time.monotonic() - start, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--photos", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--data", default=os.path.join(HERE, "heic-photos"))
    args = parser.parse_args()

    photos = make_photos(args.data, args.photos)
    inputs = photos * args.rounds
    results = {}
    with tempfile.TemporaryDirectory(prefix="qpx-bench-") as out:
        engine = subprocess.run([os.path.join(HERE, "bench_engine_convert"), str(args.threads), out] + inputs,
                                check=True, capture_output=True, text=True)
        e = json.loads(engine.stdout)
        results["engine"] = (e["images_per_second"], e["peak_per_worker_kib"])

        for name, make in (("convert", lambda i, src: ["convert", src, "-quality", "90", os.path.join(out, f"c{i}.jpg")]),
                           ("heif-convert", lambda i, src: ["heif-convert", "-q", "90", src, os.path.join(out, f"h{i}.jpg")])):
            seconds, peak = run_parallel([make(i, src) for i, src in enumerate(inputs)], args.threads)
            results[name] = (len(inputs) / seconds, peak)

    print(f"{len(inputs)} photos of {WIDTH}x{HEIGHT} HEIC -> JPG q90, {args.threads} workers")
    print(f"{'':14}{'images/s':>10}{'peak MiB/worker':>18}{'x decoded 8-bit':>17}")
    for name, (rate, peak) in results.items():
        print(f"{name:14}{rate:10.2f}{peak / 1024:18.1f}{peak / DECODED_8BIT_KIB:17.2f}")
    engine_rate = results["engine"][0]
    print(f"engine / convert      = {engine_rate / results['convert'][0]:.2f} (target >= 1.25)")
    print(f"engine / heif-convert = {engine_rate / results['heif-convert'][0]:.2f} (target >= 0.95)")
    print(f"engine peak per worker = {results['engine'][1] / DECODED_8BIT_KIB:.2f} x the decoded 8-bit image (target <= 4)")


if __name__ == "__main__":
    main()
