// The library: opening and indexing files, hostile files, image nodes and uses, the palette.
#include "platform/display_services.h"
#include "px8/px8_library.h"
#include "px8_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using TBytes = std::vector<uint8_t>;

// Fixture that gives each test its own temporary directory, so files saved by one test never
// collide with another's.
class Library : public ::testing::Test {
protected:
    // Writes the writer's whole file into the test directory and returns its path, so a test opens
    // exactly what it built.
    std::string Save(const TPX8FileWriter& writer, const std::string& name = "lib.px8") {
        const std::string file = Dir.File(name);
        writer.SaveToFile(file);
        return file;
    }
    // Stores hand-made or spoiled bytes unchanged, letting tests give the library files the writer
    // itself would never produce.
    std::string SaveBytes(const TBytes& bytes, const std::string& name = "raw.px8") {
        const std::string file = Dir.File(name);
        px8test::WriteBytes(file, bytes);
        return file;
    }
    // Every file starts with the same distinct palette, so palette checks can compare entry by
    // entry against DistinctPalette.
    static TPX8FileWriter Writer() {
        TPX8FileWriter w;
        w.SetPalette(px8test::DistinctPalette());
        return w;
    }
    px8test::TTempDir Dir;
};

TEST_F(Library, OpensIndexesAndLoadsImages) {
    TPX8FileWriter w = Writer();
    const TPX8SourceImage pieces = px8test::ArtImage("pieces", 140, 70, 1);
    TPX8SourceImage title = px8test::ArtImage("title", 450, 400, 2);
    title.Transparent = true;
    // Index 127 differs from the other image's, so the loop below would catch a transparent index
    // read from the wrong record.
    title.TransparentIndex = 127;
    w.AddImage(pieces);
    w.AddImageRows(title);
    const std::string file = Save(w);
    TPX8Library lib;
    lib.Open(file);
    EXPECT_EQ(lib.FileName, file);
    // The first record follows the header and palette: 6 header bytes, the offset the cut-short
    // palette error names, plus 256 four-byte colours give 1030.
    EXPECT_EQ(lib.ImageOffset("pieces"), 1030);
    EXPECT_TRUE(lib.ImageExists("TITLE"));
    // An unknown name reads as offset 0, which serves as "not present".
    EXPECT_EQ(lib.ImageOffset("caret"), 0);
    for (const TPX8SourceImage* source : {&pieces, const_cast<const TPX8SourceImage*>(&title)}) {
        // Each node is released before the next image is loaded, so no uses are left over when the
        // library closes.
        TImageNode* node = lib.LoadImage(PX8ImageName(source->Name));
        TPX8ImageData* surface = lib.GetImageData(node);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->Transparent, source->Transparent);
        EXPECT_EQ(surface->TransparentIndex, source->TransparentIndex);
        // Source pixels are rows of Width bytes; the row the surface gives through StartLine(0, y)
        // must match that row byte for byte.
        for (int32_t y = 0; y < source->Height; ++y) {
            ASSERT_EQ(0, std::memcmp(surface->StartLine(0, y),
                                     source->Pixels.data() + std::size_t(y) * source->Width,
                                     source->Width))
                << source->Name << " row " << y;
        }
        lib.ReleaseImage(node);
    }
    // Close forgets the name, the size and the index, so offsets read as 0 again.
    lib.Close();
    EXPECT_EQ(lib.FileName, "");
    EXPECT_EQ(lib.FileSize, 0);
    EXPECT_EQ(lib.ImageOffset("pieces"), 0);
}

TEST_F(Library, BadFileHeadersLeaveTheLibraryClosed) {
    const TBytes good = Writer().Bytes();
    // An empty file and a five-byte file too short to hold a header.
    std::vector<TBytes> files = {{}, {'P', 'X', 8, 0, 2}};
    // Flips one bit in each of the six header bytes ahead of the palette; every variant must fail
    // validation with the same message.
    for (std::size_t i = 0; i < 6; ++i) {
        TBytes spoiled = good;
        spoiled[i] ^= 0x40;
        files.push_back(spoiled);
    }
    for (std::size_t n = 0; n < files.size(); ++n) {
        TPX8Library lib;
        try {
            lib.Open(SaveBytes(files[n]));
            ADD_FAILURE() << "file " << n;
        } catch (const PX8Exception& e) {
            EXPECT_STREQ(e.what(), "ValidatePX8FileHeader: header invalid") << n;
        }
        // A failed Open must leave no file name, stream or palette handle behind.
        EXPECT_EQ(lib.FileName, "");
        EXPECT_EQ(lib.Stream, nullptr);
        EXPECT_EQ(lib.PaletteHandle, nullptr);
    }
}

