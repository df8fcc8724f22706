#include "media/pipeline_tuning.h"

#if defined(LUMO_HAVE_GSTREAMER)
#include "media/segment_change.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <QByteArray>

#include <cstring>
#endif

#include <atomic>

namespace lumo {
namespace {

// New audio outputs and the keeper's tries, one at a time, until the keeper
// holds the loop; from then on the loop is never ended, and new outputs need
// not wait for one another.
std::mutex newOutputs;
std::atomic<bool> loopHeld = false;
// Whether there is a loop to hold at all: GStreamer is the backend and has
// its PulseAudio sink. Elsewhere new outputs never wait for one another.
std::atomic<bool> loopToHold = false;

#if defined(LUMO_HAVE_GSTREAMER)

// The selector's "active-segment" mode: it passes the one audio track on
// without claiming to be live.
constexpr gint kSyncToActiveSegment = 0;

// Without the live claim, a sample is due as soon as the pipeline plays.
// On a busy machine the sink can then meet the first samples late and drop
// them, which cuts the start of a word; this small offset lets it have them
// in time. With 30 ms, three programs busy on two cores still cut 10 to
// 15 ms off a word's start now and then; 50 ms has not been seen to. The
// sink's own buffer stays at GStreamer's 200 ms, which the sound server
// needs to play on without gaps while both cores are busy.
constexpr gint64 kSinkOffsetNanoseconds = 50 * GST_MSECOND;

bool tuningWanted() {
    return qgetenv("QT_MEDIA_BACKEND") == "gstreamer";
}

bool madeBy(GstElement* element, const char* factoryName) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
}

bool hasProperty(GstElement* element, const char* name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

bool isAudioSink(GstElement* element) {
    // GstAudioBaseSink and its kin: a sink with a ring buffer
    return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) && hasProperty(element, "buffer-time") &&
           hasProperty(element, "ts-offset");
}

// Gives a PulseAudio sink a client name that no other sink has, so that
// GStreamer makes it a server connection that no other sink shares.
void giveConnectionOfItsOwn(GstElement* sink) {
    gchar* shared = nullptr;
    g_object_get(sink, "client-name", &shared, nullptr);
    QByteArray own = shared ? QByteArray(shared) : QByteArrayLiteral("lumo");
    g_free(shared);
    own.append(" (idle)");
    g_object_set(sink, "client-name", own.constData(), nullptr);
}

// Events of one type (the probe's data) go no further at a sink's input.
GstPadProbeReturn dropEventsOfType(GstPad*, GstPadProbeInfo* info, gpointer type) {
    GstEvent* event = gst_pad_probe_info_get_event(info);
    return event && GST_EVENT_TYPE(event) == GstEventType(GPOINTER_TO_INT(type)) ? GST_PAD_PROBE_DROP
                                                                                 : GST_PAD_PROBE_OK;
}

void dropAtSinkInput(GstElement* sink, GstPadProbeType direction, GstEventType type) {
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(pad, direction, dropEventsOfType, GINT_TO_POINTER(int(type)), nullptr);
        gst_object_unref(pad);
    }
}

// A player here never seeks: each pass is a new player from the start. Qt
// seeks all the same as it opens a file, from the media thread, while the
// file's stream thread may be connecting the player's audio output; the seek
// then holds the output while it waits for that thread, which waits for the
// output, and the root is silent for good. Stopped at every sink (a file
// with pictures has a video sink too, through which the seek would reach
// the demuxer all the same), such a seek goes no further than the sinks.
void stopSeeksAt(GstElement* sink) {
    dropAtSinkInput(sink, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, GST_EVENT_SEEK);
}

// A sink posts a copy of every tag event it meets as a bus message, and Qt
// 6.4's player takes the tags out of each such message without ever giving
// them back (src/plugins/multimedia/gstreamer/common/qgstreamermediaplayer.cpp,
// QGstreamerMediaPlayer::processBusMessage, GST_MESSAGE_TAG; GStreamer 1.22's
// gstbasesink.c posts the copy): a few hundred bytes lost with every sound,
// all day long. The program shows no tags, so none reaches a sink.
void keepTagsFrom(GstElement* sink) {
    dropAtSinkInput(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, GST_EVENT_TAG);
}

// Silence after a sound's last sample. The sink reports the end once its
// clock says the last sample has played, and the player then pauses, which
// drops whatever the sound server still holds. That end comes early: the
// servers report their delay a little short, and the sink's offset above is
// not waited out. 20 to 50 ms of the last word went unheard, more with a
// longer offset; now only silence is dropped.
constexpr GstClockTime kTailSilence = 150 * GST_MSECOND;

// Where the sound a sink was given ends, as its buffers are stamped.
struct SoundEnd {
    GstClockTime at = GST_CLOCK_TIME_NONE;
};

