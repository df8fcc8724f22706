#pragma once

namespace lumo {

// Makes every sound start as soon as its file has opened, without giving up
// the sound server's full buffer. Qt's GStreamer player passes each track
// through an input selector that syncs to the clock, and such a selector
// tells the pipeline that it is live, even for a local file. The audio sink
// then schedules the first sample behind its whole ring buffer (about
// 200 ms) and the sound server plays that wait as silence. Set once for the
// whole process, for every pipeline made from then on; does nothing where
// GStreamer is not the media backend.
void startSoundsPromptly();

} // namespace lumo
