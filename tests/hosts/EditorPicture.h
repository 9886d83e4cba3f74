#pragma once

#include <juce_graphics/juce_graphics.h>

// Whether a photograph shows the plug-in's editor, judged by its background: the first frame of the
// editor's animation, which the later frames change only in the centre, where the knot turns. Of points
// spread over the rest of the picture, the share that the photograph shows in the picture's colour, at
// the place in the photograph where most do; a host's own controls, a few flat greys and their text, show
// almost none of them.
namespace EditorPicture
{
struct Found
{
    float shareShown = 0.0f;
    // The picture's top-left corner in the photograph.
    juce::Point<int> at;
};

// The editor's background as it draws it, from the build's assets.
juce::Image background();

// None of it is shown in a photograph smaller than the picture.
Found find(const juce::Image& photograph, const juce::Image& background);
} // namespace EditorPicture
