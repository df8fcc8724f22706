// A GStreamer object that the program's own code makes and never gives back,
// with the sound stack brought up as the program brings it up: LeakSanitizer
// must report it through the project's suppressions, which name only what
// the libraries underneath keep for the process's life.
#include "media/media_backend.h"
#include "media/pipeline_tuning.h"
#include "media/sound_stack_footprint.h"

#include <gst/gst.h>

#include <cstdio>

namespace {

// Not inlined, so that the report names it.
[[gnu::noinline]] GstElement* makeAndForgetAPipeline() {
    return GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("forgotten")));
}

} // namespace

int main() {
    lumo::prepareMediaBackend();
    lumo::trimSoundStack();
    lumo::tuneEveryPipeline();
    GstElement* volatile forgotten = makeAndForgetAPipeline();
    std::printf("made %s and forgot it\n", forgotten ? GST_OBJECT_NAME(forgotten) : "nothing");
    forgotten = nullptr;
    return 0;
}
