// The px8tool commands over the sprite library and libpng.
#include "px8tool_commands.h"

#include "png_io.h"
#include "px8/font_metrics.h"
#include "px8/image_handle.h"
#include "px8/px8_exception.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_font.h"
#include "px8/px8_image.h"
#include "px8/px8_library.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <strings.h>

namespace {

// Printed to out for --help, -h or help, and to err before the error line when no command is
// given; the commands listed here are the ones RunPx8Tool dispatches.
const char* const Usage = R"(usage: px8tool COMMAND ARGUMENTS
Commands for sprite library files (.px8):
  list FILE                 one line per image record, in file order, after a header line:
                            name width height segments state transparent key offset length
  export FILE NAME OUT.png  write the image as an 8-bit palette PNG (transparent key in tRNS)
  palette FILE OUT.png      write the 256 colours as a 16 x 16 swatch of 16-pixel cells
  verify FILE               load and decode every image, and check the glyph pages of the
                            game's font as the game does; stop at the first error
  pack MANIFEST OUT.px8     build a sprite file from 8-bit palette PNGs
  --help                    show this text
Manifest: lines of words; '#' starts a comment; paths are relative to the manifest's folder.
  palette SOURCE.png        first: the PNG whose colour table becomes the file's palette
  NAME IMAGE.png [KEY]      then one line per image; KEY (0-255) is its transparent index
Exit status: 0 when the command succeeded, 1 otherwise (one line on standard error says why).
See px8tool(1).
)";

// A separate type only to mark argument mistakes; RunPx8Tool catches it as std::exception like
// every other error, so it also gives exit status 1.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// count includes the command word in args[0], so "list FILE" needs count 2 and the message reports
// count - 1 arguments. RunPx8Tool has already rejected an empty args, so args[0] exists.
void NeedArgs(const std::vector<std::string>& args, std::size_t count) {
    if (args.size() != count) {
        throw TUsageError("px8tool: " + args[0] + " takes " + std::to_string(count - 1) +
                          " arguments (see px8tool --help)");
    }
}

// The record headers in file order, duplicates included; the library has already checked the
// walk when it opened the file.
struct TRecordInfo {
    TPX8ImageHeader Header;
    // Absolute byte position of the record's first header byte in the file.
    int64_t Offset = 0;
    uint32_t Length = 0;
};

// Starts at FirstRecordOffset and, for each record, parses its header, asks RecordLength for the
// whole record's size and adds it to pos. The walk ends once pos reaches FileSize.
std::vector<TRecordInfo> WalkRecords(TPX8Library& library) {
    std::vector<TRecordInfo> records;
    TPX8Stream& stream = *library.Stream;
    int64_t pos = TPX8Library::FirstRecordOffset;
    while (pos < library.FileSize) {
        TRecordInfo info;
        info.Offset = pos;
        stream.Seek(pos);
        uint8_t bytes[PX8RecordHeaderBytes];
        stream.ReadBuffer(bytes, sizeof bytes, "list");
        std::memcpy(info.Header.Name, bytes, 8);
        // Little-endian 16-bit fields: bytes 0x40, 0x01 give 0x0140 = 320.
        info.Header.Width = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
        info.Header.Height = static_cast<uint16_t>(bytes[10] | bytes[11] << 8);
        info.Header.SegmentCount = bytes[12];
        info.Header.State = bytes[13];
        info.Header.TransparentIndex = bytes[14];
        info.Header.Transparent = bytes[15];
        info.Header.Version = static_cast<uint16_t>(bytes[16] | bytes[17] << 8);
        // ReadBuffer left the stream past the header, so it is put back at the record start before
        // RecordLength reads it.
        stream.Seek(pos);
        info.Length = TPX8Image::RecordLength(stream);
        records.push_back(info);
        pos += info.Length;
    }
    return records;
}

std::string NameOf(const TPX8ImageHeader& header) {
    // Stored names are 8 bytes and need no terminator; strnlen stops at 8, so an 8-character name
    // gives 8 characters and a shorter one stops at its first zero byte.
    return std::string(header.Name, strnlen(header.Name, 8));
}

