#pragma once

// What every codec does alike with its handle record: making and freeing it with the
// client's memory functions, and the stream slots over the record's stream view. A record
// has the members handle, stream, streamOpen, allocate and release; one whose stream is
// opened buffered (CIS_open_as_buffer) says so with a static member kBufferedStream.

#include <algorithm>
#include <new>

#include "media/codecs/CodecStream.h"

template <class Ref>
void CloseCodecStream(Ref* ref) {
    if (!ref->streamOpen) return;
    if constexpr (requires { Ref::kBufferedStream; })
        CIS_close_as_buffer(ref->handle, &ref->stream);
    else
        CIS_close_as_file(ref->handle, &ref->stream);
    ref->streamOpen = false;
}

// A set_stream slot: the stream view over inStream is opened anew in inMode.
template <class Ref>
int32_t OpenCodecStream(CodecState inState, CODEC_STREAM* inStream, int32_t inMode) {
    auto* ref = static_cast<Ref*>(inState);
    CloseCodecStream(ref);
    int32_t result = CIS_open_as_file(ref->handle, inStream, &ref->stream, inMode);
    ref->streamOpen = result == CI_OK;
    return result;
}

template <class Ref>
int32_t GetCodecStream(CodecState inState, CODEC_STREAM* outRecord) {
    auto* ref = static_cast<Ref*>(inState);
    return CIS_get_stream(ref->handle, &ref->stream, outRecord);
}

template <class Ref>
int32_t GetCodecStreamOffset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer) {
    auto* ref = static_cast<Ref*>(inState);
    return CIS_get_stream_offset(ref->handle, &ref->stream, outPosition, outCount, outPointer);
}

// Closes the record's stream view and gives its memory back.
template <class Ref>
void DeleteCodecRef(Ref* ref) {
    CloseCodecStream(ref);
    CodecReleaseProc release = ref->release;
    ref->~Ref();
    release(ref);
}

// A new record from the client's memory functions, its stream set through inSetStream; null
// when either fails.
template <class Ref>
Ref* NewCodecRef(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory,
                 int32_t (*inSetStream)(CodecState, CODEC_STREAM*)) {
    void* block = inMemory->allocate(sizeof(Ref));
    if (!block) return nullptr;
    auto* ref = new (block) Ref();
    ref->handle = inHandle;
    ref->allocate = inMemory->allocate;
    ref->release = inMemory->release;
    if (inSetStream(ref, inStream) != CI_OK) {
        DeleteCodecRef(ref);
        return nullptr;
    }
    return ref;
}

// What identification reads: the first inCount bytes of inStream through a stream view, the
// stream moved back after. Answers the bytes that came (fewer at the end of the data, none
// when the read fails), or the stream services' error when no view opens.
inline int32_t PeekCodecStream(CODEC_STREAM* inStream, uint8_t* outBytes, int32_t inCount) {
    CODEC_STREAM view;
    int32_t result = CIS_open_as_file(nullptr, inStream, &view, kOpenKeepPosition);
    if (result != CI_OK) return result;
    int32_t n = std::max(CodecReadFully(&view, outBytes, inCount), 0);
    if (n > 0) CodecSeek(&view, -n, 1);
    CIS_close_as_file(nullptr, &view);
    return n;
}
