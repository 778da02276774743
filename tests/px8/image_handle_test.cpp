// The image handle: one use per handle, given back when it goes, moved but never shared, and
// harmless after its library has gone.
#include "px8/image_handle.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"
#include "px8_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Fixture that writes a library file holding one 3 x 3 image "pieces", with every pixel at index
// 4, into a temporary directory, then opens it. Each test starts from a fresh library that holds
// no decoded image.
class ImageHandle : public ::testing::Test {
protected:
    void SetUp() override {
        TPX8FileWriter w;
        w.SetPalette(px8test::DistinctPalette());
        w.AddImage({"pieces", 3, 3, 0, false, std::vector<uint8_t>(9, 4)});
        const std::string file = Dir.File("lib.px8");
        w.SaveToFile(file);
        Lib = std::make_unique<TPX8Library>();
        Lib->Open(file);
    }
    // Declared before Lib, so Lib is destroyed first, while the file it opened is still in the
    // directory.
    px8test::TTempDir Dir;
    std::unique_ptr<TPX8Library> Lib;
};

TEST_F(ImageHandle, HoldsOneUseUntilItGoes) {
    {
        TImageHandle a = TImageHandle::Load(*Lib, PX8ImageName("pieces"));
        ASSERT_TRUE(a);
        EXPECT_EQ(*a.Data()->StartLine(0, 0), 4);
        {
            // The lookup ignores case: "PIECES" reaches the node "pieces" already holds, so the
            // use count rises to 2 and no second copy is decoded.
            TImageHandle b = TImageHandle::Load(*Lib, PX8ImageName("PIECES"));
            EXPECT_EQ(b.Node(), a.Node()) << "the decoded image is shared";
            EXPECT_EQ(a->Uses, 2);
        }
        EXPECT_EQ(a->Uses, 1);
    }
    // Once the last handle has gone, the node is freed and the library keeps no reference to it.
    EXPECT_EQ(Lib->Images->Count, 0);
    EXPECT_TRUE(Lib->References.empty());
}

TEST_F(ImageHandle, AMoveCarriesTheUseAndAssignmentGivesBackTheOldOne) {
    TImageHandle a = TImageHandle::Load(*Lib, PX8ImageName("pieces"));
    TImageNode* node = a.Node();
    // A move neither adds a use nor gives one back: a becomes empty and the single use now belongs
    // to b.
    TImageHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Node(), node);
    EXPECT_EQ(node->Uses, 1);

    TImageHandle c = TImageHandle::Create(*Lib, PX8ImageName("work"), 8, 8);
    EXPECT_EQ(Lib->Images->Count, 2);
    // Move assignment first gives back the image c held, taking the count from 2 to 1, then takes
    // over b's node.
    c = std::move(b); // the created image goes, the loaded one is now c's
    EXPECT_EQ(Lib->Images->Count, 1);
    EXPECT_EQ(c.Node(), node);
    // Self move assignment must neither give back nor drop the node it already holds.
    c = std::move(c);
    EXPECT_EQ(c.Node(), node) << "moving onto itself keeps the image";
    c.Reset();
    EXPECT_EQ(Lib->Images->Count, 0);
    EXPECT_TRUE(Lib->References.empty());
}

TEST_F(ImageHandle, ALibraryDestroyedFirstLeavesTheHandleEmpty) {
    TImageHandle a = TImageHandle::Load(*Lib, PX8ImageName("pieces"));
    Lib.reset(); // frees every node
    // The library's end empties the handle instead of leaving it pointing at a freed node.
    EXPECT_FALSE(a);
    EXPECT_EQ(a.Data(), nullptr);
    a.Reset(); // and its destructor: nothing is released twice
}

TEST_F(ImageHandle, AFailedLoadHoldsNothing) {
    // A load that throws must leave no node and no reference behind.
    EXPECT_ANY_THROW(TImageHandle::Load(*Lib, PX8ImageName("nosuch")));
    EXPECT_EQ(Lib->Images->Count, 0);
    EXPECT_TRUE(Lib->References.empty());
}

} // namespace