TEST_F(Library, HostileFilesGiveClearErrors) {
    const TBytes header = Writer().Bytes();
    // One valid 30 by 30 record is reused; each case splices it, or a damaged copy, after a valid
    // header and palette.
    const TBytes record = TPX8FileWriter::BuildRecord(px8test::ArtImage("a", 30, 30, 3), false,
                                                      TPX8SegmentForm::Smallest);
    auto file = [&](std::initializer_list<TBytes> parts) {
        TBytes out = header;
        for (const TBytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    // Overwrites the record's four-byte length field at byte 18 with the given value, in host byte
    // order.
    auto withLength = [&](uint32_t length) {
        TBytes r = record;
        std::memcpy(r.data() + 18, &length, 4);
        return r;
    };
    // Each case pairs a damaged file with the exact message Open must throw; 0xFFFFFFFF is
    // reported as running past the end, and three stray bytes after a good record are read as a
    // cut-short record header at the offset just past that record.
    struct {
        const char* Name;
        TBytes Bytes;
        std::string Message;
    } cases[] = {
        {"palette cut short", TBytes(header.begin(), header.begin() + 500),
         "Open: reading the palette: unexpected end of file at offset 6"},
        {"record header cut short", file({TBytes(record.begin(), record.begin() + 10)}),
         "BuildIndex: image record at offset 1030 is cut short"},
        {"record length 0", file({withLength(0)}),
         "BuildIndex: image record at offset 1030 has an invalid length 0"},
        {"record length inside its table", file({withLength(24)}),
         "BuildIndex: image record at offset 1030 has an invalid length 24"},
        {"record past the end", file({withLength(uint32_t(record.size() + 1))}),
         "BuildIndex: image record at offset 1030 runs past the end of the file"},
        {"huge record length", file({withLength(0xFFFFFFFFu)}),
         "BuildIndex: image record at offset 1030 runs past the end of the file"},
        {"bad record header after a good one", file({record, TBytes(18, 0)}),
         "Invalid PX8 image header"},
        {"trailing bytes", file({record, {1, 2, 3}}),
         "BuildIndex: image record at offset " + std::to_string(1030 + record.size()) +
             " is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPX8Library lib;
        try {
            lib.Open(SaveBytes(c.Bytes));
            ADD_FAILURE() << "opened";
        } catch (const PX8Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        EXPECT_EQ(lib.FileName, "");
        // Index stays readable after a failure and must hold nothing from the records that parsed
        // before it.
        EXPECT_TRUE(lib.Index->empty());
    }
    TPX8Library lib;
    // A missing file and a directory path both throw instead of opening.
    EXPECT_THROW(lib.Open(Dir.File("missing.px8")), PX8Exception);
    EXPECT_THROW(lib.Open(Dir.Path().string()), PX8Exception);
}

TEST_F(Library, EmptyLibraryAndMissingImages) {
    TPX8Library lib;
    lib.Open(Save(Writer()));
    // A file with a header and palette but no records opens with an empty index.
    EXPECT_TRUE(lib.Index->empty());
    try {
        lib.LoadImage("Pieces");
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "Image \"Pieces\" does not exist");
    }
    // The failed load adds no node to the image list.
    EXPECT_EQ(lib.Images->Count, 0);
}

TEST_F(Library, NamesIgnoreCaseAndTheFirstRecordWins) {
    TPX8FileWriter w = Writer();
    // The two names differ only in case; only the first is indexed, so the index holds two
    // entries.
    w.AddImage({"Pieces", 2, 1, 0, false, {1, 1}});
    w.AddImage({"PIECES", 2, 1, 0, false, {2, 2}});
    w.AddImage({"abcdefgh", 1, 1, 0, false, {3}});
    TPX8Library lib;
    lib.Open(Save(w));
    EXPECT_EQ(lib.Index->size(), 2u);
    EXPECT_EQ(lib.ImageOffset("pIeCeS"), 1030);
    TImageNode* node = lib.LoadImage("pieces");
    // Pixel value 1 proves the "Pieces" record was loaded, not the later "PIECES" one.
    EXPECT_EQ(*lib.GetImageData(node)->StartLine(0, 0), 1);
    // Node names are kept in lower case whatever case was asked for.
    EXPECT_EQ(node->Name.str(), "pieces");
    // Names longer than eight characters are cut to eight before lookup, so "ABCDEFGHij" and
    // u"abcdefghXYZ" both find "abcdefgh" and return the same node.
    TImageNode* longName = lib.LoadImage(std::string("ABCDEFGHij"));
    EXPECT_EQ(longName->Name.str(), "abcdefgh");
    EXPECT_EQ(lib.LoadImage(u"abcdefghXYZ"), longName);
    // Loading a name that is already loaded adds a use rather than a second node.
    EXPECT_EQ(longName->Uses, 2);
}

TEST_F(Library, UsesCountLoadsAndReleases) {
    TPX8FileWriter w = Writer();
    w.AddImage({"pieces", 3, 3, 0, false, TBytes(9, 4)});
    TPX8Library lib;
    lib.Open(Save(w));
    TImageNode* a = lib.LoadImage("pieces");
    TImageNode* b = lib.LoadImage("PIECES");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Uses, 2);
    // Each release drops one use; the node stays listed until its uses reach 0, and then it leaves
    // the list.
    lib.ReleaseImage(a);
    EXPECT_TRUE(lib.Images->Contains(a));
    EXPECT_EQ(a->Uses, 1);
    lib.ReleaseImage(a);
    EXPECT_EQ(lib.Images->Count, 0);
    // Releasing nullptr must leave the list untouched and not throw.
    lib.ReleaseImage(nullptr);

    // An empty name makes an image with no file record; this 492 by 433 surface has 4 segments,
    // and its single release frees it.
    TImageNode* board = lib.CreateImage("", 492, 433);
    EXPECT_EQ(lib.Images->Count, 1);
    EXPECT_EQ(lib.GetImageData(board)->SegmentCount, 4);
    lib.ReleaseImage(board);
    EXPECT_EQ(lib.Images->Count, 0);
}

TEST_F(Library, CreatedImageSurvivesALoadOfItsName) {
    TPX8FileWriter w = Writer();
    w.AddImage({"work", 3, 3, 0, false, TBytes(9, 4)});
    TPX8Library lib;
    lib.Open(Save(w));
    // The created node takes the name first; LoadImage then returns it with a second use, so the
    // created width of 8, not the file's 3, survives the first release.
    TImageNode* created = lib.CreateImage("work", 8, 8);
    TImageNode* loaded = lib.LoadImage("work");
    EXPECT_EQ(loaded, created);
    lib.ReleaseImage(loaded);
    ASSERT_TRUE(lib.Images->Contains(created));
    EXPECT_EQ(lib.GetImageData(created)->Width, 8);
    lib.ReleaseImage(created);
    EXPECT_EQ(lib.Images->Count, 0);
}

TEST_F(Library, DamagedImageDataFailsTheLoadAndAddsNoNode) {
    TPX8FileWriter w = Writer();
    // Line-coded form makes the stored data start with line codes that the decoder checks.
    TBytes bad = TPX8FileWriter::BuildRecord({"bad", 8, 2, 0, false, TBytes(16, 5)}, false,
                                             TPX8SegmentForm::LineCoded);
    // Puts 200 in a byte past the four-byte length at offset 18; the expected message shows that
    // the decoder rejects it as a line code.
    bad[18 + 4 + 3] = 200;
    w.AddRecord(bad);
    TPX8Library lib;
    lib.Open(Save(w));
    // Two attempts show that a failed decode caches no node and fails the same way again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            lib.LoadImage("bad");
            ADD_FAILURE();
        } catch (const PX8Exception& e) {
            EXPECT_STREQ(e.what(), "Decode: invalid line code");
        }
        EXPECT_EQ(lib.Images->Count, 0);
    }
}

