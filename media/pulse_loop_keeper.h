#pragma once

namespace lumo {

// GStreamer's PulseAudio sinks share one main loop, made when the first sink
// of the process starts and ended when the last one stops. A sink that is
// told its device (as Qt's player does for every new audio output) uses
// that loop without holding it, so a sink that stops on another media
// thread at that moment can end the loop under it, and the process aborts.
// While this object lives it holds one idle sink of its own, so that the
// loop stays for the whole run. Does nothing where there is no such sink
// or no sound server.
class PulseLoopKeeper {
public:
    PulseLoopKeeper();
    ~PulseLoopKeeper();
    PulseLoopKeeper(const PulseLoopKeeper&) = delete;
    PulseLoopKeeper& operator=(const PulseLoopKeeper&) = delete;

private:
    void* sink_ = nullptr; // a GstElement, kept ready
};

} // namespace lumo
