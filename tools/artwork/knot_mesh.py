"""Smooth tube mesh of a (2, 3) torus knot, the trefoil at the centre of the scene.

The curve and the tube frame are built from equivariant quantities only, and the number of segments
along the curve is a multiple of three, so the mesh maps exactly onto itself under a turn of
120 degrees about the z axis. A turn by that angle over the animation therefore loops seamlessly.
"""

import numpy as np

P, Q = 2, 3
SYMMETRY_TURN_DEGREES = 360.0 / Q


def curve(t):
    r = np.cos(Q * t) + 2.0
    return np.stack([r * np.cos(P * t), r * np.sin(P * t), -np.sin(Q * t)], axis=-1)


def curve_derivative(t):
    r = np.cos(Q * t) + 2.0
    dr = -Q * np.sin(Q * t)
    return np.stack(
        [dr * np.cos(P * t) - r * P * np.sin(P * t), dr * np.sin(P * t) + r * P * np.cos(P * t),
         -Q * np.cos(Q * t)],
        axis=-1)


def tube(segments=900, sides=56, radius=0.62):
    """Returns (vertices, normals, triangles) of the closed tube around the knot curve."""
    assert segments % Q == 0
    t = np.arange(segments) * (2.0 * np.pi / segments)
    centre = curve(t)
    tangent = curve_derivative(t)
    tangent /= np.linalg.norm(tangent, axis=1, keepdims=True)
    # The radial direction from the knot's axis is equivariant under its symmetry and never
    # parallel to the tangent, so it gives a twist-free frame that closes on itself.
    radial = centre * np.array([1.0, 1.0, 0.0])
    binormal = np.cross(tangent, radial)
    binormal /= np.linalg.norm(binormal, axis=1, keepdims=True)
    normal = np.cross(binormal, tangent)

    a = np.arange(sides) * (2.0 * np.pi / sides)
    ring = (np.cos(a)[None, :, None] * normal[:, None, :] +
            np.sin(a)[None, :, None] * binormal[:, None, :])
    vertices = (centre[:, None, :] + radius * ring).reshape(-1, 3)
    normals = ring.reshape(-1, 3)

    i = np.arange(segments)[:, None]
    j = np.arange(sides)[None, :]
    v00 = i * sides + j
    v01 = i * sides + (j + 1) % sides
    v10 = ((i + 1) % segments) * sides + j
    v11 = ((i + 1) % segments) * sides + (j + 1) % sides
    triangles = np.concatenate(
        [np.stack([v00, v10, v11], axis=-1).reshape(-1, 3),
         np.stack([v00, v11, v01], axis=-1).reshape(-1, 3)])
    return vertices, normals, triangles


def write_pov_mesh(path, name="KnotMesh"):
    """Writes the tube as a POV-Ray mesh2 declaration with per-vertex normals."""
    vertices, normals, triangles = tube()
    with open(path, "w") as out:
        out.write("#declare %s = mesh2 {\n" % name)
        out.write("vertex_vectors { %d,\n" % len(vertices))
        out.write(",\n".join("<%.6f,%.6f,%.6f>" % tuple(v) for v in vertices))
        out.write("\n}\nnormal_vectors { %d,\n" % len(normals))
        out.write(",\n".join("<%.6f,%.6f,%.6f>" % tuple(n) for n in normals))
        out.write("\n}\nface_indices { %d,\n" % len(triangles))
        out.write(",\n".join("<%d,%d,%d>" % tuple(f) for f in triangles))
        out.write("\n}\n}\n")
