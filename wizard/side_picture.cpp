#include "wizard/side_picture.h"

#include <utility>

#include "resources/resource_ids.h"
#include "support/cover_bitmap.h"
#include "support/display_scale.h"

namespace {

// The scales make_images.py draws the picture for, and its resource at each.
constexpr int scales[] = {100, 125, 150, 175, 200, 250};
constexpr UINT pictures[] = {IDB_SIDE_PICTURE,     IDB_SIDE_PICTURE_125, IDB_SIDE_PICTURE_150,
                             IDB_SIDE_PICTURE_175, IDB_SIDE_PICTURE_200, IDB_SIDE_PICTURE_250};
static_assert(sizeof scales / sizeof scales[0] == sizeof pictures / sizeof pictures[0]);

} // namespace

UINT SidePictureFor(int dpi)
{
    return pictures[tal::nearest_scale(dpi, scales)];
}

tal::unique_hbitmap ShowSidePicture(HWND picture, int dpi)
{
    RECT area{};
    if (!picture || !::GetClientRect(picture, &area) || area.right <= 0 || area.bottom <= 0)
        return tal::unique_hbitmap();
    // A device bitmap: the pictures are run-length encoded, which a DIB section cannot hold.
    tal::unique_hbitmap drawn(static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(SidePictureFor(dpi)), IMAGE_BITMAP, 0, 0, 0)));
    if (!drawn)
        return drawn;
    BITMAP size{};
    if (!::GetObjectW(drawn.get(), sizeof size, &size))
        return tal::unique_hbitmap();
    // The dialog's font decides the panel's size, and no font grows exactly with the scale:
    // the nearest picture is scaled the last few percent, once, with a smoothing filter.
    tal::unique_hbitmap shown = size.bmWidth == area.right && size.bmHeight == area.bottom
                                    ? std::move(drawn)
                                    : tal::cover_bitmap(drawn.get(), area.right, area.bottom);
    if (!shown)
        return shown;
    // The control hands back the template's picture, which it loaded and nobody else owns.
    const tal::unique_hbitmap previous(reinterpret_cast<HBITMAP>(
        ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown.get()))));
    ::InvalidateRect(picture, nullptr, FALSE);
    return shown;
}
