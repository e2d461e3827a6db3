/*
 * Runs the shell's folder-browse dialog so a caller can pick a folder, optionally limited to what
 * lies below a root item and with a fixed subfolder added to whatever is picked. show() seeds
 * path_ from the initial text, the root or the user's Documents folder, adds the subfolder, then
 * runs SHBrowseForFolderW, whose messages reach on_message through the static callback. on_message
 * keeps path_ and the dialog's edit box in step with each selection. When a subfolder is set, it
 * checks typed text with validate_typed_path against the root's parent. The free browse functions
 * run one browser each, then strip the subfolder off again to update the caller's initial folder.
 */
#include "support/folder_browser.h"

#include <shlwapi.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "framework/message_box.h"
#include "holders/owner_window.h"
#include "support/error_box.h"
#include "support/language.h"
#include "support/message_box.h"
#include "support/path.h"

namespace tal {
namespace {

// Splits on backslashes and drops empty parts, so "C:\\a\\\\b\\" gives {"C:", "a", "b"}, and an
// empty or all-separator path gives none.
std::vector<std::wstring> components(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find(L'\\', start);
        const std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Computed once per process; CSIDL_FLAG_CREATE asks the shell to create the folder if it is
// missing, and the call's result is not checked, so the string is whatever the zeroed buffer holds
// afterwards.
std::wstring user_documents()
{
    static const std::wstring documents = [] {
        wchar_t path[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
        return std::wstring(path);
    }();
    return documents;
}

// The process's current folder, whatever its length; empty when it cannot be had.
std::wstring current_folder()
{
    // The sizing call counts the terminator and the filling call does not: for "C:\\Work" needed
    // is 8 and got is 7. A got at or above needed means the folder grew between the calls.
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    const DWORD got = needed ? ::GetCurrentDirectoryW(needed, folder.data()) : 0;
    if (got == 0 || got >= needed)
        return {};
    folder.resize(got);
    return folder;
}

// The file-system path of an item id list; empty when it has none.
std::wstring path_of(LPCITEMIDLIST item)
{
    wchar_t path[MAX_PATH] = {}; // the call's own fixed-size output
    return ::SHGetPathFromIDListW(item, path) ? std::wstring(path) : std::wstring();
}

// Applies a shell function that edits a path in place and only ever shortens it.
template <class Edit>
std::wstring edited(std::wstring path, Edit edit)
{
    // The edit writes its own terminator inside the string's buffer; resizing to wcslen drops the
    // stale tail, e.g. " C:\\a " becomes "C:\\a" with length 4.
    edit(path.data());
    path.resize(std::wcslen(path.c_str()));
    return path;
}

// EnumChildWindows callback: stores the first child whose class is "Edit" (any case) and returns
// FALSE to stop the enumeration there.
BOOL CALLBACK find_edit(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (::lstrcmpiW(name, L"Edit") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The browser's own error box: the system text of `code`, no caption, owned by the browser.
void show_code(HWND owner, DWORD code)
{
    const std::wstring text = system_message_text(code, LANGIDFROMLCID(::GetUserDefaultLCID()));
    UINT style = MB_OK | MB_ICONEXCLAMATION;
    // Right-to-left reading follows the owner's mirrored layout, or with no owner the language
    // that language_from_user_ui(0) picks for the user's UI.
    if (owner ? (::GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0
              : is_right_to_left(language_from_user_ui(0)))
        style |= MB_RTLREADING;
    AfxShowMessageBox(owner, text.c_str(), nullptr, style);
}

} // namespace

// Gives how many components `relative` has when `path` ends with them (case-insensitive), else 0.
// The path must have strictly more components, so a match never consumes all of it:
// "C:\\Apps\\Tool" with "tool" gives 1, but "Tool" with "Tool" gives 0.
int ends_with_components(const std::wstring& path, const std::wstring& relative)
{
    const std::vector<std::wstring> p = components(path), r = components(relative);
    if (r.empty() || p.size() <= r.size())
        return 0;
    for (std::size_t i = 1; i <= r.size(); ++i) {
        if (::lstrcmpiW(p[p.size() - i].c_str(), r[r.size() - i].c_str()) != 0)
            return 0;
    }
    return static_cast<int>(r.size());
}

std::wstring with_subfolder(const std::wstring& path, const std::wstring& subfolder)
{
    // A subfolder of separators alone has nothing to append.
    const std::vector<std::wstring> parts = components(subfolder);
    // A path that already ends with the whole subfolder is left alone, so reapplying this on each
    // selection never stacks copies.
    if (parts.empty() || ends_with_components(path, subfolder))
        return path;
    // How many leading components of the subfolder the path already ends with.
    std::size_t present = 0;
    // Tries the longest proper leading part first: for path "C:\\Apps\\Vendor" and subfolder
    // "Vendor\\Tool", keep 1 matches "Vendor", so only "Tool" is appended, giving
    // "C:\\Apps\\Vendor\\Tool".
    for (std::size_t keep = parts.size() - 1; keep > 0; --keep) {
        std::wstring shortened;
        for (std::size_t i = 0; i < keep; ++i)
            shortened += (i ? L"\\" : L"") + parts[i];
        if (ends_with_components(path, shortened)) {
            present = keep;
            break;
        }
    }
    std::wstring result = path;
    for (std::size_t i = present; i < parts.size(); ++i)
        result = append_path(result, parts[i]);
    return result;
}

bool relative_folder(const std::wstring& from, const std::wstring& path, std::wstring& relative)
{
    // The shell's call takes and gives MAX_PATH buffers: a longer folder has no relative form.
    if (!fits_max_path(from) || !fits_max_path(path))
        return false;
    wchar_t result[MAX_PATH] = {};
    if (!::PathRelativePathToW(result, from.c_str(), FILE_ATTRIBUTE_DIRECTORY, path.c_str(), FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // "." means both name the same folder, which is reported as an empty relative form.
    if (std::wstring(result) == L".") {
        relative.clear();
        return true;
    }
    // Collapses the "." and ".." segments the relative result may hold; this call's own result is
    // not checked.
    wchar_t canonical[MAX_PATH] = {};
    ::PathCanonicalizeW(canonical, result);
    relative = canonical;
    return true;
}

// Rejects any character the shell classes as invalid or as a wildcard; an empty path passes.
bool allowed_path(const std::wstring& path)
{
    for (const wchar_t c : path) {
        const UINT type = ::PathGetCharTypeW(c);
        if (type == GCT_INVALID || (type & GCT_WILD))
            return false;
    }
    return true;
}

// Returns 0 and sets `qualified` on success, otherwise an error code for show_code; `qualified` is
// untouched on failure.
DWORD validate_typed_path(const std::wstring& text, const std::wstring& root_parent, std::wstring& qualified)
{
    if (!fits_max_path(text))
        return static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    std::wstring typed = edited(text, ::PathRemoveBlanksW);
    typed = edited(typed, ::PathRemoveBackslashW);
    // A bare drive such as "C:" becomes "C:\\" so it names the root, not the drive's current
    // folder.
    if (typed.size() == 2 && typed[1] == L':')
        typed += L'\\';
    if (typed.empty()) {
        typed = current_folder();
        if (typed.empty())
            return ::GetLastError();
    }

    wchar_t result[MAX_PATH] = {}; // the qualifying call's own fixed-size output
    BOOL ok = FALSE;
    if (!root_parent.empty()) {
        // Relative text is taken relative to the root's parent.
        const std::wstring saved = current_folder();
        // The current folder is process-wide: it is switched to the root's parent only around the
        // qualifying call and then restored, and a failure on either side returns that error.
        if (saved.empty() || !::SetCurrentDirectoryW(root_parent.c_str()))
            return ::GetLastError();
        ok = fits_max_path(typed) && ::PathSearchAndQualifyW(typed.c_str(), result, MAX_PATH);
        if (!::SetCurrentDirectoryW(saved.c_str()))
            return ::GetLastError();
    } else {
        ok = fits_max_path(typed) && ::PathSearchAndQualifyW(typed.c_str(), result, MAX_PATH);
    }
    // The result must contain the whole root parent as a common prefix: with root parent "C:\\A"
    // (length 4), "C:\\A\\B" passes while "C:\\B" shares less than 4 characters and fails.
    if (ok && !root_parent.empty()
        && ::PathCommonPrefixW(result, root_parent.c_str(), nullptr) != static_cast<int>(root_parent.size()))
        ok = FALSE;
    if (ok && !allowed_path(result))
        ok = FALSE;
    if (!ok)
        return ERROR_BAD_PATHNAME;
    qualified = result;
    return 0;
}

folder_browser::folder_browser(unique_idlist root) : root_(std::move(root)) {}

folder_browser::~folder_browser() = default;

// A title that is a resource id rather than a pointer is loaded from the string table.
void folder_browser::set_title(const wchar_t* title)
{
    if (!title)
        title_.clear();
    else if (IS_INTRESOURCE(title))
        title_ = load_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(title)));
    else
        title_ = title;
}

const std::wstring& folder_browser::root_parent()
{
    // Worked out once; the flag is set even when the root has no file-system path, so an empty
    // parent is kept rather than retried.
    if (!root_parent_known_ && root_) {
        const std::wstring root = path_of(root_.get());
        if (!root.empty())
            root_parent_ = remove_file_spec(root);
        root_parent_known_ = true;
    }
    return root_parent_;
}

void folder_browser::append_subfolder()
{
    if (subfolder_.empty())
        return;
    path_ = with_subfolder(path_, subfolder_);
    std::wstring relative;
    // With a root, path_ is kept relative to the root's parent while the dialog runs, which is how
    // it is shown in the edit box.
    if (root_ && relative_folder(root_parent(), path_, relative))
        path_ = relative;
}

bool folder_browser::show(const std::wstring& initial, const std::wstring& subfolder)
{
    const HWND owner = active_owner_window();
    // COM is started once per browser and kept in com_; if it fails, the holder is dropped so a
    // later show() tries again.
    if (!com_) {
        com_.emplace();
        if (!*com_) {
            const HRESULT result = com_->result();
            com_.reset();
            show_code(owner, static_cast<DWORD>(result));
            return false;
        }
    }
    // Per-run flags: selection changes before initialisation are ignored, and a validated typed
    // path overrides the selection.
    dialog_initialised_ = false;
    typed_path_validated_ = false;

    // Relative initial text is ignored in favour of the root's path, then Documents.
    path_ = ::PathIsRelativeW(initial.c_str()) ? std::wstring() : initial;
    if (path_.empty() && root_)
        path_ = path_of(root_.get());
    if (path_.empty())
        path_ = user_documents();
    if (!path_.empty() && path_.back() == L':')
        path_ += L'\\';
    // A subfolder holding invalid or wildcard characters is dropped, which also turns off the edit
    // box below.
    subfolder_ = allowed_path(subfolder) ? subfolder : std::wstring();
    append_subfolder();

    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = root_.get();
    info.lpszTitle = title_.empty() ? nullptr : title_.c_str();
    // The edit box and validation are requested only with a subfolder; BIF_VALIDATE makes the
    // dialog send BFFM_VALIDATEFAILEDW for typed text that names no item.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE
                   | (subfolder_.empty() ? 0 : BIF_EDITBOX | BIF_VALIDATE);
    info.lpfn = callback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    const unique_idlist chosen(::SHBrowseForFolderW(&info));
    if (!chosen)
        return false;
    const std::wstring selected = path_of(chosen.get());
    if (selected.empty())
        return false;
    // When typed text was accepted, path_ already holds its qualified form and the selection is
    // not used.
    if (!typed_path_validated_)
        path_ = selected;
    return true;
}

int CALLBACK folder_browser::callback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    // `data` is the `this` that show() placed in BROWSEINFOW::lParam.
    return reinterpret_cast<folder_browser*>(data)->on_message(window, message, lParam);
}

int folder_browser::on_message(HWND window, UINT message, LPARAM lParam)
{
    switch (message) {
    case BFFM_INITIALIZED: {
        dialog_initialised_ = true;
        // The deepest existing folder of the path is selected.
        std::wstring candidate = root_ ? combine_path(root_parent(), path_) : path_;
        bool found = false;
        while (!candidate.empty() && !(found = ::PathIsDirectoryW(candidate.c_str()) != FALSE)) {
            const std::wstring parent = remove_file_spec(candidate);
            if (parent == candidate)
                break;
            candidate = parent;
        }
        if (found) {
            ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(candidate.c_str()));
            ::SendMessageW(window, BFFM_SETEXPANDED, TRUE, reinterpret_cast<LPARAM>(candidate.c_str()));
        }
        // Searched again on each initialisation and only with a subfolder, since only then is the
        // edit box requested.
        edit_ = nullptr;
        if (!subfolder_.empty()) {
            ::EnumChildWindows(window, find_edit, reinterpret_cast<LPARAM>(&edit_));
            if (found && edit_) {
                ::SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path_.c_str()));
                ::SendMessageW(edit_, EM_SETSEL, 0, -1);
            }
        }
        break;
    }
    case BFFM_SELCHANGED: {
        // Selection changes sent before BFFM_INITIALIZED would replace path_ before the dialog
        // selects it.
        if (!dialog_initialised_)
            break;
        const std::wstring selected = path_of(reinterpret_cast<LPCITEMIDLIST>(lParam));
        const bool has_path = !selected.empty();
        if (has_path) {
            path_ = selected;
            append_subfolder();
        }
        if (edit_) {
            ::SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path_.c_str()));
            ::SendMessageW(edit_, EM_SETSEL, 0, -1);
        }
        // Without a subfolder, OK is enabled only for items with a file-system path; with one,
        // typed text goes through validation instead.
        if (subfolder_.empty())
            ::SendMessageW(window, BFFM_ENABLEOK, 0, has_path);
        break;
    }
    case BFFM_VALIDATEFAILEDW: {
        std::wstring qualified;
        const DWORD error = validate_typed_path(reinterpret_cast<const wchar_t*>(lParam),
                                                         root_ ? root_parent() : std::wstring(), qualified);
        if (error == 0) {
            path_ = qualified;
            typed_path_validated_ = true;
            return 0; // the dialog may close
        }
        show_code(window, error);
        // A nonzero return keeps the dialog open after showing the error.
        return 1; // stay open
    }
    default: break;
    }
    return 0;
}

