#!/usr/bin/python3
"""Generates every picture the Moonsift editor embeds and writes them to assets/.

    /usr/bin/python3 generate.py [--website URL] [--assets DIR] [--build DIR] [--jobs N]
                                 [--pictures-only]

The output is the same, byte for byte, on every run: all randomness is seeded, every POV-Ray
process traces on one thread, and nothing depends on timing or on the number of jobs.
"""

import argparse
import multiprocessing
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

from PIL import Image  # noqa: E402

import gif_writer  # noqa: E402
import icons  # noqa: E402
import lettering  # noqa: E402
import palette  # noqa: E402
import render_scene  # noqa: E402

GIF_COMMENT = "Moonsift by Crowfen: editor background"


def save_png(image, directory, name, mode):
    assert image.mode == mode, "%s is %s, not %s" % (name, image.mode, mode)
    image.save(os.path.join(directory, name), format="PNG", optimize=True)


def write_pictures(assets, website):
    save_png(icons.main_cog(), assets, "MoonCog.png", "RGBA")
    save_png(lettering.help_panel(website), assets, "MoonsiftHelp.png", "RGBA")
    save_png(lettering.product_wordmark(506, 22, 1.0), assets, "MoonsiftLogo.png", "RGBA")
    save_png(icons.knobs_cog(), assets, "MoonHelp.png", "RGBA")
    save_png(lettering.product_wordmark(489, 21, 0.8), assets, "MoonLogo.png", "RGBA")
    save_png(icons.arrow(pointing_left=True), assets, "arrow-left-30.png", "RGBA")
    save_png(icons.arrow(pointing_left=False), assets, "arrow-right-30.png", "RGBA")
    save_png(lettering.bypass_label(lettering.BYPASS_RED), assets, "bypass-red.png", "RGBA")
    save_png(lettering.bypass_label(lettering.WHITE), assets, "bypass-white.png", "RGBA")
    save_png(icons.help_button(lettering.LATO % "Black"), assets, "help-20.png", "RGBA")
    save_png(lettering.subtitle(), assets, "PitchiftingText.png", "RGBA")
    save_png(icons.knob_strip(), assets, "white-grey-circle.png", "RGBA")
    save_png(lettering.maker_wordmark(85, 20, "R", cap_height=10, tracking=2.0), assets,
             "crowfen-white.png", "LA")
    save_png(lettering.maker_wordmark(100, 30, "RB", cap_height=10, tracking=1.0, left_inset=8,
                                       right_inset=12),
             assets, "Crowfen2.png", "LA")


def write_animation(path, frames, region, jobs, log):
    """Writes the GIF; frames differ from the first only inside region (final-size pixels)."""
    log("choosing the colours")
    table = palette.build(frames[::11])
    log("mapping %d frames onto them" % len(frames))
    background = palette.map_pixels(frames[0], table)
    left, top, right, bottom = region
    indices = []
    for frame in frames:
        mapped = background.copy()
        mapped[top:bottom, left:right] = palette.map_pixels(frame[top:bottom, left:right], table)
        indices.append(mapped)
    write_indexed_animation(path, indices, table, jobs, log)


def write_indexed_animation(path, indices, table, jobs, log):
    """Writes the GIF of frames given as palette indices: the first whole, each later one as what
    changed from the frame before."""
    assert not any((frame == gif_writer.TRANSPARENT).any() for frame in indices), \
        "a frame uses the entry kept for transparency"
    rectangles = [(0, 0, indices[0].shape[1], indices[0].shape[0])]
    images = [indices[0]]
    for before, after in zip(indices, indices[1:]):
        rectangle = gif_writer.changed_rectangle(before, after)
        rectangles.append(rectangle)
        images.append(gif_writer.overlay_indices(before, after, rectangle))
    log("compressing")
    with multiprocessing.Pool(jobs) as pool:
        compressed = pool.map(gif_writer.lzw_compress, [image.tobytes() for image in images])
    height, width = indices[0].shape
    with open(path, "wb") as out:
        out.write(gif_writer.header(width, height, table, GIF_COMMENT))
        for k, data in enumerate(compressed):
            if k == 0:
                out.write(gif_writer.image_block(rectangles[k], data))
            else:
                out.write(gif_writer.image_block(rectangles[k], data, table, gif_writer.TRANSPARENT))
        out.write(gif_writer.TRAILER)


def main():
    default_website = lettering.website_from_identity(os.path.join(ROOT, "cmake", "Identity.cmake"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--website", default=default_website,
                        help="the maker's web address for the help panel (default: %(default)s, "
                             "MOONSIFT_WEBSITE in cmake/Identity.cmake)")
    parser.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    parser.add_argument("--build", default=os.path.join(HERE, "build"),
                        help="scratch directory for POV-Ray's inputs and traces (reused if the "
                             "scene has not changed)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--pictures-only", action="store_true",
                        help="only the small pictures, not the background and the animation")
    args = parser.parse_args()

    start = time.time()

    def log(message):
        print("[%5.0fs] %s" % (time.time() - start, message), flush=True)

    os.makedirs(args.assets, exist_ok=True)
    log("drawing the icons and lettering for %s" % lettering.display_address(args.website))
    write_pictures(args.assets, args.website)
    if args.pictures_only:
        return

    trace_dir, region = render_scene.render(args.build, args.jobs, log)
    log("finishing the frames")
    frames = list(render_scene.frames(trace_dir, region))
    save_png(Image.fromarray(frames[0]), args.assets, "MoonBG.png", "RGB")
    write_animation(os.path.join(args.assets, "Three-JS-6.gif"), frames,
                    render_scene.final_region(region), args.jobs, log)
    log("done")


if __name__ == "__main__":
    main()
