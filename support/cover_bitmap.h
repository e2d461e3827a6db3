#pragma once
// A picture made to fill an area of another size.
#include <windows.h>

#include "holders/handles.h"

namespace tal {

// The part of a source_width x source_height picture that, scaled to width x height with its
// proportions kept, covers the whole area: the picture's excess is cut evenly from both sides.
RECT cover_source_rect(int source_width, int source_height, int width, int height) noexcept;

// A 24-bit copy of `source` of exactly width x height pixels: its cover_source_rect scaled
// once with GDI's smoothing (HALFTONE) filter. Null on failure, with GetLastError's code.
unique_hbitmap cover_bitmap(HBITMAP source, int width, int height) noexcept;

} // namespace tal
