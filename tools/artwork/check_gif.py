#!/usr/bin/python3
"""Checks that the animated background has exactly the layout the editor's decoder expects.

    /usr/bin/python3 check_gif.py ../../assets/Three-JS-6.gif [--frames N] [--still MoonBG.png]

It walks every block of the file and checks: GIF89a, a 720 x 405 logical screen with a 256-entry
global colour table and background index 0; one NETSCAPE2.0 extension that loops forever; exactly
one comment; 265 images, each led by a graphic control extension with delay 4, none interlaced,
all but the first with a 256-entry local colour table. The first image covers the whole screen and
has neither transparency nor a disposal method; every later one lies inside the screen, is left in
place (disposal 1) and has the transparent index 255, which no colour of any frame uses. It decodes
every image's LZW data with its own decoder (codes of at most 12 bits, clear and end codes, the
stream ending exactly at the last pixel), lays each image over the frame before, decodes the file
with Pillow as well and compares the frames, and, given the still picture, reports how far frame 0
is from it. Exits non-zero on the first violation.
"""

import argparse
import struct
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT, FRAMES, DELAY, TRANSPARENT = 720, 405, 265, 4, 255


class Violation(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Violation(message)


def read_sub_blocks(data, position):
    chunks = []
    while True:
        expect(position < len(data), "data ends inside sub-blocks")
        length = data[position]
        position += 1
        if length == 0:
            return b"".join(chunks), position
        chunks.append(data[position:position + length])
        position += length


def lzw_decode(min_code_size, stream, pixel_count):
    """A plain GIF LZW decoder; returns the indices and the widest code seen."""
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    strings = [bytes([i]) for i in range(clear)] + [b"", b""]
    out = bytearray()
    next_byte = 0
    bits = 0
    bit_count = 0
    previous = None
    widest = width
    while True:
        while bit_count < width:
            expect(next_byte < len(stream), "LZW data ends without an end code")
            bits |= stream[next_byte] << bit_count
            next_byte += 1
            bit_count += 8
        code = bits & ((1 << width) - 1)
        bits >>= width
        bit_count -= width
        if code == clear:
            strings = strings[:end + 1]
            width = min_code_size + 1
            previous = None
            continue
        if code == end:
            break
        if previous is None:
            expect(code < clear, "first code after a clear is not a literal")
            out += strings[code]
            previous = code
            continue
        if code < len(strings):
            entry = strings[code]
            new = strings[previous] + entry[:1]
        else:
            expect(code == len(strings), "LZW code %d beyond the table (%d)" % (code, len(strings)))
            new = strings[previous] + strings[previous][:1]
            entry = new
        out += entry
        if len(strings) < 4096:
            strings.append(new)
        if len(strings) == (1 << width) and width < 12:
            width += 1
            widest = max(widest, width)
        previous = code
    expect(len(out) == pixel_count, "image decodes to %d pixels, not %d" % (len(out), pixel_count))
    expect(next_byte == len(stream), "%d bytes after the end code" % (len(stream) - next_byte))
    return np.frombuffer(bytes(out), dtype=np.uint8), widest


def check(path, frames_to_decode, still_path):
    with open(path, "rb") as f:
        data = f.read()
    expect(data[:6] == b"GIF89a", "not GIF89a")
    width, height, packed, background, aspect = struct.unpack_from("<HHBBB", data, 6)
    expect((width, height) == (WIDTH, HEIGHT), "logical screen is %dx%d" % (width, height))
    expect(packed & 0x80, "no global colour table")
    expect(2 << (packed & 7) == 256, "global colour table is not 256 entries")
    expect(background == 0, "background colour index is %d" % background)
    position = 13
    global_table = np.frombuffer(data[position:position + 768], dtype=np.uint8).reshape(256, 3)
    position += 768

    loops = comments = images = 0
    pending_control = None
    decoded = []
    palette = global_table
    while True:
        expect(position < len(data), "no trailer")
        marker = data[position]
        position += 1
        if marker == 0x3B:
            break
        if marker == 0x21:
            label = data[position]
            position += 1
            if label == 0xF9:
                expect(data[position] == 4, "graphic control extension of size %d" % data[position])
                flags, delay, transparent = struct.unpack_from("<BHB", data, position + 1)
                expect(data[position + 5] == 0, "graphic control extension not terminated")
                position += 6
                expect(pending_control is None, "two graphic control extensions in a row")
                pending_control = (flags, delay, transparent)
                continue
            if label == 0xFF:
                expect(data[position] == 11, "application extension of odd size")
                identifier = data[position + 1:position + 12]
                body, position = read_sub_blocks(data, position + 12)
                expect(identifier == b"NETSCAPE2.0", "unknown application extension")
                expect(body == b"\x01\x00\x00", "application extension does not loop forever")
                loops += 1
                continue
            if label == 0xFE:
                _, position = read_sub_blocks(data, position)
                comments += 1
                continue
            raise Violation("unexpected extension 0x%02X" % label)
        expect(marker == 0x2C, "unexpected block 0x%02X at %d" % (marker, position - 1))
        expect(pending_control is not None, "image %d has no graphic control extension" % images)
        flags, delay, transparent = pending_control
        pending_control = None
        expect(delay == DELAY, "image %d has delay %d" % (images, delay))
        if images == 0:
            expect(flags & 0x01 == 0, "image 0 sets a transparent colour")
            expect((flags >> 2) & 7 == 0, "image 0 has a disposal method")
        else:
            expect(flags & 0x01 == 1 and transparent == TRANSPARENT,
                   "image %d does not have the transparent index %d" % (images, TRANSPARENT))
            expect((flags >> 2) & 7 == 1, "image %d is not left in place" % images)
        left, top, w, h, packed = struct.unpack_from("<HHHHB", data, position)
        position += 9
        if images == 0:
            expect((left, top, w, h) == (0, 0, WIDTH, HEIGHT), "image 0 is not full-screen")
        expect(w > 0 and h > 0 and left + w <= WIDTH and top + h <= HEIGHT,
               "image %d reaches past the screen" % images)
        expect(packed & 0x40 == 0, "image %d is interlaced" % images)
        has_local = bool(packed & 0x80)
        expect(has_local == (images > 0),
               "image %d %s a local colour table" % (images, "lacks" if images else "has"))
        if has_local:
            expect(2 << (packed & 7) == 256, "image %d local table is not 256 entries" % images)
            palette = np.frombuffer(data[position:position + 768], dtype=np.uint8).reshape(256, 3)
            position += 768
        min_code_size = data[position]
        stream, position = read_sub_blocks(data, position + 1)
        if images < frames_to_decode:
            indices, widest = lzw_decode(min_code_size, stream, w * h)
            expect(widest <= 12, "codes wider than 12 bits")
            if images == 0:
                expect(not (indices == TRANSPARENT).any(), "image 0 uses the transparent index")
                frame = palette[indices].reshape(HEIGHT, WIDTH, 3)
            else:
                frame = decoded[-1].copy()
                indices = indices.reshape(h, w)
                shown = indices != TRANSPARENT
                frame[top:top + h, left:left + w][shown] = palette[indices[shown]]
            decoded.append(frame)
        images += 1
    expect(position == len(data), "%d bytes after the trailer" % (len(data) - position))
    expect(loops == 1, "%d looping extensions" % loops)
    expect(comments == 1, "%d comment extensions" % comments)
    expect(images == FRAMES, "%d images, not %d" % (images, FRAMES))

    with Image.open(path) as gif:
        expect(gif.n_frames == FRAMES, "Pillow sees %d frames" % gif.n_frames)
        for k, ours in enumerate(decoded):
            gif.seek(k)
            expect(np.array_equal(np.asarray(gif.convert("RGB")), ours),
                   "Pillow decodes frame %d differently" % k)

    print("%s: %d bytes, %d frames, structure valid; %d frames decoded and matched by Pillow"
          % (path, len(data), images, len(decoded)))
    if still_path and decoded:
        still = np.asarray(Image.open(still_path).convert("RGB")).astype(np.int64)
        difference = np.abs(decoded[0].astype(np.int64) - still)
        print("frame 0 against %s: mean difference %.2f, largest %d (of 255)"
              % (still_path, difference.mean(), difference.max()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("gif")
    parser.add_argument("--frames", type=int, default=FRAMES,
                        help="how many images to decode with our own decoder (default all)")
    parser.add_argument("--still", help="the still picture frame 0 should match")
    args = parser.parse_args()
    try:
        check(args.gif, args.frames, args.still)
    except Violation as problem:
        print("%s: %s" % (args.gif, problem), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
