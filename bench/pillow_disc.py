#!/usr/bin/python3
"""Baseline for the benchmark: a straightforward Pillow script that draws the same disc
(45 rpm on 50 Hz, dual ring: 133 and 134 wedges) at 4096 pixels and writes an 8-bit BMP."""
import math
import sys

from PIL import Image, ImageDraw

SIZE, DPI, HZ, RPM = 4096, 600, 50, 45.0
UNIT = DPI // 8


def ring(draw, k, bands):
    outer = int((2.5 * k + 1) * UNIT)
    inner = int((2.5 * k + 3) * UNIT)
    box = [outer, outer, SIZE - outer - 1, SIZE - outer - 1]
    for i in range(1, int(bands + 0.5) + 1):
        # Pillow's angles run clockwise from three o'clock; the disc's from straight down.
        start = 90 - math.degrees(2 * math.pi * (i + 0.5) / bands)
        draw.pieslice(box, start, start + 180 / bands, fill=0)
    draw.ellipse([inner, inner, SIZE - inner - 1, SIZE - inner - 1], fill=255)


def main(path):
    image = Image.new("L", (SIZE, SIZE), 255)
    draw = ImageDraw.Draw(image)
    draw.ellipse([0, 0, SIZE - 1, SIZE - 1], fill=255, outline=0)
    exact = 60 / RPM * 2 * HZ
    ring(draw, 0, math.floor(exact))
    ring(draw, 1, math.floor(exact) + 1)
    spindle = int(DPI * 0.2815)
    c = SIZE // 2
    draw.ellipse([c - spindle // 2, c - spindle // 2, c + spindle // 2, c + spindle // 2],
                 outline=0)
    image.save(path, dpi=(DPI, DPI))


if __name__ == "__main__":
    main(sys.argv[1])
