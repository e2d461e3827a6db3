#pragma once
// What the log merge needs to know of a path to tell whether two paths name one file: its
// elements, its presence as the runtime's stat sees it, its file identity and its absolute
// elements. Each fact is gathered once, when first asked for, so that comparing one path with
// many costs one stat and one open of it, not one per pair.
#include <windows.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace state {

// The elements of a path as the standard library's path iterates them on Windows: a disk
// designator, the root separator as written, the names between runs of separators, and an
// empty name after a trailing separator.
std::vector<std::wstring> path_elements(const std::wstring& path);

// An absolute path as it is; any other completed against the current folder. Empty when it
// cannot be completed.
std::wstring absolute_path(const std::wstring& path);

// Whether a path exists as the runtime's stat sees it, which the comparison has always used:
// it finds no folder named with a trailing separator, nor a bare drive.
struct path_presence {
    bool exists = false;
    bool missing = false; // known not to exist; neither flag: it could not be asked
    struct _stat64 status {};
};

// A file's identity (volume serial and file index), or why there is none.
struct file_identity {
    enum class state { known, not_opened, not_queried } how = state::not_opened;
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
};

class path_facts {
public:
    explicit path_facts(std::wstring path) : path_(std::move(path)) {}

    const std::wstring& path() const noexcept { return path_; }
    // The elements, one string that two paths share exactly when their elements are equal.
    const std::wstring& elements_key();
    const path_presence& presence();
    const file_identity& identity();
    // The elements of the absolute path.
    const std::vector<std::wstring>& absolute_elements();
    // The absolute elements folded as the thread's locale compares them without regard to
    // case (their sort keys), which two paths that same_folded_elements finds equal share;
    // empty when the locale gives no sort key.
    const std::wstring& folded_key();

private:
    std::wstring path_;
    std::optional<std::wstring> elements_key_;
    std::optional<path_presence> presence_;
    std::optional<file_identity> identity_;
    std::optional<std::vector<std::wstring>> absolute_elements_;
    std::optional<std::wstring> folded_key_;
};

// Whether two paths name one file, when that can be told: two existing files, or one that
// exists and one that does not.
std::optional<bool> same_file(path_facts& a, path_facts& b);

// The same absolute elements, each pair of equal length and equal without regard to case
// (StrIsIntlEqualW).
bool same_folded_elements(path_facts& a, path_facts& b);

// The path identity test of the log merge: the same elements, else the same file when that
// can be told, else the same folded absolute elements.
bool same_path(path_facts& a, path_facts& b);

} // namespace state
