"""A small GIF89a writer for the animated background.

It writes exactly the layout the editor's decoder is built for: a 256-colour global table, a
looping application extension, one comment, and non-interlaced images each led by a graphic
control extension; every image after the first carries its own 256-colour table. The first image
covers the whole screen; each later one covers only the rectangle in which its frame differs from
the one before, and marks the pixels in it that stay as they were with TRANSPARENT, an entry of
the table no colour uses. A player then decodes a few long runs where the picture stands still
instead of the whole landscape every frame, and what it shows is the same.
"""

import struct

import numpy as np

FRAME_DELAY = 4  # hundredths of a second
MIN_CODE_SIZE = 8
MAX_CODE = 4095
TRANSPARENT = 255
GAP = 16  # see overlay_indices
GROUP = 8  # see overlay_indices


def lzw_compress(indices):
    """GIF-flavoured LZW of a sequence of 8-bit palette indices, codes of 9 to 12 bits.

    The code width grows as in every GIF encoder since the original: a code is written one bit
    wider as soon as the next free table entry no longer fits the current width. When the table is
    full a clear code starts a new one.
    """
    clear = 1 << MIN_CODE_SIZE
    end = clear + 1
    out = bytearray()
    bits = 0
    bit_count = 0
    width = MIN_CODE_SIZE + 1
    next_code = end + 1
    table = {}

    def emit(code, bits, bit_count):
        bits |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            bit_count -= 8
        return bits, bit_count

    data = bytes(indices)
    bits, bit_count = emit(clear, bits, bit_count)
    prefix = data[0]
    for value in data[1:]:
        key = (prefix << 8) | value
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        bits, bit_count = emit(prefix, bits, bit_count)
        if next_code >= (1 << width) and width < 12:
            width += 1
        if next_code >= MAX_CODE:
            bits, bit_count = emit(clear, bits, bit_count)
            table = {}
            width = MIN_CODE_SIZE + 1
            next_code = end + 1
        else:
            table[key] = next_code
            next_code += 1
        prefix = value
    bits, bit_count = emit(prefix, bits, bit_count)
    if next_code >= (1 << width) and width < 12:
        width += 1
    bits, bit_count = emit(end, bits, bit_count)
    if bit_count > 0:
        out.append(bits & 0xFF)
    return bytes(out)


def _sub_blocks(data):
    out = bytearray()
    for start in range(0, len(data), 255):
        chunk = data[start:start + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def _colour_table(palette):
    palette = np.asarray(palette, dtype=np.uint8)
    assert palette.shape == (256, 3)
    return palette.tobytes()


def image_block(rectangle, compressed, palette=None, transparent=None):
    """Graphic control extension, image descriptor, optional local table and image data.

    rectangle is (left, top, width, height); with a transparent index the image is laid over the
    frame before it (disposal 1, leave in place), otherwise it stands alone (no disposal given).
    """
    block = bytearray(b"\x21\xF9\x04")
    if transparent is None:
        block += struct.pack("<BHB", 0, FRAME_DELAY, 0)
    else:
        block += struct.pack("<BHB", (1 << 2) | 0x01, FRAME_DELAY, transparent)
    block += b"\x00"
    block += b"\x2C" + struct.pack("<HHHH", *rectangle)
    if palette is None:
        block.append(0x00)
    else:
        block.append(0x80 | 0x07)  # local table of 2 << 7 = 256 colours, not interlaced
        block += _colour_table(palette)
    block.append(MIN_CODE_SIZE)
    block += _sub_blocks(compressed)
    return bytes(block)


def changed_rectangle(before, after):
    """The smallest (left, top, width, height) holding every pixel in which two index arrays
    differ; one pixel at the origin when they are the same."""
    rows = np.flatnonzero((before != after).any(axis=1))
    if len(rows) == 0:
        return 0, 0, 1, 1
    columns = np.flatnonzero((before != after).any(axis=0))
    return (int(columns[0]), int(rows[0]), int(columns[-1] - columns[0] + 1),
            int(rows[-1] - rows[0] + 1))


def overlay_indices(before, after, rectangle, gap=GAP):
    """after's indices inside rectangle, TRANSPARENT where they equal before's, except in stretches of
    at most gap pixels along a row between two changed pixels, and in the rest of every group of
    GROUP pixels (counted from the rectangle's left) that has a changed pixel: those keep their own
    indices, which shows the same and leaves fewer, longer runs to decode and lay. The player lays a
    frame GROUP indices at a time, and a group that is all colours or all transparent is laid
    without looking at its pixels one by one."""
    left, top, width, height = rectangle
    new = after[top:top + height, left:left + width]
    old = before[top:top + height, left:left + width]
    changed = new != old
    # For each pixel, the columns of the nearest changed pixel at or before it and at or after it.
    columns = np.arange(width)
    previous = np.maximum.accumulate(np.where(changed, columns, -1), axis=1)
    following = np.minimum.accumulate(np.where(changed, columns, width)[:, ::-1], axis=1)[:, ::-1]
    shown = changed | ((previous >= 0) & (following < width) & (following - previous <= gap + 1))
    padded = np.zeros((height, -(-width // GROUP) * GROUP), dtype=bool)
    padded[:, :width] = shown
    groups = padded.reshape(height, -1, GROUP).any(axis=2)
    shown = np.repeat(groups, GROUP, axis=1)[:, :width]
    return np.where(shown, new, np.uint8(TRANSPARENT))


def header(width, height, palette, comment):
    """Header, logical screen, global table, looping extension and the comment."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | 0x07, 0, 0)
    out += _colour_table(palette)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    out += b"\x21\xFE" + _sub_blocks(comment.encode("ascii"))
    return bytes(out)


TRAILER = b"\x3B"
