// A GStreamer object that the program's own code makes and never gives back,
// with the sound stack brought up as the program brings it up: LeakSanitizer
// must report it through the project's suppressions, which name only what
// the libraries underneath keep for the process's life. Two places where the
// program makes such objects:
//   leak_on_purpose pipeline   on its own thread, as Qt's player is made
//   leak_on_purpose probe      in a pad probe on a stream's thread, as the
//                              engine's probes make silence and segments
#include "media/media_backend.h"
#include "media/pipeline_tuning.h"
#include "media/sound_stack_footprint.h"

#include <gst/gst.h>

#include <cstdio>
#include <cstring>

namespace {

GstBuffer* volatile forgottenBuffer = nullptr;

// Not inlined, so that the report names them.
[[gnu::noinline]] GstElement* makeAndForgetAPipeline() {
    return GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("forgotten")));
}

[[gnu::noinline]] GstPadProbeReturn makeAndForgetABufferInAProbe(GstPad*, GstPadProbeInfo*, gpointer) {
    if (!forgottenBuffer)
        forgottenBuffer = gst_buffer_new_allocate(nullptr, 4096, nullptr);
    return GST_PAD_PROBE_OK;
}

// A short stream through a sink whose input pad has the probe, to its end.
bool playThroughTheProbe() {
    GstElement* pipeline = gst_parse_launch("audiotestsrc num-buffers=3 ! fakesink name=out", nullptr);
    if (!pipeline)
        return false;
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstPad* pad = gst_element_get_static_pad(out, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, makeAndForgetABufferInAProbe, nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended;
}

} // namespace

int main(int argc, char** argv) {
    lumo::prepareMediaBackend();
    lumo::trimSoundStack();
    lumo::tuneEveryPipeline();
    if (argc == 2 && std::strcmp(argv[1], "pipeline") == 0) {
        GstElement* volatile forgotten = makeAndForgetAPipeline();
        std::printf("made %s and forgot it\n", forgotten ? GST_OBJECT_NAME(forgotten) : "nothing");
        forgotten = nullptr;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "probe") == 0) {
        if (!playThroughTheProbe() || !forgottenBuffer)
            return 2;
        std::printf("made a buffer in a probe and forgot it\n");
        forgottenBuffer = nullptr;
        return 0;
    }
    std::fprintf(stderr, "usage: leak_on_purpose pipeline|probe\n");
    return 2;
}
