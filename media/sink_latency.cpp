/*
 * Installs, once per process and only under the GStreamer backend, a hook on every bin's
 * element-added signal, so each sink added afterwards that has buffer-time and latency-time
 * properties asks for a 30 ms buffer in 5 ms segments; elements added before the first call keep
 * their defaults.
 */
#include "media/sink_latency.h"

#if defined(LUMO_HAVE_GSTREAMER)
#include <gst/gst.h>

#include <QByteArray>

#include <mutex>
#endif

namespace lumo {

#if defined(LUMO_HAVE_GSTREAMER)
namespace {

// Enough to ride out a busy moment on a small machine; short enough that a
// sound starts at once.
constexpr gint64 kBufferMicroseconds = 30000;
// The buffer thus holds six segments: 30000 / 5000.
constexpr gint64 kSegmentMicroseconds = 5000;

gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    // values[0] is the bin that emitted the signal; values[1] is the element just added.
    auto* element = static_cast<GObject*>(g_value_get_object(&values[1]));
    GObjectClass* type = element ? G_OBJECT_GET_CLASS(element) : nullptr;
    if (type && g_object_class_find_property(type, "buffer-time") &&
        g_object_class_find_property(type, "latency-time") && GST_IS_ELEMENT(element) &&
        GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK))
        g_object_set(element, "buffer-time", kBufferMicroseconds, "latency-time", kSegmentMicroseconds,
                     nullptr);
    return TRUE; // stay installed
}

} // namespace
#endif

void shortenAudioSinkBuffers() {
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
