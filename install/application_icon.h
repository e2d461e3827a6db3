#pragma once
#include <windows.h>

// The application icon at the size that the system metrics (SM_CXICON and SM_CYICON, or the
// small ones) give for the display scale, from the icon's own image of that size when it has
// one; null when it cannot be loaded. The caller owns it (DestroyIcon): not shared, since the
// loader's cache may answer a shared load with the first size it loaded.
HICON LoadApplicationIcon(int widthMetric, int heightMetric);
