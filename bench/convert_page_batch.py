#!/usr/bin/env python3
"""A batch of 12-megapixel HEIC photos -> JPG (quality 90, 100 %) through the business
controller and the conversion page of the real window (the start button's path), against N
parallel ImageMagick `convert` and N parallel `heif-convert` processes.

    python3 build/bench/convert_page_batch.py [--threads 8] [--photos 8] [--rounds 4] [--data DIR]

Uses the same generated photos as heic_to_jpg.py. Runs the window on Qt's offscreen platform.
Not a test: nothing here runs under ctest.
"""

import argparse
import json
import os
import shutil
import subprocess
import tempfile

from heic_to_jpg import DECODED_8BIT_KIB, HEIGHT, HERE, WIDTH, make_photos, run_parallel


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--photos", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--data", default=os.path.join(HERE, "heic-photos"))
    args = parser.parse_args()

    photos = make_photos(args.data, args.photos)
    with tempfile.TemporaryDirectory(prefix="qpx-page-") as out:
        # A runtime and data folder of its own: a running program (single instance) must not
        # answer in its place, and the user's settings stay untouched.
        for sub in ("runtime", "data"):
            os.makedirs(os.path.join(out, sub), mode=0o700)
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"),
                   XDG_RUNTIME_DIR=os.path.join(out, "runtime"), XDG_DATA_HOME=os.path.join(out, "data"))
        # The task list is keyed by path: each round gets names of its own.
        inputs = []
        for r in range(args.rounds):
            for photo in photos:
                name = os.path.join(out, f"r{r}-{os.path.basename(photo)}")
                shutil.copy(photo, name)
                inputs.append(name)
        # The page benchmark lives in the program folder, beside the companions it loads.
        run = subprocess.run([os.path.join(HERE, "..", "bin", "bench_convert_page"), "batch", str(args.threads),
                              os.path.join(out, "page")] + inputs, check=True, capture_output=True, text=True, env=env,
                             timeout=1800)
        page = json.loads(run.stdout.strip().splitlines()[-1])
        others = {}
        for name, make in (("convert", lambda i, src: ["convert", src, "-quality", "90", os.path.join(out, f"c{i}.jpg")]),
                           ("heif-convert", lambda i, src: ["heif-convert", "-q", "90", src, os.path.join(out, f"h{i}.jpg")])):
            seconds, peak = run_parallel([make(i, src) for i, src in enumerate(inputs)], args.threads)
            others[name] = (len(inputs) / seconds, peak)

    print(f"{len(inputs)} photos of {WIDTH}x{HEIGHT} HEIC -> JPG q90, {args.threads} workers; converted {page['converted']}")
    print(f"controller: {page['images_per_second']:.2f} images/s, peak {page['peak_rss_kib'] / 1024:.0f} MiB for the "
          f"whole program ({page['peak_rss_kib'] / args.threads / DECODED_8BIT_KIB:.2f} x decoded 8-bit per worker)")
    for name, (rate, peak) in others.items():
        print(f"{name} x{args.threads}: {rate:.2f} images/s, peak {peak / 1024:.0f} MiB per process; "
              f"controller / {name} = {page['images_per_second'] / rate:.2f}")


if __name__ == "__main__":
    main()
