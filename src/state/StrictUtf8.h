#pragma once

// True when the bytes are UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short. JUCE 7.0.5's own check lets overlong forms through ("\xC1\xB2" for
// "r"), and its strings then copy more bytes than they allocated for them.
bool isStrictUtf8(const char* bytes, int numBytes);