TEST_F(Library, PaletteIsBuiltOncePerFile) {
    const std::string file = Save(Writer());
    TPX8Library lib;
    // Palettes already alive are counted first, so only the change this library makes is checked.
    const std::size_t before = LivePalettes();
    lib.Open(file);
    // GetHPal returns the handle built during Open; a second call must not build another.
    HPALETTE first = lib.GetHPal();
    EXPECT_EQ(lib.GetHPal(), first);
    EXPECT_EQ(LivePalettes(), before + 1);
    // Close destroys the palette, and GetHPal then throws instead of returning a handle that is
    // gone.
    lib.Close();
    EXPECT_EQ(LivePalettes(), before);
    try {
        lib.GetHPal();
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "GetHPal: global palette unavailable");
    }
    // Reopening the same object builds exactly one new palette.
    lib.Open(file);
    EXPECT_NE(lib.PaletteHandle, nullptr);
    EXPECT_EQ(LivePalettes(), before + 1);
}

// The screen context taken to build the palette is given back also when the palette cannot be
// made, and the library stays closed.
TEST_F(Library, PaletteThatCannotBeMadeReleasesTheScreen) {
    const std::string file = Save(Writer());
    const std::size_t screens = ScreenDCsInUse();
    const std::size_t palettes = LivePalettes();
    TPX8Library lib;
    // Makes the very next palette creation fail; -1 afterwards lifts the fault so the second Open
    // succeeds.
    FailPaletteCreationsAfter(0);
    try {
        lib.Open(file);
        ADD_FAILURE() << "opened";
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "GetHPal: CreatePalette failed");
    }
    FailPaletteCreationsAfter(-1);
    // The counts of screen contexts and palettes return to their starting values, so the failed
    // Open leaks neither.
    EXPECT_EQ(ScreenDCsInUse(), screens);
    EXPECT_EQ(LivePalettes(), palettes);
    EXPECT_EQ(lib.PaletteHandle, nullptr);
    lib.Open(file);
    EXPECT_NE(lib.GetHPal(), nullptr);
}

