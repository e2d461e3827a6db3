// The uninstall log written and read through real files: exact bytes, the merge with the
// previous log, and the round trip.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <random>

#include "state/journal.h"
#include "state_fixture.h"

namespace {

// Builds an entry with an empty backup and an empty last member; value defaults to no_archive_kind
// for entries that carry no value.
JournalEntry entry(journal_kind kind, std::wstring path, bool succeeded, std::uint32_t value = no_archive_kind)
{
    return {kind, std::move(path), {}, succeeded, value, {}};
}

// Each test gets its own scratch folder, so the log path never holds a file left by another test.
class UninstallLog : public ::testing::Test {
protected:
    test::scratch_folder folder;
    std::wstring log = folder / L"Uninstall.ulog";
    InstallJournal journal{L"Vantrel 7.05a", L"Vantrel 7"};
};

// The whole file is compared byte for byte against UTF-16 text with its byte order mark. The
// uninstall key and registration entries, recorded with empty paths, are written as fixed registry
// texts, the first ending in the product key name "Vantrel 7". The dash line here is 33 long,
// where the tests with an empty shortcut path expect 16: the difference is the 17 characters of
// "C:\Menu\Vantrel 7".
TEST_F(UninstallLog, FreshInstallationExactBytes)
{
    journal.current_entries = {entry(journal_kind::folder, L"D:\\Programs\\Vantrel 7", true),
                               entry(journal_kind::file, L"D:\\Programs\\Vantrel 7\\Lang\\Vantrel.en.dll", true, 0),
                               entry(journal_kind::file, L"D:\\Programs\\Vantrel 7\\Vantrel.exe", true, 1),
                               entry(journal_kind::file, L"D:\\Programs\\Vantrel 7\\Uninstall.exe", true, 2),
                               entry(journal_kind::file, L"C:\\Users\\Me\\AppData\\UserImages.bmp", false, 3),
                               entry(journal_kind::file, L"C:\\ProgramData\\Textures\\Wood.jpg", true, 4),
                               entry(journal_kind::program_shortcut, L"C:\\Menu\\Vantrel 7\\Vantrel 7.05a.lnk", true),
                               entry(journal_kind::uninstaller_shortcut, L"", false),
                               entry(journal_kind::desktop_shortcut, L"C:\\Users\\Public\\Desktop\\Vantrel.lnk", true),
                               entry(journal_kind::uninstall_key, L"", true),
                               entry(journal_kind::directx_update, L"DirectX 9.0c (4.09.00.0904)", true),
                               entry(journal_kind::registration, L"", false)};

    // Arguments are the log's path, the install folder and the shortcut folder that the header
    // names.
    ASSERT_TRUE(journal.WriteLog(log, L"D:\\Programs\\Vantrel 7", L"C:\\Menu\\Vantrel 7"));

    const std::wstring expected =
        L"// Uninstall Log File v1\r\n"
        L"// ############ WARNING: Do not delete or modify this file. ############\r\n"
        L"// Install Vantrel 7.05a\r\n"
        L"// Install Path : D:\\Programs\\Vantrel 7\r\n"
        L"// Shortcut Path : C:\\Menu\\Vantrel 7\r\n"
        L"// " + std::wstring(33, L'-') + L"\r\n"
        L"0000:00ff:1 -- D:\\Programs\\Vantrel 7\r\n"
        L"0001:0100:1 -- D:\\Programs\\Vantrel 7\\Lang\\Vantrel.en.dll\r\n"
        L"0002:0101:1 -- D:\\Programs\\Vantrel 7\\Vantrel.exe\r\n"
        L"0003:0102:1 -- D:\\Programs\\Vantrel 7\\Uninstall.exe\r\n"
        L"0004:0103:0 -- C:\\Users\\Me\\AppData\\UserImages.bmp\r\n"
        L"0005:0104:1 -- C:\\ProgramData\\Textures\\Wood.jpg\r\n"
        L"0006:02ff:1 -- C:\\Menu\\Vantrel 7\\Vantrel 7.05a.lnk\r\n"
        L"0007:03ff:0 -- \r\n"
        L"0008:04ff:1 -- C:\\Users\\Public\\Desktop\\Vantrel.lnk\r\n"
        L"0009:05ff:1 -- HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel 7\r\n"
        L"0010:07ff:1 -- DirectX 9.0c (4.09.00.0904)\r\n"
        L"0011:06ff:0 -- HKEY_CLASSES_ROOT\\...\r\n";
    EXPECT_EQ(test::read_bytes(log), test::utf16_file(expected));
    const DWORD attributes = ::GetFileAttributesW(log.c_str());
    // The not-content-indexed bit is masked out first, because Wine does not keep it; what remains
    // must be exactly read-only and archive.
    EXPECT_EQ(attributes & ~DWORD{FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE});
    // Wine keeps no not-content-indexed attribute; Windows must show it.
    if (!test::running_under_wine()) {
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    }
}

// A previous_title adds the "-- Update (…)" part to the header, and 10001 entries push the last
// position to five digits, "10000", while 9999 keeps four.
TEST_F(UninstallLog, UpdateHeaderEmptyShortcutFolderAndFiveDigitPositions)
{
    journal.previous_title = L"Vantrel 7.04";
    for (int i = 0; i < 10001; ++i)
        journal.current_entries.push_back(entry(journal_kind::file, L"D:\\f" + std::to_wstring(i), true, 4));
    // An existing read-only log is replaced.
    test::write_text(log, "old");
    ::SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_READONLY);

