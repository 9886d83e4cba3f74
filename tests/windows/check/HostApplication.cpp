#include "HostApplication.h"

using namespace Steinberg;

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
    const char* text = "Moonsift VST3 check";
    int i = 0;
    for (; text[i] != '\0'; ++i)
        name[i] = static_cast<Vst::TChar>(text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** object)
{
    *object = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID interfaceId, void** object)
{
    if (FUnknownPrivate::iidEqual(interfaceId, Vst::IHostApplication_iid) ||
        FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid))
    {
        *object = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}
