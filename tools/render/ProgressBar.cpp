#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

ProgressBar::ProgressBar(bool enabled, double inputLength, double expectedTail)
    : shown(enabled && inputLength + expectedTail > 1.0), live(isatty(fileno(stderr)) != 0),
      inputSeconds(inputLength), expectedTailSeconds(expectedTail)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(double renderedSeconds)
{
    if (!shown || finished)
        return;

    constexpr int width = 30;
    // The tail's length is only an expectation while the echoes decide it: never show more than full.
    const auto total = inputSeconds + expectedTailSeconds;
    const auto fraction = juce::jlimit(0.0, 1.0, renderedSeconds / total);
    const auto filled = (int)(fraction * width);

    juce::String line("moonsift-render [");
    line << juce::String::repeatedString("#", filled) << juce::String::repeatedString(".", width - filled)
         << "] " << juce::String((int)(fraction * 100.0)).paddedLeft(' ', 3) << "%  "
         << juce::String(renderedSeconds, 1) << " s";
    if (renderedSeconds > inputSeconds)
        line << " (tail " << juce::String(renderedSeconds - inputSeconds, 1) << " s)";
    latestLine = line;
    if (live)
        draw(line);
}

void ProgressBar::draw(const juce::String& line)
{
    if (line == lastLine)
        return;
    // Pad over the remains of a longer previous line.
    std::fprintf(stderr, "\r%s", line.paddedRight(' ', lastLine.length()).toRawUTF8());
    std::fflush(stderr);
    lastLine = line;
}

void ProgressBar::finish()
{
    if (!shown || finished || latestLine.isEmpty())
        return;
    // A log file gets the finished bar alone rather than every redraw of it.
    if (live)
        std::fprintf(stderr, "\n");
    else
        std::fprintf(stderr, "%s\n", latestLine.toRawUTF8());
    std::fflush(stderr);
    finished = true;
}
