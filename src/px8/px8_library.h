// TPX8Library, TImageNode and TImageList: the open sprite file, its name index and its loaded
// images.
#pragma once

#include "foundation/kiv_list.h"
#include "platform/display_services.h"
#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_image_data.h"
#include "px8/px8_image_name.h"
#include "px8/px8_stream.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One image handed out by the library, shared by every LoadImage of its name and counted in Uses.
class TImageNode : public TKivNode {
public:
    explicit TImageNode(const PX8ImageName& name);
    // The surface goes back to its image before the image itself is destroyed.
    ~TImageNode() override;

    PX8ImageName Name;
    int32_t Uses = 0;
    std::unique_ptr<TPX8ImageData> Surface;
    std::unique_ptr<TPX8Image> Image;
};

class TImageList : public TKivList {
public:
    // The first node whose name equals LowerName(name).
    TImageNode* FindNode(const PX8ImageName& name) const;
};

class TPX8Library {
public:
    using TPaletteBlock = std::array<uint8_t, 1024>;
    static constexpr int32_t FileHeaderBytes = 6;
    static constexpr int32_t FirstRecordOffset = 1030;

    TPX8Library();
    // Clears every registered reference cell, then closes.
    virtual ~TPX8Library();
    TPX8Library(const TPX8Library&) = delete;
    TPX8Library& operator=(const TPX8Library&) = delete;

    // Opens a library file read-only; on any failure the library is left closed.
    void Open(const std::string& fileName);
    // The same from a stream already at hand (a file image in memory); fileName is only recorded.
    void OpenStream(std::unique_ptr<TPX8Stream> stream, const std::string& fileName);
    // Forgets the file: every image node is destroyed, whatever its use count.
    void Close();

    // File offset of the named record, 0 when there is none.
    int32_t ImageOffset(const PX8ImageName& name) const;
    bool ImageExists(const PX8ImageName& name) const { return ImageOffset(name) > 0; }
    void CheckImage(const PX8ImageName& name) const;

    // A blank image not taken from the file, with one use held by the caller; destroyed by its
    // first ReleaseImage unless someone has loaded it by name meanwhile.
    TImageNode* CreateImage(const PX8ImageName& name, uint16_t width, uint16_t height);
    // Loads and decodes the named image the first time; later calls share the node.
    TImageNode* LoadImage(const PX8ImageName& name);
    TImageNode* LoadImage(std::u16string_view name) { return LoadImage(NameFromUtf16(name)); }
    // The node's surface, made on first request; null when it cannot be made (a later call
    // tries again).
    TPX8ImageData* GetImageData(TImageNode* node);
    void ReleaseImage(TImageNode* node);

    // The logical palette, built once per opened file.
    HPALETTE GetHPal();

    // Registers a variable that refers to this library, so that it is set to null when the
    // library is destroyed; a variable that refers elsewhere is ignored.
    void AddReference(TPX8Library** cell);
    void RemoveReference(TPX8Library** cell);

    std::string FileName;
    std::unique_ptr<TImageList> Images;
    std::unique_ptr<TPaletteBlock> FilePalette;
    HPALETTE PaletteHandle = nullptr;
    // Lower-cased name to record offset; the first record of a name wins.
    std::unique_ptr<std::map<std::string, int32_t>> Index;
    std::unique_ptr<TPX8Stream> Stream;
    int32_t FileSize = 0;
    std::vector<TPX8Library**> References;

private:
    static void ValidatePX8FileHeader(const uint8_t (&header)[FileHeaderBytes]);
    void ReadFile();
    void BuildIndex();
    void FreePalette();
};
