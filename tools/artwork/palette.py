"""One colour table for every frame of the animation, and the mapping of frames onto it.

All frames share the table, so the still landscape maps to the same indices in every frame and
does not shimmer. The colours are a weighted k-means of pixels sampled from a spread of frames.
Smooth areas (sky, the moon's halo, mist) weigh far more than textured rock: banding shows in the
former and not in the latter. Only COLOURS of the table's 256 entries are used; fewer distinct
indices on the rock and in the ice keep each frame's LZW data about a quarter smaller than with
all 256, for no visible loss. All arithmetic on pixels is exact integer arithmetic or element-wise,
so the result does not depend on how a linear-algebra library splits its work.
"""

import numpy as np

TABLE_SIZE = 256
COLOURS = 128
SMOOTHNESS_WEIGHT_POWER = 3.0


def _local_variance(rgb, radius=2):
    lum = rgb.mean(axis=2)
    size = 2 * radius + 1
    padded = np.pad(lum, radius, mode="edge")
    windows = np.lib.stride_tricks.sliding_window_view(padded, (size, size))
    return windows.var(axis=(2, 3))


def _nearest(pixels, centres, chunk=4096):
    labels = np.empty(len(pixels), dtype=np.int64)
    for start in range(0, len(pixels), chunk):
        d = ((pixels[start:start + chunk, None, :] - centres[None, :, :]) ** 2).sum(axis=2)
        labels[start:start + chunk] = d.argmin(axis=1)
    return labels


def build(frames, samples_per_frame=4000, iterations=16, seed=3):
    """The colour table (256 x 3, uint8) for a list of RGB frames (uint8 arrays).

    Entries past COLOURS are black and never used; entry 0, the GIF's background colour, is the
    darkest colour in use.
    """
    rng = np.random.RandomState(seed)
    pixels = []
    weights = []
    for frame in frames:
        rgb = frame.astype(np.float64)
        flat = rgb.reshape(-1, 3)
        chosen = rng.choice(len(flat), samples_per_frame, replace=False)
        pixels.append(flat[chosen])
        smoothness = 1.0 / (1.0 + _local_variance(rgb).reshape(-1)[chosen])
        weights.append(smoothness ** SMOOTHNESS_WEIGHT_POWER)
    pixels = np.concatenate(pixels)
    weights = np.concatenate(weights)

    centres = pixels[rng.choice(len(pixels), COLOURS, replace=False, p=weights / weights.sum())]
    for _ in range(iterations):
        labels = _nearest(pixels, centres)
        totals = np.zeros((COLOURS, 3))
        mass = np.zeros(COLOURS)
        np.add.at(totals, labels, pixels * weights[:, None])
        np.add.at(mass, labels, weights)
        used = mass > 0
        centres[used] = totals[used] / mass[used, None]
        # An empty cluster takes over the sample that is worst served.
        for j in np.flatnonzero(~used):
            worst = ((pixels - centres[_nearest(pixels, centres)]) ** 2).sum(axis=1).argmax()
            centres[j] = pixels[worst]
    colours = np.clip(np.round(centres), 0, 255).astype(np.uint8)
    luminance = colours.astype(np.int64) @ np.array([299, 587, 114])
    colours = colours[np.lexsort((colours[:, 2], colours[:, 1], colours[:, 0], luminance))]
    table = np.zeros((TABLE_SIZE, 3), dtype=np.uint8)
    table[:COLOURS] = colours
    return table


def map_pixels(rgb, table, chunk=8192):
    """Index of the nearest used colour of each pixel (exact squared distance, no dithering)."""
    flat = rgb.reshape(-1, 3).astype(np.int32)
    colours = table[:COLOURS].astype(np.int32)
    indices = np.empty(len(flat), dtype=np.uint8)
    for start in range(0, len(flat), chunk):
        d = ((flat[start:start + chunk, None, :] - colours[None, :, :]) ** 2).sum(axis=2)
        indices[start:start + chunk] = d.argmin(axis=1)
    return indices.reshape(rgb.shape[:2])
