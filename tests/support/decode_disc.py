#!/usr/bin/python3
"""Reads a disc file back with decoders that share no code with Qt, and prints what it holds.

Usage: decode_disc.py FILE SIDE INSET...
Raster files are decoded by Pillow; PDF pages are drawn by poppler (pdftoppm) and SVG
drawings by librsvg (rsvg-convert), both at 2048 pixels across. Prints one JSON object:
the decoded pixel size, the resolution or page size the file records, and the number of
dark runs (wedges) on the circle INSET pixels of a SIDE-pixel disc in from its rim.
A file that does not decode whole ends the script with status 1.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

Image.MAX_IMAGE_PIXELS = None  # the largest discs are 16384 pixels square
VECTOR_SIDE = 2048


def raster_of_vector(path, work):
    out = os.path.join(work, "page")
    if path.endswith(".pdf"):
        subprocess.run(["pdftoppm", "-scale-to", str(VECTOR_SIDE), "-aa", "no",
                        "-aaVector", "no", "-png", "-singlefile", path, out], check=True)
        info = subprocess.run(["pdfinfo", path], check=True, capture_output=True,
                              text=True).stdout
        size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
        return Image.open(out + ".png"), {"points": [float(size[1]), float(size[2])]}
    subprocess.run(["rsvg-convert", "-w", str(VECTOR_SIDE), "-h", str(VECTOR_SIDE),
                    "-b", "white", "-o", out + ".png", path], check=True)
    with open(path, encoding="utf-8") as svg:
        head = svg.read(4096)
    size = re.search(r'width="([\d.]+)mm" height="([\d.]+)mm"', head)
    return Image.open(out + ".png"), {"mm": [float(size[1]), float(size[2])]}


def dark(pixel):
    value = pixel[0] if isinstance(pixel, tuple) else pixel
    return value < 128


def wedges(image, scale, inset):
    side = image.width
    centre = side / 2
    radius = centre - inset * scale
    samples = max(8192, int(4 * math.pi * radius))
    states = []
    for i in range(samples):
        angle = 2 * math.pi * i / samples
        x = min(side - 1, max(0, int(centre + radius * math.cos(angle))))
        y = min(side - 1, max(0, int(centre + radius * math.sin(angle))))
        states.append(dark(image.getpixel((x, y))))
    # Dark runs around the circle, the one across angle 0 counted once.
    return sum(1 for i in range(samples) if states[i] and not states[i - 1])


def main():
    path, side = sys.argv[1], int(sys.argv[2])
    insets = [float(a) for a in sys.argv[3:]]
    with tempfile.TemporaryDirectory() as work:
        if path.endswith((".pdf", ".svg")):
            image, recorded = raster_of_vector(path, work)
        else:
            image = Image.open(path)
            dpi = image.info.get("dpi")
            recorded = {"dpi": [round(float(d)) for d in dpi]} if dpi else {}
        image.load()  # raises on a truncated or damaged file
        if image.mode in ("P", "PA"):  # BMP and PNG keep 1-bit pixels as palette indices
            image = image.convert("L")
        scale = image.width / side
        result = {"format": image.format, "width": image.width, "height": image.height,
                  "wedges": [wedges(image, scale, inset) for inset in insets]}
        result.update(recorded)
    print(json.dumps(result))


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # any failure to decode is the answer
        print(f"decode_disc.py: {error}", file=sys.stderr)
        sys.exit(1)
