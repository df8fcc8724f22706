#include "media/pulse_loop_keeper.h"

#if defined(LUMO_HAVE_GSTREAMER)
#include <gst/gst.h>

#include <QByteArray>
#endif

namespace lumo {

PulseLoopKeeper::PulseLoopKeeper() {
#if defined(LUMO_HAVE_GSTREAMER)
    if (qgetenv("QT_MEDIA_BACKEND") != "gstreamer")
        return;
    gst_init(nullptr, nullptr);
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    if (!sink)
        return;
    gst_object_ref_sink(sink);
    // Ready: the shared loop is held and the sink knows the server; no
    // stream is opened, so nothing plays and nothing is counted as playing.
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        return;
    }
    sink_ = sink;
#endif
}

PulseLoopKeeper::~PulseLoopKeeper() {
#if defined(LUMO_HAVE_GSTREAMER)
    if (!sink_)
        return;
    auto* sink = static_cast<GstElement*>(sink_);
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
#endif
}

} // namespace lumo
