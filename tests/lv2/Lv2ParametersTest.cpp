// The parameters as an LV2 host built on lilv sees them: the values the plug-in announces on its notify
// port, the values a host sets, and the types the installed description gives them.

#include "LilvHost.h"

#include "plugin/Parameters.h"

#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
std::string propertyUri(const ParameterSpec& spec)
{
    return std::string(MOONSIFT_LV2_URI) + ":" + spec.id;
}

bool isSwitch(const ParameterSpec& spec)
{
    return spec.isInteger && spec.maximum - spec.minimum == 1.0f;
}

class Lv2Parameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = host.plugin(MOONSIFT_LV2_URI);
        ASSERT_NE(plugin, nullptr) << "no bundle on LV2_PATH describes " << MOONSIFT_LV2_URI;
        // lilv reads a plug-in's description only when asked about the plug-in itself.
        ASSERT_GT(lilv_plugin_get_num_ports(plugin), 0u);
        // CTest's LV2_PATH names the build's plug-in folder: the plug-in must come from the built bundle.
        const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
        ASSERT_NE(bundle.find(MOONSIFT_LV2_BUNDLE_NAME), std::string::npos) << bundle;
        const char* lv2Path = std::getenv("LV2_PATH");
        ASSERT_NE(lv2Path, nullptr);
        char* resolved = realpath(lv2Path, nullptr);
        ASSERT_NE(resolved, nullptr);
        char* bundlePath = lilv_file_uri_parse(bundle.c_str(), nullptr);
        char* resolvedBundle = realpath(bundlePath, nullptr);
        lilv_free(bundlePath);
        ASSERT_NE(resolvedBundle, nullptr);
        EXPECT_EQ(std::string(resolvedBundle).rfind(resolved, 0), 0u)
            << resolvedBundle << " is not in " << resolved;
        std::free(resolved);
        std::free(resolvedBundle);
    }

    void expectEveryParameterAnnounced(const NotifyMessages& messages,
                                       const std::map<std::string, float>& expectedValues = {})
    {
        EXPECT_EQ(messages.values.size(), parameterTable.size());
        for (const auto& spec : parameterTable)
        {
            const auto found = messages.values.find(propertyUri(spec));
            ASSERT_NE(found, messages.values.end()) << spec.id << " was not announced";
            const auto expected =
                expectedValues.count(spec.id) != 0 ? expectedValues.at(spec.id) : spec.defaultValue;
            EXPECT_NEAR(found->second.value, expected, 1.0e-5) << spec.id;
        }
    }

    LilvHost host;
    const LilvPlugin* plugin = nullptr;
};

// The values a host sets, each in the atom type a host picks from the parameter's declared range. The three
// settings parameters are left out: a save writes the editor's settings into them.
struct HostSet
{
    const char* id;
    double value;
    const char* type;
};

constexpr HostSet hostSets[] = {
    {ParameterIds::delay, 1.3, LV2_ATOM__Float},    {ParameterIds::mix, 0.25, LV2_ATOM__Float},
    {ParameterIds::pitchLeft, -5.0, LV2_ATOM__Int}, {ParameterIds::pitchRight, 3.0, LV2_ATOM__Float},
    {ParameterIds::balance, 0.4, LV2_ATOM__Float},  {ParameterIds::frequency, 3.5, LV2_ATOM__Double},
    {ParameterIds::feedback, 0.2, LV2_ATOM__Float}, {ParameterIds::lfo, 0.0, LV2_ATOM__Long},
};

std::map<std::string, float> hostSetValues()
{
    std::map<std::string, float> values;
    for (const auto& set : hostSets)
        values[set.id] = (float)set.value;
    return values;
}
} // namespace

TEST_F(Lv2Parameters, FirstRunAnnouncesEveryParameterWithItsValue)
{
    HostedInstance instance(host, plugin);
    ASSERT_TRUE(instance.isValid());

    expectEveryParameterAnnounced(instance.run());
    // Announced once, not with every block.
    EXPECT_TRUE(instance.run().values.empty());
}

TEST_F(Lv2Parameters, FirstRunAfterARestoreAnnouncesEveryParameterWithItsRestoredValue)
{
    HostedInstance source(host, plugin);
    ASSERT_TRUE(source.isValid());
    source.run();
    for (const auto& set : hostSets)
        source.queueSet(
            propertyUri(*std::find_if(parameterTable.begin(), parameterTable.end(),
                                      [&](const auto& spec) { return std::string(spec.id) == set.id; })),
            set.value, host.map(set.type));
    // The plug-in does not echo what the host set.
    EXPECT_TRUE(source.run().values.empty());
    auto* state = source.saveState();
    ASSERT_NE(state, nullptr);

    HostedInstance restored(host, plugin);
    ASSERT_TRUE(restored.isValid());
    restored.run();
    restored.restoreState(state);
    // Each value the host set, in whatever numeric type, is the one it reads back.
    expectEveryParameterAnnounced(restored.run(), hostSetValues());
    lilv_state_free(state);
}

TEST_F(Lv2Parameters, DescriptionGivesWholeNumbersAndSwitchesTheirTypesAndKeepsRangesAndDefaults)
{
    auto* world = host.world();
    const auto node = [world](const char* uri) { return lilv_new_uri(world, uri); };
    auto* range = node("http://www.w3.org/2000/01/rdf-schema#range");
    auto* portProperty = node(LV2_CORE__portProperty);
    auto* minimum = node(LV2_CORE__minimum);
    auto* maximum = node(LV2_CORE__maximum);
    auto* defaultValue = node(LV2_CORE__default);
    auto* integer = node(LV2_CORE__integer);
    auto* toggled = node(LV2_CORE__toggled);
    auto* writable = node(LV2_PATCH__writable);

    auto* declared = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), writable, nullptr);
    EXPECT_EQ(lilv_nodes_size(declared), parameterTable.size());
    lilv_nodes_free(declared);

    for (const auto& spec : parameterTable)
    {
        SCOPED_TRACE(spec.id);
        auto* property = node(propertyUri(spec).c_str());
        const auto number = [&](const LilvNode* predicate)
        {
            auto* value = lilv_world_get(world, property, predicate, nullptr);
            const auto result = value != nullptr ? lilv_node_as_float(value) : -1.0e9f;
            lilv_node_free(value);
            return result;
        };
        EXPECT_FLOAT_EQ(number(minimum), spec.minimum);
        EXPECT_FLOAT_EQ(number(maximum), spec.maximum);
        EXPECT_FLOAT_EQ(number(defaultValue), spec.defaultValue);

        auto* declaredRange = lilv_world_get(world, property, range, nullptr);
        ASSERT_NE(declaredRange, nullptr);
        const std::string expectedRange = isSwitch(spec)   ? LV2_ATOM__Bool
                                          : spec.isInteger ? LV2_ATOM__Int
                                                           : LV2_ATOM__Float;
        EXPECT_EQ(lilv_node_as_uri(declaredRange), expectedRange);
        lilv_node_free(declaredRange);

        EXPECT_EQ(lilv_world_ask(world, property, portProperty, integer), spec.isInteger && !isSwitch(spec));
        EXPECT_EQ(lilv_world_ask(world, property, portProperty, toggled), isSwitch(spec));
        lilv_node_free(property);
    }

    for (auto* n : {range, portProperty, minimum, maximum, defaultValue, integer, toggled, writable})
        lilv_node_free(n);
}
