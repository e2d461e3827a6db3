#include "real_keys.h"

#include <cctype>
#include <stdexcept>

namespace test {
namespace {

// The xdotool program, a Unix path that Wine reaches through its Z: drive.
std::wstring xdotool_path()
{
    std::wstring path = L"Z:" XDOTOOL_PATH;
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}

// Runs xdotool with `arguments` and waits until it has sent every key: Wine starts a Unix
// process without a handle to wait on, so xdotool ends by creating a marker file. Without the
// wait, a key of the next run could come before a modifier of this one is released.
void run_xdotool(const std::wstring& arguments)
{
    const std::wstring program = xdotool_path();
    if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("xdotool is missing: " XDOTOOL_PATH_NARROW);
    static int runs = 0;
    const std::wstring marker = L"/tmp/vantrel-keys-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                + std::to_wstring(++runs);
    std::wstring marker_path = L"Z:" + marker;
    for (wchar_t& c : marker_path) {
        if (c == L'/')
            c = L'\\';
    }
    ::DeleteFileW(marker_path.c_str());
    std::wstring command = L"xdotool " + arguments + L" exec --sync touch " + marker;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info))
        throw std::runtime_error("xdotool cannot be started");
    // A Unix process comes without handles; a Windows one would have them.
    if (info.hThread)
        ::CloseHandle(info.hThread);
    if (info.hProcess)
        ::CloseHandle(info.hProcess);
    for (int i = 0; i < 200 && ::GetFileAttributesW(marker_path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        ::Sleep(25);
    if (!::DeleteFileW(marker_path.c_str()))
        throw std::runtime_error("xdotool did not finish within 5 s");
}

std::wstring widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

void press_keys(const std::string& keys)
{
    run_xdotool(L"key --delay 60 " + widen(keys));
}

void type_text(const std::string& text)
{
    // Key by key: xdotool's own typing takes every later argument as more text.
    std::string keys;
    for (const char c : text) {
        if (!keys.empty())
            keys += ' ';
        switch (c) {
        case ' ': keys += "space"; break;
        case '\\': keys += "backslash"; break;
        case ':': keys += "colon"; break;
        case '.': keys += "period"; break;
        default:
            if (!std::isalnum(static_cast<unsigned char>(c)))
                throw std::invalid_argument("no key name for a character of the text");
            keys += c;
        }
    }
    press_keys(keys);
}

HWND focused_window(HWND frame)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(frame, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

bool wait_focus(HWND frame, HWND control)
{
    for (int i = 0; i < 100; ++i) {
        const HWND focus = focused_window(frame);
        if (control && focus && (focus == control || ::IsChild(control, focus)))
            return true;
        ::Sleep(50);
    }
    return false;
}

} // namespace test
