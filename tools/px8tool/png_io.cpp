// libpng glue: palette PNGs to and from memory, errors turned into exceptions outside libpng.
#include "png_io.h"

#include "foundation/output_file.h"
#include "px8/px8_image_segment.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Everything that changes while libpng runs lives here, outside the frame that setjmp saves.
struct TPngContext {
    // The bytes come from memory, or from File when it is set.
    const std::vector<uint8_t>* Input = nullptr;
    // The offset of the next unread byte in Input.
    std::size_t ReadPos = 0;
    std::FILE* File = nullptr;
    std::vector<uint8_t> Output;
    std::string Error;
    // Filled in by decoding, or holding the picture to be encoded.
    TPalettePng Image;
};

// Keeps libpng's message and jumps back to the setjmp in DecodeInto or EncodeInto. The context is
// on the heap, so the message survives the jump.
void OnError(png_structp png, png_const_charp message) {
    auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
    context->Error = message;
    png_longjmp(png, 1);
}

// Warnings are ignored and do not stop decoding or encoding.
void OnWarning(png_structp, png_const_charp) {}

// A short read from a file becomes "read error" or "file ends early" depending on ferror. For
// memory input, the remaining bytes are compared as size minus position, which cannot underflow
// because ReadPos never passes the size.
void ReadInput(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    if (context->File != nullptr) {
        if (std::fread(data, 1, length, context->File) != length) {
            png_error(png, std::ferror(context->File) != 0 ? "read error" : "file ends early");
        }
        return;
    }
    if (context->Input->size() - context->ReadPos < length) {
        png_error(png, "file ends early");
    }
    std::memcpy(data, context->Input->data() + context->ReadPos, length);
    context->ReadPos += length;
}

// Output grows by every chunk libpng produces. Nothing is buffered, so the flush has nothing to
// do.
void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    context->Output.insert(context->Output.end(), data, data + length);
}

void FlushMemory(png_structp) {}

// Made outside the frame that setjmp saves, so that the jump leaves nothing to destroy.
std::string TooLarge(png_uint_32 width, png_uint_32 height) {
    const std::string band = std::to_string(TPX8ImageSegment::MaxSegmentBytes);
    return "a " + std::to_string(width) + " x " + std::to_string(height) +
           " image is larger than a sprite can hold (at most " + band +
           " pixels wide, 65535 high, and 255 bands of " + band + " bytes)";
}

