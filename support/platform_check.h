#pragma once
// The checks that the start-up runs during static initialisation, before the application
// object exists. They only judge: the application decides how a refusal ends the process.
#include <windows.h>

namespace tal {

enum class version_verdict { accepted, incompatible, version_query_failed, unknown_version };

version_verdict judge_windows_version(bool sse2, bool version_known, DWORD major, DWORD minor, WORD service_pack);

// The text shown for a refusal (empty for accepted).
const wchar_t* version_verdict_text(version_verdict verdict);

// This machine's verdict: processors without SSE2 and Windows XP before SP3 or Server 2003
// before SP2 are refused.
version_verdict check_windows_version();

// True when the text conversion facilities that the installer uses can be set up.
bool check_locale_initialization();

// The text and style of the box of a failed locale check.
inline constexpr const wchar_t* locale_failure_text = L"Initialization Error";
inline constexpr UINT locale_failure_style = MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND;
// The style of the box of a refused system.
inline constexpr UINT version_refusal_style = MB_ICONERROR;

// True when the C runtime has answered its locale query with `runtime_locale` and a short text
// goes through `code_page` to UTF-16 and back unchanged.
bool text_conversion_works(const wchar_t* runtime_locale, UINT code_page);
} // namespace tal
