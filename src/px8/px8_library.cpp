// TPX8Library: opening and indexing the sprite file, handing out images, building the palette.
#include "px8/px8_library.h"

#include "px8/display_bitmap_info.h"
#include "px8/px8_exception.h"

#include <algorithm>
#include <limits>

// The name is kept lowered, so FindNode compares lowered forms and lookups ignore ASCII case.
TImageNode::TImageNode(const PX8ImageName& name) : Name(LowerName(name)) {}

TImageNode::~TImageNode() {
    if (Surface != nullptr && Image != nullptr) {
        // The surface views the image's band memory, so it is handed back, and reset, before the
        // image goes.
        Image->ReleaseImageData(std::move(Surface));
    }
    Surface.reset();
    Image.reset();
}

TImageNode* TImageList::FindNode(const PX8ImageName& name) const {
    const PX8ImageName lowered = LowerName(name);
    for (TKivNode* p = Next(nullptr); p != nullptr; p = Next(p)) {
        auto* node = dynamic_cast<TImageNode*>(p);
        if (node == nullptr) {
            // Any list member that is not a TImageNode stops the search with bad_cast instead of
            // being skipped.
            throw std::bad_cast();
        }
        if (node->Name == lowered) {
            return node;
        }
    }
    return nullptr;
}

TPX8Library::TPX8Library()
    : Images(std::make_unique<TImageList>()),
      Index(std::make_unique<std::map<std::string, int32_t>>()) {}

TPX8Library::~TPX8Library() {
    // Cells are nulled before Close so holders see a null pointer rather than one to a library
    // being torn down.
    for (TPX8Library** cell : References) {
        *cell = nullptr;
    }
    References.clear();
    Close();
}

void TPX8Library::Open(const std::string& fileName) {
    // Any earlier file is closed first, so a failed open never leaves the old images or palette
    // behind.
    Close();
    FileName = fileName;
    try {
        Stream = std::make_unique<TPX8FileStream>(fileName);
        ReadFile();
    } catch (...) {
        Close();
        throw;
    }
}

void TPX8Library::OpenStream(std::unique_ptr<TPX8Stream> stream, const std::string& fileName) {
    Close();
    FileName = fileName;
    try {
        Stream = std::move(stream);
        if (Stream == nullptr) {
            throw PX8Exception("Open: no stream");
        }
        ReadFile();
    } catch (...) {
        Close();
        throw;
    }
}

void TPX8Library::ValidatePX8FileHeader(const uint8_t (&header)[FileHeaderBytes]) {
    static constexpr uint8_t expected[FileHeaderBytes] = {'P', 'X', 8, 0, 2, 0};
    if (!std::equal(header, header + FileHeaderBytes, expected)) {
        throw PX8Exception("ValidatePX8FileHeader: header invalid");
    }
}

void TPX8Library::ReadFile() {
    const int64_t size = Stream->Size();
    uint8_t header[FileHeaderBytes] = {};
    // A file too short for the header has no valid header either.
    if (size < FileHeaderBytes) {
        throw PX8Exception("ValidatePX8FileHeader: header invalid");
    }
    Stream->Seek(0);
    Stream->ReadBuffer(header, sizeof header, "ValidatePX8FileHeader");
    ValidatePX8FileHeader(header);
    auto palette = std::make_unique<TPaletteBlock>();
    // The 1024-byte palette follows the 6-byte header, which is why records begin at
    // FirstRecordOffset, 6 + 1024 = 1030.
    Stream->ReadBuffer(palette->data(), palette->size(), "Open: reading the palette");
    FilePalette = std::move(palette);
    // The logical palette is built now, so a palette failure fails the open.
    GetHPal();
    // Record offsets are signed 32-bit values.
    if (size > std::numeric_limits<int32_t>::max()) {
        throw PX8Exception("Open: the file is larger than 2 GB");
    }
    FileSize = static_cast<int32_t>(size);
    BuildIndex();
}

void TPX8Library::BuildIndex() {
    try {
        Index->clear();
        int64_t pos = FirstRecordOffset;
        while (FileSize > pos) {
            const std::string where = "BuildIndex: image record at offset " + std::to_string(pos);
            if (FileSize - pos < static_cast<int64_t>(PX8RecordHeaderBytes)) {
                throw PX8Exception(where + " is cut short");
            }
            Stream->Seek(pos);
            // The name and the length are each read from the record start, hence the second Seek.
            const PX8ImageName name = TPX8Image::ReadRecordName(*Stream);
            Stream->Seek(pos);
            const uint32_t length = TPX8Image::RecordLength(*Stream);
            // Every record holds at least its table and one 3-byte header per segment; a shorter
            // length (0 included) would make the walk stand still or go back.
            const int64_t tableBytes = Stream->Position() - pos;
            const int64_t segments = (tableBytes - PX8RecordHeaderBytes) / 4;
            if (length < tableBytes + PX8SegmentHeaderBytes * segments) {
                throw PX8Exception(where + " has an invalid length " + std::to_string(length));
            }
            if (pos + length > FileSize) {
                throw PX8Exception(where + " runs past the end of the file");
            }
            Index->emplace(LowerNameString(name.str()), static_cast<int32_t>(pos));
            pos += length;
        }
    } catch (...) {
        // Closing here drops the stream and palette already read, so a bad index leaves no
        // half-open library.
        Close();
        throw;
    }
}

void TPX8Library::Close() {
    Stream.reset();
    // Clearing the list destroys every node, and each node's destructor hands its surface back
    // first.
    Images->Clear();
    Index->clear();
    FreePalette();
    FileName.clear();
    FileSize = 0;
}

