"""Helpers for drawing small anti-aliased pictures: shapes are drawn as masks at a multiple of the
final size and averaged down, so every edge gets a smooth fall-off."""

import numpy as np
from PIL import Image, ImageDraw

OVERSAMPLE = 8


class Canvas:
    """A coverage mask OVERSAMPLE times the size of the final picture, in final-pixel units."""

    def __init__(self, width, height, oversample=OVERSAMPLE):
        self.width = width
        self.height = height
        self.k = oversample
        self.mask = Image.new("L", (width * oversample, height * oversample), 0)
        self.draw = ImageDraw.Draw(self.mask)

    def _scaled(self, points):
        return [(x * self.k, y * self.k) for x, y in points]

    def polygon(self, points, value=255):
        self.draw.polygon(self._scaled(points), fill=value)

    def disc(self, cx, cy, r, value=255):
        k = self.k
        self.draw.ellipse([(cx - r) * k, (cy - r) * k, (cx + r) * k - 1, (cy + r) * k - 1], fill=value)

    def coverage(self):
        """Final-size coverage in [0, 1] as a float array (height, width)."""
        a = np.asarray(self.mask, dtype=np.float64) / 255.0
        k = self.k
        return a.reshape(self.height, k, self.width, k).mean(axis=(1, 3))


def rgba(coverage, colour, opacity=1.0):
    """An RGBA image of one colour whose alpha is the coverage times the opacity."""
    h, w = coverage.shape
    out = np.zeros((h, w, 4), dtype=np.uint8)
    out[:, :, 0:3] = colour
    out[:, :, 3] = np.round(np.clip(coverage, 0.0, 1.0) * opacity * 255.0).astype(np.uint8)
    return Image.fromarray(out, "RGBA")


def grey_alpha(coverage, grey=255):
    """A grey+alpha image (PNG colour type 4) of one grey level whose alpha is the coverage."""
    h, w = coverage.shape
    out = np.zeros((h, w, 2), dtype=np.uint8)
    out[:, :, 0] = grey
    out[:, :, 1] = np.round(np.clip(coverage, 0.0, 1.0) * 255.0).astype(np.uint8)
    return Image.fromarray(out, "LA")


def polar_polygon(cx, cy, radii_and_angles):
    """Points of a polygon given as (radius, angle in degrees clockwise from 12 o'clock)."""
    points = []
    for r, a in radii_and_angles:
        t = np.radians(a)
        points.append((cx + r * np.sin(t), cy - r * np.cos(t)))
    return points