GstBuffer* silenceAt(GstPad* pad, GstClockTime at) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        return nullptr;
    GstAudioInfo format;
    const bool known = gst_audio_info_from_caps(&format, caps);
    gst_caps_unref(caps);
    if (!known || GST_AUDIO_INFO_RATE(&format) <= 0 || GST_AUDIO_INFO_BPF(&format) <= 0)
        return nullptr;
    const guint64 frames =
        gst_util_uint64_scale(kTailSilence, guint64(GST_AUDIO_INFO_RATE(&format)), GST_SECOND);
    const gsize bytes = gsize(frames) * gsize(GST_AUDIO_INFO_BPF(&format));
    GstBuffer* silence = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    if (!silence || !gst_buffer_map(silence, &map, GST_MAP_WRITE)) {
        if (silence)
            gst_buffer_unref(silence);
        return nullptr;
    }
    gst_audio_format_info_fill_silence(format.finfo, map.data, map.size);
    gst_buffer_unmap(silence, &map);
    GST_BUFFER_PTS(silence) = at;
    GST_BUFFER_DURATION(silence) =
        gst_util_uint64_scale(frames, GST_SECOND, guint64(GST_AUDIO_INFO_RATE(&format)));
    return silence;
}

// The segment a sink plays ends later by the silence's length: the sink
// drops what lies past a segment's end, and a file's segment ends where its
// sound does.
bool makeRoomForSilence(GstSegment& segment) {
    if (!GST_CLOCK_TIME_IS_VALID(segment.stop))
        return false;
    segment.stop += kTailSilence;
    return true;
}

GstPadProbeReturn followEndWithSilence(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    SoundEnd& end = *static_cast<SoundEnd*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        const GstBuffer* buffer = gst_pad_probe_info_get_buffer(info);
        if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer))
            end.at = GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = gst_pad_probe_info_get_event(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_EOS:
        if (GST_CLOCK_TIME_IS_VALID(end.at)) {
            GstBuffer* silence = silenceAt(pad, end.at);
            end.at = GST_CLOCK_TIME_NONE;
            if (silence)
                gst_pad_chain(pad, silence); // the sink's own streaming thread, before the end
        }
        break;
    case GST_EVENT_SEGMENT:
        end.at = GST_CLOCK_TIME_NONE;
        changeSegment(info, makeRoomForSilence);
        break;
    case GST_EVENT_STREAM_START: // a flush is always followed by a new segment
        end.at = GST_CLOCK_TIME_NONE;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

void endSoundsWithSilence(GstElement* sink) {
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(
            pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            followEndWithSilence, new SoundEnd, [](gpointer data) { delete static_cast<SoundEnd*>(data); });
        gst_object_unref(pad);
    }
}

gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[1]));
    if (!object || !GST_IS_ELEMENT(object))
        return TRUE;
    GstElement* element = GST_ELEMENT(object);
    if (madeBy(element, "input-selector") && hasProperty(element, "sync-mode"))
        g_object_set(element, "sync-mode", kSyncToActiveSegment, nullptr);
    else if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) {
        stopSeeksAt(element); // a file's every stream, its pictures' too
        keepTagsFrom(element);
        if (isAudioSink(element)) {
            g_object_set(element, "ts-offset", kSinkOffsetNanoseconds, nullptr);
            endSoundsWithSilence(element);
        }
    }
    return TRUE; // stay installed
}

// The idle sink that holds the shared main loop, ready for the rest of the
// run; null until one could be made ready. Only with newOutputs locked.
GstElement* loopKeeper = nullptr;

void holdSharedLoop() {
    if (loopKeeper || !tuningWanted())
        return;
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    if (!sink)
        return;
    gst_object_ref_sink(sink);
    // Its connection is never shared: after the server restarts it is dead,
    // and the players' sinks, which share one connection among themselves
    // while any of them lives, would be handed it for the rest of the run.
    giveConnectionOfItsOwn(sink);
    // Ready: the loop is held and the server answered; no stream is opened,
    // so nothing plays and nothing is counted as playing.
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        return;
    }
    loopKeeper = sink;
    loopHeld = true;
}

#endif

} // namespace

void tuneEveryPipeline() {
#if defined(LUMO_HAVE_GSTREAMER)
    if (!tuningWanted())
        return;
    static std::once_flag installed;
    std::call_once(installed, [] {
        gst_init(nullptr, nullptr);
        const guint signal = g_signal_lookup("element-added", GST_TYPE_BIN);
        g_signal_add_emission_hook(signal, 0, onElementAdded, nullptr, nullptr);
        if (GstElementFactory* pulse = gst_element_factory_find("pulsesink")) {
            loopToHold = true;
            gst_object_unref(pulse);
        }
    });
    const std::lock_guard lock(newOutputs);
    holdSharedLoop();
#endif
}

NewAudioOutputGuard::NewAudioOutputGuard() {
    if (loopHeld || !loopToHold)
        return;
    lock_ = std::unique_lock(newOutputs);
#if defined(LUMO_HAVE_GSTREAMER)
    holdSharedLoop();
#endif
}

NewAudioOutputGuard::~NewAudioOutputGuard() = default;

} // namespace lumo
