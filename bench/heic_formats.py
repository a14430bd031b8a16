#!/usr/bin/env python3
"""HEIC -> every common output (JPG, PNG, WEBP, TIFF, BMP, GIF) at 100 %: our engine with N
threads against N parallel processes of each peer that writes the format: libvips `vips copy`,
ImageMagick `convert` and libheif's `heif-convert` (JPG and PNG only).

    python3 build/bench/heic_formats.py [--threads 8] [--photos 8] [--rounds 2] [--formats PNG,WEBP]
                                        [--data DIR] [--no-real] [--instructions]

Uses the 12-megapixel photos of heic_to_jpg.py (made once, kept in the data folder). Every tool
gets the same settings: JPG and WEBP quality 90, PNG at each tool's default compression (the
engine has no PNG setting), TIFF LZW with horizontal prediction, BMP and GIF as they come.
Prints images per second, mean file size, peak memory per worker and the engine's ratio to the
fastest peer, with the machine's load before and after each format.

The synthetic photos are noise-heavy, where unfiltered PNG rows happen to compress best; file
sizes are therefore also measured on a real photo (made from the phone photo in tests/data:
engine -> PNG -> heif-enc), unless --no-real. --instructions also counts the instructions of one
conversion per tool under callgrind (slow, but independent of the machine's load).

vips comes from Debian's libvips-tools; the benchmark installs it with apt when it can and
leaves it out otherwise. Not a test: nothing here runs under ctest.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from heic_to_jpg import DECODED_8BIT_KIB, HEIGHT, HERE, WIDTH, make_photos, run_parallel

QUALITY = 90
# ImageMagick's own program: a "convert" earlier on PATH may be something else in its name.
CONVERT = next((p for p in ("/usr/bin/convert-im6.q16", "/usr/bin/convert") if os.path.exists(p)), "convert")
EXTENSIONS = {"JPG": "jpg", "PNG": "png", "WEBP": "webp", "TIFF": "tif", "BMP": "bmp", "GIF": "gif"}
ENGINE_NAMES = {"TIFF": "TIF"}  # the program's name for the format
VIPS_OPTIONS = {"JPG": f"[Q={QUALITY}]", "PNG": "[compression=6]", "WEBP": f"[Q={QUALITY}]",
                "TIFF": "[compression=lzw,predictor=horizontal]"}
CONVERT_OPTIONS = {"JPG": ["-quality", str(QUALITY)], "WEBP": ["-quality", str(QUALITY)],
                   "TIFF": ["-compress", "LZW"], "PNG": ["-quality", "75"]}


def ensure_vips():
    if shutil.which("vips"):
        return True
    sudo = [] if os.geteuid() == 0 else (["sudo", "-n"] if shutil.which("sudo") else None)
    if sudo is not None:
        print("installing libvips-tools ...", file=sys.stderr)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", "libvips-tools"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not shutil.which("vips"):
        print("vips not available: left out", file=sys.stderr)
        return False
    return True


def peers(fmt, have_vips):
    """(name, make(index, source, folder) -> command) for each peer that writes fmt."""
    ext = EXTENSIONS[fmt]
    out = lambda folder, tag, i: os.path.join(folder, f"{tag}{i}.{ext}")
    result = []
    if have_vips:
        result.append(("vips", lambda i, src, d: ["vips", "copy", src, out(d, "v", i) + VIPS_OPTIONS.get(fmt, "")]))
    result.append(("convert", lambda i, src, d: [CONVERT, src] + CONVERT_OPTIONS.get(fmt, []) + [out(d, "c", i)]))
    if fmt in ("JPG", "PNG"):
        quality = ["-q", str(QUALITY)] if fmt == "JPG" else []
        result.append(("heif-convert", lambda i, src, d: ["heif-convert"] + quality + [src, out(d, "h", i)]))
    return result


def engine_command(fmt, threads, folder, inputs):
    return [os.path.join(HERE, "bench_engine_convert"), "--format", ENGINE_NAMES.get(fmt, fmt), "--quality",
            str(QUALITY), str(threads), folder] + inputs


def mean_size(folder, ext):
    sizes = [os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder) if f.endswith("." + ext)]
    return sum(sizes) / len(sizes) if sizes else 0


def load():
    return os.getloadavg()[0]


def run_format(fmt, inputs, threads, have_vips):
    """{tool: (images/s, mean bytes, peak KiB per worker)} for one format."""
    ext = EXTENSIONS[fmt]
    results = {}
    with tempfile.TemporaryDirectory(prefix="qpx-formats-") as folder:
        engine_dir = os.path.join(folder, "engine")
        os.makedirs(engine_dir)
        run = subprocess.run(engine_command(fmt, threads, engine_dir, inputs), check=True, capture_output=True,
                             text=True)
        e = json.loads(run.stdout)
        results["engine"] = (e["images_per_second"], mean_size(engine_dir, ext), e["peak_per_worker_kib"])
        for name, make in peers(fmt, have_vips):
            peer_dir = os.path.join(folder, name)
            os.makedirs(peer_dir)
            seconds, peak = run_parallel([make(i, src, peer_dir) for i, src in enumerate(inputs)], threads)
            results[name] = (len(inputs) / seconds, mean_size(peer_dir, ext), peak)
    return results


def make_real_photo(folder):
    """A real photo every tool reads: the phone photo of tests/data through the engine to PNG,
    then coded again by heif-enc (a plain HEIC, no grid or gain map)."""
    phone = os.path.join(HERE, "..", "..", "tests", "data", "heic", "iphone_hdr_gainmap_grid.heic")
    if not os.path.exists(phone):
        phone = os.path.join(HERE, "..", "tests", "data", "heic", "iphone_hdr_gainmap_grid.heic")
    real = os.path.join(folder, "real.heic")
    if os.path.exists(real):
        return real
    if not os.path.exists(phone):
        return None
    with tempfile.TemporaryDirectory(prefix="qpx-real-") as work:
        subprocess.run(engine_command("PNG", 1, work, [phone]), check=True, capture_output=True)
        subprocess.run(["heif-enc", "-q", "80", "-o", real, os.path.join(work, "0.png")], check=True,
                       stdout=subprocess.DEVNULL)
    return real


def real_sizes(real, formats, have_vips):
    """{format: {tool: bytes}} for one conversion of the real photo."""
    sizes = {}
    with tempfile.TemporaryDirectory(prefix="qpx-real-") as folder:
        for fmt in formats:
            ext = EXTENSIONS[fmt]
            row = {}
            engine_dir = os.path.join(folder, "engine-" + ext)
            os.makedirs(engine_dir)
            subprocess.run(engine_command(fmt, 1, engine_dir, [real]), check=True, capture_output=True)
            row["engine"] = mean_size(engine_dir, ext)
            for name, make in peers(fmt, have_vips):
                cmd = make(0, real, folder)
                subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                row[name] = os.path.getsize(re.sub(r"\[.*\]$", "", cmd[-1]) if name == "vips" else cmd[-1])
            sizes[fmt] = row
    return sizes


def instruction_counts(photo, formats, have_vips, threads):
    """{format: {tool: instructions}} of one conversion each, under callgrind, N at a time."""
    jobs = []
    with tempfile.TemporaryDirectory(prefix="qpx-instr-") as folder:
        for fmt in formats:
            tools = [("engine", lambda i, src, d, f=fmt: engine_command(f, 1, os.path.join(d, f"e-{f}"), [src]))]
            os.makedirs(os.path.join(folder, f"e-{fmt}"))
            tools += peers(fmt, have_vips)
            for name, make in tools:
                out = os.path.join(folder, f"{name}-{fmt}.callgrind")
                cmd = ["valgrind", "--tool=callgrind", "--cache-sim=no", "--trace-children=yes",
                       f"--callgrind-out-file={out}.%p"]
                jobs.append((fmt, name, out, cmd + make(len(jobs), photo, folder)))
        run_parallel([job[3] for job in jobs], threads)
        counts = {}
        for fmt, name, out, _ in jobs:
            total = 0
            for f in os.listdir(folder):  # one file per process
                if f.startswith(os.path.basename(out) + "."):
                    with open(os.path.join(folder, f)) as data:
                        for line in data:
                            if line.startswith("summary:"):
                                total += int(line.split()[1])
            counts.setdefault(fmt, {})[name] = total
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--photos", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--formats", default="JPG,PNG,WEBP,TIFF,BMP,GIF")
    parser.add_argument("--data", default=os.path.join(HERE, "heic-photos"))
    parser.add_argument("--no-real", action="store_true")
    parser.add_argument("--instructions", action="store_true")
    args = parser.parse_args()
    formats = [f.strip().upper() for f in args.formats.split(",") if f.strip()]
    for fmt in formats:
        if fmt not in EXTENSIONS:
            sys.exit(f"unknown format {fmt}; known: {', '.join(EXTENSIONS)}")

    have_vips = ensure_vips()
    photos = make_photos(args.data, args.photos)
    inputs = photos * args.rounds
    print(f"{len(inputs)} photos of {WIDTH}x{HEIGHT} HEIC, {args.threads} workers, quality {QUALITY}; "
          f"load {load():.1f} at the start")
    print(f"{'':8}{'tool':14}{'images/s':>10}{'MB/file':>10}{'peak MiB/worker':>17}{'x decoded':>11}")
    ratios = {}
    for fmt in formats:
        before = load()
        results = run_format(fmt, inputs, args.threads, have_vips)
        for name, (rate, size, peak) in results.items():
            print(f"{fmt:8}{name:14}{rate:10.2f}{size / 1e6:10.2f}{peak / 1024:17.1f}{peak / DECODED_8BIT_KIB:11.2f}")
        fastest = max((r for n, r in results.items() if n != "engine"), key=lambda r: r[0])
        fastest_name = [n for n, r in results.items() if r is fastest][0]
        ratios[fmt] = (results["engine"][0] / fastest[0], fastest_name)
        print(f"{fmt:8}engine / fastest peer ({fastest_name}) = {ratios[fmt][0]:.2f}; "
              f"load {before:.1f} -> {load():.1f}")
    print("summary: " + ", ".join(f"{f} {r:.2f}x {n}" for f, (r, n) in ratios.items()))

    if not args.no_real:
        real = make_real_photo(args.data)
        if real:
            print("\nfile sizes on a real photo (MB):")
            for fmt, row in real_sizes(real, formats, have_vips).items():
                print(f"{fmt:8}" + "".join(f"{name} {size / 1e6:.2f}  " for name, size in row.items()))
        else:
            print("\nno phone photo found: real-photo sizes left out")

    if args.instructions and shutil.which("valgrind"):
        print("\ninstructions of one conversion (callgrind, 10^9):")
        for fmt, row in instruction_counts(photos[0], formats, have_vips, args.threads).items():
            fastest = min(v for n, v in row.items() if n != "engine" and v > 0)
            print(f"{fmt:8}" + "".join(f"{name} {count / 1e9:.2f}  " for name, count in row.items()) +
                  f"engine / fewest peer = {row['engine'] / fastest:.2f}")


if __name__ == "__main__":
    main()
