/*
 * Keeps a process-wide list of the codecs found among the registered components, picks one for a
 * given name, file type or stream, and relays calls to it. CI_init registers the built-in
 * components and CI_rescan fills the list, which CI_match_decoder and OpenCodec then search.
 * Opening connects the codec's interface table and stores it with the codec's own state in a
 * handle; the calls after that go through this table until the matching close disconnects it.
 * CI_reset drops the list and the components, and a later CI_init starts again from nothing.
 */
#include "media/codecs/CodecClient.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "media/codecs/CodecRegistry.h"
#include "media/codecs/CodecStream.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Memory.h"

namespace {

// One entry per known (class, type), appended in discovery order. The list is only ever
// appended to at its end, so a walker on another thread never sees a half-linked entry.
struct CodecListEntry {
    // The two kind pointers below may point into this same object, so an entry must stay where it
    // was built and must not be copied or moved.
    std::atomic<CodecListEntry*> next{nullptr};
    uint32_t codecClass = 0;
    uint32_t codecType = 0;
    const CODEC_FILE_KIND* decoderKinds = nullptr;  // points at the copies below, or null
    const CODEC_FILE_KIND* encoderKinds = nullptr;
    // Noted at discovery, so that matching can pass over codecs without an identify function and
    // not connect their component.
    bool hasIdentify = false;
    CODEC_FILE_KIND decoderCopy;
    CODEC_FILE_KIND encoderCopy;
};

std::atomic<CodecListEntry*> sCodecs{nullptr};
// Set by CI_init before its first rescan and cleared by CI_reset; while it is set, CI_init does
// nothing.
bool sInitialised = false;

// Both codes must be equal; zero is no wildcard here, unlike in Wanted. The entry returned stays
// valid until CI_reset.
CodecListEntry* FindCodec(uint32_t inClass, uint32_t inType) {
    for (CodecListEntry* e = sCodecs.load(); e; e = e->next.load()) {
        if (e->codecClass == inClass && e->codecType == inType) return e;
    }
    return nullptr;
}

// The store makes the entry visible to walkers at once, so it must be completely filled in before
// this call.
void AppendCodec(CodecListEntry* inEntry) {
    CodecListEntry* last = sCodecs.load();
    if (!last) {
        sCodecs.store(inEntry);
        return;
    }
    while (CodecListEntry* next = last->next.load()) last = next;
    last->next.store(inEntry);
}

// Each non-null result holds a connection that must be given back with CI_unload_codec_component
// for the same class and type. On null there is nothing to give back.
const CODEC_INTERFACE* CI_load_codec_component(uint32_t inClass, uint32_t inType) {
    const void* table = nullptr;
    if (SCI_connect_interface_by_ptr(0, inClass, inType, kCodecInterfaceTable, &table, nullptr) != CI_OK)
        return nullptr;
    return static_cast<const CODEC_INTERFACE*>(table);
}

void CI_unload_codec_component(uint32_t inClass, uint32_t inType) {
    SCI_disconnect_interface(0, inClass, inType, kCodecInterfaceTable);
}

// Asks a codec's identify function; keeps inScore when the component cannot be loaded.
int32_t Identify(const CodecListEntry* inCodec, CODEC_STREAM* inStream, int32_t inScore) {
    const CODEC_INTERFACE* table = CI_load_codec_component(inCodec->codecClass, inCodec->codecType);
    if (!table) return inScore;
    // The score comes from the codec alone when it has an identify function: 0 is the best match,
    // larger numbers are weaker ones, and negative numbers are refusals.
    int32_t score = table->decompress_identify ? table->decompress_identify(inStream) : inScore;
    CI_unload_codec_component(inCodec->codecClass, inCodec->codecType);
    return score;
}

// The file-kind record's lists.
bool KindHasFileType(const CODEC_FILE_KIND* inKind, uint32_t inFileType) {
    // The offset counts from the start of the record, which is taken as 128 bytes long, and a type
    // is read only if its four bytes end inside it. With an offset of 120, i = 0 ends at 124 and i
    // = 1 at 128, while i = 2 would end at 132 and stops the loop, whatever typeCount says.
    for (int i = 0; i < inKind->typeCount && inKind->typesOffset + 4 * (i + 1) <= 128; ++i) {
        uint32_t type;
        // Copied by bytes because the offset need not be a multiple of four.
        std::memcpy(&type, reinterpret_cast<const uint8_t*>(inKind) + inKind->typesOffset + 4 * i, 4);
        if (type == inFileType) return true;
    }
    return false;
}

// The extensions lie one after another, each ended by a zero byte. Both the count and the record's
// end at 128 bytes bound the walk.
bool KindHasExtension(const CODEC_FILE_KIND* inKind, const uint16_t* inExtension) {
    const char* p = reinterpret_cast<const char*>(inKind) + inKind->extensionsOffset;
    const char* end = reinterpret_cast<const char*>(inKind) + 128;
    for (int i = 0; i < inKind->extensionCount && p < end; ++i) {
        // An extension that lacks its zero byte is cut at the record's end; the step past it then
        // puts p beyond end and the loop stops.
        size_t length = strnlen(p, size_t(end - p));
        // One element more than the text, left at zero, ends the widened copy.
        std::vector<uint16_t> wide(length + 1, 0);
        for (size_t k = 0; k < length; ++k) wide[k] = uint8_t(p[k]);
        if (ustricmp(wide.data(), inExtension) == 0) return true;
        p += length + 1;
    }
    return false;
}

// The extension of a name: what follows the last "." within its last 15 characters.
std::vector<uint16_t> ExtensionOf(uint32_t inKind, const void* inName) {
    size_t charSize = ustrcharsize(inKind);
    size_t characters = ustrconvlen(inKind, inName) / charSize;
    const uint8_t* start = static_cast<const uint8_t*>(inName);
    // Only the tail is converted, so that it fits the fixed buffer below. With 20 one-byte
    // characters, start moves on by 5 and 15 remain, which leaves room for the terminator in the
    // 17 units.
    if (characters > 15) start += (characters - 15) * charSize;
    std::vector<uint16_t> wide(16 + 1, 0);
    ustrconv(inKind, wide.data(), start);
    const uint16_t* dot = ustrrchr(wide.data(), '.');
    // A name without a dot gives an empty vector, while a name that ends in a dot gives one
    // holding just the terminator. The caller has to test for both.
    if (!dot) return {};
    // The terminator is included, so the result can be passed on as a string: "a.gif" gives g, i,
    // f and 0.
    const uint16_t* end = wide.data() + ustrlen(wide.data()) + 1;
    return std::vector<uint16_t>(dot + 1, end);
}

// The best candidate so far in a match. A negative score means that none has been accepted yet.
struct MatchResult {
    const CodecListEntry* best = nullptr;
    int32_t score = CI_ERR_NO_MATCH;
};

// A zero class or type accepts any.
bool Wanted(const CodecListEntry* inCodec, uint32_t inClass, uint32_t inType) {
    return (!inClass || inCodec->codecClass == inClass) && (!inType || inCodec->codecType == inType);
}

}  // namespace

