#!/usr/bin/python3
"""WAV files as other tools write them, played through the real plug-in.

Every row is a file written by sox, ffmpeg or by hand (RIFF, RF64, JUNK
and bext before the format, padded and unpadded odd chunks, extensible
blocks; 8, 16, 24 and 32-bit integers, 32 and 64-bit floats). Each one is
opened in VekReader.dll through vekhost.exe under Wine and rendered into
64-bit float pins, which carry every sample's number exactly. The test
decodes the file itself (its own chunk walk, below) and requires:
  - the pins equal the file's samples, channel i on pin i, then silence;
  - the ".vpk" cache beside the file holds, per 128 frames and channel,
    the minimum and the maximum in the file's own sample type;
  - the decoded samples equal what the row wrote (so the decoder and the
    tools agree on the file).
Files whose samples are not decoded (mu-law, A-law, IMA ADPCM) must be
refused with their reason and nothing rendered.

  tests/wine/wav_family_test.py --bin build/win32/bin      (Wine prefix from the environment)
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np

RATE = 48000
FRAMES = 1000  # seven whole peak blocks and a short one
BLOCK = 256

# ---- the test's own reading of the WAV family --------------------------------


class Wav:
    def __init__(self, kind, bits, channels, rate, data):
        self.kind, self.bits, self.channels, self.rate, self.data = kind, bits, channels, rate, data


def is_id(four):
    return len(four) == 4 and four[0:1] != b' ' and all(32 <= c < 127 for c in four)


def read_wav(path):
    """Chunks in any order, pad bytes after odd sizes, RF64/BW64 through ds64."""
    b = open(path, 'rb').read()
    form = b[0:4]
    assert form in (b'RIFF', b'RF64', b'BW64') and b[8:12] == b'WAVE', 'not a WAV: %r' % form
    at, fmt, ds64_data = 12, None, None
    while at + 8 <= len(b):
        cid, size = b[at:at + 4], struct.unpack_from('<I', b, at + 4)[0]
        body = at + 8
        if cid == b'ds64':
            ds64_data = struct.unpack_from('<Q', b, body + 8)[0]
        elif cid == b'fmt ' and fmt is None:
            fmt = b[body:body + size]
        elif cid == b'data':
            if size == 0xFFFFFFFF and ds64_data is not None:
                size = ds64_data
            data = b[body:body + size]
            break
        at = body + size
        if size & 1 and (is_id(b[at:at + 4]) and not is_id(b[at + 1:at + 5])) is False:
            at += 1  # the pad byte, unless a writer left it out and the next chunk starts here
    else:
        raise AssertionError('no data chunk')
    tag, channels, rate = struct.unpack_from('<HHI', fmt, 0)
    bits = struct.unpack_from('<H', fmt, 14)[0]
    if tag == 0xFFFE:
        tag = struct.unpack_from('<H', fmt, 24)[0]
    kind = {1: 'int', 3: 'float'}.get(tag, 'tag%d' % tag)
    return Wav(kind, bits, channels, rate, data)


def dtype_of(kind, bits):
    return {('int', 8): np.uint8, ('int', 16): np.dtype('<i2'), ('int', 32): np.dtype('<i4'),
            ('float', 32): np.dtype('<f4'), ('float', 64): np.dtype('<f8')}.get((kind, bits))


def decode(w):
    """Frames x channels of the samples' numbers (8-bit unsigned as 0 ... 255)."""
    width = w.bits // 8
    frames = len(w.data) // (width * w.channels)
    raw = w.data[:frames * width * w.channels]
    if (w.kind, w.bits) == ('int', 24):
        u = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = u[:, 0] | (u[:, 1] << 8) | (u[:, 2] << 16)
        v = np.where(v >= 1 << 23, v - (1 << 24), v)
    else:
        v = np.frombuffer(raw, dtype_of(w.kind, w.bits))
    return v.reshape(frames, w.channels)


def encode(values, kind, bits):
    """Values back into the file's own sample type, as bytes."""
    if (kind, bits) == ('int', 24):
        v = np.asarray(values, np.int64) & 0xFFFFFF
        return np.stack([v & 255, (v >> 8) & 255, v >> 16], axis=-1).astype(np.uint8).tobytes()
    return np.asarray(values).astype(dtype_of(kind, bits)).tobytes()


def expected_cache(samples, kind, bits):
    """Per 128 frames and channel: minimum, then maximum (RIFF WAVE order)."""
    out = b''
    for start in range(0, len(samples), 128):
        block = samples[start:start + 128]
        pairs = np.stack([block.min(axis=0), block.max(axis=0)], axis=-1).reshape(-1)
        out += encode(pairs, kind, bits)
    return out


# ---- the rows' files ------------------------------------------------------------