    ASSERT_TRUE(journal.WriteLog(log, L"D:\\Programs\\Vantrel 7", L""));

    const std::string bytes = test::read_bytes(log);
    const std::wstring head = L"// Uninstall Log File v1\r\n"
                              L"// ############ WARNING: Do not delete or modify this file. ############\r\n"
                              L"// Install Vantrel 7.05a -- Update (Vantrel 7.04)\r\n"
                              L"// Install Path : D:\\Programs\\Vantrel 7\r\n"
                              L"// Shortcut Path : \r\n"
                              L"// ----------------\r\n"
                              L"0000:0104:1 -- D:\\f0\r\n";
    // Only the file's start is compared; the BOM is part of that prefix.
    EXPECT_EQ(bytes.substr(0, test::utf16_file(head).size()), test::utf16_file(head));
    // substr(2) drops the BOM that utf16_file puts in front, leaving only the bytes of the last
    // two lines, which must end the file.
    const std::string tail = test::utf16_file(L"9999:0104:1 -- D:\\f9999\r\n10000:0104:1 -- D:\\f10000\r\n").substr(2);
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

// WriteLog folds previous_entries into current_entries. Traced from the back: Notes.txt has no
// current entry, so it goes to the front; the DirectX, registration and uninstall key entries are
// dropped because a current entry of their kind exists; the desktop shortcut stays, having none;
// the program shortcut is dropped by New.lnk; Vantrel.exe is dropped by its other-case spelling;
// Plugin.dll and D:\Old stay.
TEST_F(UninstallLog, MergeKeepsUncoveredOldEntriesInFront)
{
    journal.previous_entries = {entry(journal_kind::folder, L"D:\\Old", true),
                                entry(journal_kind::file, L"D:\\Old\\Plugin.dll", true, 1),
                                entry(journal_kind::file, L"D:\\Old\\Vantrel.exe", true, 1),
                                entry(journal_kind::program_shortcut, L"C:\\Menu\\Old.lnk", true),
                                entry(journal_kind::desktop_shortcut, L"C:\\Desktop\\Old.lnk", true),
                                entry(journal_kind::uninstall_key, L"", true),
                                entry(journal_kind::registration, L"", true),
                                entry(journal_kind::directx_update, L"old DirectX", true),
                                entry(journal_kind::file, L"D:\\Old\\Notes.txt", true, 3)};
    journal.current_entries = {entry(journal_kind::file, L"d:\\old\\VANTREL.EXE", true, 1), // same path, other case
                               entry(journal_kind::program_shortcut, L"C:\\Menu\\New.lnk", true),
                               entry(journal_kind::uninstall_key, L"", true),
                               entry(journal_kind::registration, L"", true),
                               entry(journal_kind::directx_update, L"new DirectX", true)};

    ASSERT_TRUE(journal.WriteLog(log, L"D:\\Old", L"C:\\Menu"));

    // The merge consumes the previous list.
    EXPECT_TRUE(journal.previous_entries.empty());
    std::vector<std::wstring> paths;
    for (const JournalEntry& e : journal.current_entries)
        paths.push_back(e.path);
    const std::vector<std::wstring> expected{L"D:\\Old",
                                             L"D:\\Old\\Plugin.dll",
                                             L"C:\\Desktop\\Old.lnk",
                                             L"D:\\Old\\Notes.txt",
                                             L"d:\\old\\VANTREL.EXE",
                                             L"C:\\Menu\\New.lnk",
                                             L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel 7",
                                             L"HKEY_CLASSES_ROOT\\...",
                                             L"new DirectX"};
    EXPECT_EQ(paths, expected);
    const std::string bytes = test::read_bytes(log);
    // Positions count the merged list: Plugin.dll is second and the other-case Vantrel.exe fifth.
    EXPECT_NE(bytes.find(test::utf16_file(L"0001:0101:1 -- D:\\Old\\Plugin.dll\r\n").substr(2)), std::string::npos);
    EXPECT_NE(bytes.find(test::utf16_file(L"0004:0101:1 -- d:\\old\\VANTREL.EXE\r\n").substr(2)), std::string::npos);
}

// The merge as it was first written: every previous entry compared with every current one,
// by text first, then by SamePath. What the indexed merge must give, entry for entry.
std::list<JournalEntry> pairwise_merge(std::list<JournalEntry> previous, std::list<JournalEntry> current)
{
    // Takes previous entries from the back and splices uncovered ones to the front of current, so
    // they keep their order ahead of every current entry.
    while (!previous.empty()) {
        const auto last = std::prev(previous.end());
        // Only folder and file entries compare paths; any other kind is covered by a current entry
        // of the same kind alone.
        const bool by_path = last->kind == journal_kind::folder || last->kind == journal_kind::file;
        bool covered = false;
        // The first pass compares text exactly, and only when it finds no match does the second
        // call SamePath; a text match therefore settles an entry without touching the file system.
        for (const bool same_text : {true, false}) {
            for (const JournalEntry& c : current) {
                if (c.kind == last->kind
                    && (!by_path || (same_text ? c.path == last->path : SamePath(c.path, last->path)))) {
                    covered = true;
                    break;
                }
            }
            if (covered || !by_path)
                break;
        }
        if (covered)
            previous.erase(last);
        else
            current.splice(current.begin(), previous, last);
    }
    return current;
}

// Spellings that name one file or folder in the ways a log can: as written, in other case,
// with forward or doubled separators, with a trailing separator.
std::wstring respelled(const std::wstring& path, unsigned how)
{
    // how % 5 picks the spelling. For example, case 3 doubles the first separator found from index
    // 3 on, so "Q:\Missing\F1.dll" becomes "Q:\Missing\\F1.dll".
    std::wstring result = path;
    switch (how % 5) {
    case 0: break;
    case 1: std::transform(result.begin(), result.end(), result.begin(), [](wchar_t c) { return std::towupper(c); }); break;
    case 2: std::replace(result.begin(), result.end(), L'\\', L'/'); break;
    case 3: result.insert(result.find(L'\\', 3), 1, L'\\'); break;
    case 4: result += L'\\'; break;
    }
    return result;
}

// A random previous and current log are merged by WriteLog and by pairwise_merge, and the two
// files written must match byte for byte.
TEST_F(UninstallLog, IndexedMergeOfGeneratedLogsGivesThePairwiseMergesBytes)
{
    // Real folders and files, many of one size and time (their identities decide), hard
    // links (other names of one file), and paths that do not exist (their folded text decides).
    std::vector<std::wstring> folders, files;
    // Six branches with five leaves each give 36 folders, and six files per leaf give 180 files.
    // Each file is 0 or 1 byte long, so many files share a size.
    for (int d = 0; d < 6; ++d) {
        const std::wstring branch = folder / (L"Data\\d" + std::to_wstring(d));
        ::CreateDirectoryW((folder / L"Data").c_str(), nullptr);
        ::CreateDirectoryW(branch.c_str(), nullptr);
        folders.push_back(branch);
        for (int s = 0; s < 5; ++s) {
            const std::wstring leaf = branch + L"\\s" + std::to_wstring(s);
            ASSERT_TRUE(::CreateDirectoryW(leaf.c_str(), nullptr));
            folders.push_back(leaf);
            for (int f = 0; f < 6; ++f) {
                files.push_back(leaf + L"\\f" + std::to_wstring(f) + L".dat");
                test::write_text(files.back(), std::string(static_cast<std::size_t>(f % 2), 'x'));
            }
        }
    }
    ::CreateDirectoryW((folder / L"Links").c_str(), nullptr);
    // files grows inside the loop, so it runs while 7k < 180 + k, that is 30 times. The last four
    // links, at 182 to 203, name links made earlier in the same loop.
    for (std::size_t i = 0; i < files.size(); i += 7) {
        const std::wstring link = folder / (L"Links\\h" + std::to_wstring(i) + L".dat");
        ASSERT_TRUE(::CreateHardLinkW(link.c_str(), files[i].c_str(), nullptr));
        files.push_back(link);
    }
    // Adds 40 folders and 80 files that do not exist, for totals of 76 folders and 290 files.
    for (int m = 0; m < 40; ++m) {
        folders.push_back(folder / (L"Gone\\m" + std::to_wstring(m)));
        files.push_back(folder / (L"Gone\\m" + std::to_wstring(m) + L"\\Gone.dll"));
        files.push_back(L"Q:\\Missing\\F" + std::to_wstring(m) + L".dll");
    }
    const journal_kind others[] = {journal_kind::program_shortcut, journal_kind::uninstaller_shortcut,
                                   journal_kind::desktop_shortcut, journal_kind::uninstall_key,
                                   journal_kind::registration, journal_kind::directx_update};
    // `retired`: entries whose files no current entry names, as an update leaves them.
    const auto generate = [&](std::mt19937& random, std::size_t count, unsigned spellings, std::size_t retired) {
        std::list<JournalEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            // Each entry is retired with a chance of retired in count; for 240 entries and 10,
            // about one in 24.
            if (random() % count < retired) {
                entries.push_back(entry(journal_kind::file, folder / (L"Retired\r" + std::to_wstring(i) + L".dat"), true, 0));
                continue;
            }
            // Of 20 picks, 1 gives another kind, 5 give a folder and 14 give a file.
            const unsigned pick = random() % 20;
            const unsigned how = spellings == 1 ? 0 : random() % spellings;
            if (pick == 0)
                entries.push_back(entry(others[random() % 6], L"other " + std::to_wstring(i), random() % 2 != 0));
            else if (pick < 6)
                entries.push_back(entry(journal_kind::folder, respelled(folders[random() % folders.size()], how), true));
            else
                entries.push_back(entry(journal_kind::file, respelled(files[random() % files.size()], how),
                                        random() % 4 != 0, random() % 5));
        }
        return entries;
    };
    const struct {
        const char* name;
        std::size_t previous, current;
        unsigned spellings; // 1: every path as written
        std::size_t retired;
    } cases[] = {
        // Sizes kept small: the pairwise reference opens files for each pair it cannot tell apart.
        {"every spelling", 240, 120, 5, 10},
        {"a larger log, as written", 600, 200, 1, 15},
    };
    // The fixed seed makes every run generate the same logs, so a failure can be repeated.
    std::mt19937 random(23);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallJournal indexed{L"Vantrel 7.05a", L"Vantrel 7"}, pairwise{L"Vantrel 7.05a", L"Vantrel 7"};
        indexed.previous_title = pairwise.previous_title = L"Vantrel 7.04";
        indexed.previous_entries = generate(random, c.previous, c.spellings, c.retired);
        indexed.current_entries = generate(random, c.current, c.spellings, 0);
        // pairwise_merge takes copies, so the indexed journal keeps both lists for its own
        // WriteLog. The pairwise journal has no previous entries left, and writes its merged list
        // as it is.
        pairwise.current_entries = pairwise_merge(indexed.previous_entries, indexed.current_entries);