// The allocator used when a handle has none of its own or when an opener passes null.
const CODEC_MEMORY std_mem_fn = {CodecCode("cdma"), sizeof(CODEC_MEMORY), {}, CI_client_malloc, CI_client_mfree};
// Stands in for a null bitmap spec in both bm_start calls.
const CODEC_BITMAP_SPEC std_bitmap_spec;

void* CI_client_malloc(size_t inSize) { return NewPtr(Size(inSize)); }

void CI_client_mfree(void* inBlock) {
    if (inBlock) DisposePtr(static_cast<Ptr>(inBlock));
}

// A block must be released with CI_mfree through the same handle, or through null if it was
// allocated with null, so that it goes back to the allocator it came from.
void* CI_malloc(CodecHandle inHandle, size_t inSize) {
    return inHandle && inHandle->allocate ? inHandle->allocate(inSize) : std_mem_fn.allocate(inSize);
}

void CI_mfree(CodecHandle inHandle, void* inBlock) {
    if (!inBlock) return;
    if (inHandle && inHandle->release)
        inHandle->release(inBlock);
    else
        std_mem_fn.release(inBlock);
}

// Gives null when the product overflows or is above 2^40 bytes. 65536 items of 2^24 bytes make
// exactly 2^40 and are still passed on to the allocator.
void* CI_malloc_array(CodecHandle inHandle, size_t inCount, size_t inSize) {
    size_t total;
    if (__builtin_mul_overflow(inCount, inSize, &total) || total > (size_t(1) << 40)) return nullptr;
    return CI_malloc(inHandle, total);
}

