#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kavra::test {

// The tests' media stack: GStreamer loads only the plugins of its core, its
// base and good sets and libav, which make, read and show the test videos,
// whatever else the machine has installed. Others bring devices and leaks of
// their own into every process that asks for the media devices (the bad
// set's Vulkan device provider leaves an error string behind at exit, its
// OpenAL sink probes the sound card). Set before anything starts GStreamer;
// the programs the tests start inherit it. A value already set is kept.
inline void keepMediaPluginsToThoseTheTestsUse() {
    if (qEnvironmentVariableIsEmpty("GST_PLUGIN_LOADING_WHITELIST"))
        qputenv("GST_PLUGIN_LOADING_WHITELIST", "gstreamer:gst-plugins-base:gst-plugins-good:gst-libav");
}

}  // namespace kavra::test
