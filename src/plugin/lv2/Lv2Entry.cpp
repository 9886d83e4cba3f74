// The plug-in's LV2 entry points, in front of the framework's (renamed when its LV2 client is compiled, see
// cmake/Plugin.cmake). Each descriptor is the framework's own but for instantiate, which hands the framework
// the host's features with their options rewritten (HostFeatures.h), and for the plug-in's activate, which
// resets the instance (InstanceProcessors.h): the handle the framework returns, and so every other call, stay
// the framework's.

#include "HostFeatures.h"
#include "InstanceProcessors.h"
#include "SuilModuleFolder.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

extern "C" const LV2_Descriptor* moonsift_framework_lv2_descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* moonsift_framework_lv2ui_descriptor(uint32_t index);

namespace
{
const LV2_Descriptor& frameworkPlugin()
{
    return *moonsift_framework_lv2_descriptor(0);
}

LV2_Handle instantiatePlugin(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                             const LV2_Feature* const* hostFeatures)
{
    const Lv2HostFeatures features(hostFeatures);
    return InstanceProcessors::instantiate(
        [&] { return frameworkPlugin().instantiate(descriptor, sampleRate, bundlePath, features.list()); });
}

void activatePlugin(LV2_Handle handle)
{
    InstanceProcessors::reset(handle);
    if (frameworkPlugin().activate != nullptr)
        frameworkPlugin().activate(handle);
}

void cleanupPlugin(LV2_Handle handle)
{
    InstanceProcessors::forget(handle);
    frameworkPlugin().cleanup(handle);
}

const LV2UI_Descriptor& frameworkUi()
{
    return *moonsift_framework_lv2ui_descriptor(0);
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundlePath,
                           LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                           LV2UI_Widget* widget, const LV2_Feature* const* hostFeatures)
{
    const Lv2HostFeatures features(hostFeatures);
    return frameworkUi().instantiate(descriptor, pluginUri, bundlePath, writeFunction, controller, widget,
                                     features.list());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descriptor = []
    {
        auto ours = frameworkPlugin();
        ours.instantiate = instantiatePlugin;
        ours.activate = activatePlugin;
        ours.cleanup = cleanupPlugin;
        return ours;
    }();
    return &descriptor;
}

// suil calls this before it opens the module that embeds our X11 UI in the host's toolkit.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    SuilModuleFolder::mendIfUnusable();
    if (index != 0)
        return nullptr;
    static const LV2UI_Descriptor descriptor = []
    {
        auto ours = frameworkUi();
        ours.instantiate = instantiateUi;
        return ours;
    }();
    return &descriptor;
}
