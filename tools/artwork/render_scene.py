"""Renders the background scene with POV-Ray: the still picture and every animation frame.

The landscape does not move, so it is traced once over the whole frame; for each animation frame
only the rectangle that the knot and its mirror image in the ice can reach is traced again and
pasted over it (the knot casts no shadow: under the low side light it would fall on the foreground
slopes and chase the knot around them). Without POV-Ray's adaptive anti-aliasing every pixel is one independent
ray, so a rectangle traced on its own matches the full picture exactly and the seams are invisible.
Edges are smoothed by tracing at SUPERSAMPLE times the size and averaging in linear light.
Each POV-Ray process runs on one thread; frames are spread over the machine's cores.
"""

import concurrent.futures
import hashlib
import os
import shutil
import subprocess

import numpy as np
from PIL import Image

import knot_mesh
import terrain

WIDTH, HEIGHT = 720, 405
FRAME_COUNT = 265
SUPERSAMPLE = 3

CAMERA_LOCATION = np.array([0.0, 1.55, terrain.CAMERA_Z])
CAMERA_LOOK_AT = np.array([0.0, 3.55, 0.0])
CAMERA_ANGLE = 64.0  # horizontal field of view, degrees
KEY_LIGHT = np.array([-110.0, 55.0, 50.0])
KNOT_CENTRE = np.array([0.0, 3.75, 0.0])
KNOT_SCALE = 0.86
KNOT_TILT = -35.0
KNOT_YAW = 20.0

HERE = os.path.dirname(os.path.abspath(__file__))


def _vector(v):
    return "<%.6f, %.6f, %.6f>" % tuple(v)


def _placement_include():
    return "".join([
        "#declare ImageWidth = %d;\n" % WIDTH,
        "#declare ImageHeight = %d;\n" % HEIGHT,
        "#declare CameraLocation = %s;\n" % _vector(CAMERA_LOCATION),
        "#declare CameraLookAt = %s;\n" % _vector(CAMERA_LOOK_AT),
        "#declare CameraAngle = %.6f;\n" % CAMERA_ANGLE,
        "#declare KeyLight = %s;\n" % _vector(KEY_LIGHT),
        "#declare KnotCentre = %s;\n" % _vector(KNOT_CENTRE),
        "#declare KnotScale = %.6f;\n" % KNOT_SCALE,
        "#declare KnotTilt = %.6f;\n" % KNOT_TILT,
        "#declare KnotYaw = %.6f;\n" % KNOT_YAW,
        "#declare KnotSymmetryTurn = %.6f;\n" % knot_mesh.SYMMETRY_TURN_DEGREES,
    ])


def prepare(build_dir):
    """Writes every input POV-Ray reads into build_dir; returns a digest of them."""
    os.makedirs(build_dir, exist_ok=True)
    minimum, size = terrain.write_height_field(os.path.join(build_dir, "terrain.png"))
    with open(os.path.join(build_dir, "terrain_box.inc"), "w") as out:
        out.write("#declare TerrainMin = %s;\n" % _vector(minimum))
        out.write("#declare TerrainSize = %s;\n" % _vector(size))
    knot_mesh.write_pov_mesh(os.path.join(build_dir, "knot.inc"))
    with open(os.path.join(build_dir, "placement.inc"), "w") as out:
        out.write(_placement_include())
    shutil.copyfile(os.path.join(HERE, "scene.pov"), os.path.join(build_dir, "scene.pov"))

    digest = hashlib.sha256()
    for name in ("terrain.png", "terrain_box.inc", "knot.inc", "placement.inc", "scene.pov"):
        with open(os.path.join(build_dir, name), "rb") as f:
            digest.update(f.read())
    digest.update(("%d %d" % (SUPERSAMPLE, FRAME_COUNT)).encode())
    return digest.hexdigest()[:16]


def _project(points):
    """Pixel coordinates (supersampled) of world points seen by the scene's camera."""
    forward = CAMERA_LOOK_AT - CAMERA_LOCATION
    forward /= np.linalg.norm(forward)
    right = np.cross([0.0, 1.0, 0.0], forward)  # POV-Ray's left-handed frame: x right of z
    right /= np.linalg.norm(right)
    up = np.cross(forward, right)
    v = points - CAMERA_LOCATION
    depth = v @ forward
    half_width = np.tan(np.radians(CAMERA_ANGLE) / 2.0)
    half_height = half_width * HEIGHT / WIDTH
    w, h = WIDTH * SUPERSAMPLE, HEIGHT * SUPERSAMPLE
    px = w / 2.0 + (v @ right) / depth / half_width * (w / 2.0)
    py = h / 2.0 - (v @ up) / depth / half_height * (h / 2.0)
    return px, py


