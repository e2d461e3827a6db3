#include "support/display_scale.h"

#include <cstdlib>

#include "support/text_width.h"

namespace tal {

int window_dpi(HWND window) noexcept
{
    // Windows 10 1607 and later; the installer still starts on XP, so it is looked up.
    using get_dpi_for_window = UINT(WINAPI*)(HWND);
    if (const HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
        const auto get = reinterpret_cast<get_dpi_for_window>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
        if (get) {
            if (const UINT dpi = get(window))
                return static_cast<int>(dpi);
        }
    }
    const window_dc screen(nullptr, nullptr);
    const int dpi = screen.get() ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? dpi : default_dpi;
}

std::size_t nearest_scale(int dpi, const int* percents, std::size_t count) noexcept
{
    // Compared in hundredths of a DPI to stay in integers: a scale of p % is p * 96 / 100 DPI.
    const long wanted = static_cast<long>(dpi) * 100;
    std::size_t best = 0;
    long best_distance = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const long distance = std::labs(static_cast<long>(percents[i]) * default_dpi - wanted);
        if (best_distance < 0 || distance < best_distance
            || (distance == best_distance && percents[i] > percents[best])) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

} // namespace tal