def signal(kind, bits, channels, seed):
    """FRAMES x channels of values of the type, its extremes among them."""
    rng = np.random.default_rng(seed)
    if kind == 'float':
        v = rng.uniform(-1.0, 1.0, (FRAMES, channels))
        v[3, 0], v[4, channels - 1] = 40000.5, -1.75  # floats are not scaled or clipped
        return v.astype(dtype_of(kind, bits))
    lo, hi = (0, 255) if bits == 8 else (-(1 << (bits - 1)), (1 << (bits - 1)) - 1)
    v = rng.integers(lo, hi, (FRAMES, channels), endpoint=True, dtype=np.int64)
    v[5, 0], v[6, channels - 1], v[FRAMES - 1, 0] = hi, lo, lo
    return v


def chunk(cid, body, pad=True):
    out = cid + struct.pack('<I', len(body)) + body
    return out + (b'\0' if pad and len(body) % 2 else b'')


def fmt_chunk(kind, bits, channels):
    tag = 1 if kind == 'int' else 3
    align = channels * bits // 8
    return chunk(b'fmt ', struct.pack('<HHIIHH', tag, channels, RATE, RATE * align, align, bits))


def by_hand(path, samples, kind, bits, before=(), between=()):
    data = encode(samples.reshape(-1), kind, bits)
    body = b'WAVE' + b''.join(before) + fmt_chunk(kind, bits, samples.shape[1]) + b''.join(between)
    body += chunk(b'data', data)
    open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)


def sox(path, samples, kind, bits):
    raw = path + '.raw'
    open(raw, 'wb').write(encode(samples.reshape(-1), kind, bits))
    encoding = {'int': 'unsigned' if bits == 8 else 'signed', 'float': 'floating-point'}[kind]
    c = str(samples.shape[1])
    subprocess.run(['sox', '-t', 'raw', '-r', str(RATE), '-e', encoding, '-b', str(bits), '-c', c, raw,
                    '-e', encoding, '-b', str(bits), path], check=True)
    os.remove(raw)


FFMPEG_RAW = {('int', 8): 'u8', ('int', 16): 's16le', ('int', 24): 's24le', ('int', 32): 's32le',
              ('float', 32): 'f32le', ('float', 64): 'f64le'}


def ffmpeg(path, samples, kind, bits, codec=None, extra=()):
    raw = path + '.raw'
    open(raw, 'wb').write(encode(samples.reshape(-1), kind, bits))
    f = FFMPEG_RAW[(kind, bits)]
    codec = codec or 'pcm_' + f
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', f, '-ar', str(RATE), '-ac', str(samples.shape[1]),
                    '-i', raw, '-c:a', codec, *extra, path], check=True)
    os.remove(raw)


LIST_ODD = chunk(b'LIST', b'INFOISFT\x05\0\0\0VekR\0')  # 17 bytes: a pad byte follows
BEXT = chunk(b'bext', bytes(range(256)) * 2 + b'field recorder' + bytes(77))  # 603 bytes, padded
IXML = chunk(b'iXML', b'<BWFXML><PROJECT>take</PROJECT></BWFXML>\n')  # 41 bytes, padded

# name, file, kind, bits, channels, writer
PLAYED = [
    ('8-bit (sox)', 'u8.wav', 'int', 8, 1, sox),
    ('16-bit stereo (sox)', 's16.wav', 'int', 16, 2, sox),
    ('24-bit stereo (sox)', 's24.wav', 'int', 24, 2, sox),
    ('24-bit 6-channel extensible (sox)', 's24_6ch.wav', 'int', 24, 6, sox),
    ('24-bit stereo (ffmpeg, extensible)', 's24_ff.wav', 'int', 24, 2, ffmpeg),
    ('32-bit integer (ffmpeg)', 's32.wav', 'int', 32, 2, ffmpeg),
    ('32-bit integer (sox)', 's32_sox.wav', 'int', 32, 1, sox),
    ('32-bit float (ffmpeg)', 'f32.wav', 'float', 32, 2, ffmpeg),
    ('64-bit float (ffmpeg)', 'f64.wav', 'float', 64, 2, ffmpeg),
    ('8-channel 32-bit float extensible (ffmpeg)', 'f32_8ch.wav', 'float', 32, 8, ffmpeg),
    ('8-channel 16-bit extensible (sox)', 's16_8ch.wav', 'int', 16, 8, sox),
    ('JUNK before fmt (ffmpeg -rf64 auto)', 'junk.wav', 'int', 24, 2,
     lambda p, s, k, b: ffmpeg(p, s, k, b, extra=('-rf64', 'auto'))),
    ('RF64 (ffmpeg -rf64 always)', 'rf64.wav', 'int', 16, 2,
     lambda p, s, k, b: ffmpeg(p, s, k, b, extra=('-rf64', 'always'))),
    ('bext after fmt (ffmpeg -write_bext 1)', 'bext_ff.wav', 'int', 24, 2,
     lambda p, s, k, b: ffmpeg(p, s, k, b, extra=('-write_bext', '1'))),
    ('bext and iXML before fmt (by hand)', 'bext.wav', 'int', 24, 2,
     lambda p, s, k, b: by_hand(p, s, k, b, before=(BEXT, IXML))),
    ('padded odd chunk (by hand)', 'padded.wav', 'int', 16, 2,
     lambda p, s, k, b: by_hand(p, s, k, b, between=(LIST_ODD,))),
    ('odd chunk without its pad (by hand)', 'unpadded.wav', 'int', 16, 1,
     lambda p, s, k, b: by_hand(p, s, k, b, between=(chunk(b'LIST', b'INFOIXYZ\x01\0\0\0Z', pad=False),))),
]

