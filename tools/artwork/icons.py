"""The editor's icon pictures: the two corner cogs, the round top-row buttons and the knob strip."""

import numpy as np
from PIL import Image, ImageFont

import raster
from raster import Canvas

WHITE = (255, 255, 255)
COG_OPACITY = 0.8  # alpha 204


def _gear_outline(cx, cy, teeth, tip_radius, root_radius, tip_share=0.36, root_share=0.5):
    """Polygon of a gear rim: flat-topped teeth with sloping flanks between a tip and a root circle.

    tip_share and root_share are the parts of one tooth pitch taken by the flat tip and the flat
    root; the rest is shared by the two flanks.
    """
    pitch = 360.0 / teeth
    flank = (1.0 - tip_share - root_share) / 2.0 * pitch
    tip = tip_share * pitch
    root = root_share * pitch
    corners = []
    steps = 6
    for i in range(teeth):
        start = i * pitch - tip / 2.0
        for s in range(steps + 1):
            corners.append((tip_radius, start + tip * s / steps))
        a = start + tip + flank
        for s in range(steps + 1):
            corners.append((root_radius, a + root * s / steps))
    return raster.polar_polygon(cx, cy, corners)


def main_cog():
    """MoonCog.png: a 12-tooth cog, a toothed ring inside it and a solid hub."""
    size = 70
    c = size / 2.0
    canvas = Canvas(size, size)
    canvas.polygon(_gear_outline(c, c, 12, 33.5, 28.0))
    canvas.disc(c, c, 21.5, 0)
    canvas.polygon(_gear_outline(c, c, 12, 18.5, 15.0, tip_share=0.34, root_share=0.46))
    canvas.disc(c, c, 11.5, 0)
    canvas.disc(c, c, 6.5)
    return raster.rgba(canvas.coverage(), WHITE, COG_OPACITY)


def knobs_cog():
    """MoonHelp.png: an 8-tooth cog around a spoked wheel with a small hub."""
    size = 70
    c = size / 2.0
    canvas = Canvas(size, size)
    canvas.polygon(_gear_outline(c, c, 8, 33.5, 27.5, tip_share=0.40, root_share=0.42))
    canvas.disc(c, c, 22.0, 0)
    spokes = 6
    half_width = 1.9
    for i in range(spokes):
        t = np.radians(i * 360.0 / spokes + 30.0)
        dx, dy = np.sin(t), -np.cos(t)
        nx, ny = -dy, dx
        inner, outer = 3.0, 23.0
        canvas.polygon([
            (c + dx * inner + nx * half_width, c + dy * inner + ny * half_width),
            (c + dx * outer + nx * half_width, c + dy * outer + ny * half_width),
            (c + dx * outer - nx * half_width, c + dy * outer - ny * half_width),
            (c + dx * inner - nx * half_width, c + dy * inner - ny * half_width),
        ])
    canvas.disc(c, c, 5.5)
    return raster.rgba(canvas.coverage(), WHITE, COG_OPACITY)


def _disc_with_hole(draw_hole):
    size = 20
    canvas = Canvas(size, size)
    canvas.disc(10.0, 10.0, 9.75)
    draw_hole(canvas)
    return raster.rgba(canvas.coverage(), WHITE)


def arrow(pointing_left):
    """arrow-left-30.png / arrow-right-30.png: a white disc with a triangle cut out of it."""
    # The triangle's centroid, not its bounding box, sits on the disc's centre so it looks centred.
    half_height = 4.6
    depth = 7.0
    apex = 10.0 - 2.0 * depth / 3.0
    base = 10.0 + depth / 3.0
    triangle = [(apex, 10.0), (base, 10.0 - half_height), (base, 10.0 + half_height)]
    if not pointing_left:
        triangle = [(20.0 - x, y) for x, y in triangle]
    return _disc_with_hole(lambda canvas: canvas.polygon(triangle, 0))


def help_button(font_path):
    """help-20.png: a white disc with a question mark cut out of it."""

    def question_mark(canvas):
        k = canvas.k
        font = ImageFont.truetype(font_path, 15 * k)
        left, top, right, bottom = font.getbbox("?")
        x = 10.0 * k - (left + right) / 2.0
        y = 10.0 * k - (top + bottom) / 2.0
        canvas.draw.text((x, y), "?", font=font, fill=0)

    return _disc_with_hole(question_mark)


KNOB_FRAMES = 32
KNOB_SIZE = 64
KNOB_OUTER = 31.0
KNOB_INNER = 23.5
KNOB_OPENING = 80.0  # degrees, centred on 6 o'clock
KNOB_DONE = np.array([0xCC, 0xCC, 0xCC], dtype=np.float64)
KNOB_TODO = np.array([0xEC, 0xF0, 0xF4], dtype=np.float64)


def knob_strip(oversample=8):
    """white-grey-circle.png: 32 frames of an open ring that fills clockwise from its lower-left end.

    Each pixel is split into oversample x oversample points; its alpha is the share of points on the
    ring and its colour the mean colour of those points, so both the ring's edges and the boundary
    between its filled and unfilled parts are anti-aliased.
    """
    k = oversample
    offsets = (np.arange(k) + 0.5) / k
    coords = (np.arange(KNOB_SIZE)[:, None] + offsets[None, :]).reshape(-1)
    x, y = np.meshgrid(coords, coords)
    dx = x - KNOB_SIZE / 2.0
    dy = y - KNOB_SIZE / 2.0
    radius = np.hypot(dx, dy)
    clockwise_from_top = np.degrees(np.arctan2(dx, -dy)) % 360.0
    start = 180.0 + KNOB_OPENING / 2.0
    sweep = 360.0 - KNOB_OPENING
    along = ((clockwise_from_top - start) % 360.0) / sweep
    on_ring = (radius <= KNOB_OUTER) & (radius >= KNOB_INNER) & (along <= 1.0)

    def per_pixel_sum(values):
        return values.reshape(KNOB_SIZE, k, KNOB_SIZE, k).sum(axis=(1, 3))

    coverage_count = per_pixel_sum(on_ring.astype(np.float64))
    frames = []
    for frame in range(KNOB_FRAMES):
        done = on_ring & (along < frame / (KNOB_FRAMES - 1.0))
        done_count = per_pixel_sum(done.astype(np.float64))
        share = np.divide(done_count, coverage_count, out=np.zeros_like(done_count),
                          where=coverage_count > 0)
        colour = KNOB_TODO[None, None, :] + (KNOB_DONE - KNOB_TODO)[None, None, :] * share[:, :, None]
        pixels = np.zeros((KNOB_SIZE, KNOB_SIZE, 4), dtype=np.uint8)
        pixels[:, :, 0:3] = np.round(colour).astype(np.uint8)
        pixels[:, :, 3] = np.round(coverage_count / (k * k) * 255.0).astype(np.uint8)
        frames.append(pixels)
    return Image.fromarray(np.concatenate(frames, axis=0), "RGBA")
