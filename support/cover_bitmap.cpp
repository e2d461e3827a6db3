/*
 * Scales a bitmap to fill a given size without distorting it. cover_source_rect picks the centred
 * part of the source whose proportions match the target, and cover_bitmap copies that part into a
 * new 24-bit DIB section with one HALFTONE StretchBlt. selected_bitmap gives each bitmap its own
 * memory DC for that copy. It puts the DC's old object back before deleting the DC, so neither
 * bitmap is left selected once cover_bitmap returns.
 */
#include "support/cover_bitmap.h"

namespace tal {
namespace {

// A memory DC with one bitmap selected; both put back and released when it ends.
class selected_bitmap {
public:
    selected_bitmap(HDC dc, HBITMAP bitmap) noexcept
        : dc_(::CreateCompatibleDC(dc)), old_(dc_ ? ::SelectObject(dc_, bitmap) : nullptr)
    {
    }
    ~selected_bitmap()
    {
        if (!dc_)
            return;
        if (old_)
            ::SelectObject(dc_, old_);
        ::DeleteDC(dc_);
    }
    selected_bitmap(const selected_bitmap&) = delete;
    selected_bitmap& operator=(const selected_bitmap&) = delete;

    // Null when the DC could not be made or the bitmap could not be selected, so callers need to
    // test only this.
    HDC get() const noexcept { return old_ ? dc_ : nullptr; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace

RECT cover_source_rect(int source_width, int source_height, int width, int height) noexcept
{
    RECT r{0, 0, source_width, source_height};
    // Empty or negative sizes give back the whole source unchanged.
    if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0)
        return r;
    // Compare source_width / source_height with width / height without rounding.
    const long long wide = static_cast<long long>(source_width) * height;
    const long long tall = static_cast<long long>(width) * source_height;
    // A 400x200 source for a 100x100 area gives wide 40000 and tall 20000. So used =
    // (200*100+50)/100 = 200 columns, left = 100 and right = 300. The half-divisor rounds to
    // nearest.
    if (wide > tall) {
        const int used = static_cast<int>((static_cast<long long>(source_height) * width + height / 2) / height);
        r.left = (source_width - used) / 2;
        r.right = r.left + used;
    } else if (tall > wide) {
        const int used = static_cast<int>((static_cast<long long>(source_width) * height + width / 2) / width);
        r.top = (source_height - used) / 2;
        r.bottom = r.top + used;
    }
    return r;
}

unique_hbitmap cover_bitmap(HBITMAP source, int width, int height) noexcept
{
    BITMAP info{};
    if (!::GetObjectW(source, sizeof info, &info) || width <= 0 || height <= 0)
        return unique_hbitmap();
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    unique_hbitmap result(::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!result)
        return result;
    // A null DC makes both memory DCs compatible with the screen.
    const selected_bitmap from(nullptr, source);
    const selected_bitmap to(nullptr, result.get());
    if (!from.get() || !to.get())
        return unique_hbitmap();
    const RECT part = cover_source_rect(info.bmWidth, info.bmHeight, width, height);
    // HALFTONE averages the source pixels under each target pixel; the brush origin must be
    // set again after choosing it.
    ::SetStretchBltMode(to.get(), HALFTONE);
    ::SetBrushOrgEx(to.get(), 0, 0, nullptr);
    if (!::StretchBlt(to.get(), 0, 0, width, height, from.get(), part.left, part.top, part.right - part.left,
                      part.bottom - part.top, SRCCOPY))
        return unique_hbitmap();
    ::GdiFlush();
    // The GdiFlush above makes sure the batched drawing has reached the DIB's bits before the
    // caller reads them.
    return result;
}

} // namespace tal