void TPX8Library::FreePalette() {
    if (PaletteHandle != nullptr) {
        DeleteObject(PaletteHandle);
        PaletteHandle = nullptr;
    }
    FilePalette.reset();
}

int32_t TPX8Library::ImageOffset(const PX8ImageName& name) const {
    if (Index == nullptr) {
        throw PX8Exception("ImageOffset: no library loaded");
    }
    const auto found = Index->find(LowerNameString(name.str()));
    // 0 can stand for a missing name because no record starts before FirstRecordOffset.
    return found == Index->end() ? 0 : found->second;
}

void TPX8Library::CheckImage(const PX8ImageName& name) const {
    if (!ImageExists(name)) {
        throw PX8Exception("Image \"" + name.str() + "\" does not exist");
    }
}

TImageNode* TPX8Library::CreateImage(const PX8ImageName& name, uint16_t width, uint16_t height) {
    auto node = std::make_unique<TImageNode>(name);
    node->Image = std::make_unique<TPX8Image>();
    node->Image->Initialize(name, width, height);
    // The creator holds one use: a LoadImage and ReleaseImage of the same name by someone else
    // (a record of that name in the file finds this node) must not destroy it under its creator.
    node->Uses = 1;
    // The list now holds the node; it is destroyed by a ReleaseImage that brings Uses to 0, or by
    // Close.
    Images->Add(node.get());
    return node.release();
}

TImageNode* TPX8Library::LoadImage(const PX8ImageName& name) {
    TImageNode* found = Images->FindNode(name);
    if (found == nullptr) {
        // An unknown name raises here, before anything is allocated.
        CheckImage(name);
        auto node = std::make_unique<TImageNode>(name);
        Stream->Seek(ImageOffset(name));
        node->Image = std::make_unique<TPX8Image>();
        // The node joins the list only after loading and decoding succeed; if either raises, the
        // unique_ptr frees it and the list is unchanged.
        node->Image->LoadFromStream(*Stream);
        node->Image->DecodeAll();
        Images->Add(node.get());
        found = node.release();
    }
    // Both paths count the caller's use, so a fresh node starts at 1.
    ++found->Uses;
    return found;
}

TPX8ImageData* TPX8Library::GetImageData(TImageNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    if (node->Surface == nullptr) {
        node->Surface = node->Image->CreateImageData(&DisplayBitmapInfo);
    }
    return node->Surface.get();
}

void TPX8Library::ReleaseImage(TImageNode* node) {
    if (node == nullptr) {
        return;
    }
    // Uses never goes below 0, so releasing a node already at 0 deletes it at once.
    if (node->Uses > 0) {
        --node->Uses;
    }
    if (node->Uses == 0) {
        // The node is unlinked before deletion so the list never holds a freed node; one not in
        // the list is deleted all the same.
        if (Images->Contains(node)) {
            Images->Remove(node);
        }
        delete node;
    }
}

HPALETTE TPX8Library::GetHPal() {
    if (PaletteHandle != nullptr) {
        return PaletteHandle;
    }
    if (FilePalette == nullptr) {
        throw PX8Exception("GetHPal: global palette unavailable");
    }
    HDC dc = GetDC(nullptr);
    auto record = std::make_unique<LOGPALETTE>();
    try {
        const bool isStatic = GetSystemPaletteUse(dc) == SYSPAL_STATIC;
        record->palVersion = 0x300;
        record->palNumEntries = 256;
        GetSystemPaletteEntries(dc, 0, 256, record->palPalEntry);
        // With a static system palette the device reports how many colours it reserves; otherwise
        // reserved is 2, so half is 1 and only entries 0 and 255 stay outside the file's colours.
        const int32_t reserved = isStatic ? GetDeviceCaps(dc, NUMCOLORS) : 2;
        // A true-colour screen answers -1 and so reserves nothing; an odd or absurd answer
        // must not index outside the 256 entries.
        const int32_t half = std::clamp(reserved / 2, 0, 128);
        const TPaletteBlock& file = *FilePalette;
        // Example: a static palette with 20 reserved colours gives half 10, so entries 10 to 245
        // come from the file and 0-9 and 246-255 keep the system colours read above.
        for (int32_t i = half; i <= 255 - half; ++i) {
            PALETTEENTRY& e = record->palPalEntry[i];
            // File entries are 4 bytes each in blue, green, red order; the fourth byte is not
            // read.
            e.peBlue = file[4 * i];
            e.peGreen = file[4 * i + 1];
            e.peRed = file[4 * i + 2];
            e.peFlags = PC_NOCOLLAPSE;
        }
        if (isStatic) {
            for (int32_t i = 0; i < half; ++i) {
                record->palPalEntry[i].peFlags = 0;
                record->palPalEntry[255 - i].peFlags = 0;
            }
        } else {
            // Without a static palette the two end entries are forced to black and white.
            record->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
            record->palPalEntry[255] = PALETTEENTRY{255, 255, 255, 0};
        }
        PaletteHandle = CreatePalette(record.get());
        if (PaletteHandle == nullptr) {
            throw PX8Exception("GetHPal: CreatePalette failed");
        }
    } catch (...) {
        ReleaseDC(nullptr, dc);
        throw;
    }
    ReleaseDC(nullptr, dc);
    return PaletteHandle;
}

void TPX8Library::AddReference(TPX8Library** cell) {
    // Only a cell that currently points at this library is registered; adding a cell twice lists
    // it twice, and RemoveReference drops one copy per call.
    if (cell != nullptr && *cell == this) {
        References.push_back(cell);
    }
}

void TPX8Library::RemoveReference(TPX8Library** cell) {
    const auto found = std::find(References.begin(), References.end(), cell);
    if (found != References.end()) {
        References.erase(found);
    }
}
