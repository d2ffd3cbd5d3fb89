#!/usr/bin/env python3
"""Writes the meter fuzzer's starting corpus into corpus-meter/: short 3150 Hz tones at 8 kHz
(enough for the meter to find the tone) damaged in the ways files are, and small files of
the compressed formats. Needs sox and oggenc for the FLAC and OGG files."""
import math
import os
import struct
import subprocess
import tempfile

RATE = 8000
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus-meter")


def tone(n):
    return [0.5 * math.sin(2 * math.pi * 3150 * i / RATE) for i in range(n)]


def float_wav(name, samples, bits):
    data = b"".join(struct.pack("<f" if bits == 32 else "<d", x) for x in samples)
    block = bits // 8
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 3, 1, RATE, RATE * block, block, bits)
    header += b"data" + struct.pack("<I", len(data))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + data)


def pcm16_wav(name, samples):
    data = b"".join(struct.pack("<h", round(x * 32767)) for x in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + data)


def damaged(changes, n=5000):
    samples = tone(n)
    for at, value in changes:
        samples[at] = value
    return samples


def main():
    os.makedirs(HERE, exist_ok=True)
    nan, inf = float("nan"), float("inf")
    float_wav("tone-nan-f32.wav", damaged([(4500, nan)]), 32)
    float_wav("tone-inf-f64.wav", damaged([(4500, inf), (4700, -inf)]), 64)
    float_wav("tone-3e38-f32.wav", damaged([(4500, 3e38)]), 32)
    float_wav("tone-denormal-f32.wav", damaged([(i, 1e-40) for i in range(4400, 4900)]), 32)
    float_wav("all-nan-f64.wav", [nan] * 256, 64)
    pcm16_wav("tone-pcm16.wav", tone(5000))
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "tone.wav")
        subprocess.run(["sox", "-n", "-r", str(RATE), "-b", "16", source, "synth", "0.6",
                        "sine", "3150", "vol", "0.5"], check=True)
        subprocess.run(["sox", source, os.path.join(HERE, "tiny.flac")], check=True)
        ogg = os.path.join(scratch, "tone.ogg")
        subprocess.run(["oggenc", "-Q", "-o", ogg, source], check=True)
        with open(ogg, "rb") as f, open(os.path.join(HERE, "cut-200.ogg"), "wb") as out:
            out.write(f.read(200))


if __name__ == "__main__":
    main()
