"""The editor's lettering: wordmarks, the subtitle, the bypass labels and the help panel."""

import re

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import raster

WHITE = (255, 255, 255)
BYPASS_RED = (0xFF, 0x33, 0x66)
SUBTITLE_GREY = (0xCC, 0xCC, 0xCC)

LATO = "/usr/share/fonts/truetype/lato/Lato-%s.ttf"
LIBERTINE = "/usr/share/fonts/opentype/linux-libertine/LinLibertine_%s.otf"

TEXT_OVERSAMPLE = 4


def _cap_height(font):
    left, top, right, bottom = font.getbbox("H")
    return bottom - top, top


def spread_caps(text, width, height, font_path, cap_height, tracking=None, oversample=TEXT_OVERSAMPLE):
    """Coverage of capitals set on one line, their cap height centred vertically in the picture.

    With tracking None the letters are spread so the line fills the width exactly (a justified,
    widely letter-spaced wordmark); otherwise tracking is the extra space between letters in
    pixels and the line is centred. Each letter is placed at its own sub-pixel position.
    """
    k = oversample
    font = ImageFont.truetype(font_path, 100 * k)
    measured, _ = _cap_height(font)
    size = int(round(100 * k * cap_height * k / measured))
    font = ImageFont.truetype(font_path, size)
    h_cap, cap_top = _cap_height(font)

    glyphs = []
    for ch in text:
        if ch == " ":
            glyphs.append((ch, None, font.getlength(" ")))
            continue
        left, top, right, bottom = font.getbbox(ch)
        glyphs.append((ch, (left, right), font.getlength(ch)))

    # Letters are spaced by their ink, so that the line's visible ends land on the picture's edges.
    ink = [g for g in glyphs if g[1] is not None]
    first_left = ink[0][1][0]
    last = ink[-1]
    natural = sum(g[2] for g in glyphs[:-1]) + last[1][1] - first_left
    gaps = len(glyphs) - 1
    if tracking is None:
        extra = (width * k - natural) / gaps
        x = -first_left
    else:
        extra = tracking * k
        x = (width * k - (natural + extra * gaps)) / 2.0 - first_left

    mask = Image.new("L", (width * k, height * k), 0)
    draw = ImageDraw.Draw(mask)
    baseline_top = (height * k - h_cap) / 2.0 - cap_top
    for ch, bounds, advance in glyphs:
        if bounds is not None:
            draw.text((round(x), round(baseline_top)), ch, font=font, fill=255)
        x += advance + extra
    a = np.asarray(mask, dtype=np.float64) / 255.0
    return a.reshape(height, k, width, k).mean(axis=(1, 3))


# The wordmark and the subtitle under it are centred on the window and set to the same measure.
LINE_MEASURE = 330


def _fit_to_measure(text, width, height, font_path, cap_height, oversample=TEXT_OVERSAMPLE):
    left = (width - LINE_MEASURE) // 2
    coverage = spread_caps(text, LINE_MEASURE, height, font_path, cap_height, oversample=oversample)
    full = np.zeros((height, width))
    full[:, left:left + LINE_MEASURE] = coverage
    return full


def product_wordmark(width, height, opacity):
    """MoonsiftLogo.png (opaque) and MoonLogo.png (alpha 204): the product name, widely spaced."""
    coverage = _fit_to_measure("MOONSIFT", width, height, LATO % "Regular", cap_height=15)
    return raster.rgba(coverage, WHITE, opacity)


def subtitle():
    """PitchiftingText.png: the effect type, spread under the wordmark to the same measure.

    At this size the letters are drawn directly at the final size, so that FreeType's hinting
    puts their stems on whole pixels and they stay crisp.
    """
    coverage = _fit_to_measure("PITCHSHIFTING DUAL DELAY", 488, 9, LATO % "Semibold", cap_height=7,
                               oversample=1)
    return raster.rgba(coverage, SUBTITLE_GREY, 0.8)


def bypass_label(colour):
    """bypass-red.png / bypass-white.png."""
    coverage = spread_caps("BYPASS", 60, 19, LATO % "Black", cap_height=11, tracking=1.2)
    return raster.rgba(coverage, colour)