// The first call returns the number of codecs found; later calls return 0 until CI_reset. The
// built-in components have to be added before the rescan, since it lists only what is registered
// by then.
int32_t CI_init() {
    if (sInitialised) return 0;
    SCI_init();
    (void)SCI_add_static_component(open_CIS_component, close_CIS_component);
    (void)SCI_add_static_component(init_static_codecs, reset_static_codecs);
    sInitialised = true;
    return CI_rescan();
}

// Plug-ins are optional: a missing, refused or unreadable folder still answers CI_OK, and the
// built-in codecs remain usable.
int32_t CI_slb_init() {
    std::string folder = CodecPlugInFolder();
    if (folder.empty() || !CodecPlugInPathTrusted(folder, true)) return CI_OK;
    std::vector<std::string> names;
    if (FSpGetFolderItems(FSSpec(folder), names) != noErr) return CI_OK;
    std::erase_if(names, [](const std::string& inName) { return inName[0] == '.'; });
    // Children are offered from the last to the first; errors of single files do not stop it.
    for (auto it = names.rbegin(); it != names.rend(); ++it) (void)SCI_add_slb_component(folder + "/" + *it);
    return CI_OK;
}

// Can be repeated: codecs already listed are passed over, and the result counts only the new ones.
// CI_match_decoder relies on that count to decide whether another search is worthwhile.
int32_t CI_rescan() {
    CI_slb_init();
    int32_t added = 0;
    uint32_t handle = 0, classCount = 0;
    // The class and type indexes used below are read under this lock, so every way out of the
    // loops has to reach the unlock after them.
    SCI_lock_interfaces(&handle, &classCount);
    for (uint32_t c = 0; c < classCount; ++c) {
        uint32_t codecClass = 0, typeCount = 0;
        if (SCI_get_class_id(handle, c, &codecClass) != CI_OK) continue;
        if (codecClass != kCodecClassImage && codecClass != kCodecClassData && codecClass != kCodecClassAudio) continue;
        if (SCI_get_no_types(handle, codecClass, &typeCount) != CI_OK) continue;
        for (uint32_t t = 0; t < typeCount; ++t) {
            uint32_t codecType = 0;
            // Without the FindCodec test, each rescan would list the same codec again.
            if (SCI_get_type_id(handle, codecClass, t, &codecType) != CI_OK || FindCodec(codecClass, codecType))
                continue;
            const void* table = nullptr;
            const void* info = nullptr;
            if (SCI_connect_interface_by_ptr(0, codecClass, codecType, kCodecInterfaceTable, &table, nullptr) != CI_OK)
                continue;
            if (SCI_connect_interface_by_ptr(0, codecClass, codecType, kCodecInterfaceInfo, &info, nullptr) != CI_OK) {
                // The table is already connected at this point and has to be given back before
                // moving on.
                SCI_disconnect_interface(0, codecClass, codecType, kCodecInterfaceTable);
                continue;
            }
            auto* description = static_cast<const CODEC_INFO*>(info);
            void* block = CI_malloc(nullptr, sizeof(CodecListEntry));
            // The block is allocated before the tag is checked, so a wrong tag and a failed
            // allocation share the branch that frees it; CI_mfree accepts null.
            if (block && description->tag == kCodecInfoTag) {
                auto* entry = new (block) CodecListEntry();
                entry->codecClass = description->codecClass;
                entry->codecType = description->codecType;
                if (description->hasDecoderKinds && description->decoderKinds) {
                    // The info record is disconnected at the end of this round while the entry
                    // lives on, so the kinds are copied and the pointer is set to the entry's own
                    // copy.
                    entry->decoderCopy = *description->decoderKinds;
                    entry->decoderKinds = &entry->decoderCopy;
                }
                if (description->hasEncoderKinds && description->encoderKinds) {
                    entry->encoderCopy = *description->encoderKinds;
                    entry->encoderKinds = &entry->encoderCopy;
                }
                // The table was connected above for this one test; the entry keeps the answer and
                // not the table.
                entry->hasIdentify = static_cast<const CODEC_INTERFACE*>(table)->decompress_identify != nullptr;
                AppendCodec(entry);
                added += 1;
            } else {
                CI_mfree(nullptr, block);
            }
            // Reached whether or not an entry was made, so discovery leaves no connection behind.
            SCI_disconnect_interface(0, codecClass, codecType, kCodecInterfaceInfo);
            SCI_disconnect_interface(0, codecClass, codecType, kCodecInterfaceTable);
        }
    }
    SCI_unlock_interfaces(handle);
    return added;
}

