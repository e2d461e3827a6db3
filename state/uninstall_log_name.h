#pragma once
// The uninstall log's file name, beside the uninstaller: the run writes it there, the next
// installer and the uninstaller look for it there.
inline constexpr wchar_t uninstall_log_name[] = L"Uninstall.ulog";
