/*
 * Decides at start-up whether this machine may run the installer: the processor must have SSE2,
 * the Windows version must be recent enough, and text must survive conversion through the ANSI
 * code page. Each check has a pure judging function that takes plain values, so tests can feed it
 * any case. The check_ functions query the live system and pass the answers to those judges.
 */
#include "support/platform_check.h"

#include <clocale>
#include <cstring>

namespace tal {
version_verdict judge_windows_version(bool sse2, bool version_known, DWORD major, DWORD minor, WORD service_pack)
{
    if (!sse2)
        return version_verdict::incompatible;
    if (!version_known)
        return version_verdict::version_query_failed;
    if (major != 5)
        return version_verdict::accepted; // Vista and every later major version
    if (minor == 1)
        return service_pack >= 3 ? version_verdict::accepted : version_verdict::incompatible;
    if (minor == 2)
        return service_pack >= 2 ? version_verdict::accepted : version_verdict::incompatible;
    return version_verdict::unknown_version;
}

// accepted, and any value outside the enumerators, give the empty string.
const wchar_t* version_verdict_text(version_verdict verdict)
{
    switch (verdict) {
    case version_verdict::incompatible:
        return L"This Version is not compatible with your Configuration.\n\n"
               L"Cette version n'est pas compatible avec votre configuration.\n\n"
               L"Diese Version ist nicht mit Ihrer Konfiguration kompatibel.";
    case version_verdict::version_query_failed: return L"GetVersionEx() failed";
    case version_verdict::unknown_version: return L"Unknown System Version";
    case version_verdict::accepted: break;
    }
    return L"";
}

version_verdict check_windows_version()
{
    const bool sse2 = ::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // The version is queried only when SSE2 is present. Otherwise the zeroed fields are passed on
    // unread, because judge_windows_version returns incompatible first.
    const bool known = sse2 && ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
    return judge_windows_version(sse2, known, version.dwMajorVersion, version.dwMinorVersion,
                                 version.wServicePackMajor);
}

// A null or empty locale string means the runtime's locale query gave nothing, so the check fails
// without converting anything.
bool text_conversion_works(const wchar_t* runtime_locale, UINT code_page)
{
    if (!runtime_locale || !*runtime_locale)
        return false;
    const char text[] = "Setup 7.05";
    wchar_t wide[sizeof text] = {};
    char back[sizeof text] = {};
    // The length of -1 includes the terminator, so a full conversion reports 11: the 10 characters
    // plus NUL, which is sizeof text. MB_ERR_INVALID_CHARS makes any byte the code page cannot map
    // fail the call. The round trip must then give back the same count and the same bytes.
    const int length = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, -1, wide, sizeof text);
    return length == static_cast<int>(sizeof text)
           && ::WideCharToMultiByte(code_page, 0, wide, -1, back, sizeof back, nullptr, nullptr) == length
           && std::strcmp(back, text) == 0;
}

bool check_locale_initialization()
{
    // What the installer converts text with: the C runtime's locale and the ANSI code page.
    return text_conversion_works(::_wsetlocale(LC_ALL, nullptr), CP_ACP);
}

} // namespace tal
