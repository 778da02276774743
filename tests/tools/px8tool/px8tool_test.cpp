// px8tool round trips: PNGs packed into a sprite file come back unchanged through the library and
// export.
#include "png_io.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"
#include "px8tool_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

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

    int Run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunPx8Tool(args, out, err);
        Out = out.str();
        Err = err.str();
        return status;
    }

    std::string LastErrorLine() const {
        std::string text = Err;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const auto nl = text.rfind('\n');
        return nl == std::string::npos ? text : text.substr(nl + 1);
    }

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
        int Key;
    } images[] = {
        {"pieces", 35, 35, true, 0},   {"tiny", 1, 1, false, -1},   {"noise", 97, 61, false, -1},
        {"title", 450, 400, true, -1}, {"tall", 13, 6000, true, 7}, {"wide", 5000, 3, true, -1},
    };
    TPalettePng paletteSource = Picture(4, 4, 0, false);
    WritePalettePng(Path("palette.png"), paletteSource);
    std::string manifest = "# test art\npalette palette.png\n";
    std::vector<TPalettePng> pictures;
    for (const auto& image : images) {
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
    const std::size_t badOffset =
        1030 + TPX8FileWriter::BuildRecord(good, false, TPX8SegmentForm::Smallest).size();
    std::vector<uint8_t> bad = TPX8FileWriter::BuildRecord(
        {"bad", 8, 2, 0, false, std::vector<uint8_t>(16, 5)}, false, TPX8SegmentForm::LineCoded);
    bad[18 + 4 + 3] = 7; // the first row copies a row that does not exist
    writer.AddRecord(bad);
    writer.SaveToFile(Path("bad.px8"));
    WritePalettePng(Path("pal.png"), Picture(2, 2, 1, false));
    WriteText("rgb.png", "not a png at all");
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
        EXPECT_EQ(Run(c.Args), 1);
        EXPECT_EQ(LastErrorLine(), c.Last);
    }
    // verify reports the good image before the bad one.
    Run({"verify", Path("bad.px8")});
    EXPECT_EQ(Out, "good\t4 x 4\tok\n");
    EXPECT_EQ(Run({"pack", Path("notpng.txt"), Path("o.px8")}), 1);
    EXPECT_NE(LastErrorLine().find("rgb.png"), std::string::npos) << Err;
    EXPECT_FALSE(fs::exists(Path("o.px8")));
}

TEST_F(Px8Tool, ProgramExitsWithTheToolStatus) {
    const std::string tool = PX8TOOL_PATH;
    EXPECT_EQ(std::system((tool + " --help >/dev/null").c_str()), 0);
    const int status = std::system((tool + " list " + Path("none.px8") + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
