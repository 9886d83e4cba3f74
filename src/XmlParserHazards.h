#pragma once

#include <juce_core/juce_core.h>

// Text that JUCE 7.0.5's XML parser mishandles, none of which this plug-in ever writes:
// - a processing instruction inside an element with text after it ("<a><?p?>x</a>"): the parser never
//   returns;
// - a character reference without its closing semicolon ("<a>&#x4"): at the end of the text the parser reads
//   past it.
// True when the text has any of these, and must not reach the parser.
bool hasXmlParserHazard(const juce::String& text);
