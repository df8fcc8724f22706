#pragma once

#include <mutex>

namespace lumo {

// What the program does to every GStreamer pipeline that the process makes
// from the first call on (once per process; safe from any thread; nothing
// where GStreamer is not the media backend):
//
// - Sounds start as soon as their file has opened. Qt's player passes each
//   track through an input selector that syncs to the clock, and such a
//   selector tells the pipeline that it is live, even for a local file; the
//   audio sink then schedules the first sample behind its whole ring buffer
//   (about 200 ms), which the sound server plays as silence. The selector is
//   set to pass the track on without that claim, and the sink, which keeps
//   its full buffer, gets a small offset so that the first samples are not
//   met late and dropped on a busy machine.
//
// - The main loop that GStreamer's PulseAudio sinks share is kept for the
//   rest of the run. It is made by the first sink that opens and ended by the
//   last one that closes, and a new sink that Qt tells its device uses the
//   loop without holding it: a sink closing on another media thread at that
//   moment would end the loop under it, and the process would abort. One
//   idle sink holds it; where the server is not there when the sound stack
//   starts, that sink is tried again before each new audio output. It talks
//   to the server over a connection of its own: GStreamer shares one
//   connection among all sinks of the same client name and keeps it while
//   any of them lives, and once the server has restarted that connection is
//   dead; an idle sink that shared it would hand it to every new sink, and
//   the book would stay silent until it was started again. The players'
//   sinks share theirs among themselves, as GStreamer makes it: it is made
//   anew when none of them lives, and a sink that plays through a restart
//   meets the error that ends it (one that waits for a hung disk meanwhile
//   keeps the dead connection for its root's and the others' new sinks
//   until it ends).
//
// - Every sound is followed by 150 ms of silence before the sink is told it
//   has ended, and its segment ends that much later. The player pauses as
//   soon as the sink reports the end, and the sound server drops what it
//   still holds then; servers report their delay a little short, and the
//   end of the last word went unheard. A further pass starts that much
//   later.
//
// - No tag reaches a sink: a sink posts each as a message, and Qt 6.4's
//   player never gives back the tags it takes out of one.
//
// - A seek goes no further up than the sinks. The players never seek
//   (each pass is a new player from the start), but Qt does as it opens a
//   file, and a seek that meets the file's stream thread while that thread
//   connects the audio output holds both for good: the root would be silent
//   for the rest of the run, and its media thread would never end. So a
//   player's setPosition() or setLoops() beyond one pass does nothing here:
//   a pass that must start again is a new player.
void tuneEveryPipeline();

// Held while a new audio output is made (Qt tells its sink the device
// there): until the loop keeper holds the loop, it is tried again first, and
// no such try overlaps a new sink being told its device. Once it holds it,
// and wherever there is no such loop (another backend, no PulseAudio sink),
// the guard waits for nothing, so that a root whose sink is stuck holds up
// no other root.
class NewAudioOutputGuard {
public:
    NewAudioOutputGuard();
    ~NewAudioOutputGuard();
    NewAudioOutputGuard(const NewAudioOutputGuard&) = delete;
    NewAudioOutputGuard& operator=(const NewAudioOutputGuard&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

} // namespace lumo
