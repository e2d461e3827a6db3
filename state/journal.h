#pragma once
// The record of every change an installation run makes, with the backups that undo them,
// and what the previous installation's uninstall log said.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/security.h"

enum class journal_kind : int {
    folder = 0,
    file = 1,
    program_shortcut = 2,
    uninstaller_shortcut = 3,
    desktop_shortcut = 4,
    uninstall_key = 5,
    registration = 6,
    directx_update = 7,
};

// The value of every entry that is not a file: no archive kind (-1 in the log).
inline constexpr std::uint32_t no_archive_kind = 0xFFFFFFFFu;

class JournalFile;

namespace tal {
class pinned_folders;
}

struct JournalEntry {
    journal_kind kind = journal_kind::folder;
    std::wstring path;   // folder or file; a DirectX entry's status text; empty for key and registration
    std::wstring backup; // temporary file holding what this entry replaced, or empty
    bool succeeded = false;
    std::uint32_t value = no_archive_kind; // a file entry's archive kind
    // Where the file that was there before the run lies when that is not `path` (a previous
    // installation's shortcut): a rollback puts its backup back there.
    std::wstring backup_origin;

    // What the run found, for its rollback only; the log does not hold it. A file that existed
    // is never deleted unless its backup takes its place (unknown counts as existing).
    bool existed = false;
    DWORD attributes_before = INVALID_FILE_ATTRIBUTES;
    // The backup is a copy and the file itself stayed in place (a user's file kept as it is).
    bool backup_is_copy = false;
};

class InstallJournal {
public:
    // `product_title` is the product name with its version ("Vantrel 7.05a"), written in the
    // log's header; `product_key_name` names the product's Uninstall key ("Vantrel 7").
    InstallJournal(std::wstring product_title, std::wstring product_key_name);

    void RecordFile(const std::wstring& path, std::uint32_t value, bool copy);
    // Names, before the files are written, the backup of each of `paths` that exists, in the
    // journal file with one flush for all: RecordFile then moves such a file to its backup
    // without a flush of its own. Nothing without a journal file and a backup folder.
    void PlanBackups(const std::vector<std::wstring>& paths);
    // which: 0 the program's Start-menu shortcut, 1 the uninstaller's, anything else the desktop's.
    void BeginShortcut(int which, const std::wstring& folder);
    // `existing` is the product's key when it existed before the run (it is saved), else null.
    void BeginUninstallKey(HKEY existing);
    void BeginRegistration();
    void BeginDirectXUpdate();
    // Gives the open entry its outcome and, when `text` is given, its path.
    void CloseEntry(bool succeeded, const wchar_t* text = nullptr);
    bool WasInstalled(const std::wstring& path) const;
    // Creates the missing folders of `folder`, each recorded before anything inside it. False
    // when a folder could not be created or the path does not fit MAX_PATH.
    bool CreateFolders(const std::wstring& folder);
    // Undoes this run's entries, newest first, and forgets them.
    void Rollback();
    // Deletes every backup of this run's entries: what they replaced will not be restored any
    // more. Safe to call again.
    void DeleteBackups();
    // The folder that backups and saved keys go to from now on; empty for where MakeBackup
    // puts them by itself. The run gives its own protected folder.
    void SetBackupFolder(std::wstring folder) { backup_folder_ = std::move(folder); }
    const std::wstring& backup_folder() const noexcept { return backup_folder_; }
    // Where a rollback moves a file of the run that cannot be deleted now (held open by
    // another program): a protected folder that the next start empties. With none given such a
    // file stays. A file that even that cannot move is deleted at the next reboot and listed
    // in `scheduled_at_reboot`.
    void SetAsideFolder(std::wstring folder) { aside_folder_ = std::move(folder); }
    // The installation folder, which CreateFolders makes, with each missing folder above it,
    // with `descriptor` in the creating call, so that no other account owns it for a moment;
    // what lies below it inherits from it. With a null descriptor every folder inherits.
    // `existing` is the deepest folder on the way to it that existed when it was chosen (empty
    // when nothing is asked): each folder below that one on the way must be made by this run,
    // and one that somebody made meanwhile stops CreateFolders (protected_folder_taken).
    void SetProtectedFolder(std::wstring folder, tal::security_descriptor_block descriptor,
                            std::wstring existing = {});
    // A folder on the way to the protected folder that this run had to make was there already.
    bool protected_folder_taken() const noexcept { return protected_folder_taken_; }
    // The file that every change is recorded in before it is made, or null. Not owned.
    void SetJournalFile(JournalFile* file) noexcept { journal_file_ = file; }
    // Records, before it is made, the path the open entry is about to create (a shortcut).
    void NoteEntryPath(const std::wstring& path);
    // Records that the product's Uninstall key is about to be opened or created.
    void NoteUninstallKeyOpening();

