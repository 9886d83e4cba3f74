/*
 * Computes the turns in double and rounds them to float once, for transformComplex, forward and
 * inverse to read on each call.
 */
#include "FrameTransform.h"

#include <cmath>

FrameTransform::FrameTransform() noexcept
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    for (int k2 = 0; k2 < shortSide; ++k2)
        for (int n1 = 0; n1 < longSide; ++n1)
        {
            const double angle = -twoPi * n1 * k2 / half;
            // Neighbouring n1 lie side by side, so one aligned load serves a whole vector of
            // columns; k2 = 7, n1 = 31 gives 255, the last entry.
            const int at = longSide * k2 + n1;
            matrixTurnRe[at] = (float)std::cos(angle);
            matrixTurnIm[at] = (float)std::sin(angle);
            halvedTurnRe[at] = 0.5f * matrixTurnRe[at];
            halvedTurnIm[at] = 0.5f * matrixTurnIm[at];
        }
    for (int k = 0; k < half / 2 + maxWidth; ++k)
    {
        const double angle = -twoPi * k / size;
        splitRe[k] = (float)std::cos(angle);
        splitIm[k] = (float)std::sin(angle);
    }
    // transformComplex overwrites this scratch before reading it, so no result depends on these
    // zeros.
    for (int i = 0; i < shortSide / 2 * maxWidth; ++i)
        evenRowsRe[i] = evenRowsIm[i] = 0.0f;
    for (int i = 0; i < half; ++i)
        columnsRe[i] = columnsIm[i] = 0.0f;
}