int32_t CI_reset() {
    // The list is detached first, so a walk that starts from now on finds it empty. A walk already
    // under way would still be using the entries freed below, so none may be running.
    CodecListEntry* e = sCodecs.exchange(nullptr);
    while (e) {
        CodecListEntry* next = e->next.load();
        // The entry was built with placement new in a raw block, so it is destroyed by hand before
        // the block is released.
        e->~CodecListEntry();
        CI_mfree(nullptr, e);
        e = next;
    }
    SCI_kill_components();
    sInitialised = false;
    return CI_OK;
}

// On entry, ioClass and ioType restrict the search, zero meaning any; they are overwritten only
// when a codec is chosen. The result is 0 for a sure match, a positive number for a weaker one and
// a negative number for none. Name and stream may each be null, and a file type of 0 means
// unknown.
int32_t CI_match_decoder(uint32_t inNameKind, const void* inName, uint32_t inFileType, CODEC_STREAM* inStream,
                         uint32_t* ioClass, uint32_t* ioType) {
    CI_init();
    for (bool rescanned = false;; rescanned = true) {
        std::vector<uint16_t> extension;
        if (inName) extension = ExtensionOf(inNameKind, inName);
        bool hasExtension = !extension.empty() && extension[0] != 0;
        uint32_t wantedClass = *ioClass, wantedType = *ioType;
        MatchResult m;
        for (CodecListEntry* e = sCodecs.load(); e; e = e->next.load()) {
            if (!Wanted(e, wantedClass, wantedType) || !e->decoderKinds) continue;
            // Name and type are scored first. With an extension at hand, a codec that lists it
            // scores 0, one that lists only the file type scores 1, and one that lists neither is
            // passed over. Without an extension, the file type has to match.
            int32_t score = inFileType && KindHasFileType(e->decoderKinds, inFileType) ? 0 : CI_ERR_NO_MATCH;
            if (hasExtension) {
                if (KindHasExtension(e->decoderKinds, extension.data()))
                    score = 0;
                else if (score == 0)
                    score = 1;
                else
                    continue;
            } else if (score < 0) {
                continue;
            }
            // The content overrules the name: a codec that answers 0 is taken at once, and one
            // that refuses is dropped even if its extension fitted. Codecs without an identify
            // function keep their score from the name and wait for the end of the walk.
            if (inStream && e->hasIdentify) {
                score = Identify(e, inStream, score);
                if (score == 0) {
                    *ioClass = e->codecClass;
                    *ioType = e->codecType;
                    return 0;
                }
                if (score < 0) continue;
            }
            // Lower scores win, and on a tie the later entry replaces the earlier one: for scores
            // 1, 0, 0 in list order, the third codec is kept.
            if (!(m.score >= 0 && m.score < score)) {
                m.best = e;
                m.score = score;
            }
        }
        if (inStream) {
            // The chosen codec is asked once more; if it refuses now, the search by content below
            // gets its turn.
            if (m.best && m.best->hasIdentify) m.score = Identify(m.best, inStream, m.score);
            // Nothing was accepted by name or type, so the codecs that can identify are asked
            // about the content alone, even those that list no decoder kinds. This finds a picture
            // served under a wrong extension.
            if (m.score < 0) {
                for (CodecListEntry* e = sCodecs.load(); e; e = e->next.load()) {
                    if (!Wanted(e, wantedClass, wantedType) || !e->hasIdentify) continue;
                    // Starting from the no-match score makes a component that cannot be loaded
                    // count as a refusal.
                    int32_t s = Identify(e, inStream, CI_ERR_NO_MATCH);
                    if (s == 0) {
                        *ioClass = e->codecClass;
                        *ioType = e->codecType;
                        return 0;
                    }
                    if (m.score < 0 || m.score >= s) {
                        m.best = e;
                        m.score = s;
                    }
                }
            }
        }
        if (m.best && m.score >= 0) {
            *ioClass = m.best->codecClass;
            *ioType = m.best->codecType;
            return m.score;
        }
        if (m.best) return m.score;
        // With no candidate at all, the plug-in folder is looked through once more, and the search
        // is repeated only if that added a codec. The flag limits this to one repetition.
        if (rescanned || CI_rescan() == 0) return CI_ERR_NO_MATCH;
    }
}