    // Writes the journal, merged with the previous log's entries, as the uninstall log, then
    // deletes every backup. True when the file was created and every write succeeded.
    bool WriteLog(const std::wstring& log_path, const std::wstring& install_folder,
                  const std::wstring& start_menu_folder);
    // Fills the previous-installation fields from a log; with no path only clears the folders.
    void ReadLog(const wchar_t* log_path);

    const std::wstring& product_key_name() const noexcept { return product_key_name_; }

    std::wstring previous_install_folder;
    std::wstring previous_shortcut_folder;
    std::list<JournalEntry> previous_entries; // in the previous log's order
    std::list<JournalEntry> current_entries;  // oldest first
    bool entry_open = false;
    std::wstring previous_title;
    // The files a rollback could neither delete nor set aside, left to the next reboot, then
    // the folders it made that keep them.
    std::vector<std::wstring> scheduled_at_reboot;
    // What a rollback left as it was, since a folder on its way was a link or belonged to
    // neither an administrator nor the system: acting there could reach somebody else's files.
    std::vector<std::wstring> left_in_place;

private:
    // Deletes `path`, setting it aside or, when `at_reboot`, leaving it to the next reboot
    // where it cannot go now. True when nothing stays at `path` but what a reboot deletes.
    bool remove_run_file(const std::wstring& path, bool at_reboot);
    bool pin_parent(tal::pinned_folders& pins, const std::wstring& path);
    void roll_back_file(const JournalEntry& entry);
    void roll_back_folder(const std::wstring& folder);
    JournalEntry& append(journal_kind kind, std::wstring path, bool succeeded, std::uint32_t value);
    void merge_previous_entries();
    // What tells the journal file about a backup about to be moved there; empty without a file.
    std::function<void(const std::wstring&)> record_move(const std::wstring& origin);
    void record_key(HKEY existing);

    std::wstring product_title_;
    std::wstring product_key_name_;
    std::wstring backup_folder_;
    std::wstring aside_folder_;
    std::wstring protected_folder_;
    tal::security_descriptor_block protected_descriptor_;
    std::wstring protected_made_from_;
    bool protected_folder_taken_ = false;
    JournalFile* journal_file_ = nullptr;
    // The backups planned and not yet made, by the path of the file they will hold.
    std::unordered_map<std::wstring, std::wstring> planned_;
    unsigned long planned_names_ = 0;
};

// A fresh temporary name ("tal….tmp") for what `path` holds: a copy of it, or the file itself
// moved there, with its attributes; with no path just the name. Empty when no backup could
// be made. The name lies in TEMP, or in the Windows folder's Temp when TEMP is too long to
// hold one.
std::wstring MakeBackup(const wchar_t* path, bool copy);
// The same with the name in `folder`; with an empty folder as above. A folder too long to
// name a file in gives no backup rather than one elsewhere.
// `before_move`, when given, is told the backup's name before the file is moved there.
std::wstring MakeBackup(const std::wstring& folder, const wchar_t* path, bool copy,
                        const std::function<void(const std::wstring&)>& before_move = {});

// The path identity test of the log merge: the same elements, the same file, or the same
// absolute path compared without regard to case.
bool SamePath(const std::wstring& a, const std::wstring& b);

// The Uninstall key's parent, below HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* uninstall_key_parent = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
