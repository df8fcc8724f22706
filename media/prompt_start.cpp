#include "media/prompt_start.h"

#if defined(LUMO_HAVE_GSTREAMER)
#include <gst/gst.h>

#include <QByteArray>

#include <cstring>
#include <mutex>
#endif

namespace lumo {

#if defined(LUMO_HAVE_GSTREAMER)
namespace {

// The selector's "active-segment" mode: it passes the one audio track on
// without claiming to be live.
constexpr gint kSyncToActiveSegment = 0;

// Without the live claim, a sample is due as soon as the pipeline plays.
// On a busy machine the sink can then meet the first samples late and drop
// them, which cuts the start of a word; this small offset lets it have them
// in time. The sink's own buffer stays at GStreamer's 200 ms, which the
// sound server needs to play on without gaps while both cores are busy.
constexpr gint64 kSinkOffsetNanoseconds = 30 * GST_MSECOND;

bool madeBy(GstElement* element, const char* factoryName) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
}

bool isAudioSink(GstElement* element) {
    // GstAudioBaseSink and its kin: a sink with a ring buffer
    return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) &&
           g_object_class_find_property(G_OBJECT_GET_CLASS(element), "buffer-time") &&
           g_object_class_find_property(G_OBJECT_GET_CLASS(element), "ts-offset");
}

gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[1]));
    if (!object || !GST_IS_ELEMENT(object))
        return TRUE;
    GstElement* element = GST_ELEMENT(object);
    if (madeBy(element, "input-selector") &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "sync-mode"))
        g_object_set(element, "sync-mode", kSyncToActiveSegment, nullptr);
    else if (isAudioSink(element))
        g_object_set(element, "ts-offset", kSinkOffsetNanoseconds, nullptr);
    return TRUE; // stay installed
}

} // namespace
#endif

void startSoundsPromptly() {
#if defined(LUMO_HAVE_GSTREAMER)
    if (qgetenv("QT_MEDIA_BACKEND") != "gstreamer")
        return;
    static std::once_flag installed;
    std::call_once(installed, [] {
        gst_init(nullptr, nullptr);
        const guint signal = g_signal_lookup("element-added", GST_TYPE_BIN);
        g_signal_add_emission_hook(signal, 0, onElementAdded, nullptr, nullptr);
    });
#endif
}

} // namespace lumo
