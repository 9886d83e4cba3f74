#include "StrictUtf8.h"

bool isStrictUtf8(const char* bytes, int numBytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    for (int i = 0; i < numBytes;)
    {
        const unsigned lead = data[i];
        int continuationBytes = 0;
        unsigned lowest = 0x80;
        unsigned highest = 0xBF;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
            continuationBytes = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            continuationBytes = 2;
            if (lead == 0xE0)
                lowest = 0xA0;
            if (lead == 0xED)
                highest = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            continuationBytes = 3;
            if (lead == 0xF0)
                lowest = 0x90;
            if (lead == 0xF4)
                highest = 0x8F;
        }
        else
            return false;

        if (numBytes - i <= continuationBytes)
            return false;
        // The first continuation byte carries the limits against overlong forms, surrogates and code points
        // above U+10FFFF; the others only need to be continuation bytes.
        if (data[i + 1] < lowest || data[i + 1] > highest)
            return false;
        for (int k = 2; k <= continuationBytes; ++k)
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
        i += continuationBytes + 1;
    }
    return true;
}