// Returns false (with context->Error set) when libpng gave up.
bool DecodeInto(TPngContext* context) {
    // The context is passed both as the error pointer and, below, as the I/O pointer, so every
    // callback finds it.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context, OnError, OnWarning);
    if (png == nullptr) {
        context->Error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when an error jumps back here. Both kinds of failure destroy the
    // structs. If there is no message, libpng failed before any error was reported, and the
    // failure is called "out of memory".
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (context->Error.empty()) {
            context->Error = "out of memory";
        }
        return false;
    }
    png_set_read_fn(png, context, ReadInput);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // png_error goes through OnError, so the message is stored and control jumps back to the
    // setjmp.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_error(png, "not a palette image");
    }
    // Checked before anything of the picture's size is allocated: a header of a few bytes may
    // claim four billion pixels.
    if (width > 65535 || height > 65535 || !TPX8ImageSegment::FitsInSegments(width, height)) {
        // The message is set here and the jump goes straight to the setjmp, so libpng's handler
        // never overwrites it.
        context->Error = TooLarge(width, height);
        png_longjmp(png, 1);
    }
    // Pixels of 1, 2 or 4 bits are unpacked to one byte each, so every row is exactly width
    // palette indices.
    png_set_packing(png);
    // Adam7 interlacing gives 7 passes; a picture that is not interlaced gives 1.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; ++i) {
        context->Image.Palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    }
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    // The transparent index is the only entry whose alpha is 0. With two or more such entries,
    // transparent becomes -2, and no index is set. Partial alpha values are ignored.
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0) {
        int transparent = -1;
        for (int i = 0; i < alphaCount; ++i) {
            if (alpha[i] == 0) {
                transparent = transparent == -1 ? i : -2;
            }
        }
        if (transparent >= 0) {
            context->Image.TransparentIndex = static_cast<uint8_t>(transparent);
        }
    }
    context->Image.Width = width;
    context->Image.Height = height;
    // The rows start as zeros; for an interlaced picture, each pass fills in more pixels of the
    // same row.
    context->Image.Pixels.assign(static_cast<std::size_t>(width) * height, 0);
    // An interlaced picture comes in several passes over the same rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, context->Image.Pixels.data() + static_cast<std::size_t>(y) * width,
                         nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool EncodeInto(TPngContext* context) {
    const TPalettePng& image = context->Image;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, context, OnError, OnWarning);
    if (png == nullptr) {
        context->Error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (context->Error.empty()) {
            context->Error = "out of memory";
        }
        return false;
    }
    png_set_write_fn(png, context, WriteToMemory, FlushMemory);
    png_set_IHDR(png, info, image.Width, image.Height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Entries past 256 are dropped, and the entries not filled stay black.
    png_color entries[256] = {};
    const int count = static_cast<int>(std::min<std::size_t>(image.Palette.size(), 256));
    for (int i = 0; i < count; ++i) {
        entries[i] = {image.Palette[i][0], image.Palette[i][1], image.Palette[i][2]};
    }
    png_set_PLTE(png, info, entries, count);
    // The alpha list ends at the transparent entry, and PNG treats every later entry as opaque.
    // For example, index 3 writes 255, 255, 255, 0.
    png_byte alpha[256];
    if (image.TransparentIndex.has_value()) {
        const int n = *image.TransparentIndex + 1;
        std::memset(alpha, 255, sizeof alpha);
        alpha[*image.TransparentIndex] = 0;
        png_set_tRNS(png, info, alpha, n, nullptr);
    }
    png_write_info(png, info);
    // Each row is written as width bytes straight from Pixels, matching the 8-bit depth declared
    // in the header.
    for (uint32_t y = 0; y < image.Height; ++y) {
        png_write_row(png, image.Pixels.data() + static_cast<std::size_t>(y) * image.Width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

TPalettePng DecodePalettePng(const std::vector<uint8_t>& bytes, const std::string& what) {
    auto context = std::make_unique<TPngContext>();
    context->Input = &bytes;
    if (!DecodeInto(context.get())) {
        throw PngError(what + ": " + context->Error);
    }
    return std::move(context->Image);
}

std::vector<uint8_t> EncodePalettePng(const TPalettePng& image) {
    // These checks run before libpng is called: a zero-sized picture, a pixel count other than
    // width times height, or an empty palette is refused.
    if (image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height ||
        image.Width == 0 || image.Height == 0 || image.Palette.empty()) {
        throw PngError("EncodePalettePng: inconsistent image");
    }
    auto context = std::make_unique<TPngContext>();
    context->Image = image;
    if (!EncodeInto(context.get())) {
        throw PngError("EncodePalettePng: " + context->Error);
    }
    return std::move(context->Output);
}

TPalettePng ReadPalettePng(const std::string& fileName) {
    // Read as libpng asks, so that a file refused by its header is never read further.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                         std::fclose);
    // errno still holds the reason fopen failed, because nothing has been called since.
    if (file == nullptr) {
        throw PngError("cannot open \"" + fileName + "\": " + std::strerror(errno));
    }
    auto context = std::make_unique<TPngContext>();
    context->File = file.get();
    if (!DecodeInto(context.get())) {
        throw PngError("\"" + fileName + "\": " + context->Error);
    }
    return std::move(context->Image);
}

// The whole picture is encoded before the file is touched. ReplaceFileContent reports a failure as
// a non-empty message, which is thrown as a PngError.
void WritePalettePng(const std::string& fileName, const TPalettePng& image) {
    const std::vector<uint8_t> bytes = EncodePalettePng(image);
    const std::string error = ReplaceFileContent(
        fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!error.empty()) {
        throw PngError(error);
    }
}
