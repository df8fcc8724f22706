#include "media/sound_stack_footprint.h"

#if defined(LUMO_HAVE_GSTREAMER)
#include "media/segment_change.h"

#include <gst/gst.h>

#include <QByteArray>

#include <cstring>
#include <mutex>
#endif

namespace lumo {

#if defined(LUMO_HAVE_GSTREAMER)
namespace {

// Decoders that can take the place of a heavier one of the same rank.
constexpr const char* kPreferredDecoders[] = {"faad"};

// faad2 gives nothing back for an AAC stream's first frame, and GStreamer's
// faad element then stamps every later frame with the time of the frame
// before it. An MPEG-4 file's edit list starts the sound one frame in (the
// encoder's priming), so the first frame of real sound would fall before the
// start and be cut: the first 21 ms of every word. The decoder is told that
// its stream starts one frame earlier, which puts each sample back where it
// belongs on the timeline.
constexpr guint64 kAacFrameSamples = 1024; // AAC-LC, as every book's file

struct FaadTimeline {
    gint rate = 0;
};

GstPadProbeReturn onFaadInput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* timeline = static_cast<FaadTimeline*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        if (caps && gst_caps_get_size(caps) > 0)
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &timeline->rate);
        return GST_PAD_PROBE_OK;
    }
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT || timeline->rate <= 0)
        return GST_PAD_PROBE_OK;
    const guint64 frame = gst_util_uint64_scale(kAacFrameSamples, GST_SECOND, guint64(timeline->rate));
    changeSegment(info, [frame](GstSegment& segment) {
        if (segment.start < frame)
            return false; // no priming to skip: nothing of the sound is cut
        segment.start -= frame;
        segment.position = segment.position >= frame ? segment.position - frame : 0;
        if (GST_CLOCK_TIME_IS_VALID(segment.stop) && segment.stop >= frame)
            segment.stop -= frame;
        return true;
    });
    return GST_PAD_PROBE_OK;
}

bool madeBy(GstElement* element, const char* factoryName) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
}

gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[1]));
    if (!object || !GST_IS_ELEMENT(object) || !madeBy(GST_ELEMENT(object), "faad"))
        return TRUE;
    if (GstPad* input = gst_element_get_static_pad(GST_ELEMENT(object), "sink")) {
        gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onFaadInput, new FaadTimeline,
                          [](gpointer data) { delete static_cast<FaadTimeline*>(data); });
        gst_object_unref(input);
    }
    return TRUE; // stay installed
}

// Sinks that come with faad's plugin set and are never wanted: with no sound
// server, GStreamer's automatic sink would try OpenAL, whose own ALSA code
// writes to the console when there is no sound card. The program stays
// silent without a word instead, as it does without that plugin set.
constexpr const char* kUnwantedSinks[] = {"openalsink"};

void leaveOutUnwantedSinks(GstRegistry* registry) {
    for (const char* name : kUnwantedSinks)
        if (GstPluginFeature* sink = gst_registry_lookup_feature(registry, name)) {
            gst_registry_remove_feature(registry, sink);
            gst_object_unref(sink);
        }
}

void preferLightDecoders(GstRegistry* registry) {
    for (const char* name : kPreferredDecoders)
        if (GstPluginFeature* decoder = gst_registry_lookup_feature(registry, name)) {
            gst_plugin_feature_set_rank(decoder, GST_RANK_PRIMARY + 1);
            gst_object_unref(decoder);
        }
}

// Changes this process's view of the registry only; the registry cache on
// disk is never written from here. The sound device providers stay: loading
// them sets up GStreamer's handling of the sound libraries' own messages.
// The others (cameras, video capture cards, Vulkan devices) are left out.
void startOnlySoundProviders(GstRegistry* registry) {
    GList* providers = gst_registry_get_feature_list(registry, GST_TYPE_DEVICE_PROVIDER_FACTORY);
    for (GList* item = providers; item; item = item->next) {
        const gchar* kinds = gst_device_provider_factory_get_metadata(GST_DEVICE_PROVIDER_FACTORY(item->data),
                                                                      GST_ELEMENT_METADATA_KLASS);
        const bool sound = kinds && std::strstr(kinds, "Audio") && !std::strstr(kinds, "Video");
        if (!sound)
            gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(item->data));
    }
    gst_plugin_feature_list_free(providers);
}

} // namespace
#endif

void trimSoundStack() {
#if defined(LUMO_HAVE_GSTREAMER)
    if (qgetenv("QT_MEDIA_BACKEND") != "gstreamer")
        return;
    static std::once_flag trimmed;
    std::call_once(trimmed, [] {
        if (!gst_init_check(nullptr, nullptr, nullptr))
            return;
        GstRegistry* registry = gst_registry_get();
        preferLightDecoders(registry);
        leaveOutUnwantedSinks(registry);
        g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, onElementAdded, nullptr,
                                   nullptr);
        startOnlySoundProviders(registry);
    });
#endif
}

} // namespace lumo
