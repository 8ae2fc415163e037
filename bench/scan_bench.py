#!/usr/bin/python3
# The reference of the scan benchmark: the averaged magnitude spectrum of
# every channel of a 16-bit RIFF WAVE file, computed with numpy and
# vectorised over blocks, by the same rules as the scan: blocks of N frames
# every N·(1 - overlap) frames from s up to below e, a symmetric Hann window
# (denominator N - 1), |rfft| of bins 0..N/2, the first block that runs into
# the end of the file zero-padded and the last one, the sum divided by the
# planned block count B = ceil((e - s) / hop).
#
#   scan_bench.py FILE DATA_OFFSET CHANNELS N OVERLAP START END OUT
#
# Prints "numpy seconds: T" (from opening the file to the finished spectra)
# and writes the spectra to OUT as float64, channel after channel.
import math
import sys
import time

import numpy as np

BLOCKS_PER_BATCH = 256


def channel_spectrum(samples, n, hop, s, e, frames_in_file, window):
    """samples: the channel's values (float64) of every whole frame in the file."""
    bins = n // 2 + 1
    planned = math.ceil((e - s) / hop)
    starts = np.arange(s, e, hop)
    # The first block that reaches past the end of the file is the last read.
    partial = np.nonzero(starts + n > frames_in_file)[0]
    if partial.size:
        starts = starts[: partial[0] + 1]
    full = starts[starts + n <= frames_in_file]
    total = np.zeros(bins)
    windows = np.lib.stride_tricks.sliding_window_view(samples, n)
    for i in range(0, full.size, BLOCKS_PER_BATCH):
        blocks = windows[full[i : i + BLOCKS_PER_BATCH]] * window
        total += np.abs(np.fft.rfft(blocks, axis=1)).sum(axis=0)
    for p in starts[full.size :]:
        block = np.zeros(n)
        tail = samples[p:]
        block[: tail.size] = tail
        total += np.abs(np.fft.rfft(block * window))
    return total / planned


def main():
    path, offset, channels, n, overlap, start, end, out = sys.argv[1:]
    offset, channels, n, start, end = int(offset), int(channels), int(n), int(start), int(end)
    overlap = float(overlap)
    hop = int(n * (1.0 - overlap))
    began = time.perf_counter()
    raw = np.fromfile(path, dtype="<i2", offset=offset)
    frames_in_file = raw.size // channels
    frames = raw[: frames_in_file * channels].reshape(frames_in_file, channels)
    window = np.hanning(n)
    s = max(start, 0)
    e = min(end, frames_in_file - 1)
    spectra = []
    for c in range(channels):
        samples = frames[:, c].astype(np.float64)
        spectra.append(channel_spectrum(samples, n, hop, s, e, frames_in_file, window))
    elapsed = time.perf_counter() - began
    np.concatenate(spectra).astype("<f8").tofile(out)
    print("numpy seconds: %.6f" % elapsed)


if __name__ == "__main__":
    main()