        const std::wstring indexed_log = folder / L"indexed.ulog", pairwise_log = folder / L"pairwise.ulog";
        ASSERT_TRUE(indexed.WriteLog(indexed_log, L"D:\\Programs\\Vantrel 7", L"C:\\Menu"));
        ASSERT_TRUE(pairwise.WriteLog(pairwise_log, L"D:\\Programs\\Vantrel 7", L"C:\\Menu"));
        EXPECT_TRUE(indexed.previous_entries.empty());
        // Something of each kind of decision was met: kept and dropped entries both.
        EXPECT_GT(pairwise.current_entries.size(), c.current);
        EXPECT_LT(pairwise.current_entries.size(), c.current + c.previous);
        EXPECT_EQ(test::read_bytes(indexed_log), test::read_bytes(pairwise_log));
        ::SetFileAttributesW(indexed_log.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::SetFileAttributesW(pairwise_log.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(UninstallLog, WriteThenReadGivesTheSameJournal)
{
    const std::wstring install = folder / L"Vantrel 7";
    const std::wstring menu = folder / L"Menu";
    ::CreateDirectoryW(install.c_str(), nullptr);
    ::CreateDirectoryW(menu.c_str(), nullptr);
    journal.previous_title = L"Vantrel 7.04";
    journal.current_entries = {entry(journal_kind::folder, install, true),
                               entry(journal_kind::file, install + L"\\Vantrel.exe", true, 1),
                               entry(journal_kind::file, install + L"\\User \u00e9t\u00e9.bmp", false, 3),
                               entry(journal_kind::desktop_shortcut, L"C:\\Desktop\\V.lnk", true),
                               entry(journal_kind::uninstall_key, L"", true),
                               entry(journal_kind::registration, L"", true),
                               entry(journal_kind::directx_update, L"DirectX", false)};
    // Kept as a copy because WriteLog may rewrite current_entries, as the merge test shows.
    const std::list<JournalEntry> written = journal.current_entries;
    ASSERT_TRUE(journal.WriteLog(log, install, menu));

    InstallJournal next(L"Vantrel 7.05a", L"Vantrel 7");
    next.ReadLog(log.c_str());
    // The title read back is the journal's own title, which the header names first, not the
    // previous_title it was given.
    EXPECT_EQ(next.previous_title, L"Vantrel 7.05a");
    EXPECT_EQ(next.previous_install_folder, install);
    EXPECT_EQ(next.previous_shortcut_folder, menu);
    ASSERT_EQ(next.previous_entries.size(), written.size());
    auto read = next.previous_entries.begin();
    for (const JournalEntry& w : written) {
        EXPECT_EQ(read->kind, w.kind);
        EXPECT_EQ(read->value, w.value);
        EXPECT_EQ(read->succeeded, w.succeeded);
        // These kinds are written with a fixed registry text, yet are read back with an empty
        // path.
        const bool no_text = w.kind == journal_kind::uninstall_key || w.kind == journal_kind::registration;
        EXPECT_EQ(read->path, no_text ? L"" : w.path);
        EXPECT_TRUE(read->backup.empty());
        ++read;
    }
    // WasInstalled matches the text case for case and needs a succeeded entry.
    EXPECT_TRUE(next.WasInstalled(install + L"\\Vantrel.exe"));
    EXPECT_FALSE(next.WasInstalled(install + L"\\vantrel.exe")); // case-sensitive
    EXPECT_FALSE(next.WasInstalled(install + L"\\User \u00e9t\u00e9.bmp")); // not succeeded
}

TEST_F(UninstallLog, ReadingWithoutALogOnlyClearsTheFolders)
{
    // Everything the journal holds is set first; without a log (none named, or none there)
    // only the two folders go.
    const std::list<JournalEntry> previous{entry(journal_kind::file, L"D:\\Old\\Vantrel.exe", true, 1),
                                           entry(journal_kind::directx_update, L"DirectX", true)};
    const std::list<JournalEntry> current{entry(journal_kind::folder, L"D:\\New", true)};
    // Covers both a null name and the name of a file that does not exist.
    for (const std::wstring& missing : {std::wstring(), folder / L"missing.ulog"}) {
        journal.previous_install_folder = L"D:\\Old";
        journal.previous_shortcut_folder = L"C:\\Menu\\Old";
        journal.previous_title = L"Vantrel 7.04";
        journal.previous_entries = previous;
        journal.current_entries = current;
        journal.entry_open = true;

        journal.ReadLog(missing.empty() ? nullptr : missing.c_str());

        EXPECT_EQ(journal.previous_install_folder, L"");
        EXPECT_EQ(journal.previous_shortcut_folder, L"");
        EXPECT_EQ(journal.previous_title, L"Vantrel 7.04");
        ASSERT_EQ(journal.previous_entries.size(), previous.size());
        EXPECT_EQ(journal.previous_entries.front().path, L"D:\\Old\\Vantrel.exe");
        EXPECT_EQ(journal.previous_entries.back().path, L"DirectX");
        ASSERT_EQ(journal.current_entries.size(), 1u);
        EXPECT_EQ(journal.current_entries.front().path, L"D:\\New");
        EXPECT_TRUE(journal.entry_open);
    }
}

// write_text stores the 8-bit text as given, without a byte order mark, so the reader must take a
// file that is not UTF-16. The expected values keep "C:\" as the install path but leave the
// shortcut path empty.
TEST_F(UninstallLog, AnsiFileFromAnEditor)
{
    test::write_text(log, "// Uninstall Log File v1\r\n//\r\n// Install Vantrel 7.04\r\n// Install Path : C:\\\r\n"
                          "// Shortcut Path : C:\\nowhere\r\n// --\r\n0000:0101:1 -- C:\\x.exe\r\n");
    journal.ReadLog(log.c_str());
    EXPECT_EQ(journal.previous_title, L"Vantrel 7.04");
    EXPECT_EQ(journal.previous_install_folder, L"C:\\");
    EXPECT_EQ(journal.previous_shortcut_folder, L"");
    ASSERT_EQ(journal.previous_entries.size(), 1u);
    EXPECT_EQ(journal.previous_entries.front().path, L"C:\\x.exe");
}

TEST_F(UninstallLog, LogThatCannotBeCreatedFailsButBackupsGo)
{
    const std::wstring backup = folder / L"backup.tmp";
    test::write_text(backup, "saved");
    JournalEntry e = entry(journal_kind::file, L"D:\\x", true, 1);
    e.backup = backup;
    journal.current_entries.push_back(e);
    // The folder does not exist, so the log cannot be created.
    EXPECT_FALSE(journal.WriteLog(folder / L"no\\such\\folder\\Uninstall.ulog", L"D:\\", L""));
    // Even on failure the backup file is deleted and the entry's backup path cleared.
    EXPECT_EQ(::GetFileAttributesW(backup.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(journal.current_entries.front().backup.empty());
}

// The accepted longest line is "0002:0101:1 -- " (15 characters) plus a 495-character path: 510
// characters, 512 with the CRLF.
TEST_F(UninstallLog, PathTooLongForTheReaderIsAFailedWriteNotACutLine)
{
    // The refused line takes no position: the numbering stays consecutive.
    journal.current_entries = {entry(journal_kind::file, L"D:\\a.exe", true, 1),
                               entry(journal_kind::file, L"D:\\" + std::wstring(600, L'x'), true, 1),
                               entry(journal_kind::file, L"D:\\b.exe", true, 1),
                               // The longest line that the reader takes.
                               entry(journal_kind::file, L"D:\\" + std::wstring(492, L'y'), true, 1),
                               entry(journal_kind::folder, L"D:\\c", true)};
    // The write reports failure, yet still leaves a log that holds every other line.
    EXPECT_FALSE(journal.WriteLog(log, L"D:\\", L""));
    const std::wstring expected = L"// Uninstall Log File v1\r\n"
                                  L"// ############ WARNING: Do not delete or modify this file. ############\r\n"
                                  L"// Install Vantrel 7.05a\r\n"
                                  L"// Install Path : D:\\\r\n"
                                  L"// Shortcut Path : \r\n"
                                  L"// ----------------\r\n"
                                  L"0000:0101:1 -- D:\\a.exe\r\n"
                                  L"0001:0101:1 -- D:\\b.exe\r\n"
                                  L"0002:0101:1 -- D:\\" + std::wstring(492, L'y') + L"\r\n"
                                  L"0003:00ff:1 -- D:\\c\r\n";
    EXPECT_EQ(test::read_bytes(log), test::utf16_file(expected));
}

} // namespace