def maker_wordmark(width, height, style, cap_height, tracking, left_inset=0, right_inset=0):
    """crowfen-white.png and Crowfen2.png: the maker's name in white serif capitals.

    left_inset keeps the name clear of a strip along the left edge (the editor places Crowfen2.png
    a few pixels beyond the window's left edge); right_inset keeps it clear of the tempo label that the
    editor draws just right of it.
    """
    coverage = spread_caps("CROWFEN", width - left_inset - right_inset, height, LIBERTINE % style,
                           cap_height=cap_height, tracking=tracking)
    full = np.zeros((height, width))
    full[:, left_inset:width - right_inset] = coverage
    return raster.grey_alpha(full)


def website_from_identity(identity_cmake_path):
    """The maker's web address as the build sets it (MOONSIFT_WEBSITE)."""
    with open(identity_cmake_path) as f:
        text = f.read()
    match = re.search(r'set\(\s*MOONSIFT_WEBSITE\s+"([^"]+)"', text)
    if match is None:
        raise ValueError("MOONSIFT_WEBSITE not found in " + identity_cmake_path)
    return match.group(1)


def display_address(url):
    """https://www.crowfen.example/ -> WWW.CROWFEN.EXAMPLE"""
    return re.sub(r"^[a-zA-Z][a-zA-Z0-9+.-]*://", "", url).rstrip("/").upper()


def help_lines(website):
    """The help panel's text, line by line; None is a paragraph break."""
    return [
        "Click the icon in the bottom-right corner to show the controls.",
        None,
        "Pitch L and Pitch R set harmonies for the left and right channels:",
        "Pitch L \u221212 and Pitch R 7, for example, add an octave below",
        "on the left and a fifth above on the right.",
        None,
        "Delay and Feedback set the basic delay. LFO and Frequency set",
        "the depth and range of the modulation applied to the repeats.",
        "Balance sets how the delay is spread across the stereo image,",
        "and Mix how much of the delayed signal is heard.",
        None,
        display_address(website),
    ]


def help_panel(website):
    """MoonsiftHelp.png: white centred text on black at alpha 185."""
    width, height = 495, 267
    body = ImageFont.truetype(LATO % "Regular", 14)
    address_font = LATO % "Bold"
    line_step = 19
    paragraph_gap = 11
    lines = help_lines(website)
    text_height = sum(paragraph_gap if line is None else line_step for line in lines)

    coverage = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(coverage)
    y = (height - text_height) / 2.0
    cap, cap_top = _cap_height(body)
    for index, line in enumerate(lines):
        if line is None:
            y += paragraph_gap
            continue
        if index == len(lines) - 1:
            address = spread_caps(line, width, line_step, address_font, cap_height=cap, tracking=2.0)
            row = int(round(y))
            band = np.asarray(coverage, dtype=np.float64)[row:row + line_step] / 255.0
            band = np.maximum(band, address[:band.shape[0]])
            patch = Image.fromarray(np.round(band * 255.0).astype(np.uint8), "L")
            coverage.paste(patch, (0, row))
        else:
            line_width = draw.textlength(line, font=body)
            baseline_top = y + (line_step - cap) / 2.0 - cap_top
            draw.text((round((width - line_width) / 2.0), round(baseline_top)), line, font=body,
                      fill=255)
        y += line_step

    text = np.asarray(coverage, dtype=np.float64) / 255.0
    # White text over black at alpha 185: where there is text the picture becomes white and more
    # opaque, elsewhere it stays the translucent black.
    base_alpha = 185.0 / 255.0
    alpha = base_alpha + (1.0 - base_alpha) * text
    grey = np.divide(text, alpha)
    pixels = np.zeros((height, width, 4), dtype=np.uint8)
    pixels[:, :, 0:3] = np.round(grey * 255.0).astype(np.uint8)[:, :, None]
    pixels[:, :, 3] = np.round(alpha * 255.0).astype(np.uint8)
    return Image.fromarray(pixels, "RGBA")
