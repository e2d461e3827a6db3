// The pictures as the built installer carries them: each drawn for every display scale it is
// shown at, and the side picture the wizard takes at each scale.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "holders/handles.h"
#include "resources/resource_ids.h"
#include "wizard/side_picture.h"
#include "wizard_driver.h"

namespace {

#pragma pack(push, 2)
// An icon group resource: a header, then one entry per image.
struct icon_group_entry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
struct icon_group {
    WORD reserved, type, count;
    icon_group_entry entries[1];
};
#pragma pack(pop)

using size_set = std::set<std::pair<int, int>>;

class Images : public ::testing::Test {
protected:
    const void* resource(int id, LPCWSTR type) const
    {
        const HRSRC found = ::FindResourceW(installer_.get(), MAKEINTRESOURCEW(id), type);
        const HGLOBAL loaded = found ? ::LoadResource(installer_.get(), found) : nullptr;
        return loaded ? ::LockResource(loaded) : nullptr;
    }
    // The sizes of the images of icon `id` (256 is written 0 in the group).
    size_set icon_sizes(int id) const
    {
        size_set sizes;
        const auto* group = static_cast<const icon_group*>(resource(id, RT_GROUP_ICON));
        if (!group)
            return sizes;
        for (WORD i = 0; i < group->count; ++i) {
            const icon_group_entry& e = group->entries[i];
            sizes.insert({e.width ? e.width : 256, e.height ? e.height : 256});
        }
        return sizes;
    }
    SIZE bitmap_size(int id) const
    {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(resource(id, RT_BITMAP));
        return header ? SIZE{header->biWidth, header->biHeight} : SIZE{0, 0};
    }

    tal::unique_hmodule installer_{::LoadLibraryExW(test::installer_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
};

TEST_F(Images, TheApplicationIconHasAnImageForEverySizeTheSystemAsks)
{
    ASSERT_TRUE(installer_);
    // The title bar's small and big icons from 100 % to 200 %, and the shell's large views.
    const size_set expected{{16, 16}, {20, 20}, {24, 24}, {32, 32}, {40, 40}, {48, 48}, {64, 64}, {256, 256}};
    EXPECT_EQ(icon_sizes(IDI_APPLICATION_ICON), expected);
}

TEST_F(Images, EveryFlagHasAnImageForEveryScale)
{
    ASSERT_TRUE(installer_);
    // 16 by 12 at 100 %, 125 %, 150 %, 175 %, 200 % and 250 %.
    const size_set expected{{16, 12}, {20, 15}, {24, 18}, {28, 21}, {32, 24}, {40, 30}};
    for (int flag = IDI_FIRST_FLAG; flag <= IDI_LAST_FLAG; ++flag)
        EXPECT_EQ(icon_sizes(flag), expected) << flag;
}

TEST_F(Images, TheSidePictureOfEachScaleIsDrawnAtThatScale)
{
    ASSERT_TRUE(installer_);
    const struct {
        int dpi;
        int percent;
        int picture;
    } cases[] = {
        {96, 100, IDB_SIDE_PICTURE},      {120, 125, IDB_SIDE_PICTURE_125}, {144, 150, IDB_SIDE_PICTURE_150},
        {168, 175, IDB_SIDE_PICTURE_175}, {192, 200, IDB_SIDE_PICTURE_200}, {240, 250, IDB_SIDE_PICTURE_250},
        {110, 125, IDB_SIDE_PICTURE_125}, {216, 250, IDB_SIDE_PICTURE_250}, {288, 250, IDB_SIDE_PICTURE_250},
    };
    const SIZE base = bitmap_size(IDB_SIDE_PICTURE);
    ASSERT_GT(base.cx, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(SidePictureFor(c.dpi), static_cast<UINT>(c.picture)) << c.dpi << " DPI";
        const SIZE size = bitmap_size(c.picture);
        // Drawn at the scale's size, to the pixel, with the 100 % picture's proportions.
        EXPECT_NEAR(size.cx, base.cx * c.percent / 100.0, 0.5) << c.picture;
        EXPECT_NEAR(size.cy, base.cy * c.percent / 100.0, 0.5) << c.picture;
    }
}

} // namespace
