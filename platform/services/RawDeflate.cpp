/*
 * Packs in one zlib call and unpacks in steps of at most 16384 bytes, both on streams with window
 * bits -15, so data from one can be read by the other.
 */
#include "platform/services/RawDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

bool RawDeflate(std::string_view data, std::string& out) {
    out.clear();
    z_stream stream{};
    // Window bits -15: a raw stream without header or check value.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The bound is the worst case for this stream's settings, so one Z_FINISH call has room to end
    // the stream.
    out.resize(deflateBound(&stream, uLong(data.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const size_t produced = out.size() - stream.avail_out;
    deflateEnd(&stream);
    // A size above UINT_MAX was cut when it went into avail_in, so a stream that ended well would
    // hold only part of the data.
    if (result != Z_STREAM_END || data.size() > UINT_MAX) {
        out.clear();
        return false;
    }
    out.resize(produced);
    return true;
}

bool RawInflate(std::string_view data, size_t inMaxBytes, std::string& out) {
    out.clear();
    if (data.size() > UINT_MAX) return false;
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK && out.size() < inMaxBytes) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        // With a limit of 20000 the first round has room for 16384 bytes and the second for 3616.
        const size_t room = std::min(sizeof buffer, inMaxBytes - out.size());
        stream.avail_out = uInt(room);
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, room - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // the data ended before the stream did
    }
    inflateEnd(&stream);
    // Stopping at the limit leaves Z_OK here, which counts as failure.
    return result == Z_STREAM_END;
}