// The first character of the page of the game's font that an image name stands for: the font's
// first four letters and a page start above Latin-1 in four hex digits, in any case, as the game
// looks names up. None for any other name.
std::optional<char16_t> GamePageStart(const std::string& name) {
    // The prefix is taken from the font's own page-naming function, so it follows that function
    // rather than a fixed string.
    const std::string prefix = FontPageName(Font07ImageName, 0).substr(0, 4);
    if (name.size() != 8 || strncasecmp(name.c_str(), prefix.c_str(), 4) != 0) {
        return std::nullopt;
    }
    unsigned start = 0;
    for (char c : name.substr(4)) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char* digits = "0123456789abcdef";
        const char* digit = std::strchr(digits, lower);
        // strchr also finds the string's terminator, so without the '\0' test a zero byte would
        // count as digit 16.
        if (lower == '\0' || digit == nullptr) {
            return std::nullopt;
        }
        // Four digits accumulate big-endian: "0100" gives 0x0100 = 256.
        start = start * 16 + static_cast<unsigned>(digit - digits);
    }
    const bool surrogate = start >= 0xD800 && start <= 0xDFFF;
    // Rejects starts inside Latin-1, starts that are not a whole number of pages from zero, and
    // starts inside the UTF-16 surrogate range, which cannot be a character.
    if (start <= 0xFF || start % FontPageGlyphCount != 0 || surrogate) {
        return std::nullopt;
    }
    return static_cast<char16_t>(start);
}

// FilePalette holds 4 bytes per entry in blue, green, red order; the fourth byte is ignored. Pack
// writes the block in the same order.
std::vector<std::array<uint8_t, 3>> RgbPalette(const TPX8Library& library) {
    std::vector<std::array<uint8_t, 3>> rgb(256);
    const auto& block = *library.FilePalette;
    for (int i = 0; i < 256; ++i) {
        rgb[i] = {block[4 * i + 2], block[4 * i + 1], block[4 * i]};
    }
    return rgb;
}

int List(const std::vector<std::string>& args, std::ostream& out) {
    NeedArgs(args, 2);
    TPX8Library library;
    library.Open(args[1]);
    out << "name\twidth\theight\tsegments\tstate\ttransparent\tkey\toffset\tlength\n";
    for (const TRecordInfo& r : WalkRecords(library)) {
        const TPX8ImageHeader& h = r.Header;
        // The 8-bit fields are cast to int so they print as numbers, not characters, and the
        // transparent flag prints as 0 or 1 whatever value is stored.
        out << NameOf(h) << '\t' << h.Width << '\t' << h.Height << '\t' << int(h.SegmentCount)
            << '\t' << int(h.State) << '\t' << (h.Transparent != 0 ? 1 : 0) << '\t'
            << int(h.TransparentIndex) << '\t' << r.Offset << '\t' << r.Length << '\n';
    }
    return 0;
}

int Export(const std::vector<std::string>& args, std::ostream& out) {
    NeedArgs(args, 4);
    // A longer name would be cut and find another image.
    if (args[2].size() > 8) {
        throw PX8Exception("export: \"" + args[2] +
                           "\" is no image name: names have at most 8 characters");
    }
    TPX8Library library;
    library.Open(args[1]);
    TImageHandle node = TImageHandle::Load(library, PX8ImageName(args[2]));
    TPX8ImageData* surface = node.Data();
    // A loaded image with no drawable data is reported rather than exported empty.
    if (surface == nullptr) {
        throw PX8Exception("export: image \"" + args[2] + "\" cannot be drawn");
    }
    TPalettePng png;
    png.Width = surface->Width;
    png.Height = surface->Height;
    png.Palette = RgbPalette(library);
    png.Pixels.resize(static_cast<std::size_t>(png.Width) * png.Height);
    for (int32_t y = 0; y < surface->Height; ++y) {
        // Each row is fetched with StartLine and released with UnlockSegment right after its Width
        // bytes are copied, so locks are paired row by row.
        const uint8_t* row = surface->StartLine(0, y);
        std::memcpy(png.Pixels.data() + static_cast<std::size_t>(y) * png.Width, row, png.Width);
        surface->UnlockSegment(0, y);
    }
    // The key is copied only when the header's flag is set, so the PNG gets a transparent index
    // only for images that use one.
    if (node.Node()->Image->Header.Transparent != 0) {
        png.TransparentIndex = node.Node()->Image->Header.TransparentIndex;
    }
    // The handle is dropped once pixels and key are copied; the PNG write uses only png.
    node.Reset();
    WritePalettePng(args[3], png);
    out << "exported " << args[2] << " (" << png.Width << " x " << png.Height << ") to " << args[3]
        << '\n';
    return 0;
}

