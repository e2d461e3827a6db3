// The display scale: which of a few pictures' scales a DPI takes, and how a picture is made to
// fill an area of another size.
#include <windows.h>

#include <gtest/gtest.h>

#include "holders/handles.h"
#include "support/cover_bitmap.h"
#include "support/display_scale.h"

namespace {

constexpr int picture_scales[] = {100, 125, 150, 175, 200, 250};

TEST(DisplayScale, NearestScaleOfADpi)
{
    const struct {
        int dpi;
        int percent;
    } cases[] = {
        {96, 100},  {120, 125}, {144, 150}, {168, 175}, {192, 200}, {240, 250}, // Windows' own scales
        {72, 100},  {107, 100}, {110, 125}, {108, 125},                         // 108 is halfway: the larger
        {132, 150}, {180, 200}, {216, 250}, {288, 250}, {480, 250},             // 225 % and beyond
    };
    for (const auto& c : cases)
        EXPECT_EQ(picture_scales[tal::nearest_scale(c.dpi, picture_scales)], c.percent) << c.dpi << " DPI";
}

TEST(DisplayScale, SizesScaleWithTheDpi)
{
    EXPECT_EQ(tal::scale_to_dpi(16, 96), 16);
    EXPECT_EQ(tal::scale_to_dpi(16, 120), 20);
    EXPECT_EQ(tal::scale_to_dpi(12, 144), 18);
    EXPECT_EQ(tal::scale_to_dpi(12, 168), 21);
    EXPECT_EQ(tal::scale_to_dpi(30, 192), 60);
}

TEST(DisplayScale, AWindowTakesTheScreensDpi)
{
    // A process that is not DPI-aware draws at 96 DPI on Windows, and at the system's under Wine:
    // either way the DC of the screen says which.
    const HWND window = ::CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    const HDC screen = ::GetDC(nullptr);
    const int expected = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(tal::window_dpi(window), expected);
    ::DestroyWindow(window);
}

TEST(CoverBitmap, ThePartOfAPictureThatCoversAnArea)
{
    const struct {
        int source_width, source_height, width, height;
        RECT expected;
    } cases[] = {
        {88, 172, 88, 172, {0, 0, 88, 172}},     // the same size: all of it
        {88, 172, 176, 344, {0, 0, 88, 172}},    // the same proportions: all of it
        {88, 172, 102, 171, {0, 12, 88, 160}},   // a wider area: rows cut evenly above and below
        {132, 258, 145, 249, {0, 15, 132, 242}}, // the same at 150 %
        {88, 172, 80, 200, {9, 0, 78, 172}},     // a taller area: columns cut at both sides
        {88, 172, 0, 172, {0, 0, 88, 172}},      // nothing to cover: all of it
    };
    for (const auto& c : cases) {
        const RECT r = tal::cover_source_rect(c.source_width, c.source_height, c.width, c.height);
        EXPECT_TRUE(::EqualRect(&r, &c.expected))
            << c.source_width << "x" << c.source_height << " to " << c.width << "x" << c.height << ": " << r.left
            << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// A 24-bit picture of width x height whose left half is red and right half blue.
tal::unique_hbitmap two_colours(int width, int height)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    tal::unique_hbitmap bitmap(::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = static_cast<unsigned char*>(bits) + y * stride + x * 3;
            p[0] = x < width / 2 ? 0 : 255; // blue
            p[1] = 0;
            p[2] = x < width / 2 ? 255 : 0; // red
        }
    }
    return bitmap;
}

COLORREF pixel_of(HBITMAP bitmap, int x, int y)
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return colour;
}

TEST(CoverBitmap, FillsTheWholeAreaWithTheMiddleOfThePicture)
{
    // 8 by 2 pixels made to cover 8 by 8: the middle quarter of the columns, 2 red and 2 blue
    // (the outer columns of each colour are cut), grown to the whole area.
    const tal::unique_hbitmap source = two_colours(8, 2);
    ASSERT_TRUE(source);
    const tal::unique_hbitmap covered = tal::cover_bitmap(source.get(), 8, 8);
    ASSERT_TRUE(covered);
    BITMAP info{};
    ASSERT_TRUE(::GetObjectW(covered.get(), sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 8);
    EXPECT_EQ(info.bmHeight, 8);
    EXPECT_EQ(info.bmBitsPixel, 24);
    for (const int y : {0, 7}) {
        const COLORREF left = pixel_of(covered.get(), 0, y), right = pixel_of(covered.get(), 7, y);
        EXPECT_GT(GetRValue(left), GetBValue(left)) << y;
        EXPECT_GT(GetBValue(right), GetRValue(right)) << y;
    }
}

} // namespace
