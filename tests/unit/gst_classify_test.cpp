// GStreamer's errors turned into the device's codes, one row per kind of
// error the pipeline posts, and the one decoder error that is let pass.
#include "playback/gst_bus.h"

#include <gtest/gtest.h>

namespace {

// One table row: the GError to build, the type-finder flag, and the code classify must return.
struct Row {
    const char *what;
    GQuark domain; // 0: no error at all
    int code;
    bool fromTypefinder;
    uint32_t expected;
};

// classify maps a posted GError to a media error code. An error from the type finder gives
// ErrFormat whatever its domain and code. A null error, and a library error like the last row,
// give ErrDamaged.
TEST(Classify, EachKindOfErrorGetsItsCode) {
    // Initialises GStreamer before its error domains are used.
    gst_init(nullptr, nullptr);
    const Row rows[] = {
        {"the type finder, whatever it says", GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, true,
         media::ErrFormat},
        {"no error given", 0, 0, false, media::ErrDamaged},
        {"a missing plug-in", GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN, false,
         media::ErrNoPlugin},
        {"no codec", GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND, false, media::ErrNoPlugin},
        {"a stream of an unknown type", GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND, false,
         media::ErrNoPlugin},
        {"not what it first looked", GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE, false,
         media::ErrDamaged},
        {"not implemented", GST_STREAM_ERROR, GST_STREAM_ERROR_NOT_IMPLEMENTED, false,
         media::ErrFormat},
        {"undecodable data", GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, false, media::ErrDamaged},
        {"no such file", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, false,
         media::ErrNotFound},
        {"no permission", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED, false,
         media::ErrNoAccess},
        {"a read that fails", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, false,
         media::ErrDamaged},
        {"a seek that fails", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SEEK, false,
         media::ErrDamaged},
        {"a sound output that will not open", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE,
         false, media::ErrDevice},
        {"anything else", GST_LIBRARY_ERROR, GST_LIBRARY_ERROR_FAILED, false, media::ErrDamaged},
    };
    for (const Row &r : rows) {
        // Rows with domain 0 pass a null error.
        GError *err = r.domain ? g_error_new_literal(r.domain, r.code, "x") : nullptr;
        EXPECT_EQ(media::gst::classify(err, r.fromTypefinder), r.expected) << r.what;
        if (err) g_error_free(err);
    }
}

// harmless looks at the message as well as the domain and code: the same decode error with other
// text is not harmless, and neither is a null error.
TEST(Classify, OnlyNoValidFramesIsHarmless) {
    GError *none = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE,
                                       "No valid frames decoded before end of stream");
    GError *other = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "bad data");
    EXPECT_TRUE(media::gst::harmless(none));
    EXPECT_FALSE(media::gst::harmless(other));
    EXPECT_FALSE(media::gst::harmless(nullptr));
    g_error_free(none);
    g_error_free(other);
}

} // namespace
