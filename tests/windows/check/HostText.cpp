#include "HostText.h"

std::string asciiText(const Steinberg::Vst::TChar* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += *text < 0x80 ? static_cast<char>(*text) : '?';
    return result;
}
