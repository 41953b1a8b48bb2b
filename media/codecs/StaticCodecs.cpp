/*
 * Builds the descriptions of the built-in codecs and publishes them through a component registry.
 * The descriptions and their file kinds are built during static initialization and stay in place
 * for the program's life, so the registry is given addresses into them. open_CIS_component
 * registers the stream services and init_static_codecs connects to that same interface, so the
 * first has to run before the second. reset_static_codecs and close_CIS_component undo the two
 * steps, and UnregisterPairs serves both the reset and a failed init.
 */
#include "media/codecs/StaticCodecs.h"

#include <cstring>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecRegistry.h"
#include "media/codecs/CodecStream.h"

// Packs the lists behind the record's fixed fields, from byte 32, and stores offsets from the
// record's start instead of pointers, so they still hold after a copy. For the JPEG kinds the two
// codes take bytes 32 to 39, "jpg" starts at 40, "jpeg" at 44 and the description at 49.
CODEC_FILE_KIND MakeFileKind(std::initializer_list<const char*> inFileTypes,
                             std::initializer_list<const char*> inExtensions, const char* inDescription) {
    CODEC_FILE_KIND kind;
    uint8_t* base = reinterpret_cast<uint8_t*>(&kind);
    size_t at = 32;
    kind.typesOffset = uint16_t(at);
    for (const char* type : inFileTypes) {
        // The first character goes into the lowest byte: "GIFf" becomes 0x66464947. Four
        // characters are read from each type, hence the trailing blank in "XBM ".
        uint32_t code = uint32_t(uint8_t(type[0])) | uint32_t(uint8_t(type[1])) << 8 |
                        uint32_t(uint8_t(type[2])) << 16 | uint32_t(uint8_t(type[3])) << 24;
        std::memcpy(base + at, &code, 4);
        at += 4;
        kind.typeCount += 1;
    }
    kind.extensionsOffset = uint16_t(at);
    for (const char* extension : inExtensions) {
        // The terminating zero is copied too, since only it separates one extension from the next.
        size_t n = std::strlen(extension) + 1;
        std::memcpy(base + at, extension, n);
        at += n;
        kind.extensionCount += 1;
    }
    kind.descriptionOffset = uint32_t(at);
    std::memcpy(base + at, inDescription, std::strlen(inDescription) + 1);
    return kind;
}

CODEC_INFO MakeCodecInfo(uint32_t inClass, uint32_t inType, const char* inName, const CODEC_FILE_KIND* inKinds) {
    CODEC_INFO info;
    info.codecClass = inClass;
    info.codecType = inType;
    // At most size - 1 characters are copied, so a longer name is cut and its final zero must
    // already be in the record.
    std::strncpy(info.name, inName, sizeof info.name - 1);
    // One list serves decoder and encoder. Only its address is kept, so the kinds must outlive the
    // description.
    info.hasDecoderKinds = info.hasEncoderKinds = inKinds ? 1 : 0;
    info.decoderKinds = info.encoderKinds = inKinds;
    return info;
}

namespace {

const CODEC_FILE_KIND gif_file_types = MakeFileKind({"GIFf"}, {"gif"}, "GIF: Graphic Interchange Format");
const CODEC_FILE_KIND jpeg_file_types =
    MakeFileKind({"JPEG", "JFIF"}, {"jpg", "jpeg"}, "JFIF: JPEG File Interchange Format");
const CODEC_FILE_KIND tiff_file_types = MakeFileKind({"TIFF"}, {"tif", "tiff"}, "TIFF: Tagged Image File Format");
const CODEC_FILE_KIND png_file_types = MakeFileKind({"PNGf"}, {"png"}, "PNG: Portable Network Graphics");
const CODEC_FILE_KIND xbm_file_types = MakeFileKind({"XBM ", "TEXT"}, {"xbm"}, "XBM: X BitMap");

struct StaticCodec {
    CODEC_INFO info;
    const CODEC_INTERFACE* table;
};

const StaticCodec static_codec_list[] = {
    {MakeCodecInfo(kCodecClassImage, CodecCode("gif "), "GIF 87/89-Codec", &gif_file_types), &gif_interface},
    {MakeCodecInfo(kCodecClassImage, CodecCode("jpeg"), "JPEG-Codec", &jpeg_file_types), &jpeg_interface},
    {MakeCodecInfo(kCodecClassImage, CodecCode("tiff"), "TIFF-Codec", &tiff_file_types), &tiff_interface},
    {MakeCodecInfo(kCodecClassImage, CodecCode("png "), "PNG-Codec", &png_file_types), &png_interface},
    {MakeCodecInfo(kCodecClassImage, CodecCode("xbm "), "XBM-Codec", &xbm_file_types), &xbm_interface},
    {MakeCodecInfo(kCodecClassData, CodecCode("zip "), "ZIP-Codec", nullptr), &zip_interface},
    {MakeCodecInfo(kCodecClassData, CodecCode("pack"), "PackBits-Codec", nullptr), &packbits_interface},
};
constexpr size_t kStaticCodecCount = std::size(static_codec_list);

CODEC_STREAM_SERVICES sStaticServices;  // the built-in codecs' copy of the stream services

// Withdraws both interfaces of the first inCount codecs, last codec first. The test decrements
// after comparing, so a count of 3 visits 2, 1, 0 and a count of 0 visits nothing.
void UnregisterPairs(uint32_t inComponentId, size_t inCount) {
    for (size_t i = inCount; i-- > 0;) {
        const CODEC_INFO& info = static_codec_list[i].info;
        SCI_unregister_interface(inComponentId, info.codecClass, info.codecType, kCodecInterfaceTable);
        SCI_unregister_interface(inComponentId, info.codecClass, info.codecType, kCodecInterfaceInfo);
    }
}

}  // namespace

