// px8tool round trips: PNGs packed into a sprite file come back unchanged through the library and
// export.
#include "png_io.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"
#include "px8tool_commands.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Appends one PNG chunk: the data length as four big-endian bytes, the type and the data, then a
// CRC-32 over the type and data (not the length), also big-endian. For example, 13 bytes of data
// give the length bytes 0, 0, 0, 13.
void PutChunk(std::string& png, const char* type, const std::string& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift : {24, 16, 8, 0}) {
        png += static_cast<char>(length >> shift);
    }
    const std::string body = type + data;
    png += body;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift : {24, 16, 8, 0}) {
        png += static_cast<char>(crc >> shift);
    }
}

// This is the libpng write callback: the io pointer is the std::string passed to png_set_write_fn,
// and each block libpng produces is appended to it.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// The picture as an interlaced PNG, which sends its rows in seven passes.
std::string InterlacedPng(const TPalettePng& picture) {
    std::string bytes;
    // No error handlers are given, so libpng falls back to its own defaults if writing fails.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendBytes, nullptr);
    png_set_IHDR(png, info, picture.Width, picture.Height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const auto& c : picture.Palette) {
        colours.push_back({c[0], c[1], c[2]});
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // Each row pointer marks the start of Width palette indices in Pixels, one byte per pixel at 8
    // bits; libpng only reads through these pointers while it writes.
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        rows.push_back(const_cast<png_bytep>(picture.Pixels.data()) +
                       std::size_t(y) * picture.Width);
    }
    png_set_rows(png, info, rows.data());
    // PNG_TRANSFORM_IDENTITY writes the rows exactly as given, and the ADAM7 setting in the header
    // makes libpng spread them over the passes.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A small, well-formed palette PNG whose header claims width x height: the picture data hold
// only the first few rows, as a hostile file would.
std::string PngClaiming(uint32_t width, uint32_t height) {
    // The fixed PNG signature that starts every PNG file.
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    // IHDR starts with the width and then the height, each as four big-endian bytes.
    for (uint32_t v : {width, height}) {
        for (int shift : {24, 16, 8, 0}) {
            header += static_cast<char>(v >> shift);
        }
    }
    header += std::string("\x08\x03\x00\x00\x00", 5); // 8 bits, palette, not interlaced
    PutChunk(png, "IHDR", header);
    PutChunk(png, "PLTE", std::string("\x00\x00\x00\xff\xff\xff", 6));
    // 4096 zero bytes, compressed, are all the picture data there is. A row takes one filter byte
    // plus one byte per pixel, so this data runs out long before the height the header claims.
    std::string zeros(4096, '\0');
    std::string packed(compressBound(zeros.size()), '\0');
    uLongf packedSize = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

// Each test gets its own directory from mkdtemp, which TearDown removes. Colours has 256 entries
// that all differ, because the green value 255 - i is different for every i; for example, i = 1
// gives (3, 254, 0x5B).
class Px8Tool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "px8tool-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        for (int i = 0; i < 256; ++i) {
            Colours.push_back({static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i ^ 0x5A)});
        }
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Runs the tool in this process through RunPx8Tool and keeps what it wrote to its output and
    // error streams in Out and Err.
    int Run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunPx8Tool(args, out, err);
        Out = out.str();
        Err = err.str();
        return status;
    }

    // Trailing newlines are dropped first, so this returns the last line that has text; if Err is
    // empty it returns an empty string.
    std::string LastErrorLine() const {
        std::string text = Err;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const auto nl = text.rfind('\n');
        return nl == std::string::npos ? text : text.substr(nl + 1);
    }

    // The same size, seed and mode always give the same pixels. When runny is set, each pixel
    // after the first copies the one before it unless rng() % 8 is 0, which happens about one time
    // in eight; that leaves long runs. Otherwise each pixel is a fresh rng() value cut down to a
    // byte.
    TPalettePng Picture(uint32_t w, uint32_t h, uint32_t seed, bool runny) {
        TPalettePng png;
        png.Width = w;
        png.Height = h;
        png.Palette = Colours;
        png.Pixels.resize(static_cast<std::size_t>(w) * h);
        std::mt19937 rng(seed);
        for (std::size_t i = 0; i < png.Pixels.size(); ++i) {
            png.Pixels[i] =
                runny && i > 0 && rng() % 8 != 0 ? png.Pixels[i - 1] : static_cast<uint8_t>(rng());
        }
        return png;
    }

    void WriteText(const std::string& name, const std::string& text) {
        std::ofstream(Path(name)) << text;
    }

    std::string ReadText(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The program itself under sh, its standard error kept in Err; returns the exit status.
    int RunProgram(const std::string& shellCommand) {
        // The command runs with Dir as its working directory, so relative names such as old.out
        // land there. stderr.txt is deleted again afterwards, so it never shows up in
        // FolderEntries. A run that does not exit normally returns -1.
        const std::string command =
            "cd " + Dir.string() + " && " + shellCommand + " 2>" + Path("stderr.txt");
        const int status = std::system(command.c_str());
        Err = ReadText("stderr.txt");
        fs::remove(Path("stderr.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The names are sorted so that two listings compare equal whatever order the directory
    // iterator returns.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
    std::vector<std::array<uint8_t, 3>> Colours;
    std::string Out;
    std::string Err;
};

TEST_F(Px8Tool, PackedImagesComeBackPixelForPixel) {
    struct {
        const char* Name;
        uint32_t W, H;
        bool Runny;
        // A Key of -1 means the image has no transparent index. The sizes cover a single pixel, a
        // 6000-row strip and a 5000-column strip.
        int Key;
    } images[] = {
        {"pieces", 35, 35, true, 0},   {"tiny", 1, 1, false, -1},   {"noise", 97, 61, false, -1},
        {"title", 450, 400, true, -1}, {"tall", 13, 6000, true, 7}, {"wide", 5000, 3, true, -1},
    };
    // The manifest's palette line reads its colours from this file, and every exported picture
    // must come back with those same Colours.
    TPalettePng paletteSource = Picture(4, 4, 0, false);
    WritePalettePng(Path("palette.png"), paletteSource);
    std::string manifest = "# test art\npalette palette.png\n";
    std::vector<TPalettePng> pictures;
    for (const auto& image : images) {
        // The seed depends on the size, so each image gets its own pixels; pieces, for example,
        // gets 35 * 31 + 35 = 1120.
        pictures.push_back(Picture(image.W, image.H, image.W * 31 + image.H, image.Runny));
        WritePalettePng(Path(std::string(image.Name) + ".png"), pictures.back());
        manifest += std::string(image.Name) + " " + image.Name + ".png";
        manifest += image.Key >= 0 ? " " + std::to_string(image.Key) + "\n" : "\n";
    }
    WriteText("art.txt", manifest);
    ASSERT_EQ(Run({"pack", Path("art.txt"), Path("art.px8")}), 0) << Err;

    TPX8Library library;
    library.Open(Path("art.px8"));
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        SCOPED_TRACE(images[n].Name);
        TImageNode* node = library.LoadImage(PX8ImageName(images[n].Name));
        EXPECT_EQ(node->Image->Header.Transparent != 0, images[n].Key >= 0);
        TPX8ImageData* surface = library.GetImageData(node);
        ASSERT_NE(surface, nullptr);
        bool same = true;
        // The rows are compared one at a time, and the loop stops at the first difference. Every
        // StartLine is matched by an UnlockSegment, including on the row that differs, because the
        // unlock comes before the loop test.
        for (int32_t y = 0; y < surface->Height && same; ++y) {
            same = std::memcmp(surface->StartLine(0, y),
                               pictures[n].Pixels.data() + std::size_t(y) * images[n].W,
                               images[n].W) == 0;
            surface->UnlockSegment(0, y);
        }
        EXPECT_TRUE(same);

        const std::string exported = Path(std::string("out_") + images[n].Name + ".png");
        ASSERT_EQ(Run({"export", Path("art.px8"), images[n].Name, exported}), 0) << Err;
        const TPalettePng back = ReadPalettePng(exported);
        EXPECT_EQ(back.Width, images[n].W);
        EXPECT_EQ(back.Height, images[n].H);
        EXPECT_EQ(back.Pixels, pictures[n].Pixels);
        EXPECT_EQ(back.Palette, Colours);
        if (images[n].Key >= 0) {
            EXPECT_EQ(back.TransparentIndex, std::optional<uint8_t>(images[n].Key));
        } else {
            EXPECT_FALSE(back.TransparentIndex.has_value());
        }
    }
    EXPECT_EQ(Run({"verify", Path("art.px8")}), 0) << Err;
    EXPECT_NE(Out.find("tall\t13 x 6000\tok"), std::string::npos) << Out;
}

TEST_F(Px8Tool, ListShowsEveryRecordInFileOrder) {
    TPX8FileWriter writer;
    // The two names differ only in case, and list must show both, in the order they were added.
    // Their offsets follow one another, starting at 1030, and the lengths come from BuildRecord
    // with the same forms the writer used.
    TPX8SourceImage a{"Pieces", 35, 35, 9, true, std::vector<uint8_t>(35 * 35, 3)};
    TPX8SourceImage b{"pieces", 2, 2, 0, false, {1, 2, 3, 4}};
    writer.AddImage(a);
    writer.AddImageRows(b);
    const std::vector<uint8_t> first =
        TPX8FileWriter::BuildRecord(a, false, TPX8SegmentForm::Smallest);
    const std::vector<uint8_t> second = TPX8FileWriter::BuildRecord(b, true, TPX8SegmentForm::Raw);
    writer.SaveToFile(Path("dup.px8"));
    ASSERT_EQ(Run({"list", Path("dup.px8")}), 0) << Err;
    const std::string expected =
        "name\twidth\theight\tsegments\tstate\ttransparent\tkey\toffset\tlength\n"
        "Pieces\t35\t35\t1\t1\t1\t9\t1030\t" +
        std::to_string(first.size()) + "\n" + "pieces\t2\t2\t1\t2\t0\t0\t" +
        std::to_string(1030 + first.size()) + "\t" + std::to_string(second.size()) + "\n";
    EXPECT_EQ(Out, expected);
}

TEST_F(Px8Tool, PaletteSwatchShowsEveryColourInItsCell) {
    TPX8FileWriter writer;
    TPX8FileWriter::TPaletteBlock block{};
    for (int i = 0; i < 256; ++i) {
        // The palette block takes four bytes per entry and stores each colour's bytes in the
        // reverse order of Colours, with the fourth byte left zero. The swatch must still come
        // back in the order of Colours.
        block[4 * i] = Colours[i][2];
        block[4 * i + 1] = Colours[i][1];
        block[4 * i + 2] = Colours[i][0];
    }
    writer.SetPalette(block);
    writer.SaveToFile(Path("p.px8"));
    ASSERT_EQ(Run({"palette", Path("p.px8"), Path("swatch.png")}), 0) << Err;
    const TPalettePng swatch = ReadPalettePng(Path("swatch.png"));
    EXPECT_EQ(swatch.Palette, Colours);
    ASSERT_EQ(swatch.Width, 256u);
    ASSERT_EQ(swatch.Height, 256u);
    // Each colour fills a 16 by 16 cell, 16 cells to a row. Pixel 15 is still in cell 0 and pixel
    // 16 starts cell 1. Row 16, column 255 falls in cell row 1, cell column 15, so its colour is
    // 16 + 15 = 31.
    EXPECT_EQ(swatch.Pixels[0], 0);
    EXPECT_EQ(swatch.Pixels[15], 0);
    EXPECT_EQ(swatch.Pixels[16], 1);
    EXPECT_EQ(swatch.Pixels[16 * 256 + 255], 31);
    EXPECT_EQ(swatch.Pixels[255 * 256 + 255], 255);
}

TEST_F(Px8Tool, ErrorsEndWithTheMessageAndStatusOne) {
    TPX8FileWriter writer;
    const TPX8SourceImage good{"good", 4, 4, 0, false, std::vector<uint8_t>(16, 5)};
    writer.AddImage(good);
    // The bad record is placed right after the good one, so its offset is the first record's
    // offset plus the good record's length.
    const std::size_t badOffset =
        1030 + TPX8FileWriter::BuildRecord(good, false, TPX8SegmentForm::Smallest).size();
    std::vector<uint8_t> bad = TPX8FileWriter::BuildRecord(
        {"bad", 8, 2, 0, false, std::vector<uint8_t>(16, 5)}, false, TPX8SegmentForm::LineCoded);
    bad[18 + 4 + 3] = 7; // the first row copies a row that does not exist
    writer.AddRecord(bad);
    writer.SaveToFile(Path("bad.px8"));
    WritePalettePng(Path("pal.png"), Picture(2, 2, 1, false));
    WriteText("rgb.png", "not a png at all");
    // nopal.txt has no palette line first, badkey.txt gives a key one past the top of the range,
    // longname.txt uses a nine-character name, and notpng.txt names a file that is not a PNG.
    WriteText("nopal.txt", "good pal.png\n");
    WriteText("badkey.txt", "palette pal.png\ngood pal.png 256\n");
    WriteText("longname.txt", "palette pal.png\nninechars pal.png\n");
    WriteText("notpng.txt", "palette pal.png\nx rgb.png\n");

    struct {
        std::vector<std::string> Args;
        std::string Last;
    } cases[] = {
        {{"verify", Path("bad.px8")},
         "verify: image \"bad\" at offset " + std::to_string(badOffset) +
             ": Decode: invalid line code"},
        {{"list", Path("missing.px8")},
         "Open: cannot open \"" + Path("missing.px8") + "\": No such file or directory"},
        {{"export", Path("bad.px8"), "nothere", Path("x.png")}, "Image \"nothere\" does not exist"},
        {{"export", Path("bad.px8"), "bad", Path("x.png")}, "Decode: invalid line code"},
        {{"frobnicate"}, "px8tool: unknown command \"frobnicate\" (see px8tool --help)"},
        {{"list"}, "px8tool: list takes 1 arguments (see px8tool --help)"},
        {{"pack", Path("nopal.txt"), Path("o.px8")},
         "pack: " + Path("nopal.txt") + ":1: expected \"palette SOURCE.png\" first"},
        {{"pack", Path("badkey.txt"), Path("o.px8")},
         "pack: " + Path("badkey.txt") + ":2: the key must be a number from 0 to 255"},
        {{"pack", Path("longname.txt"), Path("o.px8")},
         "pack: " + Path("longname.txt") +
             ":2: AddImage: image \"ninechars\": the name is longer than 8 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0]);
        // Every failure exits with status 1, and the message is the last line of standard error.
        EXPECT_EQ(Run(c.Args), 1);
        EXPECT_EQ(LastErrorLine(), c.Last);
    }
    // verify reports the good image before the bad one.
    Run({"verify", Path("bad.px8")});
    // The line for the good image reaches standard output before the bad record stops verify.
    EXPECT_EQ(Out, "good\t4 x 4\tok\n");
    EXPECT_EQ(Run({"pack", Path("notpng.txt"), Path("o.px8")}), 1);
    EXPECT_NE(LastErrorLine().find("rgb.png"), std::string::npos) << Err;
    // A pack that fails leaves no output file behind.
    EXPECT_FALSE(fs::exists(Path("o.px8")));
}

TEST_F(Px8Tool, ProgramExitsWithTheToolStatus) {
    const std::string tool = PX8TOOL_PATH;
    // std::system returns 0 only when the command exits with status 0.
    EXPECT_EQ(std::system((tool + " --help >/dev/null").c_str()), 0);
    const int status = std::system((tool + " list " + Path("none.px8") + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(Px8Tool, SizesASpriteCannotHoldAreRefusedFromTheHeader) {
    const std::string limits =
        " image is larger than a sprite can hold (at most 65280 pixels wide, 65535 high, and 255 "
        "bands of 65280 bytes)";
    WritePalettePng(Path("pal.png"), Picture(2, 2, 1, false));
    struct {
        uint32_t W, H;
    } refused[] = {{65535, 65535}, {65281, 1}, {1, 65536}, {4081, 4080}, {100000, 100000}};
    for (const auto& size : refused) {
        SCOPED_TRACE(std::to_string(size.W) + " x " + std::to_string(size.H));
        std::ofstream(Path("claim.png"), std::ios::binary) << PngClaiming(size.W, size.H);
        WriteText("claim.txt", "palette pal.png\nbig claim.png\n");
        EXPECT_EQ(Run({"pack", Path("claim.txt"), Path("claim.px8")}), 1);
        // The refusal names the file and the size taken from its header, because the picture data
        // hold far fewer rows than that.
        EXPECT_EQ(LastErrorLine(), "\"" + Path("claim.png") + "\": a " + std::to_string(size.W) +
                                       " x " + std::to_string(size.H) + limits);
        EXPECT_FALSE(fs::exists(Path("claim.px8")));
    }
    // The largest sizes that still fit are packed whole.
    struct {
        uint32_t W, H;
    } accepted[] = {{65280, 1}, {1, 65535}, {4080, 4080}};
    for (const auto& size : accepted) {
        SCOPED_TRACE(std::to_string(size.W) + " x " + std::to_string(size.H));
        const TPalettePng picture = Picture(size.W, size.H, size.W ^ size.H, true);
        WritePalettePng(Path("edge.png"), picture);
        WriteText("edge.txt", "palette pal.png\nedge edge.png\n");
        ASSERT_EQ(Run({"pack", Path("edge.txt"), Path("edge.px8")}), 0) << Err;
        ASSERT_EQ(Run({"export", Path("edge.px8"), "edge", Path("back.png")}), 0) << Err;
        EXPECT_TRUE(ReadPalettePng(Path("back.png")).Pixels == picture.Pixels);
    }
}

// The crafted file once took gigabytes; refused from its header, it costs what the program does.
// The bound is wide enough for a sanitizer build and far below what decoding would take.
TEST_F(Px8Tool, HugeHeaderCostsLittleMemory) {
    WritePalettePng(Path("pal.png"), Picture(2, 2, 1, false));
    std::ofstream(Path("huge.png"), std::ios::binary) << PngClaiming(65535, 65535);
    WriteText("huge.txt", "palette pal.png\nhuge huge.png\n");
    const std::string tool = PX8TOOL_PATH;
    const std::string manifest = Path("huge.txt");
    const std::string output = Path("huge.px8");
    // The pack runs in a forked child, so the ru_maxrss that wait4 reports covers only that child.
    // If execl fails, the child exits with status 127.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        ::execl(tool.c_str(), tool.c_str(), "pack", manifest.c_str(), output.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // On Linux, ru_maxrss is in kilobytes, so the bound here is 100 MiB.
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "peak resident kB";
}

TEST_F(Px8Tool, LostOutputIsAFailureNamingWhereAndWhy) {
    // Every write to /dev/full fails with "No space left on device".
    ASSERT_TRUE(fs::is_character_file("/dev/full")) << "/dev/full is not the full device";
    TPX8FileWriter writer;
    writer.AddImage({"noise", 97, 61, 0, false, Picture(97, 61, 5, false).Pixels});
    writer.SaveToFile(Path("art.px8"));
    WritePalettePng(Path("pal.png"), Picture(2, 2, 1, false));
    WritePalettePng(Path("noise.png"), Picture(97, 61, 5, false));
    WriteText("art.txt", "palette pal.png\nnoise noise.png\n");
    const std::string tool = PX8TOOL_PATH;
    // These commands have their output file left off, so each loop below can add a different
    // destination.
    const std::vector<std::string> writingCommands[] = {
        {"export", "art.px8", "noise"}, {"palette", "art.px8"}, {"pack", "art.txt"}};
    const std::string full = ": No space left on device";

    // Standard output on a full device, for every command.
    for (const std::string& command :
         {std::string("list art.px8"), std::string("verify art.px8"),
          std::string("export art.px8 noise x.png"), std::string("palette art.px8 x.png"),
          std::string("pack art.txt x.px8"), std::string("--help")}) {
        SCOPED_TRACE(command);
        // Standard output is sent to /dev/full, and every command, --help included, must then exit
        // with 1 and print exactly this one line.
        EXPECT_EQ(RunProgram(tool + " " + command + " >/dev/full"), 1);
        EXPECT_EQ(Err, "px8tool: standard output: cannot write" + full + "\n");
    }
    for (const auto& args : writingCommands) {
        std::string command = tool;
        for (const std::string& arg : args) {
            command += " " + arg;
        }
        SCOPED_TRACE(command);
        // The output file on a full device.
        EXPECT_EQ(RunProgram(command + " /dev/full >/dev/null"), 1);
        EXPECT_NE(Err.find("/dev/full: cannot write" + full), std::string::npos) << Err;
        // The failure takes one line of standard error and no more.
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
        // A disk that fills up part way: the older file stays as it was, with nothing beside it.
        WriteText("old.out", "the older file");
        const std::vector<std::string> before = FolderEntries();
        // ulimit -f 1 limits the files the command writes to one block. Ignoring SIGXFSZ makes an
        // oversized write fail with "File too large" instead of killing the process. Afterwards
        // old.out must be unchanged and the folder must hold no new file.
        EXPECT_EQ(RunProgram("trap '' XFSZ; ulimit -f 1; " + command + " old.out >/dev/null"), 1);
        EXPECT_NE(Err.find("old.out: cannot write: File too large"), std::string::npos) << Err;
        EXPECT_EQ(ReadText("old.out"), "the older file");
        EXPECT_EQ(FolderEntries(), before);
        // With room, the same command replaces it.
        EXPECT_EQ(RunProgram(command + " old.out >/dev/null"), 0) << Err;
        EXPECT_NE(ReadText("old.out"), "the older file");
    }
}

TEST_F(Px8Tool, InterlacedPicturesArePackedWhole) {
    WritePalettePng(Path("pal.png"), Picture(2, 2, 1, false));
    // A picture one pixel wide or two rows high leaves some of the seven interlace passes with no
    // pixels at all.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{37, 23}, {1, 9}, {300, 2}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const TPalettePng picture = Picture(w, h, w + h, false);
        std::ofstream(Path("laced.png"), std::ios::binary) << InterlacedPng(picture);
        // This checks the reader alone, before pack and export are involved.
        EXPECT_EQ(ReadPalettePng(Path("laced.png")).Pixels, picture.Pixels);
        WriteText("laced.txt", "palette pal.png\nlaced laced.png\n");
        ASSERT_EQ(Run({"pack", Path("laced.txt"), Path("laced.px8")}), 0) << Err;
        ASSERT_EQ(Run({"export", Path("laced.px8"), "laced", Path("back.png")}), 0) << Err;
        EXPECT_EQ(ReadPalettePng(Path("back.png")).Pixels, picture.Pixels);
    }
}

} // namespace

TEST_F(Px8Tool, ExportRefusesANameLongerThanAnImageNameCanBe) {
    TPX8FileWriter writer;
    writer.AddImage({"07ma0100", 2, 2, 0, false, {1, 2, 3, 4}});
    writer.SaveToFile(Path("long.px8"));
    // Cut to eight characters, the name would find "07ma0100" and write it under the long name.
    EXPECT_EQ(Run({"export", Path("long.px8"), "07ma0100xyz", Path("x.png")}), 1);
    EXPECT_EQ(LastErrorLine(),
              "export: \"07ma0100xyz\" is no image name: names have at most 8 characters");
    EXPECT_FALSE(fs::exists(Path("x.png")));
    EXPECT_EQ(Run({"export", Path("long.px8"), "07ma0100", Path("x.png")}), 0) << Err;
}

TEST_F(Px8Tool, APipeInPlaceOfTheFileIsRefusedAtOnce) {
    // Opening a FIFO for reading blocks until something opens it for writing. If the tool blocked,
    // timeout would kill it after 20 seconds, and the status would then not be the 1 expected
    // here.
    ASSERT_EQ(::mkfifo(Path("pipe.px8").c_str(), 0600), 0);
    // Run as the program, with a deadline, as a hang is what this is about.
    const std::string tool = PX8TOOL_PATH;
    for (const char* command : {"list", "verify"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(RunProgram("timeout 20 " + tool + " " + command + " pipe.px8"), 1);
        EXPECT_NE(Err.find("Open: \"pipe.px8\" is not a file"), std::string::npos) << Err;
    }
}

TEST_F(Px8Tool, VerifyRefusesGlyphPagesTheGameWouldLeaveUnused) {
    // A page of the game's font: four glyph rows 25 apart and the row of widths below them.
    const auto page = [](const char* name, uint16_t width, uint16_t height, uint8_t glyphWidth) {
        // Every pixel is 7 apart from the first row's image start... the last row, whose first 128
        // bytes, or fewer when the page is narrower, hold the glyph width.
        TPX8SourceImage image{name, width, height,
                              0,    false, std::vector<uint8_t>(std::size_t(width) * height, 7)};
        const std::size_t widthRow = std::size_t(height - 1) * width;
        // The bound on Pixels.size() stops the 100-wide page from writing past its end; only 100
        // widths fit on that row.
        for (std::size_t g = 0; g < 128 && widthRow + g < image.Pixels.size(); ++g) {
            image.Pixels[widthRow + g] = glyphWidth;
        }
        return image;
    };
    struct Case {
        const char* Name;
        TPX8SourceImage Image;
        std::string Problem; // empty: verify says ok
    };
    const Case cases[] = {
        {"a page that fits", page("07ma0100", 400, 101, 10), ""},
        {"too low", page("07ma0100", 400, 100, 10), "it is 100 pixels high where a page is 101"},
        {"too narrow", page("07ma0400", 100, 101, 0),
         "it is 100 pixels wide, narrower than the 128 widths of its glyphs"},
        {"a glyph past the edge", page("07ma0380", 300, 101, 10),
         "glyph 25 runs past its right edge"},
        {"looked up in any case", page("07MA0100", 400, 100, 10),
         "it is 100 pixels high where a page is 101"},
        // Names the game never looks up as pages are only decoded.
        {"the font itself", page("07ma16ws", 400, 100, 10), ""},
        {"no page start", page("07ma0101", 400, 100, 10), ""},
        {"Latin-1", page("07ma0080", 400, 100, 10), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPX8FileWriter writer;
        writer.AddImage(c.Image);
        writer.SaveToFile(Path("pages.px8"));
        // Each case is written to its own file holding a single record, which sits at offset 1030
        // as the expected message says.
        const int status = Run({"verify", Path("pages.px8")});
        if (c.Problem.empty()) {
            EXPECT_EQ(status, 0) << Err;
            EXPECT_NE(Out.find("\tok"), std::string::npos) << Out;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(LastErrorLine(), "verify: image \"" + c.Image.Name +
                                           "\" at offset 1030: not a glyph page the game can "
                                           "use: " +
                                           c.Problem);
        }
    }
}
