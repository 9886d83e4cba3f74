"""Seeded gradient noise on numpy grids, the raw material of the terrain."""

import numpy as np


def gradient_noise(x, y, rng_seed, period=256):
    """Perlin-style gradient noise in [-1, 1] (roughly) at the points x, y.

    The lattice of random gradients wraps every `period` cells, so the result depends only on the
    seed and the coordinates, never on the order of evaluation.
    """
    rng = np.random.RandomState(rng_seed)
    angles = rng.uniform(0.0, 2.0 * np.pi, size=(period, period))
    gx_table = np.cos(angles)
    gy_table = np.sin(angles)

    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = x - x0
    fy = y - y0
    ix = x0.astype(np.int64) % period
    iy = y0.astype(np.int64) % period
    ix1 = (ix + 1) % period
    iy1 = (iy + 1) % period

    def corner(cx, cy, dx, dy):
        return gx_table[cy, cx] * dx + gy_table[cy, cx] * dy

    n00 = corner(ix, iy, fx, fy)
    n10 = corner(ix1, iy, fx - 1.0, fy)
    n01 = corner(ix, iy1, fx, fy - 1.0)
    n11 = corner(ix1, iy1, fx - 1.0, fy - 1.0)

    sx = fx * fx * fx * (fx * (fx * 6.0 - 15.0) + 10.0)
    sy = fy * fy * fy * (fy * (fy * 6.0 - 15.0) + 10.0)
    nx0 = n00 + (n10 - n00) * sx
    nx1 = n01 + (n11 - n01) * sx
    return (nx0 + (nx1 - nx0) * sy) * 1.41421356


def fbm(x, y, seed, octaves, lacunarity=2.0, gain=0.5):
    """Fractal sum of noise octaves, normalised to about [-1, 1]."""
    total = np.zeros_like(x)
    amplitude = 1.0
    norm = 0.0
    frequency = 1.0
    for octave in range(octaves):
        total += amplitude * gradient_noise(x * frequency, y * frequency, seed + 101 * octave)
        norm += amplitude
        amplitude *= gain
        frequency *= lacunarity
    return total / norm


def ridged(x, y, seed, octaves, lacunarity=2.03, gain=0.5, sharpness=2.0):
    """Ridged multifractal in [0, 1]: sharp crests where the noise crosses zero, as on eroded rock.

    Each octave is weighted by the previous one so that detail gathers on the ridges and the
    valleys stay smooth.
    """
    total = np.zeros_like(x)
    weight = np.ones_like(x)
    amplitude = 1.0
    norm = 0.0
    frequency = 1.0
    for octave in range(octaves):
        n = gradient_noise(x * frequency, y * frequency, seed + 101 * octave)
        crest = (1.0 - np.abs(n)) ** sharpness
        crest *= weight
        weight = np.clip(crest * 1.6, 0.0, 1.0)
        total += amplitude * crest
        norm += amplitude
        amplitude *= gain
        frequency *= lacunarity
    return total / norm
