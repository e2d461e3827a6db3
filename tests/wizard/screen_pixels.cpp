/*
 * Draws into an off-screen 24-bit DIB section and reads it back as 0xRRGGBB pixels. capture_screen
 * and draw_icon each hand draw_pixels a callback that paints the memory DC, so a screen capture
 * and an icon drawn off-screen become comparable grids. contains_pixels then searches one grid for
 * another, position by position.
 */
#include "screen_pixels.h"

namespace test {
namespace {

// The 24-bit top-down pixels of a DIB section of width x height, after `draw` painted it.
template <class Draw>
pixel_grid draw_pixels(int width, int height, Draw draw)
{
    pixel_grid grid(width, height);
    // A zero or negative size, such as an empty capture rectangle, gives the empty default grid.
    if (width <= 0 || height <= 0)
        return pixel_grid();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores row 0 first, so row y begins at y * stride below.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    const HDC memory = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    // The GdiFlush after the callback makes sure batched drawing has reached `bits` before they
    // are read.
    draw(memory);
    ::GdiFlush();
    // DIB rows are padded to 4 bytes: a width of 5 takes 15 bytes, rounded up to 16.
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    const auto* bytes = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = bytes + y * stride + x * 3;
            // The DIB stores each pixel as blue, green, red; this rebuilds 0xRRGGBB.
            grid.at(x, y) = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return grid;
}

} // namespace

pixel_grid capture_screen(const RECT& area)
{
    const HDC screen = ::GetDC(nullptr);
    pixel_grid grid = draw_pixels(area.right - area.left, area.bottom - area.top, [&](HDC memory) {
        ::BitBlt(memory, 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left, area.top, SRCCOPY);
    });
    ::ReleaseDC(nullptr, screen);
    return grid;
}

pixel_grid draw_icon(HICON icon, int width, int height, std::uint32_t background)
{
    return draw_pixels(width, height, [&](HDC memory) {
        const RECT all{0, 0, width, height};
        // The background is filled first, so the icon's transparent pixels show it.
        const HBRUSH brush = ::CreateSolidBrush(RGB(background >> 16, (background >> 8) & 0xFF, background & 0xFF));
        ::FillRect(memory, &all, brush);
        ::DeleteObject(brush);
        ::DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    });
}

bool contains_pixels(const pixel_grid& haystack, const pixel_grid& needle)
{
    // An empty needle is never found.
    if (needle.width() == 0 || needle.height() == 0)
        return false;
    // A needle larger than the haystack leaves both loops empty, so the result is false.
    for (int top = 0; top + needle.height() <= haystack.height(); ++top) {
        for (int left = 0; left + needle.width() <= haystack.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < needle.height(); ++y) {
                for (int x = 0; same && x < needle.width(); ++x)
                    same = haystack.at(left + x, top + y) == needle.at(x, y);
            }
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace test
