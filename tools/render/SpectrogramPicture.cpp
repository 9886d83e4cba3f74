/*
 * Paints two spectrograms into one image and encodes it as PNG. The drawing works out a length and
 * a top level common to both signals, computes one spectrum per plot column for each, then paints
 * the two panels and a colour scale from those shared values. Frequency positions, in pixels and
 * in labels alike, come from one pair of mutually inverse functions, so a change to one must be
 * matched in the other.
 */
#include "SpectrogramPicture.h"

#include "ShortTimeSpectrum.h"

#include <cmath>

namespace SpectrogramPicture
{
namespace
{
// These sizes depend on each other: the plot comes to 1106 pixels across and a panel to 410 high,
// with a 10-pixel gap between panels. The plot width also sets how many spectra are computed, so a
// wider picture costs more transforms.
constexpr int pictureWidth = 1280;
constexpr int leftMargin = 78;  // frequency labels
constexpr int rightMargin = 96; // the level scale
constexpr int titleHeight = 30;
constexpr int plotHeight = 340;
constexpr int axisHeight = 40; // time labels
constexpr int panelHeight = titleHeight + plotHeight + axisHeight;
constexpr int plotWidth = pictureWidth - leftMargin - rightMargin;
constexpr int pictureHeight = 2 * panelHeight + 10;

// Levels from the loudest down this far are coloured; anything quieter is black.
constexpr float levelRange = 90.0f;

const juce::Colour background(0xff14161c);
const juce::Colour textColour(0xffd8dce6);
const juce::Colour gridColour(0x40ffffff);

constexpr double lowestFrequency = 40.0;

double highestFrequency(double sampleRate)
{
    return juce::jmin(20000.0, sampleRate / 2.0);
}

// Frequency runs on a logarithmic scale, so a transposition moves every partial by the same distance.
double frequencyAt(double fraction, double sampleRate)
{
    // Fraction 0 is the bottom of the plot and 1 the top. At 48 kHz the top is 20000 Hz, so the
    // halfway point is 40 times the square root of 500, about 894 Hz.
    return lowestFrequency * std::pow(highestFrequency(sampleRate) / lowestFrequency, fraction);
}

double fractionOf(double frequency, double sampleRate)
{
    return std::log(frequency / lowestFrequency) / std::log(highestFrequency(sampleRate) / lowestFrequency);
}

juce::Colour colourFor(float level, float top)
{
    // Built once on the first call and then shared, because this runs for every pixel.
    static const juce::ColourGradient scale = []
    {
        juce::ColourGradient gradient(juce::Colour(0xff000000), 0.0f, 0.0f, juce::Colour(0xfffffbe0), 1.0f,
                                      0.0f, false);
        gradient.addColour(0.25, juce::Colour(0xff1d2a6e));
        gradient.addColour(0.5, juce::Colour(0xff8a2b8f));
        gradient.addColour(0.72, juce::Colour(0xffe2543a));
        gradient.addColour(0.9, juce::Colour(0xfff5c342));
        return gradient;
    }();
    // The top level maps to 1 and anything 90 dB or more below it to 0; 45 dB down lands on 0.5.
    return scale.getColourAtPosition(juce::jlimit(0.0, 1.0, 1.0 + (double)(level - top) / levelRange));
}

juce::String frequencyLabel(double frequency)
{
    return frequency >= 1000.0 ? juce::String(frequency / 1000.0) + "k" : juce::String((int)frequency);
}

void drawPanel(juce::Graphics& g, juce::Image& picture, const ShortTimeSpectrum& spectrum,
               const juce::String& title, int top, double sampleRate, double seconds, float topLevel)
{
    const juce::Rectangle<int> plot(leftMargin, top + titleHeight, plotWidth, plotHeight);

    // Each pixel shows the loudest bin in the band its row covers. At 48 kHz a row spans about 1.8
    // percent in frequency: near the bottom that is under one bin, so neighbouring rows repeat a
    // level, while near the top it is some 30 bins and taking the maximum keeps a narrow peak
    // visible. The pixels go in before the grid, which is translucent and blends over them.
    for (int x = 0; x < plotWidth; ++x)
        for (int y = 0; y < plotHeight; ++y)
        {
            const auto high = frequencyAt(1.0 - (double)y / plotHeight, sampleRate);
            const auto low = frequencyAt(1.0 - (double)(y + 1) / plotHeight, sampleRate);
            picture.setPixelAt(plot.getX() + x, plot.getY() + y,
                               colourFor(spectrum.levelBetween(x, low, high), topLevel));
        }

    g.setColour(textColour);
    g.setFont(juce::Font(17.0f, juce::Font::bold));
    g.drawText(title, plot.getX(), top, plotWidth, titleHeight - 4, juce::Justification::bottomLeft);

    g.setFont(juce::Font(13.0f));
    for (const double frequency : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
    {
        // At a 32 kHz sample rate, for example, the plot ends at 16000 Hz and the 20000 Hz line
        // would fall above it.
        if (frequency > highestFrequency(sampleRate))
            continue;
        // Rows count downwards, so the height is taken off the bottom edge: 1000 Hz at 48 kHz has
        // fraction 0.518 and sits 176 pixels up.
        const auto y = plot.getBottom() - (int)std::lround(fractionOf(frequency, sampleRate) * plotHeight);
        g.setColour(gridColour);
        g.drawHorizontalLine(y, (float)plot.getX(), (float)plot.getRight());
        g.setColour(textColour);
        g.drawText(frequencyLabel(frequency), 0, y - 8, leftMargin - 8, 16,
                   juce::Justification::centredRight);
    }

    // A tick every so many seconds that about ten fit across.
    const double steps[] = {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0};
    // The longest step stands if none of them brings the count to 12 or fewer. For 30 seconds, 2
    // would need 15 intervals, so 5 is chosen.
    auto step = steps[std::size(steps) - 1];
    for (const auto candidate : steps)
        if (seconds / candidate <= 12.0)
        {
            step = candidate;
            break;
        }
    // The small allowance saves the last tick from rounding: 3 * 0.1 comes out slightly above 0.3
    // and would otherwise be dropped from a 0.3 second plot.
    for (int tick = 0; tick * step <= seconds + 1.0e-9; ++tick)
    {
        const auto x = plot.getX() + (int)std::lround(tick * step / seconds * plotWidth);
        g.setColour(gridColour);
        g.drawVerticalLine(x, (float)plot.getY(), (float)plot.getBottom());
        g.setColour(textColour);
        g.drawText(juce::String(tick * step, step < 1.0 ? 1 : 0), x - 30, plot.getBottom() + 3, 60, 16,
                   juce::Justification::centredTop);
    }
    g.drawText("time (s)", plot.getX(), plot.getBottom() + 20, plotWidth, 16,
               juce::Justification::centredTop);

    g.saveState();
    // A quarter turn anticlockwise about a point near the left edge makes the label read upwards.
    // The saved state confines the turn to this text, so the frame below is drawn upright.
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, 14.0f,
                                                   (float)plot.getCentreY()));
    g.drawText("frequency (Hz)", 14 - 60, plot.getCentreY() - 10, 120, 16, juce::Justification::centred);
    g.restoreState();

