// The run's journal on disk: every record read back as written, a line cut short or damaged
// left out, and a run whose process died undone from it alone.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <memory>

#include "holders/handles.h"
#include "state/journal.h"
#include "state/journal_file.h"
#include "state/reboot_deletions.h"
#include "state/run_recovery.h"
#include "state/run_register.h"
#include "state_fixture.h"
#include "support/path.h"
#include "support/protected_folder.h"
#include "support/registry.h"

namespace {

std::vector<JournalRecord> read_back(const std::wstring& folder)
{
    return parse_journal(test::read_bytes(journal_file_path(folder)));
}

// The records of the journal of a run that still writes it.
std::vector<JournalRecord> read_live(const std::wstring& folder)
{
    const tal::unique_hfile file(::CreateFileW(journal_file_path(folder).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return parse_journal(bytes);
}

std::vector<std::pair<char, std::vector<std::wstring>>> plain(const std::vector<JournalRecord>& records)
{
    std::vector<std::pair<char, std::vector<std::wstring>>> result;
    for (const JournalRecord& r : records)
        result.emplace_back(static_cast<char>(r.tag), r.fields);
    return result;
}

TEST(JournalFile, EveryRecordKindReadsBackAsWritten)
{
    test::scratch_folder folder;
    // Characters that must survive: a tab, a line end, a per cent sign, non-ASCII text.
    const std::wstring odd = L"a\tb\r\nc%41\u00e9\u4e2d";
    {
        JournalFile file;
        ASSERT_EQ(file.Create(folder.path()), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(file.Create(folder.path()), static_cast<DWORD>(ERROR_FILE_EXISTS)); // never two runs in one
        ASSERT_EQ(file.Create(folder.path() + L"\\second"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    ::DeleteFileW(journal_file_path(folder.path()).c_str());
    {
    JournalFile file;
    ASSERT_EQ(file.Create(folder.path()), static_cast<DWORD>(ERROR_SUCCESS));
    file.Folder(L"C:\\X\\Y");
    file.Entry(journal_kind::file, true, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, L"C:\\X\\Y\\a.dll");
    file.Backup(false, L"C:\\X\\Y\\a.dll", L"C:\\T\\tal1.tmp");
    file.Entry(journal_kind::desktop_shortcut, false, INVALID_FILE_ATTRIBUTES, L"");
    file.EntryPath(odd);
    file.KeyOpening();
    file.KeyValue(L"DisplayName", REG_SZ, std::string("V\0a\0", 4));
    file.KeyValue(L"", REG_BINARY, std::string());
    file.Key(true);
    file.Log(L"C:\\X\\Uninstall.ulog", L"");
    file.Commit();
    EXPECT_TRUE(file.good());
    } // closed as a dying process's handles are, the file stays
    using fields = std::vector<std::wstring>;
    EXPECT_EQ(plain(read_back(folder.path())),
              (std::vector<std::pair<char, fields>>{
                  {'D', fields{L"C:\\X\\Y"}},
                  {'E', fields{L"1", L"1", L"00000021", L"C:\\X\\Y\\a.dll"}},
                  {'B', fields{L"0", L"C:\\X\\Y\\a.dll", L"C:\\T\\tal1.tmp"}},
                  {'E', fields{L"4", L"0", L"FFFFFFFF", L""}},
                  {'P', fields{odd}},
                  {'N', fields{}},
                  {'V', fields{L"DisplayName", L"1", L"56006100"}},
                  {'V', fields{L"", L"3", L""}},
                  {'K', fields{L"1"}},
                  {'L', fields{L"C:\\X\\Uninstall.ulog", L""}},
                  {'C', fields{}},
              }));
    ::DeleteFileW(journal_file_path(folder.path()).c_str());
    JournalFile ended;
    ASSERT_EQ(ended.Create(folder.path()), static_cast<DWORD>(ERROR_SUCCESS));
    ended.Remove();
    EXPECT_FALSE(::PathFileExistsW(journal_file_path(folder.path()).c_str()));
}

TEST(JournalFile, DamagedLinesAreLeftOut)
{
    const std::string good = journal_line(journal_tag::folder, {L"C:\\X"});
    ASSERT_EQ(good, "D\tC:\\X\n");
    const struct {
        const char* name;
        std::string bytes;
        std::size_t records;
    } cases[] = {
        {"a whole line", good, 1},
        {"the last line without its end", good + good.substr(0, good.size() - 1), 1},
        {"the last line cut in its tag", good + "C", 1},
        {"an unknown tag", "Z\tx\n" + good, 1},
        {"too few fields", "E\t1\t0\n" + good, 1},
        {"too many fields", "D\ta\tb\n" + good, 1},
        {"zeros a power cut left", std::string(16, '\0') + "\n" + good, 1},
        {"a bare control character", "D\tC:\\\x01X\n" + good, 1},
        {"a broken escape", "D\tC:\\%4\n" + good, 1},
        {"bytes that are not UTF-8", "D\t\xff\xfe\n" + good, 1},
        {"a commit", good + "C\n", 2},
        {"nothing", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_journal(c.bytes).size(), c.records) << c.name;
    const std::vector<JournalRecord> cut = parse_journal(good + "E\t1\t0\t00000020\tC:\\X\\a");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].tag, journal_tag::folder);
}

// A run in a protected folder below a scratch tree whose process dies: its JournalFile is
// closed without being removed, as the system closes the handles of a killed process.
class InterruptedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        run_folder = root.path() + L"\\marrowin_{run}";
        ASSERT_EQ(tal::create_protected_folder(run_folder), static_cast<DWORD>(ERROR_SUCCESS));
        install = root.path() + L"\\Product";
        ::CreateDirectoryW(install.c_str(), nullptr);
        test::write_text(install + L"\\old.dll", "the previous program");
        ::SetFileAttributesW((install + L"\\old.dll").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        test::write_text(install + L"\\user.txt", "the user's own");
        before = test::snapshot(root.path());
        before.erase(L"marrowin_{run}");
    }

    // Starts the run's journal; the journal object is the run's memory.
    void start()
    {
        file = std::make_unique<JournalFile>();
        ASSERT_EQ(file->Create(run_folder), static_cast<DWORD>(ERROR_SUCCESS));
        journal.SetBackupFolder(run_folder);
        journal.SetJournalFile(file.get());
    }

    // What the run changes: a replaced file, a file kept by copy, a new file half written in
    // new folders.
    void change()
    {
        journal.RecordFile(install + L"\\old.dll", 1, false);
        test::write_text(install + L"\\old.dll", "the new program");
        journal.CloseEntry(true);
        journal.RecordFile(install + L"\\user.txt", 3, true);
        journal.CloseEntry(true);
        journal.RecordFile(install + L"\\Lang\\Deep\\new.dll", 1, false);
        test::write_text(install + L"\\Lang\\Deep\\new.dll", "half of it");
    }

    void die()
    {
        journal.SetJournalFile(nullptr);
        file.reset();
    }

    std::map<std::wstring, std::pair<DWORD, std::string>> tree()
    {
        auto all = test::snapshot(root.path());
        for (auto it = all.begin(); it != all.end();)
            it = it->first.rfind(L"marrowin_{run}", 0) == 0 ? all.erase(it) : std::next(it);
        return all;
    }

    test::scratch_folder root;
    std::wstring run_folder, install;
    std::map<std::wstring, std::pair<DWORD, std::string>> before;
    std::unique_ptr<JournalFile> file;
    InstallJournal journal{L"Vantrel 7.05a", L"Vantrel Test " + std::to_wstring(::GetCurrentProcessId())};
};

TEST_F(InterruptedRun, IsUndoneFromItsJournalAlone)
{
    start();
    change();
    ASSERT_NE(tree(), before);
    DWORD error = 0;
    // While the run lives its journal is its own.
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::live);
    die();
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(tree(), before);
    EXPECT_FALSE(::PathFileExistsW(run_folder.c_str()));
}

TEST_F(InterruptedRun, ABackupAboutToBeMadeIsNotTakenForOne)
{
    start();
    // The record of the move is written, the move never happened.
    file->Entry(journal_kind::file, true, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, install + L"\\old.dll");
    file->Backup(false, install + L"\\old.dll", run_folder + L"\\tal1.tmp");
    ::SetFileAttributesW((install + L"\\old.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    die();
    DWORD error = 0;
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
    EXPECT_EQ(tree(), before);
}

// A run that planned the backups of the files it replaces, with one flush, then stopped after
// moving `moved` of them, the last new file half written: undone in the process, or from its
// journal alone after a kill. Either way what was moved comes back and the rest never moved.
struct planned_stop {
    const char* name;
    int moved;
    bool killed;
};

void PrintTo(const planned_stop& c, std::ostream* out)
{
    *out << c.name;
}

const planned_stop planned_stops[] = {
    {"KilledBeforeAnyMove", 0, true},
    {"KilledAfterSomeMoves", 2, true},
    {"KilledAfterEveryMove", 4, true},
    {"RolledBackAfterSomeMoves", 2, false},
    {"RolledBackAfterEveryMove", 4, false},
};

class PlannedBackups : public InterruptedRun, public ::testing::WithParamInterface<planned_stop> {
};

TEST_P(PlannedBackups, UndoRestoresWhatWasMovedAndLeavesTheRest)
{
    // The replaced files, one read-only and hidden; a new file among them, which no backup is
    // planned for.
    std::vector<std::wstring> files{install + L"\\old.dll"};
    for (const wchar_t* name : {L"\\a.dat", L"\\b.dat", L"\\c.dat"}) {
        files.push_back(install + name);
        test::write_text(files.back(), "previous " + test::narrow(name + 1));
    }
    const std::wstring added = install + L"\\added.dat";
    const auto want = tree();
    start();
    std::vector<std::wstring> plan = files;
    plan.insert(plan.begin() + 1, added);
    journal.PlanBackups(plan);
    // The plan is on disk before anything moves: one entry and backup record per existing file.
    {
        const std::vector<JournalRecord> records = read_live(run_folder);
        ASSERT_EQ(records.size(), 2 * files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(records[2 * i].tag, journal_tag::entry);
            EXPECT_EQ(records[2 * i + 1].tag, journal_tag::backup);
            EXPECT_EQ(records[2 * i + 1].fields[1], files[i]);
            EXPECT_FALSE(::PathFileExistsW(records[2 * i + 1].fields[2].c_str())) << "planned, not made";
        }
    }
    journal.RecordFile(added, 1, false);
    test::write_text(added, "a new file");
    journal.CloseEntry(true);
    const int moved = GetParam().moved;
    for (int i = 0; i < moved; ++i) {
        journal.RecordFile(files[i], 1, false);
        ASSERT_FALSE(::PathFileExistsW(files[i].c_str())) << "moved before it is written";
        ASSERT_FALSE(journal.current_entries.back().backup.empty());
        test::write_text(files[i], i + 1 < moved ? "the new version" : "half of it");
        if (i + 1 < moved)
            journal.CloseEntry(true);
    }
    // The moves took the planned names: no backup record of their own.
    {
        std::size_t backups = 0;
        for (const JournalRecord& record : read_live(run_folder))
            backups += record.tag == journal_tag::backup ? 1 : 0;
        EXPECT_EQ(backups, files.size());
    }
    // What was not reached is where it was.
    for (std::size_t i = moved; i < files.size(); ++i)
        EXPECT_NE(test::read_bytes(files[i]), "the new version");
    if (GetParam().killed) {
        die();
        DWORD error = 0;
        EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    } else {
        journal.Rollback();
        EXPECT_TRUE(journal.left_in_place.empty());
        EXPECT_EQ(tree(), want);
        die();
        // Should the journal outlive the rollback, undoing it again changes nothing.
        DWORD error = 0;
        EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
    }
    EXPECT_EQ(tree(), want);
}

INSTANTIATE_TEST_SUITE_P(By, PlannedBackups, ::testing::ValuesIn(planned_stops),
                         [](const ::testing::TestParamInfo<planned_stop>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InterruptedRun, AnUndoThatFailsKeepsTheJournalForTheNextTry)
{
    start();
    change();
    die();
    // The replaced program must come back from its backup, but another program holds the new
    // one in its place, without letting it be renamed.
    const std::wstring replaced = install + L"\\old.dll";
    {
        const tal::unique_hfile held(
            ::CreateFileW(replaced.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        DWORD error = 0;
        EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::failed);
        EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(::PathFileExistsW(journal_file_path(run_folder).c_str()));
        EXPECT_EQ(test::read_bytes(replaced), "the new program");
    }
    DWORD error = 0;
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
    EXPECT_EQ(tree(), before);
}

struct held_new_file {
    const char* name;
    DWORD sharing;
    run_recovery while_held;
};

void PrintTo(const held_new_file& c, std::ostream* out)
{
    *out << c.name;
}

// A file that the run made and nothing restores over: renamed into the run's folder when its
// holder allows it, else left to the reboot; either way the run counts as undone.
const held_new_file held_new_files[] = {
    {"SharingDeletion", FILE_SHARE_READ | FILE_SHARE_DELETE, run_recovery::set_aside},
    {"SharingReadingOnly", FILE_SHARE_READ, run_recovery::set_aside},
};

class HeldNewFileOfAnInterruptedRun : public InterruptedRun, public ::testing::WithParamInterface<held_new_file> {
protected:
    void TearDown() override
    {
        for (const std::wstring& path : {install + L"\\Lang\\Deep\\new.dll", install + L"\\Lang\\Deep",
                                         install + L"\\Lang"})
            cancel_reboot_deletion(path);
    }
};

TEST_P(HeldNewFileOfAnInterruptedRun, IsUndoneAndTheNextTryFinishesTheDeletion)
{
    start();
    change();
    die();
    const std::wstring new_file = install + L"\\Lang\\Deep\\new.dll";
    {
        const tal::unique_hfile held(
            ::CreateFileW(new_file.c_str(), GENERIC_READ, GetParam().sharing, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        DWORD error = 0;
        const run_recovery outcome = recover_run(run_folder, journal.product_key_name(), error);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
        // A system that frees a deleted file's name at once has nothing left to keep.
        EXPECT_TRUE(outcome == GetParam().while_held || outcome == run_recovery::undone);
        EXPECT_FALSE(::PathFileExistsW(journal_file_path(run_folder).c_str()));
        // The user's and the replaced files are back as they were.
        EXPECT_EQ(test::read_bytes(install + L"\\old.dll"), "the previous program");
        EXPECT_EQ(test::read_bytes(install + L"\\user.txt"), "the user's own");
        // Still held, the folder stays with nothing left to undo: a try now changes nothing.
        if (outcome == run_recovery::set_aside) {
            EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::left_over);
        }
    }
    DWORD error = 0;
    const run_recovery later = recover_run(run_folder, journal.product_key_name(), error);
    EXPECT_TRUE(later == run_recovery::ended || later == run_recovery::not_a_run);
    EXPECT_FALSE(::PathFileExistsW(run_folder.c_str()));
    EXPECT_EQ(tree(), before);
}

INSTANTIATE_TEST_SUITE_P(By, HeldNewFileOfAnInterruptedRun, ::testing::ValuesIn(held_new_files),
                         [](const ::testing::TestParamInfo<held_new_file>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InterruptedRun, ACommittedRunOnlyLosesItsTemporaryFiles)
{
    start();
    change();
    journal.CloseEntry(true);
    test::write_text(run_folder + L"\\dxsetup.dll", "a setup file");
    file->Commit();
    die();
    const auto installed = tree();
    DWORD error = 0;
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::committed);
    EXPECT_EQ(tree(), installed);
    EXPECT_FALSE(::PathFileExistsW(run_folder.c_str()));
}

TEST_F(InterruptedRun, AFolderWithoutJournalLosesWhatItHoldsAndAFileIsNoRun)
{
    // The run had ended (its journal goes first) or not yet begun: what it left goes.
    test::write_text(run_folder + L"\\dxsetup.dll", "a setup file");
    DWORD error = 0;
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::ended);
    EXPECT_FALSE(::PathFileExistsW(run_folder.c_str()));
    EXPECT_EQ(recover_run(install + L"\\user.txt", journal.product_key_name(), error), run_recovery::not_a_run);
    EXPECT_TRUE(::PathFileExistsW((install + L"\\user.txt").c_str()));
}

// The record of the runs below HKEY_LOCAL_MACHINE: a folder is believed only while it is the
// very folder that was recorded, and forgetting the last run leaves no key behind.
TEST(RunRegister, BelievesOnlyTheRecordedFolderAndLeavesNoKeyBehind)
{
    const std::wstring top = L"Software\\Vantrel Register Test " + std::to_wstring(::GetCurrentProcessId());
    const std::wstring key = top + L"\\Product\\Installer Runs";
    const test::scratch_folder root;
    const std::wstring first = root / L"marrowin_{first}", second = root / L"marrowin_{second}";
    ASSERT_EQ(tal::create_protected_folder(first), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(tal::create_protected_folder(second), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(record_run_folder(key, first), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(record_run_folder(key, second), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(record_run_folder(key, root / L"missing"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    recorded_runs runs = read_recorded_runs(key);
    EXPECT_EQ(runs.folders, (std::vector<std::wstring>{first, second}));
    EXPECT_TRUE(runs.gone.empty());

    // Somebody else's folder under the second run's name is not that run's.
    // The old folder is moved aside, not removed, so that its number cannot be given again
    // to the new one.
    ASSERT_TRUE(::MoveFileW(second.c_str(), (root / L"moved aside").c_str()));
    ASSERT_TRUE(::CreateDirectoryW(second.c_str(), nullptr));
    runs = read_recorded_runs(key);
    EXPECT_EQ(runs.folders, std::vector<std::wstring>{first});
    EXPECT_EQ(runs.gone, std::vector<std::wstring>{second});

    // A key that holds something else stays; the ones made only for the list go.
    {
        const tal::unique_hkey product = tal::create_key(HKEY_LOCAL_MACHINE, (top + L"\\Product").c_str(), KEY_ALL_ACCESS);
        const DWORD one = 1;
        ASSERT_EQ(::RegSetValueExW(product.get(), L"Setting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
                  ERROR_SUCCESS);
    }
    forget_run_folder(key, first);
    EXPECT_TRUE(tal::open_key(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ));
    forget_run_folder(key, second);
    EXPECT_FALSE(tal::open_key(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ));
    EXPECT_TRUE(tal::open_key(HKEY_LOCAL_MACHINE, (top + L"\\Product").c_str(), KEY_READ));
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, (top + L"\\Product").c_str());
    ASSERT_TRUE(tal::open_key(HKEY_LOCAL_MACHINE, top.c_str(), KEY_READ));
    ASSERT_EQ(record_run_folder(key, first), static_cast<DWORD>(ERROR_SUCCESS));
    forget_run_folder(key, first);
    EXPECT_FALSE(tal::open_key(HKEY_LOCAL_MACHINE, top.c_str(), KEY_READ));
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, top.c_str());
}

} // namespace

namespace {

// The values of `key`: name -> type and bytes.
std::map<std::wstring, std::pair<DWORD, std::string>> values_of(HKEY key)
{
    std::map<std::wstring, std::pair<DWORD, std::string>> values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD name_size = 256, type = 0, size = 4096;
        std::string data(size, '\0');
        if (::RegEnumValueW(key, index, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                            &size)
            != ERROR_SUCCESS)
            break;
        data.resize(size);
        values[name] = {type, data};
    }
    return values;
}

class InterruptedKey : public InterruptedRun {
protected:
    void TearDown() override { ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, product_key().c_str()); }
    std::wstring product_key() const
    {
        return std::wstring(uninstall_key_parent) + L"\\" + journal.product_key_name();
    }
    tal::unique_hkey open_product(bool create)
    {
        HKEY raw = nullptr;
        if (create)
            ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, product_key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw,
                              nullptr);
        else
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, product_key().c_str(), 0, KEY_ALL_ACCESS, &raw);
        return tal::unique_hkey(raw);
    }
};

TEST_F(InterruptedKey, AReplacedKeyGetsItsValuesBackAndANewOneGoes)
{
    {
        const tal::unique_hkey key = open_product(true);
        ASSERT_TRUE(key);
        const wchar_t name[] = L"Vantrel 7.04";
        ::RegSetValueExW(key.get(), L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
        const DWORD number = 7;
        ::RegSetValueExW(key.get(), L"TalLanguage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    }
    const auto saved = values_of(open_product(false).get());
    const std::wstring log = install + L"\\Uninstall.ulog";
    test::write_text(log, "the previous log");
    before = tree();
    start();
    change();
    journal.CloseEntry(true);
    journal.NoteUninstallKeyOpening();
    {
        const tal::unique_hkey key = open_product(false);
        journal.BeginUninstallKey(key.get());
        const wchar_t name[] = L"Vantrel";
        ::RegSetValueExW(key.get(), L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
        ::RegSetValueExW(key.get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
        ::RegDeleteValueW(key.get(), L"TalLanguage");
    }
    // The previous uninstall log kept, the new one half written, then the process dies.
    const std::wstring kept = MakeBackup(run_folder, log.c_str(), true);
    ASSERT_FALSE(kept.empty());
    file->Log(log, kept);
    test::write_text(log, "half a new log");
    die();
    DWORD error = 0;
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
    EXPECT_EQ(values_of(open_product(false).get()), saved);
    EXPECT_EQ(tree(), before);

    // A key that the run made is deleted.
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, product_key().c_str());
    ASSERT_EQ(tal::create_protected_folder(run_folder), static_cast<DWORD>(ERROR_SUCCESS));
    start();
    journal.NoteUninstallKeyOpening();
    open_product(true);
    journal.BeginUninstallKey(nullptr);
    die();
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::undone);
    EXPECT_FALSE(open_product(false));
}

} // namespace
