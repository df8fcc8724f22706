#pragma once

#include <gst/gst.h>

namespace lumo {

// Puts a changed copy of the segment event that a pad probe holds in its
// place, keeping the event's sequence number. `change` edits the copy and
// returns false to leave the event as it was; so does a segment not in time.
template <typename Change> void changeSegment(GstPadProbeInfo* info, Change change) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    const GstSegment* given = nullptr;
    gst_event_parse_segment(event, &given);
    if (!given || given->format != GST_FORMAT_TIME)
        return;
    GstSegment segment;
    gst_segment_copy_into(given, &segment);
    if (!change(segment))
        return;
    GstEvent* changed = gst_event_new_segment(&segment);
    gst_event_set_seqnum(changed, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = changed;
}

} // namespace lumo