    g.setColour(gridColour);
    g.drawRect(plot.expanded(1));
}

void drawLevelScale(juce::Graphics& g, juce::Image& picture, float topLevel)
{
    const juce::Rectangle<int> bar(pictureWidth - rightMargin + 22, titleHeight, 14,
                                   2 * panelHeight - titleHeight - axisHeight);
    for (int y = 0; y < bar.getHeight(); ++y)
    {
        const auto level = topLevel - levelRange * (float)y / (float)bar.getHeight();
        for (int x = 0; x < bar.getWidth(); ++x)
            picture.setPixelAt(bar.getX() + x, bar.getY() + y, colourFor(level, topLevel));
    }
    g.setColour(textColour);
    g.setFont(juce::Font(13.0f));
    for (int step = 0; step <= 9; ++step)
    {
        // Nine steps of 10 dB span levelRange, so the two must change together. Multiplying before
        // dividing keeps the rounding from adding up: step 1 is 83 pixels down and step 9 exactly
        // 750.
        const auto y = bar.getY() + bar.getHeight() * step / 9;
        g.drawText(juce::String((int)std::lround(topLevel - 10.0f * (float)step)) + " dB", bar.getRight() + 4,
                   y - 8, 56, 16, juce::Justification::centredLeft);
    }
}
} // namespace

juce::Image draw(const Panel& input, const Panel& output, double sampleRate)
{
    // Both panels span the output's length, so an echo sits below the sound it repeats.
    const auto length = juce::jmax(1, output.audio->getNumSamples(), input.audio->getNumSamples());
    // One spectrum per pixel column lets drawPanel use x directly as the frame number.
    const ShortTimeSpectrum inputSpectrum(*input.audio, sampleRate, length, plotWidth);
    const ShortTimeSpectrum outputSpectrum(*output.audio, sampleRate, length, plotWidth);
    // One colour scale for both, so that louder looks louder across the two.
    const auto topLevel =
        std::ceil(juce::jmax(inputSpectrum.loudestLevel(), outputSpectrum.loudestLevel(), -60.0f));

    juce::Image picture(juce::Image::RGB, pictureWidth, pictureHeight, true);
    juce::Graphics g(picture);
    g.fillAll(background);
    const auto seconds = length / sampleRate;
    drawPanel(g, picture, inputSpectrum, input.title, 0, sampleRate, seconds, topLevel);
    drawPanel(g, picture, outputSpectrum, output.title, panelHeight + 10, sampleRate, seconds, topLevel);
    drawLevelScale(g, picture, topLevel);
    return picture;
}

juce::MemoryBlock encodePng(const juce::Image& picture)
{
    juce::MemoryBlock encoded;
    juce::MemoryOutputStream stream(encoded, false);
    juce::PNGImageFormat().writeImageToStream(picture, stream);
    // The stream may enlarge the block beyond what has been written; flushing trims it to the
    // actual bytes before it is returned.
    stream.flush();
    return encoded;
}
} // namespace SpectrogramPicture