TEST_F(Library, PaletteEntriesOnEachKindOfScreen) {
    const std::string file = Save(Writer());
    const auto colours = px8test::DistinctPalette();
    // The file keeps each colour as four bytes in blue, green, red order, and entries taken from
    // the file carry PC_NOCOLLAPSE.
    auto fileEntry = [&](int i) {
        return PALETTEENTRY{colours[4 * i + 2], colours[4 * i + 1], colours[4 * i], PC_NOCOLLAPSE};
    };
    // A true-colour screen takes all 256 file colours; a palette screen keeps the system's static
    // entries outside 10 to 245; with static colours off only entries 0 and 255 stay fixed, as
    // black and white.
    struct {
        const char* Name;
        TScreenModel Screen;
        bool NoStatic;
        int Low, High; // file colours from Low to High
    } cases[] = {
        {"true colour", kTrueColourScreen, false, 0, 255},
        {"palette screen, static colours", kPalette8Screen, false, 10, 245},
        {"palette screen, no static colours", kPalette8Screen, true, 1, 254},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetScreenModel(c.Screen);
        // The system palette is read before Open because the fixed entries outside Low to High
        // must equal it, with flags 0.
        HDC screen = GetDC(nullptr);
        if (c.NoStatic) {
            SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
        }
        std::vector<PALETTEENTRY> system(256);
        GetSystemPaletteEntries(screen, 0, 256, system.data());
        ReleaseDC(nullptr, screen);
        TPX8Library lib;
        lib.Open(file);
        const std::vector<PALETTEENTRY> entries = GetPaletteEntries(lib.GetHPal());
        ASSERT_EQ(entries.size(), 256u);
        for (int i = 0; i < 256; ++i) {
            PALETTEENTRY expected = fileEntry(i);
            // For example, on the palette screen with static colours, entry 5 is the system's
            // entry 5 while entry 100 is file colour 100.
            if (i < c.Low || i > c.High) {
                expected = c.NoStatic ? PALETTEENTRY{uint8_t(i ? 255 : 0), uint8_t(i ? 255 : 0),
                                                     uint8_t(i ? 255 : 0), 0}
                                      : PALETTEENTRY{system[i].peRed, system[i].peGreen,
                                                     system[i].peBlue, 0};
            }
            EXPECT_EQ(entries[i], expected) << i;
        }
        // Building the palette must give back every screen context it took.
        EXPECT_EQ(ScreenDCsInUse(), 0u);
    }
    // Sets the true-colour model again so later tests do not run against a palette screen.
    SetScreenModel(kTrueColourScreen);
}

TEST_F(Library, ReferencesAreClearedWhenTheLibraryGoes) {
    auto* lib = new TPX8Library;
    TPX8Library* holder = lib;
    TPX8Library* other = nullptr;
    TPX8Library* removed = lib;
    // AddReference records the address of a pointer; on deletion each recorded pointer that still
    // names this library is set to nullptr.
    lib->AddReference(&holder);
    lib->AddReference(&other); // refers elsewhere: ignored
    lib->AddReference(&removed);
    lib->RemoveReference(&removed);
    // Only holder is left: other never named the library, and removed was taken out.
    EXPECT_EQ(lib->References.size(), 1u);
    delete lib;
    EXPECT_EQ(holder, nullptr);
    // removed was unregistered, so deletion leaves its value unchanged.
    EXPECT_EQ(removed, lib);
}

} // namespace
