/*
 * Loads the application icon from this executable's resources at the size two system metrics give,
 * without LR_SHARED, so the caller destroys it.
 */
#include "install/application_icon.h"

#include "resources/resource_ids.h"

HICON LoadApplicationIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON),
                                           IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                           ::GetSystemMetrics(heightMetric), 0));
}
