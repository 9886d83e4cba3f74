#pragma once

class MoonsiftAudioProcessor;

// The processor constructed last in this process. A format entry point that asks the framework for an
// instance reads it straight after, to learn which processor stands behind the handle the framework returns,
// as the handle itself does not say.
namespace ConstructedProcessor
{
void note(MoonsiftAudioProcessor& processor) noexcept;
// Forgets the processor if it is the one noted: one destroyed before anyone took it is never handed out.
void forget(MoonsiftAudioProcessor& processor) noexcept;
// The processor noted since the last take, if any.
MoonsiftAudioProcessor* take() noexcept;
} // namespace ConstructedProcessor
