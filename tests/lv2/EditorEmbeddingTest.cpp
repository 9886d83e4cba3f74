// The editor embedded the way Audacity 3.2.4 embeds an LV2 UI: a GTK3 window asks suil for the X11 UI in a
// GTK3 container, with the features and options Audacity passes, after setting SUIL_MODULE_DIR as Debian's
// Audacity does (empty). suil must return a widget, and the widget must show the painted 720 x 405 editor.
// Runs on a virtual display (tests/gui/run-on-virtual-display.sh).

#include "BuiltLv2Plugin.h"

#include <gtk/gtk.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

namespace
{
constexpr double sampleRate = 44100.0;

void ignoreWrite(SuilController, uint32_t, uint32_t, uint32_t, const void*) {}
uint32_t noPortIndex(SuilController, const char*)
{
    return LV2UI_INVALID_PORT_INDEX;
}
int acceptResize(LV2UI_Feature_Handle, int, int)
{
    return 0;
}

void runMainLoopFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(5000);
}

struct UiFiles
{
    std::string uri, bundle, binary;
};

UiFiles x11UiOf(const LilvPlugin* plugin, LilvWorld* world)
{
    UiFiles files;
    auto* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    auto* uis = lilv_plugin_get_uis(plugin);
    LILV_FOREACH(uis, i, uis)
    {
        const auto* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11))
            continue;
        auto* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        auto* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        files = {lilv_node_as_uri(lilv_ui_get_uri(ui)), bundle, binary};
        lilv_free(bundle);
        lilv_free(binary);
    }
    lilv_uis_free(uis);
    lilv_node_free(x11);
    return files;
}
} // namespace

TEST(Lv2Editor, EmbedsInAGtk3WindowAsAudacityAsksSuil)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    BuiltLv2Plugin built;
    ASSERT_NE(built.plugin(), nullptr) << built.whyMissing();
    const auto ui = x11UiOf(built.plugin(), built.world());
    ASSERT_FALSE(ui.binary.empty()) << "the bundle describes no X11 UI";

    // Audacity's options: size_t block lengths typed atom:Int.
    const HostOptionList options(built, {intOption(LV2_BUF_SIZE__sequenceSize, 8192),
                                         wideIntOption(LV2_BUF_SIZE__minBlockLength, 1),
                                         wideIntOption(LV2_BUF_SIZE__maxBlockLength, 1048576),
                                         wideIntOption(LV2_BUF_SIZE__nominalBlockLength, 1048576),
                                         floatOption(LV2_PARAMETERS__sampleRate, float(sampleRate))});
    const LV2_Feature map{LV2_URID__map, built.mapFeature()};
    const LV2_Feature unmap{LV2_URID__unmap, built.unmapFeature()};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options.list())};
    const LV2_Feature noUserResize{LV2_UI__noUserResize, nullptr}, fixedSize{LV2_UI__fixedSize, nullptr},
        idle{LV2_UI__idleInterface, nullptr}, makeResident{LV2_UI_PREFIX "makeResident", nullptr},
        bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr},
        fixedBlock{LV2_BUF_SIZE__fixedBlockLength, nullptr};
    const LV2_Feature* pluginFeatures[] = {&noUserResize, &fixedSize, &idle,  &makeResident,   &bounded,
                                           &fixedBlock,   &map,       &unmap, &optionsFeature, nullptr};
    auto* instance = lilv_plugin_instantiate(built.plugin(), sampleRate, pluginFeatures);
    ASSERT_NE(instance, nullptr);

    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* container = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), container);
    gtk_widget_realize(container);

    LV2UI_Resize resize{nullptr, acceptResize};
    LV2_Extension_Data_Feature extensionData{lilv_instance_get_descriptor(instance)->extension_data};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature dataAccess{LV2_DATA_ACCESS_URI, &extensionData};
    const LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)};
    const LV2_Feature parent{LV2_UI__parent, container};
    const LV2_Feature* uiFeatures[] = {
        &noUserResize, &fixedSize,      &idle,          &makeResident, &bounded,        &fixedBlock, &map,
        &unmap,        &optionsFeature, &resizeFeature, &dataAccess,   &instanceAccess, &parent,     nullptr};

    // What Debian's Audacity 3.2.4 does before it embeds any UI.
    setenv("SUIL_MODULE_DIR", "", 1);
    auto* host = suil_host_new(ignoreWrite, noPortIndex, nullptr, nullptr);
    auto* suilUi = suil_instance_new(host, nullptr, LV2_UI__Gtk3UI,
                                     lilv_node_as_uri(lilv_plugin_get_uri(built.plugin())), ui.uri.c_str(),
                                     LV2_UI__X11UI, ui.bundle.c_str(), ui.binary.c_str(), uiFeatures);
    ASSERT_NE(suilUi, nullptr) << "suil could not embed the X11 UI in a GTK3 container";

    auto* widget = static_cast<GtkWidget*>(suil_instance_get_widget(suilUi));
    ASSERT_NE(widget, nullptr);
    gtk_box_pack_start(GTK_BOX(container), widget, TRUE, TRUE, 0);
    gtk_widget_show_all(window);
    runMainLoopFor(std::chrono::milliseconds(3000));

    GtkRequisition natural{};
    gtk_widget_get_preferred_size(widget, nullptr, &natural);
    EXPECT_EQ(natural.width, 720);
    EXPECT_EQ(natural.height, 405);

    // The editor has painted its pictures into the embedded window: far more than a plain fill's colours.
    auto* picture = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), 0, 0, 720, 405);
    ASSERT_NE(picture, nullptr);
    std::set<uint32_t> colours;
    const auto* pixels = gdk_pixbuf_get_pixels(picture);
    const auto stride = gdk_pixbuf_get_rowstride(picture), channels = gdk_pixbuf_get_n_channels(picture);
    for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(picture); ++x)
        {
            const auto* pixel = pixels + y * stride + x * channels;
            colours.insert(uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2]);
        }
    EXPECT_GT(colours.size(), 1000u) << "the embedded editor did not paint";
    g_object_unref(picture);

    suil_instance_free(suilUi);
    suil_host_free(host);
    gtk_widget_destroy(window);
    runMainLoopFor(std::chrono::milliseconds(200));
    lilv_instance_free(instance);
}