int Palette(const std::vector<std::string>& args, std::ostream& out) {
    NeedArgs(args, 3);
    TPX8Library library;
    library.Open(args[1]);
    constexpr uint32_t cell = 16;
    TPalettePng png;
    png.Width = 16 * cell;
    png.Height = 16 * cell;
    png.Palette = RgbPalette(library);
    png.Pixels.resize(static_cast<std::size_t>(png.Width) * png.Height);
    for (uint32_t y = 0; y < png.Height; ++y) {
        for (uint32_t x = 0; x < png.Width; ++x) {
            // Each 16 x 16 cell at cell row r and column c holds index r * 16 + c: pixel (37, 20)
            // is in cell row 1, column 2, index 18.
            png.Pixels[static_cast<std::size_t>(y) * png.Width + x] =
                static_cast<uint8_t>((y / cell) * 16 + x / cell);
        }
    }
    WritePalettePng(args[2], png);
    out << "wrote the palette of " << args[1] << " to " << args[2] << '\n';
    return 0;
}

int Verify(const std::vector<std::string>& args, std::ostream& out) {
    NeedArgs(args, 2);
    TPX8Library library;
    library.Open(args[1]);
    for (const TRecordInfo& r : WalkRecords(library)) {
        const std::string name = NameOf(r.Header);
        // WalkRecords left the stream at its last record, so each image is read from its own
        // offset.
        library.Stream->Seek(r.Offset);
        TPX8Image image;
        try {
            // A fresh TPX8Image per record, so one record's state cannot carry into the next
            // check.
            image.LoadFromStream(*library.Stream);
            image.DecodeAll();
            // Stored rows are read only when locked: touch every band.
            for (auto& segment : image.Segments) {
                if (segment->Lock() == nullptr) {
                    throw PX8Exception("verify: segment cannot be locked");
                }
                segment->Unlock();
            }
            // A page of the game's font that the game would leave unused is an error too.
            if (GamePageStart(name)) {
                // The page is loaded through the library by name, as the game looks pages up, and
                // not from the image just decoded.
                TImageHandle page = TImageHandle::Load(library, PX8ImageName(name));
                TPX8ImageData* surface = page.Data();
                const std::string problem = surface == nullptr
                                                ? std::string("it cannot be drawn")
                                                : FontPageProblem(*surface, Font07Metrics.RowPitch,
                                                                  Font07Metrics.CellHeight);
                // An empty string from FontPageProblem means the page passed.
                if (!problem.empty()) {
                    throw PX8Exception("not a glyph page the game can use: " + problem);
                }
            }
        } catch (const std::exception& e) {
            throw PX8Exception("verify: image \"" + name + "\" at offset " +
                               std::to_string(r.Offset) + ": " + e.what());
        }
        // The ok line is written only after all checks on that record pass.
        out << name << '\t' << r.Header.Width << " x " << r.Header.Height << "\tok\n";
    }
    return 0;
}

