// The editor's background: a frozen valley at dusk with a chrome trefoil knot hovering over the ice.
// Driven by render_scene.py, which writes terrain.png, terrain_box.inc, knot.inc and placement.inc
// next to this file and declares Spin (0 for the first frame, approaching 1 at the last). Over one
// cycle the knot turns about its own axis by its symmetry angle, so the last frame flows into the
// first.

#version 3.7;

#include "terrain_box.inc"
#include "knot.inc"
#include "placement.inc"

#ifndef (Spin)
  #declare Spin = 0;
#end


global_settings {
  assumed_gamma 1.0
  max_trace_level 8
  ambient_light srgb <0.55, 0.60, 0.70>
}

#declare MistColour = srgb <0.62, 0.69, 0.78>;

camera {
  perspective
  location CameraLocation
  look_at CameraLookAt
  right x * ImageWidth / ImageHeight
  angle CameraAngle
}

// Low, cold light from beyond the left range; two faint fills, one from the viewer's side and one
// from the moon's, give the chrome its highlights without casting shadows.
light_source { KeyLight srgb <1.00, 0.98, 0.96> * 1.25 }
light_source { <-14, 16, -22> srgb <0.55, 0.60, 0.70> shadowless }
light_source { <22, 24, 40> srgb <0.55, 0.60, 0.68> shadowless }

sky_sphere {
  pigment {
    gradient y
    color_map {
      [0.00 srgb <0.66, 0.72, 0.80>]
      [0.08 srgb <0.52, 0.60, 0.71>]
      [0.30 srgb <0.30, 0.38, 0.50>]
      [1.00 srgb <0.12, 0.17, 0.27>]
    }
  }
  // A veiled moon, high on the right, behind the mist.
  pigment {
    spherical
    color_map {
      [0.000 srgbt <1, 1, 1, 1>]
      [0.800 srgbt <0.85, 0.90, 0.96, 1.0>]
      [0.955 srgbt <0.88, 0.92, 0.97, 0.80>]
      [0.9715 srgbt <0.92, 0.94, 0.98, 0.45>]
      [0.9735 srgbt <0.97, 0.98, 1.00, 0.05>]
      [1.000 srgbt <0.99, 0.99, 1.00, 0.0>]
    }
    translate <0.327, 0.363, 0.873>
  }
}

fog {
  fog_type 1
  distance 150
  color MistColour transmit 0.55
}
fog {
  fog_type 2
  distance 160
  color MistColour
  fog_offset 0.0
  fog_alt 1.2
  turbulence <0.2, 0.05, 0.2>
  turb_depth 0.4
}

// ---------------------------------------------------------------- mountains

#declare Rock = texture {
  pigment {
    granite
    color_map {
      [0.0 srgb <0.10, 0.12, 0.15>]
      [0.6 srgb <0.18, 0.20, 0.24>]
      [1.0 srgb <0.28, 0.31, 0.35>]
    }
    scale 4
  }
  normal { granite 0.35 scale 1.5 }
  finish { ambient 0.28 diffuse 0.7 }
}
#declare Snow = texture {
  pigment { srgb <0.86, 0.90, 0.95> }
  normal { bumps 0.15 scale 0.6 }
  finish { ambient 0.30 diffuse 0.75 specular 0.15 roughness 0.05 }
}
// Snow settles on gentle slopes everywhere and, higher up, on steeper ones too.
#declare SnowLine = 0.30;
#macro SnowCover(Threshold)
  texture {
    slope { y }
    texture_map {
      [0.00 Rock]
      [Threshold - 0.035 Rock]
      [Threshold + 0.035 Snow]
      [1.00 Snow]
    }
  }
#end
#declare LowSnow = SnowCover(0.83)
#declare MidSnow = SnowCover(0.77)
#declare HighSnow = SnowCover(0.71)
#declare MountainSurface = texture {
  gradient y
  turbulence 0.15
  texture_map {
    [0.00 LowSnow]
    [SnowLine MidSnow]
    [1.00 HighSnow]
  }
  scale TerrainSize.y
  translate TerrainMin.y * y
}
#declare Mountains = height_field {
  png "terrain.png"
  smooth
  scale TerrainSize
  translate TerrainMin
  texture { MountainSurface }
}
object { Mountains }

// ---------------------------------------------------------------- the frozen plain

// Clear black ice that mirrors the scene, patched with wind-blown frost that does not.
#declare ClearIce = texture {
  pigment { srgb <0.30, 0.36, 0.44> }
  normal { bumps 0.025 scale <2.5, 1, 0.8> }
  finish {
    ambient 0.10
    diffuse 0.25
    specular 0.5
    roughness 0.01
    reflection { 0.25, 0.85 fresnel on }
    conserve_energy
  }
}
#declare Frost = texture {
  pigment { srgb <0.70, 0.76, 0.84> }
  normal { granite 0.08 scale 0.4 }
  finish { ambient 0.25 diffuse 0.55 reflection { 0.04, 0.25 fresnel on } conserve_energy }
}
plane {
  y, 0
  texture {
    bozo
    turbulence 0.6
    octaves 4
    lambda 2.4
    texture_map {
      [0.00 ClearIce]
      [0.50 ClearIce]
      [0.64 Frost]
      [1.00 Frost]
    }
    scale <9, 1, 3.5>
    translate <3, 0, 1>
  }
  interior { ior 1.31 }
}

// ---------------------------------------------------------------- the knot

#declare Chrome = texture {
  pigment { srgb <0.86, 0.89, 0.93> }
  finish {
    ambient 0.03
    diffuse 0.10
    brilliance 3
    phong 0.9
    phong_size 120
    specular 0.6
    roughness 0.004
    metallic 0.8
    reflection { 0.72, 0.88 metallic 0.6 }
  }
}

object {
  KnotMesh
  texture { Chrome }
  no_shadow
  rotate z * (Spin * KnotSymmetryTurn)
  rotate x * KnotTilt
  rotate y * KnotYaw
  scale KnotScale
  translate KnotCentre
}
