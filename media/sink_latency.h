#pragma once

namespace lumo {

// GStreamer's audio sinks buffer 200 ms by default, and Qt's player runs
// them on the system clock, so every sound starts only once that buffer has
// gone by. Asks every audio sink made from now on for a short buffer
// instead. Does nothing where GStreamer is not the media backend.
void shortenAudioSinkBuffers();

} // namespace lumo