int Pack(const std::vector<std::string>& args, std::ostream& out) {
    NeedArgs(args, 3);
    const std::filesystem::path manifest(args[1]);
    std::ifstream in(manifest);
    if (!in) {
        throw PX8Exception("pack: cannot open \"" + args[1] + "\"");
    }
    // Image paths are joined to the manifest's folder: "art/list.txt" naming "a.png" reads
    // "art/a.png"; a manifest named without a folder gives an empty parent, so paths are used as
    // written.
    const std::filesystem::path folder = manifest.parent_path();
    TPX8FileWriter writer;
    bool havePalette = false;
    int images = 0;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string where = args[1] + ":" + std::to_string(lineNumber) + ": ";
        // The comment is cut before splitting, so a '#' inside a word also ends the line.
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        if (!havePalette) {
            if (w.size() != 2 || w[0] != "palette") {
                throw PX8Exception("pack: " + where + "expected \"palette SOURCE.png\" first");
            }
            const TPalettePng source = ReadPalettePng((folder / w[1]).string());
            // Zero-initialised, so entries past the source PNG's palette size stay black and each
            // fourth byte stays 0.
            TPX8FileWriter::TPaletteBlock block{};
            for (std::size_t i = 0; i < source.Palette.size() && i < 256; ++i) {
                block[4 * i] = source.Palette[i][2];
                block[4 * i + 1] = source.Palette[i][1];
                block[4 * i + 2] = source.Palette[i][0];
            }
            writer.SetPalette(block);
            havePalette = true;
            continue;
        }
        if (w.size() < 2 || w.size() > 3) {
            throw PX8Exception("pack: " + where + "expected \"NAME IMAGE.png [KEY]\"");
        }
        TPalettePng png = ReadPalettePng((folder / w[1]).string());
        TPX8SourceImage image;
        image.Name = w[0];
        // The narrowing keeps the size, since DecodePalettePng rejects images larger than a sprite
        // can hold.
        image.Width = static_cast<uint16_t>(png.Width);
        image.Height = static_cast<uint16_t>(png.Height);
        image.Pixels = std::move(png.Pixels);
        if (w.size() == 3) {
            std::size_t used = 0;
            int key = -1;
            try {
                // A key is accepted only when stoi consumed the whole word and it lies in 0..255:
                // "12x" uses 2 of 3 characters, "300" is out of range, and a word stoi cannot
                // parse resets used to 0, so each of these fails.
                key = std::stoi(w[2], &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != w[2].size() || key < 0 || key > 255) {
                throw PX8Exception("pack: " + where + "the key must be a number from 0 to 255");
            }
            image.Transparent = true;
            image.TransparentIndex = static_cast<uint8_t>(key);
        }
        try {
            writer.AddImage(image);
        } catch (const PX8Exception& e) {
            // Errors from AddImage gain the manifest file and line prefix so the offending line is
            // named.
            throw PX8Exception("pack: " + where + e.what());
        }
        ++images;
    }
    // A manifest with no non-comment lines fails here, and no output file is written.
    if (!havePalette) {
        throw PX8Exception("pack: " + args[1] + " names no palette");
    }
    // The file is written only after every manifest line has been read and added, so any earlier
    // error leaves no output.
    writer.SaveToFile(args[2]);
    out << "packed " << images << " images into " << args[2] << '\n';
    return 0;
}

} // namespace

// Each command either returns 0 or throws; the catch turns every exception into exit status 1.
int RunPx8Tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) {
            err << Usage;
            // err has already received the usage text, so the error line follows it.
            throw TUsageError("px8tool: no command given");
        }
        const std::string& command = args[0];
        if (command == "--help" || command == "-h" || command == "help") {
            out << Usage;
            return 0;
        }
        if (command == "list") {
            return List(args, out);
        }
        if (command == "export") {
            return Export(args, out);
        }
        if (command == "palette") {
            return Palette(args, out);
        }
        if (command == "verify") {
            return Verify(args, out);
        }
        if (command == "pack") {
            return Pack(args, out);
        }
        throw TUsageError("px8tool: unknown command \"" + command + "\" (see px8tool --help)");
    } catch (const std::exception& e) {
        // out is flushed first so, on shared terminals, the error message comes after any partial
        // output and is the last line on err.
        out.flush();
        err << e.what() << '\n';
        return 1;
    }
}
