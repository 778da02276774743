// assetgen: draws the artwork of drelk.px8, the program's pictures and the sounds, and writes
// them where the build wants them.
#include "artwork.h"
#include "fonts.h"
#include "palette.h"
#include "png_io.h"
#include "preview.h"
#include "sounds.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    R"(usage: assetgen --font FACE.ttf [--art DIR] [--wav DIR] [--resources DIR]
                [--preview OUT.png] [--glyphs OUT.png]
  --font FACE.ttf     the bold sans-serif face for the bitmap font, the captions and the title
  --art DIR           palette.png, one 8-bit palette PNG per image and manifest.txt, ready for
                      "px8tool pack DIR/manifest.txt drelk.px8"
  --wav DIR           gong.wav, ouch.wav, bugle.wav and chord.wav
  --resources DIR     cursor_3000.png, cursor_3001.png, cursors.txt (hot spots), about_logo.png
                      and drelk_icon_SIZE.png, for the Qt program's resources
  --preview OUT.png   a contact sheet of every image at 2x and a mock of the game window
  --glyphs OUT.png    the font's glyphs and its pages' at 4x, to judge stroke weights by
)";

struct TOptions {
    std::string Font;
    std::string Art;
    std::string Wav;
    std::string Resources;
    std::string Preview;
    std::string Glyphs;
};

// Every option takes the following argument as its value; an unknown name or a name at the very
// end throws, a repeated option keeps its last value, and --help exits at once wherever it
// appears.
TOptions ParseArguments(int argc, char** argv) {
    TOptions options;
    std::map<std::string, std::string*> slots = {
        {"--font", &options.Font},       {"--art", &options.Art},
        {"--wav", &options.Wav},         {"--resources", &options.Resources},
        {"--preview", &options.Preview}, {"--glyphs", &options.Glyphs}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            std::exit(0);
        }
        auto it = slots.find(arg);
        if (it == slots.end() || i + 1 >= argc) {
            throw std::invalid_argument("assetgen: unexpected argument \"" + arg +
                                        "\" (see assetgen --help)");
        }
        *it->second = argv[++i];
    }
    // Only the font is required; every other output is skipped when its option is left empty.
    if (options.Font.empty()) {
        throw std::invalid_argument("assetgen: --font is required (see assetgen --help)");
    }
    return options;
}

// The PNG carries the palette's full entry list, and the image's key, when present, becomes the
// PNG's transparent index.
TPalettePng ToPng(const TIndexedImage& image, const TPalette& palette) {
    TPalettePng png;
    png.Width = static_cast<uint32_t>(image.Width);
    png.Height = static_cast<uint32_t>(image.Height);
    png.Pixels = image.Pixels;
    for (const TRgb8& c : palette.Entries()) {
        png.Palette.push_back({c.R, c.G, c.B});
    }
    png.TransparentIndex = image.Key;
    return png;
}

void WriteArt(const std::string& folder, const std::vector<TIndexedImage>& images,
              const TPalette& palette) {
    std::filesystem::create_directories(folder);
    // Pixel i holds index i, so palette.png shows each palette entry once, row by row in index
    // order.
    TIndexedImage swatch;
    swatch.Width = 16;
    swatch.Height = 16;
    for (int i = 0; i < 256; ++i) {
        swatch.Pixels.push_back(static_cast<uint8_t>(i));
    }
    WritePalettePng(folder + "/palette.png", ToPng(swatch, palette));
    std::ofstream manifest(folder + "/manifest.txt");
    // Each image line names the image, its file and, for keyed images only, the key index; int()
    // makes the key print as a number rather than a character.
    manifest << "# Written by assetgen: the palette, then each image with its transparent key.\n"
             << "palette palette.png\n";
    for (const TIndexedImage& image : images) {
        WritePalettePng(folder + "/" + image.Name + ".png", ToPng(image, palette));
        manifest << image.Name << ' ' << image.Name << ".png";
        if (image.Key) {
            manifest << ' ' << int(*image.Key);
        }
        manifest << '\n';
    }
    if (!manifest) {
        throw std::runtime_error("assetgen: cannot write " + folder + "/manifest.txt");
    }
}

int Run(const TOptions& options) {
    TFonts fonts(options.Font);
    {
        // Every canvas goes before the fonts do (see TFonts).
        std::vector<TArtwork> art = DrawBoardArt();
        art.push_back(DrawTitle(fonts));
        for (TArtwork& button : DrawButtons(fonts)) {
            art.push_back(std::move(button));
        }
        // The palette is chosen for the artwork as it stood before the glyph pages and the
        // made-up thin letters: those only take its nearest colours (their shades are the same
        // blends of ink and background as every other glyph's), so that no colour of the board,
        // the buttons or the title moves.
        std::map<uint32_t, uint32_t> counts;
        for (const TArtwork& a : art) {
            CountColours(a, counts);
        }
        // This thin-less font image is a temporary used only for counting; the image that is kept
        // is the one with made-up thin letters.
        CountColours(DrawFontImage(fonts, false), counts);
        art.push_back(DrawFontImage(fonts, true));
        const std::vector<TFontPageArt> pages = DrawFontPages(fonts);
        TPalette palette;
        // The palette is fixed only after every count is in, and every MapToPalette call must come
        // after this line.
        palette.FillFrom(counts);
        std::vector<TIndexedImage> images;
        for (const TArtwork& a : art) {
            images.push_back(MapToPalette(a, palette));
        }
        for (const TFontPageArt& page : pages) {
            images.push_back(MapPageToPalette(page, palette));
        }
        // Drawn in colours the palette already holds; counting them would move its free entries.
        for (const TArtwork& a : DrawMoveMarks()) {
            images.push_back(MapToPalette(a, palette));
        }
        // The art, preview and glyph outputs all come from the same mapped images and can be asked
        // for in any combination.
        if (!options.Art.empty()) {
            WriteArt(options.Art, images, palette);
        }
        if (!options.Preview.empty()) {
            WritePreview(options.Preview, images, palette, fonts);
        }
        if (!options.Glyphs.empty()) {
            WriteGlyphSheet(options.Glyphs, images, palette);
        }
        if (!options.Resources.empty()) {
            // The folder is created here because WriteProgramPictures writes into it directly.
            std::filesystem::create_directories(options.Resources);
            WriteProgramPictures(options.Resources, fonts);
        }
    }
    // The sounds need neither fonts nor palette, so they are made after the block has released
    // every canvas.
    if (!options.Wav.empty()) {
        std::filesystem::create_directories(options.Wav);
        for (const TSound& sound : MakeSounds()) {
            WriteWav(options.Wav + "/" + sound.Name + ".wav", sound.Samples);
        }
    }
    return 0;
}

} // namespace

// Any failure, bad arguments included, prints its message and ends with status 1.
int main(int argc, char** argv) {
    try {
        return Run(ParseArguments(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
