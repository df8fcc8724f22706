#include "media/sound_stack_footprint.h"

#if defined(LUMO_HAVE_GSTREAMER)
#include "media/segment_change.h"

#include <gst/gst.h>

#include <QByteArray>

#include <mutex>
#endif

namespace lumo {

#if defined(LUMO_HAVE_GSTREAMER)
namespace {

// Decoders that can take the place of a heavier one of the same rank.
constexpr const char* kPreferredDecoders[] = {"faad"};

// Where the parser kept the file's own segment.
constexpr const char* kFileSegmentKey = "lumo-file-segment";

// A segment that cuts nothing: every frame from the stream's start on, and
// past its end, reaches the decoder; the sink cuts to the file's own.
void openSegment(GstSegment& segment) {
    segment.start = 0;
    segment.position = 0;
    segment.stop = GST_CLOCK_TIME_NONE;
}

// faad2 gives nothing back for the first frame it decodes (its output lags
// its input by one frame), and GStreamer's faad element stamps each sample
// from where the stream began, so every sample comes out one frame early.
// An MPEG-4 file's edit list starts the sound a little way in (the
// encoder's priming), and the element itself drops what falls before that
// start: the first 21 ms or more of every word. How long that frame is
// depends on the encoding (1024 samples of AAC-LC, 2048 at the output rate
// of HE-AAC, none at all for the low-delay kinds), so the lag is read off
// faad itself: the input buffer that brought its first output, against the
// time that output was stamped with. The element is given a segment that
// cuts nothing, so that it drops nothing; every sample it gives is moved on
// by the lag, back where it belongs, and the file's own segment goes on
// downstream, where the sink cuts what lies outside it. (Where libav decodes
// instead, the parser's open segment goes on to the sink: the priming and
// the frame after the sound are heard, as the near silence they are.)
// (GStreamer 1.22: ext/faad/gstfaad.c, gst_faad_handle_frame;
// gst-libs/gst/audio/gstaudiodecoder.c, gst_audio_decoder_finish_frame and
// its clipping to the segment.)
struct FaadTimeline {
    GstSegment segment;                           // the file's own, as it came in
    bool hasSegment = false;                      // in time
    GstClockTime lastInput = GST_CLOCK_TIME_NONE; // the buffer being decoded
    bool lagKnown = false;
    GstClockTime lag = 0;
};

// The file's own segment, as a parser above the decoder had it before it was
// opened there (see openSegmentsAtParser); null where none was.
const GstSegment* segmentOpenedAbove(GstPad* decoderInput) {
    GstPad* peer = gst_pad_get_peer(decoderInput);
    GstElement* above = peer ? gst_pad_get_parent_element(peer) : nullptr;
    const auto* opened =
        above ? static_cast<const GstSegment*>(g_object_get_data(G_OBJECT(above), kFileSegmentKey)) : nullptr;
    if (above)
        gst_object_unref(above);
    if (peer)
        gst_object_unref(peer);
    return opened; // kept by the parser, which outlives this event
}

GstPadProbeReturn onFaadInput(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto& timeline = *static_cast<FaadTimeline*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        const GstBuffer* buffer = gst_pad_probe_info_get_buffer(info);
        if (GST_BUFFER_PTS_IS_VALID(buffer))
            timeline.lastInput = GST_BUFFER_PTS(buffer);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = gst_pad_probe_info_get_event(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: {
        timeline.lastInput = GST_CLOCK_TIME_NONE;
        timeline.lagKnown = false;
        timeline.lag = 0;
        timeline.hasSegment = false;
        const GstSegment* opened = segmentOpenedAbove(pad);
        changeSegment(info, [&timeline, opened](GstSegment& segment) {
            gst_segment_copy_into(opened ? opened : &segment, &timeline.segment);
            timeline.hasSegment = true;
            openSegment(segment);
            return true;
        });
        break;
    }
    case GST_EVENT_FLUSH_STOP:
        timeline.lastInput = GST_CLOCK_TIME_NONE;
        timeline.lagKnown = false;
        timeline.lag = 0;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn onFaadOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& timeline = *static_cast<FaadTimeline*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        if (GST_EVENT_TYPE(gst_pad_probe_info_get_event(info)) == GST_EVENT_SEGMENT && timeline.hasSegment)
            changeSegment(info, [&timeline](GstSegment& segment) {
                gst_segment_copy_into(&timeline.segment, &segment); // the file's own again
                return true;
            });
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = gst_pad_probe_info_get_buffer(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    if (!timeline.lagKnown) {
        timeline.lagKnown = true;
        const GstClockTime stamped = GST_BUFFER_PTS(buffer);
        if (GST_CLOCK_TIME_IS_VALID(timeline.lastInput) && timeline.lastInput > stamped)
            timeline.lag = timeline.lastInput - stamped;
    }
    if (timeline.lag == 0)
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) += timeline.lag;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

void putFaadBackInPlace(GstElement* faad) {
    GstPad* input = gst_element_get_static_pad(faad, "sink");
    GstPad* output = gst_element_get_static_pad(faad, "src");
    if (input && output) {
        // Both probes run on the stream's thread, which faad decodes on. The
        // input's probe owns the timeline; the pads go only with the element.
        auto* timeline = new FaadTimeline;
        gst_pad_add_probe(input,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                          GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          onFaadInput, timeline,
                          [](gpointer data) { delete static_cast<FaadTimeline*>(data); });
        gst_pad_add_probe(output,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          onFaadOutput, timeline, nullptr);
    }
    if (input)
        gst_object_unref(input);
    if (output)
        gst_object_unref(output);
}

// The AAC parser drops every frame that ends before the file's segment
// starts, and every one after it ends: with an edit list that starts the
// sound within a frame (2112 samples of priming, as other encoders write),
// the frame before the sound's first never reaches faad, whose first output
// is dropped all the same, and up to 23 ms of the word went; at the end, the
// frame after the last, which faad needs to give the last one out, never
// came, and the last 21 ms went. The parser is given a segment that cuts
// nothing, and keeps the file's own for faad's probes (above), which give
// it back downstream. (GStreamer 1.22: gst/audioparsers/gstaacparse.c,
// gst_aac_parse_pre_push_frame; libs/gst/base/gstbaseparse.c, its
// clipping in gst_base_parse_handle_and_push_frame.)
GstPadProbeReturn onParserInput(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    if (GST_EVENT_TYPE(gst_pad_probe_info_get_event(info)) != GST_EVENT_SEGMENT)
        return GST_PAD_PROBE_OK;
    GstElement* parser = gst_pad_get_parent_element(pad);
    if (!parser)
        return GST_PAD_PROBE_OK;
    changeSegment(info, [parser](GstSegment& segment) {
        g_object_set_data_full(G_OBJECT(parser), kFileSegmentKey, gst_segment_copy(&segment),
                               [](gpointer kept) { gst_segment_free(static_cast<GstSegment*>(kept)); });
        openSegment(segment);
        return true;
    });
    gst_object_unref(parser);
    return GST_PAD_PROBE_OK;
}

void openSegmentsAtParser(GstElement* parser) {
    if (GstPad* input = gst_element_get_static_pad(parser, "sink")) {
        gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onParserInput, nullptr, nullptr);
        gst_object_unref(input);
    }
}

bool madeBy(GstElement* element, const char* factoryName) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
}

gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[1]));
    if (!object || !GST_IS_ELEMENT(object))
        return TRUE;
    if (madeBy(GST_ELEMENT(object), "faad"))
        putFaadBackInPlace(GST_ELEMENT(object));
    else if (madeBy(GST_ELEMENT(object), "aacparse"))
        openSegmentsAtParser(GST_ELEMENT(object));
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
// disk is never written from here. The program asks GStreamer for no device:
// Qt takes the sound outputs from the sound server itself, and Qt's
// GStreamer backend starts a device monitor for its own lists as the first
// player is made. A provider left in would be started for nothing: ALSA's
// opens every sound card behind the sound server's back, PulseAudio's holds
// a connection of its own. Each is ranked below what a device monitor takes
// (GStreamer 1.22, gst/gstdevicemonitor.c), which a plugin that loads later
// keeps (gst/gstdeviceproviderfactory.c, gst_device_provider_register, finds
// its factory already there); removed, its factory would be made again.
void leaveOutDeviceProviders(GstRegistry* registry) {
    GList* providers = gst_registry_get_feature_list(registry, GST_TYPE_DEVICE_PROVIDER_FACTORY);
    for (GList* item = providers; item; item = item->next)
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(item->data), GST_RANK_NONE);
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
        leaveOutDeviceProviders(registry);
    });
#endif
}

} // namespace lumo
