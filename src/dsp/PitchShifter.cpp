#include "PitchShifter.h"

void PitchShifter::preparePitchShifter(int) {}

void PitchShifter::beginPitchBlock(float, float) {}

void PitchShifter::runPitchShifter(juce::AudioBuffer<float>&, int, int) {}

void PitchShifter::resetPitchPositions() {}

void PitchShifter::endPitchBlock() {}
