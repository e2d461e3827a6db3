#pragma once
// The display scale the process draws at, and what it means for pictures made for a few scales.
#include <windows.h>

#include <cstddef>

namespace tal {

// The resolution that 100 % display scale stands for.
inline constexpr int default_dpi = 96;

// The DPI at which the process draws `window`: GetDpiForWindow where the system has it, else
// the screen's LOGPIXELSX (the system DPI, for a DPI-aware process); 96 when neither answers.
int window_dpi(HWND window) noexcept;

// `value` pixels at 100 %, at `dpi`.
inline int scale_to_dpi(int value, int dpi) noexcept
{
    return ::MulDiv(value, dpi, default_dpi);
}

// The index in `percents` (count > 0) of the scale nearest `dpi`; of two as near, the larger,
// so that a picture is made smaller rather than larger.
std::size_t nearest_scale(int dpi, const int* percents, std::size_t count) noexcept;

template <std::size_t N>
std::size_t nearest_scale(int dpi, const int (&percents)[N]) noexcept
{
    return nearest_scale(dpi, percents, N);
}

} // namespace tal