namespace {

// Undoes with_subfolder for display: "C:\\Apps\\Vendor\\Tool" with subfolder "Vendor\\Tool"
// matches 2 components and gives "C:\\Apps".
std::wstring without_subfolder(const std::wstring& path, const std::wstring& subfolder)
{
    const int k = ends_with_components(path, subfolder);
    if (k == 0)
        return path;
    std::wstring folder = path;
    for (int i = 0; i < k; ++i)
        folder = remove_file_spec(folder);
    return folder;
}

} // namespace

// Returns the chosen folder, subfolder included, or empty when cancelled, in which case `initial`
// is left unchanged.
std::wstring browse_for_folder(std::wstring& initial, const std::wstring& subfolder, const wchar_t* title)
{
    folder_browser browser;
    browser.set_title(title);
    if (!browser.show(initial, subfolder))
        return {};
    initial = without_subfolder(browser.path(), browser.subfolder());
    return browser.path();
}

std::wstring browse_for_programs_folder(std::wstring& initial, const std::wstring& subfolder, const wchar_t* title,
                                        std::wstring* relative)
{
    unique_idlist root;
    ::SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_PROGRAMS, root.put());
    folder_browser browser(std::move(root));
    browser.set_title(title);
    if (!browser.show(initial, subfolder))
        return {};
    initial = without_subfolder(browser.path(), browser.subfolder());
    // The relative form is computed against the root's parent; it is cleared when there is none.
    if (relative && !relative_folder(browser.root_parent(), browser.path(), *relative))
        relative->clear();
    return browser.path();
}

} // namespace tal