# name, file, codec, reason the plug-in gives
REFUSED = [
    ('mu-law (ffmpeg)', 'mulaw.wav', 'pcm_mulaw', 'mu-law samples, which VekReader does not decode'),
    ('A-law (ffmpeg)', 'alaw.wav', 'pcm_alaw', 'A-law samples, which VekReader does not decode'),
    ('IMA ADPCM (ffmpeg)', 'adpcm.wav', 'adpcm_ima_wav', 'IMA ADPCM samples, which VekReader does not decode'),
]

# ---- running the plug-in ------------------------------------------------------------


def vekhost(bin_dir, args):
    return subprocess.run(['wine', os.path.join(bin_dir, 'vekhost.exe'), *args], cwd=bin_dir,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, errors='replace',
                          timeout=120)


def check_played(bin_dir, folder, row, seed):
    name, file, kind, bits, channels, writer = row
    path = os.path.join(folder, file)
    samples = signal(kind, bits, channels, seed)
    writer(path, samples, kind, bits)
    problems = []
    w = read_wav(path)
    decoded = decode(w)
    if (w.kind, w.bits, w.channels) != (kind, bits, channels):
        problems.append('the tool wrote %s %d-bit %d channels' % (w.kind, w.bits, w.channels))
        return problems
    if not np.array_equal(decoded, samples):
        problems.append('the test decodes other samples than it wrote')

    out = os.path.join(folder, file + '.out.wav')
    frames = FRAMES + 300
    r = vekhost(bin_dir, ['run', '--pins', str(channels), '--rate', str(RATE), '--type', 'f64',
                          '--block', str(BLOCK), '--open', path, '--render', str(frames), '--out', out])
    if r.returncode != 0:
        return problems + ['vekhost exit %d: %s' % (r.returncode, r.stderr.strip()[-400:])]
    rendered = decode(read_wav(out))
    if rendered.shape != (frames, channels):
        return problems + ['rendered %s, expected %s' % (rendered.shape, (frames, channels))]
    played = rendered[:FRAMES]
    if not np.array_equal(played, decoded.astype(np.float64)):
        bad = np.argwhere(played != decoded.astype(np.float64))[0]
        problems.append('pin %d frame %d: got %r, expected %r' % (bad[1], bad[0], played[bad[0], bad[1]],
                                                                   decoded[bad[0], bad[1]]))
    if np.any(rendered[FRAMES:] != 0):
        problems.append('not silent after the end of the file')

    cache = os.path.splitext(path)[0] + '.vpk'
    if not os.path.exists(cache):
        problems.append('no .vpk beside the file')
    else:
        got, want = open(cache, 'rb').read(), expected_cache(decoded, kind, bits)
        if got != want:
            problems.append('cache of %d bytes differs from the %d expected (first at byte %d)' %
                            (len(got), len(want), next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                                                       min(len(got), len(want)))))
    return problems


def check_refused(bin_dir, folder, row, seed):
    name, file, codec, reason = row
    path = os.path.join(folder, file)
    ffmpeg(path, signal('int', 16, 2, seed), 'int', 16, codec=codec)
    out = os.path.join(folder, file + '.out.wav')
    r = vekhost(bin_dir, ['run', '--pins', '2', '--rate', str(RATE), '--type', 'f64', '--open', path,
                          '--render', '1000', '--out', out])
    problems = []
    if r.returncode != 1:
        problems.append('vekhost exit %d, expected 1' % r.returncode)
    if reason not in r.stderr:
        problems.append('no "%s" on standard error: %s' % (reason, r.stderr.strip()[-400:]))
    if os.path.exists(out):
        problems.append('something was rendered')
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True, help='the folder of vekhost.exe and VekReader.dll')
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    for tool in ('sox', 'ffmpeg', 'wine'):
        if not shutil.which(tool):
            print('%s is missing (scripts/setup.sh installs it)' % tool)
            return 1
    folder = tempfile.mkdtemp(prefix='wav_family_', dir=os.path.dirname(os.path.abspath(args.bin)))
    passed = failed = 0
    rows = [(r[0], check_played, r) for r in PLAYED] + [(r[0], check_refused, r) for r in REFUSED]
    for seed, (name, check, row) in enumerate(rows):
        problems = check(args.bin, folder, row, seed)
        print(('ok     %s' if not problems else 'FAILED %s') % name)
        for p in problems:
            print('       ' + p)
        passed, failed = passed + (not problems), failed + bool(problems)
    if failed == 0:
        shutil.rmtree(folder, ignore_errors=True)
    else:
        print('files kept in ' + folder)
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
