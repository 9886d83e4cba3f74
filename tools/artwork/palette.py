"""One 256-colour palette for every frame of the animation, and the mapping of frames onto it.

All frames share the palette, so the still landscape maps to the same indices in every frame and
does not shimmer. The palette is a weighted k-means of pixels sampled from a spread of frames;
smooth areas (sky, mist, ice) weigh more than textured rock, because banding shows in the former
and not in the latter, and fewer colours on the rock also keep the compressed frames small.
"""

import numpy as np
from PIL import Image

COLOURS = 256


def _local_variance(rgb, radius=2):
    lum = rgb.mean(axis=2)
    size = 2 * radius + 1
    padded = np.pad(lum, radius, mode="edge")
    windows = np.lib.stride_tricks.sliding_window_view(padded, (size, size))
    return windows.var(axis=(2, 3))


def _nearest(pixels, centres):
    distances = (pixels * pixels).sum(axis=1)[:, None] - 2.0 * pixels @ centres.T + \
        (centres * centres).sum(axis=1)[None, :]
    return distances.argmin(axis=1)


def build(frames, samples_per_frame=4000, iterations=16, seed=3):
    """The palette (256 x 3, uint8) for a list of RGB frames (uint8 arrays)."""
    rng = np.random.RandomState(seed)
    pixels = []
    weights = []
    for frame in frames:
        rgb = frame.astype(np.float64)
        flat = rgb.reshape(-1, 3)
        chosen = rng.choice(len(flat), samples_per_frame, replace=False)
        pixels.append(flat[chosen])
        weights.append(1.0 / (1.0 + _local_variance(rgb).reshape(-1)[chosen]))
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
    palette = np.clip(np.round(centres), 0, 255).astype(np.uint8)
    # A stable order (by luminance) makes the file independent of how k-means happened to start.
    order = np.lexsort((palette[:, 2], palette[:, 1], palette[:, 0],
                        palette.astype(np.int64) @ np.array([299, 587, 114])))
    return palette[order]


def as_pil(palette):
    image = Image.new("P", (1, 1))
    image.putpalette(palette.reshape(-1).tolist())
    return image


def map_frame(frame, palette_image):
    """Palette indices (uint8, height x width) of the nearest colour, without dithering."""
    quantised = Image.fromarray(frame).quantize(palette=palette_image, dither=Image.Dither.NONE)
    return np.asarray(quantised)