namespace {

// Opens a codec in either direction and returns null on any failure, with everything connected or
// allocated so far given back. The codec must already be listed, so CI_init or CI_rescan has to
// have run; this function does not start them itself.
CodecHandle OpenCodec(bool inCompress, uint32_t inReserved, uint32_t inClass, uint32_t inType, CODEC_STREAM* inStream,
                      const CODEC_MEMORY* inMemory) {
    // The upper 16 bits of the reserved argument must be zero.
    if (inReserved & 0xFFFF0000u) return nullptr;
    if (!inMemory) inMemory = &std_mem_fn;
    if (!FindCodec(inClass, inType)) return nullptr;
    const CODEC_INTERFACE* table = CI_load_codec_component(inClass, inType);
    if (!table) return nullptr;
    auto open = inCompress ? table->compress_open : table->decompress_open;
    if (!open) {
        CI_unload_codec_component(inClass, inType);
        return nullptr;
    }
    // The handle itself comes from the client allocator even if the caller passed another one,
    // which is why CloseCodec releases it with CI_client_mfree.
    void* block = CI_client_malloc(sizeof(CODEC_HANDLE));
    if (!block) {
        CI_unload_codec_component(inClass, inType);
        return nullptr;
    }
    auto* handle = new (block) CODEC_HANDLE();
    handle->interface = table;
    // Set before the codec's open runs, because open receives the handle and allocations made
    // through it should already use the caller's functions.
    handle->allocate = inMemory->allocate;
    handle->release = inMemory->release;
    handle->codecClass = inClass;
    handle->codecType = inType;
    handle->state = open(handle, inStream, inMemory);
    if (!handle->state) {
        CI_client_mfree(handle);
        CI_unload_codec_component(inClass, inType);
        return nullptr;
    }
    // The component stays connected for as long as the handle lives, because handle->interface
    // points into its table.
    return handle;
}

// The handle does not record its direction, so it must be closed by the counterpart of the call
// that opened it. The codec's own close result is returned, or CI_OK if it has no close function.
int32_t CloseCodec(CodecHandle inHandle, bool inCompress) {
    if (!inHandle) return CI_ERR_FAILED;
    auto close = inCompress ? inHandle->interface->compress_close : inHandle->interface->decompress_close;
    int32_t result = close ? close(inHandle->state) : CI_OK;
    // Comes after the codec's close, whose code belongs to the component, and before the handle is
    // freed, because the class and type are read from it.
    CI_unload_codec_component(inHandle->codecClass, inHandle->codecType);
    CI_client_mfree(inHandle);
    return result;
}

}  // namespace

CodecHandle CI_decompress_open(uint32_t inReserved, uint32_t inClass, uint32_t inType, CODEC_STREAM* inStream,
                               const CODEC_MEMORY* inMemory) {
    return OpenCodec(false, inReserved, inClass, inType, inStream, inMemory);
}

