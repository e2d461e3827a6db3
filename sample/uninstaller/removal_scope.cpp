/*
 * Decides which logged paths the uninstaller may remove. product_roots builds the scope roots from
 * the installation folder, the product's data folders, the logged Start-menu folder and the
 * desktop shortcuts, and it reports the logged folders it will not use. check_removal then tests
 * each path against those roots with state::decide_scope and rejects any path whose checked
 * elements include a link. same_folder and is_above also go through decide_scope with a single
 * root and same_name, so folder comparisons follow the same rules as the removal check.
 */
#include "removal_scope.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "support/shell_folder.h"

namespace uninstaller {
namespace {

// The product's folders below <CommonData> and <UserData>.
constexpr const wchar_t* data_folders[] = {L"Marrowin\\Vantrel", L"Marrowin\\Textures\\Vantrel"};
constexpr const wchar_t* product_name = L"Vantrel ";

std::wstring below(const std::wstring& folder, const std::wstring& name)
{
    return folder + L"\\" + name;
}

bool is_below(const std::wstring& path, const std::wstring& folder, const state::same_name_test& same)
{
    // An empty folder, such as a shell folder that could not be had, holds nothing.
    if (folder.empty())
        return false;
    // With the folder as its own anchor, only what lies strictly below it has elements to check.
    const state::scope_decision decision = state::decide_scope(path, {{folder, folder, L""}}, same);
    return decision.verdict == state::scope_verdict::inside && !decision.checked.empty();
}

} // namespace

std::vector<state::scope_root> product_roots(const std::wstring& install_folder, const system_folders& system,
                                             const logged_folders& logged,
                                             const std::function<void(const std::wstring&)>& report,
                                             const state::same_name_test& same)
{
    std::vector<state::scope_root> roots;
    // The installed folders, from the drive down, were created for the product.
    const std::wstring drive = install_folder.size() >= 3 && install_folder[1] == L':' ? install_folder.substr(0, 3) : L"";
    roots.push_back({install_folder, install_folder, drive});
    // The logged installation folder is only compared and never added as a root; the folder passed
    // in is what counts, and a logged folder outside it is reported.
    if (!logged.install_folder.empty()
        && state::decide_scope(logged.install_folder, {{install_folder, install_folder, L""}}, same).verdict
               != state::scope_verdict::inside)
        report(L"Left alone, the log names another installation folder: " + logged.install_folder);
    // Each base that could be had adds both data folders, for example
    // "<CommonData>\Marrowin\Vantrel", with the base as its other two fields.
    for (const std::wstring* base : {&system.common_data, &system.user_data}) {
        if (base->empty())
            continue;
        for (const wchar_t* folder : data_folders)
            roots.push_back({below(*base, folder), *base, *base});
    }
    if (!logged.shortcut_folder.empty()) {
        bool placed = false;
        for (const std::wstring* programs : {&system.common_programs, &system.user_programs}) {
            // The common Programs folder is tried first, and `placed` stops the user's folder from
            // adding a second root for the same shortcut folder.
            if (!placed && is_below(logged.shortcut_folder, *programs, same)) {
                roots.push_back({logged.shortcut_folder, *programs, *programs});
                placed = true;
            }
        }
        if (!placed)
            report(L"Left alone, the Start-menu folder is not below a Programs folder: " + logged.shortcut_folder);
    }
    // Desktop shortcuts count only when the logged title starts with "Vantrel "; a shorter title
    // fails the compare too.
    if (logged.title.compare(0, std::wcslen(product_name), product_name) == 0) {
        for (const std::wstring* desktop : {&system.common_desktop, &system.user_desktop}) {
            if (!desktop->empty())
                roots.push_back({below(*desktop, logged.title + L".lnk"), *desktop, L"", true});
        }
    }
    return roots;
}

removal_verdict check_removal(const std::wstring& path, bool folder_entry, const std::vector<state::scope_root>& roots,
                              const state::same_name_test& same, const std::function<bool(const std::wstring&)>& is_link)
{
    const state::scope_decision decision = state::decide_scope(path, roots, same);
    switch (decision.verdict) {
    case state::scope_verdict::not_plain: return removal_verdict::not_plain;
    case state::scope_verdict::outside: return removal_verdict::outside;
    // A path above a root is accepted only as a folder entry; a file there counts as outside.
    case state::scope_verdict::ancestor:
        if (!folder_entry)
            return removal_verdict::outside;
        break;
    case state::scope_verdict::inside: break;
    }
    // Every element that decide_scope checked between the root and the path is tested, so one link
    // anywhere on the way rejects the path.
    for (const std::wstring& element : decision.checked) {
        if (is_link(element))
            return removal_verdict::through_link;
    }
    return removal_verdict::allowed;
}

bool same_name(std::wstring_view a, std::wstring_view b)
{
    // Names of different lengths differ at once; names of equal length are upper-cased in copies
    // and then compared.
    if (a.size() != b.size())
        return false;
    std::wstring upper_a(a), upper_b(b);
    // The simple case mapping of each character, as the file system compares names.
    ::CharUpperBuffW(upper_a.data(), static_cast<DWORD>(upper_a.size()));
    ::CharUpperBuffW(upper_b.data(), static_cast<DWORD>(upper_b.size()));
    return upper_a == upper_b;
}

bool same_folder(const std::wstring& a, const std::wstring& b)
{
    // True only when `a` lies inside `b` with no element left to check, that is, when both name
    // the same folder, for example names that differ only in case.
    const state::scope_decision decision = state::decide_scope(a, {{b, b, L""}}, same_name);
    return decision.verdict == state::scope_verdict::inside && decision.checked.empty();
}

bool is_above(const std::wstring& parent, const std::wstring& folder)
{
    // The arguments are swapped: the result is true when `folder` lies strictly below `parent`.
    return is_below(folder, parent, same_name);
}

bool is_link(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A path whose attributes cannot be read counts as no link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

system_folders current_system_folders()
{
    // A folder the shell cannot give is left as tal::shell_folder returns it; product_roots and
    // is_below treat an empty one as absent.
    system_folders folders;
    folders.common_data = tal::shell_folder(CSIDL_COMMON_APPDATA);
    folders.user_data = tal::shell_folder(CSIDL_APPDATA);
    folders.common_programs = tal::shell_folder(CSIDL_COMMON_PROGRAMS);
    folders.user_programs = tal::shell_folder(CSIDL_PROGRAMS);
    folders.common_desktop = tal::shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY);
    folders.user_desktop = tal::shell_folder(CSIDL_DESKTOPDIRECTORY);
    return folders;
}

} // namespace uninstaller
