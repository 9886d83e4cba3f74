#include "ExpectedIdentity.h"
#include "HostText.h"
#include "ModuleChecks.h"

#include <pluginterfaces/base/smartpointer.h>

#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace
{
std::string hexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string bytesText(const TUID id)
{
    std::string text;
    char byte[4];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(static_cast<uint8_t>(id[i])));
        text += (i > 0 && i % 4 == 0 ? " " : "") + std::string(byte);
    }
    return text;
}

bool sameBytes(const TUID id, const std::array<uint8_t, 16>& expected)
{
    return std::memcmp(id, expected.data(), expected.size()) == 0;
}

template <typename Interface> IPtr<Interface> queried(FUnknown& object, const TUID iid)
{
    Interface* result = nullptr;
    if (object.queryInterface(iid, reinterpret_cast<void**>(&result)) != kResultOk)
        return nullptr;
    return owned(result);
}

void checkClass(CheckReport& report, int32 index, const PClassInfo2& info, const PClassInfoW& wide,
                const Expected::ClassEntry& expected)
{
    const auto label = "class " + std::to_string(index) + " ";
    report.note(label + "\"" + info.category + "\" \"" + info.name + "\", sub-categories \"" +
                info.subCategories + "\", vendor \"" + info.vendor + "\", version \"" + info.version +
                "\", SDK \"" + info.sdkVersion + "\", flags " + std::to_string(info.classFlags) +
                ", cardinality " + hexText(static_cast<uint32_t>(info.cardinality)));
    report.note(label + "ID bytes " + bytesText(info.cid));

    report.expectEqual(std::string(info.category), std::string(expected.category), label + "category");
    report.expectEqual(std::string(info.name), std::string(Expected::pluginName), label + "name");
    report.expectEqual(std::string(info.subCategories), std::string(Expected::subCategories),
                       label + "sub-categories");
    report.expectEqual(std::string(info.vendor), std::string(Expected::vendor), label + "vendor");
    report.expectEqual(std::string(info.version), std::string(Expected::version), label + "version");
    report.expectEqual(std::string(info.sdkVersion), std::string(Expected::sdkVersion),
                       label + "SDK version");
    report.expectEqual(info.cardinality, Expected::manyInstances, label + "cardinality");
    report.expectEqual(info.classFlags, uint32{0}, label + "class flags");
    report.expect(sameBytes(info.cid, Expected::classIdBytes(expected)),
                  label + "ID in this platform's layout", bytesText(info.cid));

    report.expect(std::memcmp(wide.cid, info.cid, sizeof(TUID)) == 0 && asciiText(wide.name) == info.name &&
                      asciiText(wide.vendor) == info.vendor && asciiText(wide.version) == info.version &&
                      asciiText(wide.sdkVersion) == info.sdkVersion &&
                      std::string(wide.subCategories) == info.subCategories,
                  label + "UTF-16 information matches");
}
} // namespace

std::optional<ClassId> checkFactory(CheckReport& report, IPluginFactory& factory,
                                    const std::string& expectedWebsite)
{
    report.heading("Factory");
    PFactoryInfo factoryInfo{};
    report.expect(factory.getFactoryInfo(&factoryInfo) == kResultOk, "factory information");
    report.note(std::string("vendor \"") + factoryInfo.vendor + "\", url \"" + factoryInfo.url +
                "\", e-mail \"" + factoryInfo.email + "\", flags " + std::to_string(factoryInfo.flags));
    report.expectEqual(std::string(factoryInfo.vendor), std::string(Expected::vendor), "factory vendor");
    report.expectEqual(std::string(factoryInfo.url), expectedWebsite, "factory web address");
    report.expectEqual(std::string(factoryInfo.email), std::string(), "factory e-mail is empty");
    report.expectEqual(factoryInfo.flags, Expected::factoryFlagsUnicode, "factory flags: Unicode");

    auto factory2 = queried<IPluginFactory2>(factory, IPluginFactory2_iid);
    auto factory3 = queried<IPluginFactory3>(factory, IPluginFactory3_iid);
    if (!report.expect(factory2 && factory3, "factory offers IPluginFactory2 and IPluginFactory3"))
        return std::nullopt;

    const auto classCount = factory.countClasses();
    report.expectEqual(classCount, static_cast<int32>(Expected::classes.size()),
                       "class count (audio module and controller)");

    std::optional<ClassId> componentClassId;
    for (int32 index = 0; index < classCount; ++index)
    {
        PClassInfo basic{};
        PClassInfo2 info{};
        PClassInfoW wide{};
        if (!report.expect(factory.getClassInfo(index, &basic) == kResultOk &&
                               factory2->getClassInfo2(index, &info) == kResultOk &&
                               factory3->getClassInfoUnicode(index, &wide) == kResultOk,
                           "class " + std::to_string(index) + " information"))
            continue;
        report.expect(std::memcmp(basic.cid, info.cid, sizeof(TUID)) == 0 &&
                          std::string(basic.category) == info.category &&
                          std::string(basic.name) == info.name,
                      "class " + std::to_string(index) + " basic information matches");
        if (static_cast<size_t>(index) < Expected::classes.size())
            checkClass(report, index, info, wide, Expected::classes[static_cast<size_t>(index)]);
        if (std::string(info.category) == Expected::classes[0].category)
        {
            componentClassId.emplace();
            std::memcpy(componentClassId->data(), info.cid, sizeof(TUID));
        }
    }
    return componentClassId;
}