CodecHandle CI_compress_open(uint32_t inReserved, uint32_t inClass, uint32_t inType, CODEC_STREAM* inStream,
                             const CODEC_MEMORY* inMemory) {
    return OpenCodec(true, inReserved, inClass, inType, inStream, inMemory);
}

int32_t CI_decompress_close(CodecHandle inHandle) { return CloseCodec(inHandle, false); }

int32_t CI_compress_close(CodecHandle inHandle) { return CloseCodec(inHandle, true); }

// The forwarding calls. A slot the codec lacks answers -4 where no other answer is given,
// rather than calling through a null pointer.
#define CI_FORWARD(slot, missing, ...) \
    (inHandle->interface->slot ? inHandle->interface->slot(inHandle->state, ##__VA_ARGS__) : int32_t(missing))

// A caller that does not need the image's description may pass null; the codec still gets a record
// to fill, which is then dropped. The handle must not be null, here and in the other forwarding
// calls.
int32_t CI_decompress_image_start(CodecHandle inHandle, CODEC_IMAGE_INFO* outInfo) {
    CODEC_IMAGE_INFO scratch;
    return CI_FORWARD(decompress_image_start, CI_ERR_CANNOT_LOAD, outInfo ? outInfo : &scratch);
}
int32_t CI_decompress_image_end(CodecHandle inHandle) { return CI_FORWARD(decompress_image_end, CI_ERR_CANNOT_LOAD); }
int32_t CI_decompress_image_bm_start(CodecHandle inHandle, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap) {
    return CI_FORWARD(decompress_image_bm_start, CI_ERR_CANNOT_LOAD, inSpec ? inSpec : &std_bitmap_spec, outBitmap);
}
int32_t CI_decompress_image_bm_end(CodecHandle inHandle) {
    return CI_FORWARD(decompress_image_bm_end, CI_ERR_CANNOT_LOAD);
}
int32_t CI_decompress_image_bm_read(CodecHandle inHandle, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes) {
    return CI_FORWARD(decompress_image_bm_read, CI_ERR_CANNOT_LOAD, inRows, outPixels, inRowBytes);
}
int32_t CI_decompress_image_bm_seek(CodecHandle inHandle, int32_t inRow, int32_t inMode) {
    return CI_FORWARD(decompress_image_bm_seek, CI_ERR_CANNOT_LOAD, inRow, inMode);
}
int32_t CI_decompress_bm_set_progress(CodecHandle inHandle, CodecProgressProc inCallback, uint32_t inFlags,
                                      void* inClientValue) {
    return CI_FORWARD(decompress_set_progress, CI_ERR_CANNOT_LOAD, inCallback, inFlags, inClientValue);
}
// A codec without this slot gives the same answer as for a picture without a transparent colour,
// so callers need no separate case. The background colour and the profile below work alike.
int32_t CI_get_transparent_color(CodecHandle inHandle, COLOR_ENTRY* outColor) {
    return CI_FORWARD(get_transparent_color, CI_ERR_NO_TRANSPARENT, outColor);
}
int32_t CI_get_background_color(CodecHandle inHandle, COLOR_ENTRY* outColor) {
    return CI_FORWARD(get_background_color, CI_ERR_NO_BACKGROUND, outColor);
}
// The slot takes a second output that this interface does not pass on; the local variable only
// receives it.
int32_t CI_get_color_profile(CodecHandle inHandle, uint8_t** outProfile) {
    uint32_t second = 0;
    return CI_FORWARD(get_color_profile, CI_ERR_NO_PROFILE, outProfile, &second);
}
// The arguments after the selector reach the codec as a va_list, which CI_FORWARD cannot build, so
// the missing slot is tested by hand, before va_start. Nothing checks the arguments: their number
// and types must be what the codec reads for this key and selector.
int32_t CI_get_private_data(CodecHandle inHandle, uint32_t inKey, uint32_t inSelector, ...) {
    if (!inHandle->interface->get_private_data) return CI_ERR_GET_PRIVATE;
    va_list args;
    va_start(args, inSelector);
    int32_t result = inHandle->interface->get_private_data(inHandle->state, inKey, inSelector, args);
    va_end(args);
    return result;
}
int32_t CI_set_private_data(CodecHandle inHandle, uint32_t inKey, uint32_t inSelector, ...) {
    if (!inHandle->interface->set_private_data) return CI_ERR_SET_PRIVATE;
    va_list args;
    va_start(args, inSelector);
    int32_t result = inHandle->interface->set_private_data(inHandle->state, inKey, inSelector, args);
    va_end(args);
    return result;
}

// Unlike in CI_decompress_image_start, a null info is handed to the codec as it is.
int32_t CI_compress_image_start(CodecHandle inHandle, CODEC_IMAGE_INFO* inInfo) {
    return CI_FORWARD(compress_image_start, CI_ERR_CANNOT_LOAD, inInfo);
}
int32_t CI_compress_image_end(CodecHandle inHandle) { return CI_FORWARD(compress_image_end, CI_ERR_CANNOT_LOAD); }
int32_t CI_compress_image_bm_start(CodecHandle inHandle, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap) {
    return CI_FORWARD(compress_image_bm_start, CI_ERR_CANNOT_LOAD, inSpec ? inSpec : &std_bitmap_spec, inBitmap);
}
int32_t CI_compress_image_bm_end(CodecHandle inHandle) { return CI_FORWARD(compress_image_bm_end, CI_ERR_CANNOT_LOAD); }
int32_t CI_compress_image_bm_write(CodecHandle inHandle, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes) {
    return CI_FORWARD(compress_image_bm_write, CI_ERR_CANNOT_LOAD, inRows, inPixels, inRowBytes);
}
int32_t CI_set_transparent_color(CodecHandle inHandle, const COLOR_ENTRY* inColor) {
    return CI_FORWARD(set_transparent_color, CI_ERR_NO_TRANSPARENT, inColor);
}
int32_t CI_set_background_color(CodecHandle inHandle, const COLOR_ENTRY* inColor) {
    return CI_FORWARD(set_background_color, CI_ERR_NO_BACKGROUND, inColor);
}
int32_t CI_set_color_profile(CodecHandle inHandle, const uint8_t* inProfile) {
    return CI_FORWARD(set_color_profile, CI_ERR_NO_PROFILE, inProfile);
}

int32_t CI_decompress_data_start(CodecHandle inHandle, uint32_t inReserved) {
    return CI_FORWARD(decompress_data_start, CI_ERR_CANNOT_LOAD, inReserved);
}
int32_t CI_decompress_data_end(CodecHandle inHandle) { return CI_FORWARD(decompress_data_end, CI_ERR_CANNOT_LOAD); }
int32_t CI_decompress_data_read(CodecHandle inHandle, int32_t inCount, void* outBuffer) {
    return CI_FORWARD(decompress_data_read, CI_ERR_CANNOT_LOAD, inCount, outBuffer);
}
// The result is 64 bits wide to hold large positions; the error for a missing slot is widened with
// its sign and stays negative.
int64_t CI_decompress_data_seek(CodecHandle inHandle, int64_t inOffset, int32_t inMode) {
    return CI_FORWARD(decompress_data_seek, CI_ERR_CANNOT_LOAD, inOffset, inMode);
}
int32_t CI_compress_data_start(CodecHandle inHandle, uint32_t inLevel) {
    return CI_FORWARD(compress_data_start, CI_ERR_CANNOT_LOAD, inLevel);
}
int32_t CI_compress_data_end(CodecHandle inHandle) { return CI_FORWARD(compress_data_end, CI_ERR_CANNOT_LOAD); }
int32_t CI_compress_data_write(CodecHandle inHandle, int32_t inCount, const void* inBytes) {
    return CI_FORWARD(compress_data_write, CI_ERR_CANNOT_LOAD, inCount, inBytes);
}
// Goes to the decompression slot, so it is meant for handles from CI_decompress_open.
int32_t CI_get_stream_offset(CodecHandle inHandle, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer) {
    return CI_FORWARD(get_stream_offset_decompress, CI_ERR_CANNOT_LOAD, outPosition, outCount, outPointer);
}
