#!/usr/bin/env python3
"""A batch of 12-megapixel HEIC photos -> JPG (quality 90, 100 %) through CImgTaskQueue, driven
as the conversion page drives it (message-only owner window, one UM_ITEM_CONVERTED per photo,
the end by UM_POOL_IDLE), against N parallel ImageMagick `convert` processes.

    python3 build/bench/batch_queue.py [--threads 8] [--photos 8] [--rounds 4] [--data DIR]

Uses the same generated photos as heic_to_jpg.py. Not a test: nothing here runs under ctest.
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
    with tempfile.TemporaryDirectory(prefix="qpx-batch-") as out:
        # The queue keys its tasks by path and refuses a path that is queued already, so each
        # round gets names of its own (hard links to the same photos).
        inputs = []
        for r in range(args.rounds):
            for photo in photos:
                name = os.path.join(out, f"r{r}-{os.path.basename(photo)}")
                os.link(photo, name) if os.stat(photo).st_dev == os.stat(out).st_dev else shutil.copy(photo, name)
                inputs.append(name)
        run = subprocess.run([os.path.join(HERE, "bench_batch_queue"), str(args.threads), os.path.join(out, "queue")] + inputs,
                             check=True, capture_output=True, text=True)
        queue = json.loads(run.stdout)
        seconds, convert_peak = run_parallel(
            [["convert", src, "-quality", "90", os.path.join(out, f"c{i}.jpg")] for i, src in enumerate(inputs)],
            args.threads)
    convert_rate = len(inputs) / seconds

    print(f"{len(inputs)} photos of {WIDTH}x{HEIGHT} HEIC -> JPG q90, {args.threads} workers")
    print(f"task queue: {queue['images_per_second']:.2f} images/s, peak {queue['peak_rss_kib'] / 1024:.0f} MiB "
          f"for the whole process ({queue['peak_rss_kib'] / args.threads / DECODED_8BIT_KIB:.2f} x decoded 8-bit per worker)")
    print(f"convert x{args.threads}: {convert_rate:.2f} images/s, peak {convert_peak / 1024:.0f} MiB per process")
    print(f"task queue / convert = {queue['images_per_second'] / convert_rate:.2f}")


if __name__ == "__main__":
    main()