def knot_region():
    """(left, top, right, bottom) in supersampled pixels, right and bottom exclusive.

    Covers the knot's bounding sphere in every orientation and its reflection in the ice, so that
    nothing the knot changes lies outside.
    """
    vertices, _, _ = knot_mesh.tube()
    radius = np.max(np.linalg.norm(vertices, axis=1)) * KNOT_SCALE * 1.02
    rng = np.random.RandomState(1)
    directions = rng.normal(size=(4000, 3))
    directions /= np.linalg.norm(directions, axis=1, keepdims=True)
    sphere = KNOT_CENTRE + radius * directions
    mirrored = sphere * np.array([1.0, -1.0, 1.0])
    xs, ys = _project(np.concatenate([sphere, mirrored]))
    w, h = WIDTH * SUPERSAMPLE, HEIGHT * SUPERSAMPLE
    left = max(0, int(np.floor(xs.min())) - 2)
    top = max(0, int(np.floor(ys.min())) - 2)
    right = min(w, int(np.ceil(xs.max())) + 3)
    bottom = min(h, int(np.ceil(ys.max())) + 3)
    return left, top, right, bottom


def final_region(region):
    """The supersampled region in final-size pixels, grown to whole pixels."""
    left, top, right, bottom = region
    s = SUPERSAMPLE
    return left // s, top // s, -(-right // s), -(-bottom // s)


def _read_ppm16(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    assert fields[0] == b"P6" and int(fields[3]) == 65535
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, dtype=">u2", count=width * height * 3, offset=position)
    return pixels.reshape(height, width, 3).astype(np.float64) / 65535.0


def _povray(build_dir, output, spin, threads, region=None):
    command = [
        "povray", "-D", "-V", "-GA", "+WT%d" % threads, "-A", "+FP16",
        "+W%d" % (WIDTH * SUPERSAMPLE), "+H%d" % (HEIGHT * SUPERSAMPLE),
        "Declare=Spin=%.9f" % spin, "+Iscene.pov", "+O" + output,
    ]
    if region is not None:
        left, top, right, bottom = region
        # POV-Ray counts columns and rows from 1 and includes the end.
        command += ["+SC%d" % (left + 1), "+EC%d" % right, "+SR%d" % (top + 1), "+ER%d" % bottom]
    result = subprocess.run(command, cwd=build_dir, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("povray failed:\n" + result.stderr[-3000:])


def _partial(path):
    """Where a trace is written until it is complete (POV-Ray insists on the .ppm ending)."""
    return path[:-len(".ppm")] + ".partial.ppm"


def render(build_dir, jobs, log=print):
    """Traces the background and the knot of every frame into build_dir/trace (cached by digest)."""
    digest = prepare(build_dir)
    trace_dir = os.path.join(build_dir, "trace-" + digest)
    os.makedirs(trace_dir, exist_ok=True)
    background = os.path.join(trace_dir, "frame000.ppm")
    if not os.path.exists(background):
        log("tracing the landscape at %dx" % SUPERSAMPLE)
        _povray(build_dir, _partial(background), 0.0, jobs)
        os.replace(_partial(background), background)

    region = knot_region()
    missing = [k for k in range(1, FRAME_COUNT)
               if not os.path.exists(os.path.join(trace_dir, "frame%03d.ppm" % k))]
    log("tracing the knot in %d frames, region %s, %d at a time" % (len(missing), region, jobs))

    def trace(k):
        path = os.path.join(trace_dir, "frame%03d.ppm" % k)
        _povray(build_dir, _partial(path), k / FRAME_COUNT, 1, region)
        os.replace(_partial(path), path)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for _ in pool.map(trace, missing):
            pass
    return trace_dir, region


def _srgb_to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def _linear_to_srgb(c):
    c = np.clip(c, 0.0, 1.0)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * c ** (1.0 / 2.4) - 0.055)


def _vignette():
    """Darkens the corners and, more, the bottom edge, where the wordmark and subtitle sit."""
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    nx = (x + 0.5) / WIDTH * 2.0 - 1.0
    ny = (y + 0.5) / HEIGHT * 2.0 - 1.0
    corners = 1.0 - 0.28 * np.clip((nx * nx * 0.8 + ny * ny * 0.6) - 0.25, 0.0, None)
    bottom = 1.0 - 0.6 * np.clip((ny - 0.45) / 0.55, 0.0, 1.0) ** 1.5
    return (corners * bottom)[:, :, None]


def finish(supersampled):
    """Averages the supersampled picture down in linear light and returns 8-bit sRGB."""
    linear = _srgb_to_linear(supersampled)
    s = SUPERSAMPLE
    small = linear.reshape(HEIGHT, s, WIDTH, s, 3).mean(axis=(1, 3))
    small *= _vignette()
    return np.round(_linear_to_srgb(small) * 255.0).astype(np.uint8)


def frames(trace_dir, region):
    """Yields the 8-bit RGB arrays of all frames, the first one being the still picture."""
    background = _read_ppm16(os.path.join(trace_dir, "frame000.ppm"))
    yield finish(background)
    left, top, right, bottom = region
    for k in range(1, FRAME_COUNT):
        traced = _read_ppm16(os.path.join(trace_dir, "frame%03d.ppm" % k))
        picture = background.copy()
        picture[top:bottom, left:right] = traced[top:bottom, left:right]
        yield finish(picture)


def write_frame_pngs(trace_dir, region, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for k, picture in enumerate(frames(trace_dir, region)):
        Image.fromarray(picture).save(os.path.join(out_dir, "frame%03d.png" % k))
