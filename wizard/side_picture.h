#pragma once
// The frame's side picture at the display scale the wizard runs at.
#include <windows.h>

#include "holders/handles.h"

// The bitmap resource drawn for the display scale nearest `dpi`.
UINT SidePictureFor(int dpi);

// Makes the picture control `picture` (a static SS_BITMAP | SS_REALSIZECONTROL) show the side
// picture drawn for `dpi`, scaled once to the control's present size when it is not exactly
// that size. The control keeps showing the returned bitmap, which must outlive it; null when
// none could be made, and the template's picture then stays.
tal::unique_hbitmap ShowSidePicture(HWND picture, int dpi);
