// Windows builds only: JUCE includes <jpeglib.h> inside its own namespace, after <windows.h>.
// libjpeg's Windows configuration then leaves `boolean` to the global typedef from <rpcndr.h>, so
// JUCE's namespace lacks the `boolean` its JPEG loader names. Declaring it here, as the same
// unsigned char the library was built with, gives the namespace its own name for the one type.
#pragma GCC system_header

#if defined(__RPCNDR_H__)
typedef unsigned char boolean;
#endif
#include_next <jpeglib.h>
