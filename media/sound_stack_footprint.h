#pragma once

namespace lumo {

// Keeps the sound stack to what a book's sounds need. GStreamer loads a
// plugin, and every library it links, the first time one of its elements or
// device providers is asked for:
// - AAC, the sound of every book file, is decoded by faad where it is
//   installed, ahead of libav's decoder: the libav plugin alone maps over a
//   hundred libraries (its filters bring speech synthesis voices, an SVG
//   renderer, video encoders), about 30 MiB resident. Files that only libav
//   can decode still play through it.
// - No GStreamer device provider is started: Qt lists sound outputs
//   through the sound server itself, and GStreamer's device monitor serves
//   only its camera list. The program has no camera.
// - faad's stream is put back in place on the timeline, so that the start of
//   a sound is not cut (see the source), and OpenAL's sink, which comes with
//   it, is never tried: it would write to the console without a sound server.
// Call once, before anything touches Qt Multimedia; does nothing where
// GStreamer is not the media backend.
void trimSoundStack();

} // namespace lumo
