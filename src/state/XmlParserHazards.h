#pragma once

#include <juce_core/juce_core.h>

// Text that JUCE 7.0.5's XML parser mishandles, none of which this plug-in ever writes:
// - a processing instruction inside an element with text after it ("<a><?p?>x</a>"): the parser never
//   returns;
// - an "&" that does not begin a reference closed by ";" ("<a>&#x4", "<a>&<b>&#x0;</a>"): the parser can read
//   past the end of the text, or of an entity it expands.
// True when the text has any of these, and must not reach the parser.
bool hasXmlParserHazard(const juce::String& text);
