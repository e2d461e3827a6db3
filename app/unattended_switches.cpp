/*
 * Scans an argument string for the switches that decide an unattended start-up, splitting tokens
 * on blanks outside double quotes. ArgumentsOf first strips the program name from a full command
 * line. Matching is ASCII case-insensitive, and the scan stops at /D=.
 */
#include "app/unattended_switches.h"

namespace {

bool is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

bool same_ascii(const std::wstring& text, std::size_t at, const wchar_t* name)
{
    for (; *name; ++name, ++at) {
        if (at >= text.size())
            return false;
        wchar_t c = text[at];
        // Only a to z is folded to upper case, so `name` must be given in upper case.
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        if (c != *name)
            return false;
    }
    return true;
}

} // namespace

UnattendedSwitches ReadUnattendedSwitches(const std::wstring& arguments)
{
    UnattendedSwitches found;
    std::size_t at = 0;
    for (;;) {
        while (at < arguments.size() && is_blank(arguments[at]))
            ++at;
        // The folder of /D= may hold anything, "/S" included.
        if (at == arguments.size() || same_ascii(arguments, at, L"/D="))
            break;
        std::wstring token;
        bool quoted = false;
        // Quotes toggle whether blanks split and are dropped, so /LOG="C:\a b.txt" gives the token
        // /LOG=C:\a b.txt.
        for (; at < arguments.size() && (quoted || !is_blank(arguments[at])); ++at) {
            if (arguments[at] == L'"')
                quoted = !quoted;
            else
                token += arguments[at];
        }
        // The exact lengths keep /SILENT or /Sx from counting as /S; /LOG= and /TRACE= need a
        // value, and a later one replaces an earlier one.
        if ((token.size() == 2 && same_ascii(token, 0, L"/S")) || (token.size() == 8 && same_ascii(token, 0, L"/PASSIVE")))
            found.unattended = true;
        else if (token.size() > 5 && same_ascii(token, 0, L"/LOG="))
            found.logFile = token.substr(5);
        else if (token.size() > 7 && same_ascii(token, 0, L"/TRACE="))
            found.traceFile = token.substr(7);
    }
    return found;
}

std::wstring ArgumentsOf(const wchar_t* commandLine)
{
    if (!commandLine)
        return {};
    const std::wstring line = commandLine;
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        const std::size_t close = line.find(L'"', 1);
        // An unclosed quote makes the whole line the program name, leaving no arguments.
        at = close == std::wstring::npos ? line.size() : close + 1;
    } else {
        while (at < line.size() && !is_blank(line[at]))
            ++at;
    }
    while (at < line.size() && is_blank(line[at]))
        ++at;
    return line.substr(at);
}