int32_t open_CIS_component(uint32_t inComponentId, const SCI_SERVICES* inServices) {
    if (!inServices || inServices->mustBeZero != 0) return CI_ERR_BAD_SERVICES;
    int32_t result = inServices->register_component(inComponentId);
    if (result == CI_OK)
        result = inServices->register_interface(inComponentId, kStreamServicesClass, kStreamServicesClass,
                                                kStreamServicesInterface, &kCodecStreamServices,
                                                sizeof(CODEC_STREAM_SERVICES));
    // A failed registration leaves no component behind.
    if (result != CI_OK) inServices->unregister_component(inComponentId);
    return result;
}

int32_t close_CIS_component(uint32_t inComponentId, const SCI_SERVICES* inServices) {
    inServices->unregister_interface(inComponentId, kStreamServicesClass, kStreamServicesClass,
                                     kStreamServicesInterface);
    return inServices->unregister_component(inComponentId);
}

int32_t init_static_codecs(uint32_t inComponentId, const SCI_SERVICES* inServices) {
    if (!inServices || inServices->mustBeZero != 0) return CI_ERR_BAD_SERVICES;
    int32_t result = inServices->register_component(inComponentId);
    if (result != CI_OK) return result;
    // Fills sStaticServices before any codec is registered; if that fails, only the component has
    // to be undone.
    result = inServices->connect_interface(inComponentId, kStreamServicesClass, kStreamServicesClass,
                                           kStreamServicesInterface, &sStaticServices, sizeof sStaticServices);
    if (result != CI_OK) {
        inServices->unregister_component(inComponentId);
        return result;
    }
    for (size_t i = 0; i < kStaticCodecCount; ++i) {
        const StaticCodec& codec = static_codec_list[i];
        result = inServices->register_interface(inComponentId, codec.info.codecClass, codec.info.codecType,
                                                kCodecInterfaceTable, codec.table, 0);
        if (result == CI_OK)
            result = inServices->register_interface(inComponentId, codec.info.codecClass, codec.info.codecType,
                                                    kCodecInterfaceInfo, &codec.info, sizeof(CODEC_INFO));
        if (result != CI_OK) {
            // The count includes the failing codec, because its table may be registered although
            // its description was not. A failure at index 2 therefore withdraws 2, 1 and 0.
            UnregisterPairs(inComponentId, i + 1);
            inServices->disconnect_interface(inComponentId, kStreamServicesClass, kStreamServicesClass,
                                             kStreamServicesInterface);
            inServices->unregister_component(inComponentId);
            return result;
        }
    }
    return CI_OK;
}

// Takes init_static_codecs back in reverse: codecs, then the services connection, then the
// component, whose result is the answer.
int32_t reset_static_codecs(uint32_t inComponentId, const SCI_SERVICES* inServices) {
    UnregisterPairs(inComponentId, kStaticCodecCount);
    inServices->disconnect_interface(inComponentId, kStreamServicesClass, kStreamServicesClass,
                                     kStreamServicesInterface);
    return inServices->unregister_component(inComponentId);
}
