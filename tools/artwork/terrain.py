"""Height map of the valley: jagged ranges on both sides, a distant range behind, a flat floor.

The floor drops below zero so that the frozen plain of the scene (the plane y = 0) covers it; only
the mountains rise through the ice. The map is written as a 16-bit grey PNG for POV-Ray's
height_field, and the world extent it must be placed at is returned alongside.
"""

import numpy as np
from PIL import Image

from noise import fbm, ridged

SIZE = 3072
X_MIN, X_MAX = -110.0, 110.0
Z_MIN, Z_MAX = -10.0, 160.0
FLOOR = -1.5
# Where the scene's camera stands: the ranges are shaped in terms of the angle they fill.
CAMERA_Z = -13.5


def smoothstep(edge0, edge1, v):
    t = np.clip((v - edge0) / (edge1 - edge0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def heights(seed=7, size=SIZE):
    """World-space heights on a size x size grid; row 0 is the far edge (largest z)."""
    zs = np.linspace(Z_MAX, Z_MIN, size)
    xs = np.linspace(X_MIN, X_MAX, size)
    x, z = np.meshgrid(xs, zs)

    # The ranges are shaped in the camera's terms: `across` is the tangent of the horizontal
    # viewing angle and `depth` the logarithm of the distance, so peaks look alike in size on
    # screen whether near or far, as mountain ranges in a photograph do.
    distance = np.maximum(z - CAMERA_Z, 4.0)
    centre = 1.5 * np.sin(z / 21.0)
    across = (x - centre) / distance
    depth = np.log(distance)
    u = across * 3.6
    v = depth * 2.4
    u_warped = u + 0.45 * fbm(u * 0.5, v * 0.5, seed + 1, octaves=3)
    v_warped = v + 0.45 * fbm(u * 0.5 + 3.1, v * 0.5 + 7.7, seed + 2, octaves=3)

    rock = ridged(u_warped, v_warped, seed + 3, octaves=9, sharpness=1.8)
    massif = 0.5 + 0.5 * fbm(u * 0.35, v * 0.35, seed + 5, octaves=3)
    rock_fine = fbm(x / 1.6, z / 1.6, seed + 4, octaves=5)
    gullies = ridged(x / 4.0 + 0.3 * rock_fine, z / 4.0, seed + 8, octaves=6, sharpness=1.6)

    side = np.abs(across) + 0.05 * fbm(u, v, seed + 6, octaves=2)
    shore = smoothstep(0.20, 0.36, side)
    climb = 0.35 + 0.55 * smoothstep(0.30, 0.95, side)
    flanks = distance * 0.75 * shore * climb * (0.35 + 0.9 * massif) * (0.05 + 0.8 * rock ** 1.1)
    # Keep single peaks from shooting up into needles.
    ceiling = 0.45 * distance
    flanks = ceiling * np.tanh(flanks / ceiling)

    # A far range closes the valley so the horizon reads as distance, not an edge.
    back = (smoothstep(100.0, 130.0, z) * distance * 0.16 * (0.4 + 0.8 * massif) *
            (0.04 + 0.9 * rock ** 1.3))

    h = np.maximum(flanks, back)
    h *= 0.8 + 0.4 * gullies
    h += (0.15 + 0.02 * h) * rock_fine * smoothstep(0.5, 3.0, h)
    return np.where(h > 0.05, h, 0.0) + FLOOR * (1.0 - smoothstep(0.0, 1.5, h))


def write_height_field(path, seed=7, size=SIZE):
    """Writes the map and returns (min corner, size) of the box POV-Ray must scale it into."""
    h = heights(seed, size)
    lo = float(h.min())
    hi = float(h.max())
    normalised = np.round((h - lo) / (hi - lo) * 65535.0).astype(np.uint16)
    Image.fromarray(normalised, mode="I;16").save(path)
    return (X_MIN, lo, Z_MIN), (X_MAX - X_MIN, hi - lo, Z_MAX - Z_MIN)
