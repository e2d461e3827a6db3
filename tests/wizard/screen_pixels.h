#pragma once
// Pixels a test compares: what the screen shows of another program's window, and what an icon
// looks like at a given size.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace test {

// A rectangle of 0xRRGGBB pixels, row by row from the top.
class pixel_grid {
public:
    pixel_grid() = default;
    pixel_grid(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
    std::uint32_t& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// What the screen shows in `area` (screen coordinates).
pixel_grid capture_screen(const RECT& area);
inline constexpr std::uint32_t white = 0xFFFFFF;

// `icon` drawn at width x height over `background` (0xRRGGBB).
pixel_grid draw_icon(HICON icon, int width, int height, std::uint32_t background = white);
// Whether `needle` appears in `haystack`, pixel for pixel.
bool contains_pixels(const pixel_grid& haystack, const pixel_grid& needle);

} // namespace test
