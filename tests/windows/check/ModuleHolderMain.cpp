// moonsift_module_holder: keeps a VST3 module loaded the way an open host does, so a check can try to
// uninstall the plug-in while a host is using it. Usage: moonsift_module_holder BUNDLE
// Prints "holding" once the module is loaded and entered, then holds it until its input ends.

#include "ModuleLibrary.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s BUNDLE\n", argv[0]);
        return 2;
    }
    ModuleLibrary module;
    if (!module.open(ModuleLibrary::binaryInBundle(argv[1])))
    {
        std::fprintf(stderr, "cannot load the module: %s\n", module.error().c_str());
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
    while (std::getchar() != EOF)
    {
    }
    return 0;
}
