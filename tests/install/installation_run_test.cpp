// The installation run without a window: the extraction callback's rule for each kind of
// entry, its log lines and error texts, and whole runs over hand-made archives, all seen
// through a report that records what a page would show.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/previous_installation.h"
#include "app/product.h"
#include "holders/handles.h"
#include "install/extraction_callback.h"
#include "install/installation_run.h"
#include "install/payload_check.h"
#include "payload/archive_entry.h"
#include "payload/compress_error.h"
#include "payload/extract.h"
#include "payload/memstream.h"
#include "state/journal.h"
#include "support/language.h"
#include "support/named_mutex.h"
#include "support/security.h"
#include "support/temporary_folder.h"
#include "helper_process.h"
#include "test_support.h"

namespace {

using payload::entry_kind;
using result = payload::notification::result;

// Turns an entry_kind into the number archives and journal entries store, so both can be built and
// compared from the enum.
constexpr std::uint32_t kind(entry_kind k)
{
    return static_cast<std::uint32_t>(k);
}

// What a page would show, kept as text. A ruled line is kept as "[ruled text]".
class recording_report : public InstallationReport {
public:
    // Every method that shows text first passes it to fail_if, so a test can make any chosen text
    // throw or merely watch the run as it goes.
    void SetStatus(const std::wstring& text) override
    {
        fail_if(text);
        statuses.push_back(text);
    }
    void SetStatusPath(const std::wstring& text) override
    {
        fail_if(text);
        status_paths.push_back(text);
    }
    void AppendLog(const std::wstring& text, bool ruled) override
    {
        fail_if(text);
        // A ruled or empty text becomes "[ruled text]" with CRLF; any other text is appended as
        // given, so a line ends only where the run's own text ends it. The run's opening empty
        // ruled line reads "[ruled ]\r\n".
        log += ruled || text.empty() ? L"[ruled " + text + L"]\r\n" : text;
    }
    // -1 goes into the same list as the percents, so a test sees where the bar was started
    // relative to its values.
    void StartProgress() override { progress.push_back(-1); }
    void SetProgress(int percent) override { progress.push_back(percent); }

    // The latest status, or empty before any was set.
    std::wstring status() const { return statuses.empty() ? std::wstring() : statuses.back(); }

    std::wstring log;
    std::vector<std::wstring> statuses;
    std::vector<std::wstring> status_paths;
    std::vector<int> progress; // -1 where the progress was started
    // When set, the first text for which it is true throws instead of being shown: a step
    // that fails by an exception.
    std::function<bool(const std::wstring& text, const std::wstring& log)> throw_on;

private:
    // throw_on is cleared before the throw, so one setting throws at most once; it also sees the
    // log so far, which lets a test throw on the text after a given line. A throw_on that returns
    // false only observes.
    void fail_if(const std::wstring& text)
    {
        if (throw_on && throw_on(text, log)) {
            throw_on = nullptr;
            throw std::runtime_error("the report failed");
        }
    }
};

bool exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string content(const std::wstring& path)
{
    return exists(path) ? test::read_file(test::to_path(path)) : std::string("<none>");
}

// A file's line: its path in quotes when it has a blank.
std::wstring copying(const std::wstring& path, const wchar_t* outcome = L"OK")
{
    // Only a path with a blank is quoted: "C:\a b\x.dll" shows as "\"C:\a b\x.dll\"". The line has
    // two blanks after "Copying File" and ends with "...", the outcome and CRLF.
    const std::wstring shown = path.find(L' ') == std::wstring::npos ? path : L"\"" + path + L"\"";
    return L"Copying File  " + shown + L"..." + outcome + L"\r\n";
}

class RunTest : public ::testing::Test {
protected:
    // Language 1 gives the English texts the tests compare literally; TearDown puts 0 back.
    void SetUp() override { tal::set_language(1); } // English
    void TearDown() override { tal::set_language(0); }

    test::temp_folder folder;
    // Below the test's temporary folder and holding blanks, so every path shown in the log is
    // quoted.
    std::wstring install = folder.wide(L"Program Files\\Vantrel 7");
    // Shared by every run in a test; tests clear its entries and delete its backups between cases
    // themselves.
    InstallJournal journal{GetProductName(false), GetProductKeyName()};
    recording_report report;
};

// The callback over a real extraction of a hand-made archive.
class ExtractionRules : public RunTest {
protected:
    // Builds a fresh RunState for the given previous state, compresses the archive and extracts it
    // through an ExtractionCallback over a PayloadCheck of those bytes. The destinations are the
    // install folder, an examples name and the run's temporary folder; the result is
    // extract_archive's.
    bool extract(const test::archive_bytes& archive, int previous_state)
    {
        InstallationSettings settings;
        settings.installFolder = install;
        settings.previousState = previous_state;
        // Kept in a member so a test can read programPath, uninstallerPath and the temporary files
        // after extract returns.
        state = std::make_unique<RunState>(settings, journal);
        state->temporary.folder = folder.wide(L"Temporary Files");
        const std::string compressed = test::compress(archive.bytes());
        PayloadCheck payload(compressed.data(), compressed.size());
        ExtractionCallback callback(report, *state, payload);
        tal::imemstream source = payload.Open();
        return payload::extract_archive(source, {install, L"Vantrel Examples", state->temporary.folder},
                                        std::ref(callback));
    }

    // The journal's file entries: path -> archive kind.
    std::map<std::wstring, std::uint32_t> recorded() const
    {
        // Only file entries, as path to stored value; each must have succeeded, which is checked
        // while collecting. A path seen twice keeps its last value.
        std::map<std::wstring, std::uint32_t> files;
        for (const JournalEntry& entry : journal.current_entries) {
            if (entry.kind == journal_kind::file) {
                EXPECT_TRUE(entry.succeeded) << test::narrow(entry.path);
                files[entry.path] = entry.value;
            }
        }
        return files;
    }

    std::unique_ptr<RunState> state;
};

TEST_F(ExtractionRules, EachKindOnAFreshInstallation)
{
    test::archive_bytes archive;
    // One entry of each kind: the redistributable goes to <Temporary>, the others below
    // <InstallPath>.
    archive.add(L"Vantrel.exe", L"<InstallPath>", "program", kind(entry_kind::program))
        .add(L"Uninstall.exe", L"<InstallPath>", "uninstaller", kind(entry_kind::uninstaller))
        .add(L"UserImages.bmp", L"<InstallPath>\\User Data", "pictures", kind(entry_kind::user_data))
        .add(L"Wood.jpg", L"<InstallPath>\\Textures", "wood", kind(entry_kind::shared_data))
        .add(L"DSETUP.dll", L"<Temporary>", "setup", kind(entry_kind::redistributable))
        .add(L"Vantrel.en.dll", L"<InstallPath>\\Lang", "english", kind(entry_kind::language_module));
    ASSERT_TRUE(extract(archive, PREVIOUS_NONE));

    const std::wstring program = install + L"\\Vantrel.exe", uninstaller = install + L"\\Uninstall.exe",
                       user = install + L"\\User Data\\UserImages.bmp", wood = install + L"\\Textures\\Wood.jpg",
                       setup = state->temporary.folder + L"\\DSETUP.dll", module = install + L"\\Lang\\Vantrel.en.dll";
    EXPECT_EQ(state->programPath, program);
    EXPECT_EQ(state->uninstallerPath, uninstaller);
    // The setup library is a temporary file, never a journal entry.
    EXPECT_EQ(state->temporary.files, std::vector<std::wstring>{setup});
    // Every file but the setup library has a journal entry.
    const std::map<std::wstring, std::uint32_t> expected{{program, 1}, {uninstaller, 2}, {user, 3}, {wood, 4},
                                                         {module, 0}};
    EXPECT_EQ(recorded(), expected);
    EXPECT_FALSE(journal.entry_open);
    EXPECT_EQ(content(user), "pictures");
    EXPECT_EQ(content(setup), "setup");

    // The preparation line, then one copying line per file in archive order, the setup library
    // included although it is not journalled.
    std::wstring log = L"Preparing Installation...OK\r\n";
    for (const std::wstring& path : {program, uninstaller, user, wood, setup, module})
        log += copying(path);
    EXPECT_EQ(report.log, log);
    // One status path per file; the last is the module's, quoted because the install path has a
    // blank.
    EXPECT_EQ(report.status_paths.size(), 6u);
    EXPECT_EQ(report.status_paths.back(), L"Copying File  \"" + module + L"\"...");
    ASSERT_FALSE(report.progress.empty());
    // The bar ends at 100 once all bytes are through.
    EXPECT_EQ(report.progress.back(), 100);
}

TEST_F(ExtractionRules, UserDataPresentOrListedBeforeIsKept)
{
    const std::wstring user = install + L"\\User Data\\UserImages.bmp";
    // Per case: the previous state, whether the user data file exists, whether the previous log
    // lists it, and whether it must be written and recorded. A fresh installation writes only when
    // the file is absent; after any earlier installation a listed file is not rewritten, even when
    // deleted since; an unlisted file present on an update is kept but recorded.
    struct {
        int previous_state;
        bool present;
        bool listed; // by the previous installation's log
        bool written;
        bool recorded;
    } const cases[] = {
        {PREVIOUS_NONE, false, false, true, true},
        {PREVIOUS_NONE, true, false, false, true},   // kept, recorded for the uninstaller
        {PREVIOUS_NONE, false, true, true, true},    // a fresh installation reads no previous log
        {PREVIOUS_SAME_VERSION, true, true, false, false},
        {PREVIOUS_SAME_VERSION, false, true, false, false}, // deleted since: not brought back
        {PREVIOUS_OLDER_VERSION, false, true, false, false},
        {PREVIOUS_OLDER_VERSION, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.previous_state << " present " << c.present << " listed "
                                        << c.listed);
        ::SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(user.c_str());
        // Each pass starts from an absent file, optionally recreated with the user's own content.
        if (c.present)
            test::write_file(test::to_path(user), "the user's own pictures");
        // The previous pass's backups go before the entries that name them are cleared, so none is
        // left without an entry.
        journal.DeleteBackups();
        journal.current_entries.clear();
        journal.previous_entries.clear();
        // The listing is a previous-log entry of kind user data, marked as succeeded.
        if (c.listed)
            journal.previous_entries.push_back({journal_kind::file, user, {}, true, kind(entry_kind::user_data), {}});
        report.log.clear();

        test::archive_bytes archive;
        archive.add(L"UserImages.bmp", L"<InstallPath>\\User Data", "pictures", kind(entry_kind::user_data));
        ASSERT_TRUE(extract(archive, c.previous_state));

        EXPECT_EQ(content(user), c.written ? "pictures" : c.present ? "the user's own pictures" : "<none>");
        // A file's line appears in the log only when it is written; a kept file shows none.
        EXPECT_EQ(report.log.find(L"UserImages.bmp") != std::wstring::npos, c.written);
        // A recorded entry lets the uninstaller remove the file later.
        EXPECT_EQ(recorded().count(user), c.recorded ? 1u : 0u);
        EXPECT_FALSE(journal.entry_open);
        // A kept file is recorded with a copy of it, so that nothing ever moves it away.
        if (c.present && c.recorded) {
            EXPECT_EQ(content(user), "the user's own pictures");
        }
        // The Users group's access is widened on the file; Wine keeps no DACLs, so that part
        // cannot be read back here.
    }
    journal.DeleteBackups();
}

TEST_F(ExtractionRules, SharedDataIsSkippedOnAnUpdateOnly)
{
    const std::wstring wood = install + L"\\Textures\\Wood.jpg";
    // An existing texture is overwritten on a fresh install and on a reinstall of the same
    // version; only an update from an older version leaves it and records nothing.
    for (const int previous_state : {PREVIOUS_NONE, PREVIOUS_SAME_VERSION, PREVIOUS_OLDER_VERSION}) {
        SCOPED_TRACE(previous_state);
        test::write_file(test::to_path(wood), "the installed texture");
        journal.current_entries.clear();
        report.log.clear();
        test::archive_bytes archive;
        archive.add(L"Wood.jpg", L"<InstallPath>\\Textures", "wood", kind(entry_kind::shared_data));
        ASSERT_TRUE(extract(archive, previous_state));
        const bool update = previous_state == PREVIOUS_OLDER_VERSION;
        EXPECT_EQ(content(wood), update ? "the installed texture" : "wood");
        // On the update the log holds only the preparation line.
        EXPECT_EQ(report.log, L"Preparing Installation...OK\r\n" + (update ? L"" : copying(wood)));
        EXPECT_EQ(recorded().size(), update ? 0u : 1u);
        journal.DeleteBackups();
    }
}

TEST_F(ExtractionRules, AFailureEndsTheLineAndNamesItsCode)
{
    // Each category gets its code: a system error shows 1 and its number in hex (ERROR_DISK_FULL,
    // 112, as 00000070), a generic one 2 and its number (EACCES, 13, as 0000000D), a compress
    // error 3, an iostream error 7.
    struct {
        std::error_code code;
        const wchar_t* status;
    } const cases[] = {
        {{ERROR_DISK_FULL, std::system_category()}, L"Installation failed (Error Code 1:00000070)."},
        {{EACCES, std::generic_category()}, L"Installation failed (Error Code 2:0000000D)."},
        {payload::make_error_code(payload::compress_errc::invalid_checksum), L"Installation failed (Error Code 3)."},
        {std::make_error_code(std::io_errc::stream), L"Installation failed (Error Code 7)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::narrow(c.status));
        report.log.clear();
        // Default settings and an empty PayloadCheck suffice: OnError is called directly and no
        // extraction runs.
        RunState state({}, journal);
        PayloadCheck nothing(nullptr, 0);
        ExtractionCallback callback(report, state, nothing);
        // An entry left open, as for a file being written, so OnError has one to close.
        journal.RecordFile(folder.wide(L"being written.txt"), kind(entry_kind::program), false);
        ASSERT_TRUE(journal.entry_open);
        // OnError aborts, closes the open entry as failed and ends the current line with "Failed".
        EXPECT_EQ(callback.OnError(c.code), result::abort);
        EXPECT_FALSE(journal.entry_open);
        EXPECT_FALSE(journal.current_entries.back().succeeded);
        EXPECT_EQ(report.log, L"Failed\r\n");
        EXPECT_EQ(report.status(), c.status);
    }
}

TEST_F(ExtractionRules, DamagedArchiveFailsBeforeAnyFile)
{
    test::archive_bytes archive;
    archive.add(L"Vantrel.exe", L"<InstallPath>", "program", kind(entry_kind::program));
    std::string compressed = test::compress(archive.bytes());
    // One byte halfway through the compressed stream is flipped, so the archive test fails before
    // any file begins.
    compressed[compressed.size() / 2] ^= 0x55;
    RunState state({}, journal);
    PayloadCheck payload(compressed.data(), compressed.size());
    ExtractionCallback callback(report, state, payload);
    tal::imemstream source = payload.Open();
    EXPECT_FALSE(payload::extract_archive(source, {install, L"", folder.wide(L"tmp")}, std::ref(callback)));
    EXPECT_EQ(report.log, L"Preparing Installation...Failed\r\n");
    // Code 4 for the failed preparation, and the install folder is never created.
    EXPECT_EQ(report.status(), L"Installation failed (Error Code 4).");
    EXPECT_FALSE(exists(install));
}

TEST_F(ExtractionRules, TheLogShowsLongPathsWholeAndQuoted)
{
    RunState state({}, journal);
    PayloadCheck nothing(nullptr, 0);
    ExtractionCallback callback(report, state, nothing);
    const std::wstring base = folder.wide(L"Long Folder\\");
    // Lengths around MAX_PATH and beyond it: the path is shown whole, never shortened, and quoted
    // because "Long Folder" has a blank.
    for (const std::size_t length : {std::size_t{200}, std::size_t{259}, std::size_t{260}, std::size_t{300}}) {
        SCOPED_TRACE(length);
        ASSERT_LT(base.size() + 8, length);
        // Filled with 'x' so the path is exactly `length` long: the base, length - base - 4
        // letters and the four characters of ".dll".
        const std::wstring path = base + std::wstring(length - base.size() - 4, L'x') + L".dll";
        ASSERT_EQ(path.size(), length);
        report.log.clear();
        payload::archive_entry entry;
        entry.destination = path;
        entry.kind = kind(entry_kind::language_module);
        // OnFileBegin opens a journal entry; CloseEntry(false) closes it so the next pass can open
        // another.
        EXPECT_EQ(callback.OnFileBegin(entry), result::proceed);
        journal.CloseEntry(false);
        EXPECT_EQ(report.log, L"Copying File  \"" + path + L"\"...");
        // The status path shown is the same text as the log line, which has no outcome yet.
        EXPECT_EQ(report.status_paths.back(), report.log);
    }
}

// 4096-byte steps over 1,000,000 bytes make about 245 notifications for 101 percents, yet each
// percent from 0 to 100 is set exactly once; the total sent twice adds no second 100.
TEST_F(RunTest, TheBarMovesOncePerPercent)
{
    RunState state({}, journal);
    PayloadCheck nothing(nullptr, 0);
    ExtractionCallback callback(report, state, nothing);
    // Pieces of 4 KB over a megabyte: several per percent, and the last one twice.
    constexpr std::uint64_t total = 1000000;
    // done starts at 0, so the first notification sets 0 percent.
    for (std::uint64_t done = 0; done < total; done += 4096)
        EXPECT_EQ(callback(payload::notification::make_progress(done, total)), result::proceed);
    callback(payload::notification::make_progress(total, total));
    callback(payload::notification::make_progress(total, total));
    std::vector<int> every_percent;
    for (int percent = 0; percent <= 100; ++percent)
        every_percent.push_back(percent);
    EXPECT_EQ(report.progress, every_percent);
}

TEST_F(RunTest, TheWindowIsServedAfterEveryEventAndBetweenPiecesOncePerFrame)
{
    RunState state({}, journal);
    PayloadCheck nothing(nullptr, 0);
    ExtractionCallback callback(report, state, nothing);
    // Peeks without removing, so checking does not itself serve the message.
    const auto queued = [] {
        MSG msg{};
        return ::PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE) != FALSE;
    };
    const auto post = [] { ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 0, 0)); };
    const auto piece = payload::notification::make_progress(4096, 1000000);

    post();
    // The first piece pumps the queue, removing the WM_APP just posted.
    callback(piece); // the first piece finds the window unserved
    EXPECT_FALSE(queued());
    const auto served = std::chrono::steady_clock::now();
    post();
    // A second piece right after does not pump, since the window was served moments ago.
    callback(piece);
    // Within the same frame the message waits; a descheduled test may have left the frame.
    if (std::chrono::steady_clock::now() - served < std::chrono::milliseconds(10)) {
        EXPECT_TRUE(queued());
    }
    // The finished notification pumps whatever the time, so the waiting message goes.
    callback(payload::notification::make_finished(0, 0));
    EXPECT_FALSE(queued());

    post();
    ::Sleep(20); // a frame later
    // More than 10 ms after the last serving, a piece pumps again.
    callback(piece);
    EXPECT_FALSE(queued());
}

TEST(DataFileGrantee, TheUsersOwnProfileGetsTheUserTheSharedFolderEveryUser)
{
    // DataFileGrantee gets a data root and the user's roaming folder: a root equal to that folder,
    // compared without case and with a trailing backslash ignored, gets the user's own SID; a
    // longer name sharing its start, any other folder and an empty root get Users.
    const std::wstring appdata = L"C:\\Users\\Ann\\AppData\\Roaming";
    struct {
        const wchar_t* root;
        tal::sid_kind expected;
    } const cases[] = {
        {L"C:\\Users\\Ann\\AppData\\Roaming", tal::sid_kind::token_user},
        {L"c:\\users\\ann\\appdata\\roaming\\", tal::sid_kind::token_user},
        {L"C:\\ProgramData", tal::sid_kind::users},
        {L"C:\\Users\\Ann\\AppData\\Roaming Shared", tal::sid_kind::users},
        {L"C:\\Program Files\\Vantrel 7", tal::sid_kind::users},
        {L"", tal::sid_kind::users},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::narrow(c.root));
        EXPECT_EQ(DataFileGrantee(c.root, appdata), c.expected);
    }
    // With no profile folder to match, even an empty root gets Users.
    EXPECT_EQ(DataFileGrantee(L"", L""), tal::sid_kind::users);
}

TEST_F(ExtractionRules, AFileWithASecondNameIsNeitherKeptNorOverwritten)
{
    // Someone else's file, given a second name where a file of ours goes: a kept data file
    // would have its access widened, any other would be overwritten, through that name.
    const std::wstring original = folder.wide(L"Elsewhere\\secret.txt");
    // For both kinds of data file a hard link to a file elsewhere stands where ours goes: the run
    // fails with a system error, the linked file keeps its content and nothing is recorded.
    for (const entry_kind k : {entry_kind::user_data, entry_kind::shared_data}) {
        SCOPED_TRACE(kind(k));
        const std::wstring target = install + L"\\Data\\file.dat";
        ::DeleteFileW(target.c_str());
        test::write_file(test::to_path(original), "someone else's");
        std::filesystem::create_directories(test::to_path(install + L"\\Data"));
        // Made anew on each pass, after the previous pass's target name was deleted.
        ASSERT_TRUE(::CreateHardLinkW(target.c_str(), original.c_str(), nullptr));
        journal.current_entries.clear();
        report.log.clear();

        test::archive_bytes archive;
        archive.add(L"file.dat", L"<InstallPath>\\Data", "ours", kind(k));
        EXPECT_FALSE(extract(archive, PREVIOUS_NONE));
        EXPECT_EQ(report.log, L"Preparing Installation...OK\r\n" + copying(target, L"Failed"));
        EXPECT_EQ(report.status(), L"Installation failed (Error Code 1:00000476).");
        EXPECT_EQ(content(original), "someone else's");
        EXPECT_TRUE(recorded().empty());
        EXPECT_FALSE(journal.entry_open);
    }
}

TEST_F(ExtractionRules, ADataFolderSwappedForALinkBeforeTheGrantWidensNothingThere)
{
    // Between the copy of a data file and the access given on it, a user puts a link to their
    // folder, which holds a file of the same name, in the place of the data file's folder.
    const std::wstring data = install + L"\\Data", elsewhere = folder.wide(L"Elsewhere");
    std::filesystem::create_directories(test::to_path(elsewhere));
    test::write_file(test::to_path(elsewhere + L"\\file.dat"), "someone else's");
    bool swapped = false, linked = false;
    test::archive_bytes archive;
    archive.add(L"file.dat", L"<InstallPath>\\Data", "ours", kind(entry_kind::user_data));
    InstallationSettings settings;
    settings.installFolder = install;
    RunState state(settings, journal);
    state.temporary.folder = folder.wide(L"Temporary Files");
    const std::string compressed = test::compress(archive.bytes());
    PayloadCheck payload(compressed.data(), compressed.size());
    ExtractionCallback callback(report, state, payload);
    // Wraps the callback: at the first file_end, before the callback sees it, the data folder is
    // moved aside and a link to elsewhere takes its place; if no link can be made the extraction
    // is aborted and the test skips.
    const auto swapping = [&](payload::notification n) {
        if (n.kind == payload::notification::file_end && !swapped) {
            swapped = true;
            EXPECT_TRUE(::MoveFileW(data.c_str(), (install + L"\\Data moved away").c_str()));
            linked = test::make_folder_link(data, elsewhere);
            if (!linked)
                return payload::notification::result::abort;
        }
        // The swapped notification then reaches the real callback too, so the grant it makes at
        // file end meets the link.
        return callback(n);
    };
    tal::imemstream source = payload.Open();
    const bool extracted =
        payload::extract_archive(source, {install, L"Vantrel Examples", state.temporary.folder}, swapping);
    // Removed before the skip and the checks, so the link never outlives the test.
    test::remove_folder_link(data);
    if (!linked)
        GTEST_SKIP() << "this system makes no folder links";
    // The run fails with a system error and the file behind the link keeps its content.
    EXPECT_FALSE(extracted);
    EXPECT_EQ(report.log, L"Preparing Installation...OK\r\n" + copying(data + L"\\file.dat", L"Failed"));
    EXPECT_EQ(report.status(), L"Installation failed (Error Code 1:000002A9).");
    EXPECT_EQ(content(elsewhere + L"\\file.dat"), "someone else's");
}

// Whole runs. They write the product's own Uninstall key: the tests run alone.
class InstallationRunTest : public RunTest {
protected:
    // Deletes the product's Uninstall key that whole runs write, then lets the base class put the
    // language back.
    void TearDown() override
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, product_key.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, product_key.c_str());
        RunTest::TearDown();
    }

    // An install folder, a start menu folder below the test folder with a menu shortcut, and a
    // namer that gives `temporary` and succeeds, so each test knows the run's temporary folder.
    InstallationSettings settings()
    {
        InstallationSettings s;
        s.installFolder = install;
        s.startMenuFolder = folder.wide(L"Start Menu\\Vantrel 7");
        s.menuShortcut = true;
        // `temporary` is read when the run asks for the name, so a test that changes it before
        // run() gets the new name.
        s.nameTemporaryFolder = [this](std::wstring& name, std::wstring&) {
            name = temporary;
            return true;
        };
        return s;
    }

    // Compresses the archive, wraps it in a PayloadCheck and runs InstallationRun with the
    // fixture's journal, lock and report, returning its result.
    bool run(const test::archive_bytes& archive, InstallationSettings s)
    {
        const std::string compressed = test::compress(archive.bytes());
        PayloadCheck payload(compressed.data(), compressed.size());
        InstallationRun installation(std::move(s), journal, lock, report);
        return installation.Run(payload);
    }
    bool run(const test::archive_bytes& archive) { return run(archive, settings()); }
    // Takes a PayloadCheck the test built and perhaps started itself, with the default settings.
    bool run(PayloadCheck& payload)
    {
        InstallationRun installation(settings(), journal, lock, report);
        return installation.Run(payload);
    }

    // The product without a program that could register itself.
    static test::archive_bytes product()
    {
        test::archive_bytes archive;
        archive.add(L"Vantrel.exe", L"<InstallPath>", "program", kind(entry_kind::program))
            .add(L"Uninstall.exe", L"<InstallPath>", "uninstaller", kind(entry_kind::uninstaller))
            .add(L"Vantrel.en.dll", L"<InstallPath>\\Lang", "english", kind(entry_kind::language_module));
        return archive;
    }

    // The backups' names that the journal makes in TEMP.
    static std::set<std::wstring> backups_in_temp()
    {
        std::set<std::wstring> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((tal::system_temporary_folder() + L"tal*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do
            names.insert(found.cFileName);
        while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

    const std::wstring product_key = std::wstring(uninstall_key_parent) + L"\\" + GetProductKeyName();
    // A name below the test folder that does not exist yet; the run must create it and remove it
    // again.
    std::wstring temporary = folder.wide(L"marrowin_{run}");
    // A named mutex the run is handed; the good-run test acquires it before running.
    tal::named_mutex lock{L"Vantrel-installation-run-test", false, false};
};

TEST_F(InstallationRunTest, AGoodRunLogsEveryStepAndLeavesNoTemporaryFiles)
{
    // Owned before the run, so owned() afterwards shows the run holds it again.
    ASSERT_TRUE(lock.try_acquire());
    const std::wstring program = install + L"\\Vantrel.exe", uninstaller = install + L"\\Uninstall.exe",
                       module = install + L"\\Lang\\Vantrel.en.dll";
    EXPECT_TRUE(run(product()));

    // The program is a text file here: it cannot register itself.
    EXPECT_EQ(report.log, L"[ruled ]\r\nPreparing Installation...OK\r\n" + copying(program) + copying(uninstaller)
                              + copying(module)
                              + L"Shortcuts Creation...OK\r\n"
                                L"Registry Data Writing...Failed\r\n"
                                L"Installation Data Writing...OK\r\n");
    // The first status is the preparation; the last asks to go on.
    EXPECT_EQ(report.statuses.front(), L"Preparing Installation...");
    EXPECT_EQ(report.status(), L"Click on 'Next' to continue.");
    // -1 first: the bar is started before any percent is set.
    EXPECT_EQ(report.progress.front(), -1);
    EXPECT_EQ(report.progress.back(), 100);
    // Given up while the program might start, taken back afterwards.
    EXPECT_TRUE(lock.owned());
    // Program and uninstaller are left read-only.
    EXPECT_TRUE(::GetFileAttributesW(program.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(::GetFileAttributesW(uninstaller.c_str()) & FILE_ATTRIBUTE_READONLY);
    // The uninstall log is written into the install folder.
    EXPECT_TRUE(exists(install + L"\\Uninstall.ulog"));
    EXPECT_TRUE(exists(folder.wide(L"Start Menu\\Vantrel 7\\Vantrel 7.05a.lnk")));
    EXPECT_TRUE(exists(folder.wide(L"Start Menu\\Vantrel 7\\Uninstall Vantrel.lnk")));
    // The run's temporary folder is gone after a good run.
    EXPECT_FALSE(exists(temporary));
    lock.release();
}

TEST_F(InstallationRunTest, TheDirectXSetupRunsFromTheTemporaryFolder)
{
    test::archive_bytes archive = product();
    archive.add(L"DSETUP.dll", L"<Temporary>", test::read_file(test::to_path(test::test_folder() + L"dsetup_good.dll")),
                kind(entry_kind::redistributable));
    // The menu shortcut is turned off, so no shortcut line may appear.
    auto s = settings();
    s.menuShortcut = false;
    EXPECT_TRUE(run(archive, s));
    EXPECT_NE(report.log.find(copying(temporary + L"\\DSETUP.dll")), std::wstring::npos) << test::narrow(report.log);
    EXPECT_NE(report.log.find(L"Registry Data Writing...Failed\r\n"), std::wstring::npos);
    // The DirectX step comes straight before the registry step.
    EXPECT_NE(report.log.find(L"DirectX Update...OK\r\nRegistry Data Writing"), std::wstring::npos);
    EXPECT_EQ(report.log.find(L"Shortcuts"), std::wstring::npos);
    EXPECT_FALSE(exists(temporary));
    // The library went to the run's temporary folder only, and that folder is gone afterwards.
    EXPECT_FALSE(exists(install + L"\\DSETUP.dll"));
}

// Set by a thread timer, which only a pumped message queue calls.
HANDLE timer_event = nullptr;
// A thread timer callback with no window: it kills its own timer so it fires once, then sets the
// event that lets the waiting archive test go on.
void CALLBACK set_timer_event(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    ::SetEvent(timer_event);
}

TEST_F(InstallationRunTest, TheArchiveTestsResultIsAwaitedWhereverItRuns)
{
    // The archive tested in line, in the background and ended before the run, or in the
    // background and still testing when the run starts: a damaged one writes nothing.
    enum class test_state { never_started, ended, still_testing };
    const std::string sound = test::compress(product().bytes());
    std::string damaged = sound;
    damaged[damaged.size() / 2] ^= 0x55;
    // Manual-reset, so it stays set for the check after the run; it is reset for each case.
    const tal::unique_handle released(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(released);
    // Global because the timer callback gets no context through which to reach the event.
    timer_event = released.get();
    for (const bool is_damaged : {true, false}) {
        for (const test_state state : {test_state::never_started, test_state::ended, test_state::still_testing}) {
            SCOPED_TRACE(testing::Message() << (is_damaged ? "damaged" : "sound") << ", state "
                                            << static_cast<int>(state));
            report = recording_report();
            journal.current_entries.clear();
            ::ResetEvent(released.get());
            std::atomic<bool> ended{false};
            const std::string& bytes = is_damaged ? damaged : sound;
            // In the still_testing state the archive test waits up to 20 seconds on the event, so
            // it is still testing when the run begins and ends only once the timer fires; `ended`
            // records that the test finished.
            PayloadCheck payload(bytes.data(), bytes.size(), [&](payload::byte_source& source) {
                if (state == test_state::still_testing)
                    ::WaitForSingleObject(released.get(), 20000);
                const bool good = payload::test_archive(source);
                ended = true;
                return good;
            });
            // never_started leaves the archive test to the run, which does it in line.
            if (state != test_state::never_started)
                payload.Start(THREAD_PRIORITY_BELOW_NORMAL);
            if (state == test_state::ended) {
                // Waits up to 2000 times 10 ms for the background test to end.
                for (int i = 0; i < 2000 && !ended; ++i)
                    ::Sleep(10);
            }
            if (state == test_state::still_testing) {
                // A 100 ms thread timer, which fires only if the run pumps this thread's messages
                // while it waits.
                ASSERT_NE(::SetTimer(nullptr, 0, 100, set_timer_event), 0u);
            }
            bool ended_when_shown = false, shown = false;
            // Notes, at the first "Preparing Installation...", whether the archive test had ended;
            // returns false, so nothing throws.
            report.throw_on = [&](const std::wstring& text, const std::wstring&) {
                if (!shown && text == L"Preparing Installation...") {
                    shown = true;
                    ended_when_shown = ended;
                }
                return false;
            };

            EXPECT_EQ(run(payload), !is_damaged);
            EXPECT_TRUE(shown);
            // Only in the ended state has the test finished when preparation is shown: in line it
            // runs after that text, and the still testing one is held by the event.
            EXPECT_EQ(ended_when_shown, state == test_state::ended);
            // Released by the timer: the run kept the messages flowing while it waited.
            if (state == test_state::still_testing) {
                // Set already, checked with a zero timeout: the timer fired during the run.
                EXPECT_EQ(::WaitForSingleObject(released.get(), 0), WAIT_OBJECT_0);
            }
            if (is_damaged) {
                // Damaged: preparation fails with code 4 and nothing is installed or journalled,
                // in whichever state the test ran.
                EXPECT_EQ(report.log, L"[ruled ]\r\nPreparing Installation...Failed\r\n");
                EXPECT_EQ(report.status(), L"Installation failed (Error Code 4).");
                EXPECT_FALSE(exists(install));
                EXPECT_TRUE(journal.current_entries.empty());
            } else {
                // rfind at position 0 checks that the log starts with the opening lines and the
                // program's copying line.
                EXPECT_EQ(report.log.rfind(L"[ruled ]\r\nPreparing Installation...OK\r\n" + copying(install + L"\\Vantrel.exe"), 0), 0u)
                    << test::narrow(report.log);
                EXPECT_EQ(report.status(), L"Click on 'Next' to continue.");
                ::SetFileAttributesW((install + L"\\Vantrel.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
                ::SetFileAttributesW((install + L"\\Uninstall.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
                // The read-only attributes were cleared just before, so the next case can replace
                // the installed files.
                journal.DeleteBackups();
            }
            EXPECT_FALSE(exists(temporary));
        }
    }
    timer_event = nullptr;
}

TEST_F(InstallationRunTest, NoTemporaryFolderStopsTheRunBeforeAnything)
{
    auto s = settings();
    // The namer fails with an error text, which the run shows inside its code before doing
    // anything else.
    s.nameTemporaryFolder = [](std::wstring&, std::wstring& error) {
        error = L"00000005 (GetTempPath)";
        return false;
    };
    EXPECT_FALSE(run(product(), s));
    EXPECT_EQ(report.status(), L"Installation failed (Error Code 00000005 (GetTempPath)).");
    EXPECT_EQ(report.log, L"[ruled ]\r\nInstallation failed (Error Code 00000005 (GetTempPath)).\r\n");
    EXPECT_FALSE(exists(install));
}

TEST_F(InstallationRunTest, ATemporaryFolderThatExistsStopsTheRunBeforeAnything)
{
    // The name is taken: by a folder holding a planted setup library, by a file, or the
    // folder cannot be made at all. Nothing of it is used, changed or removed.
    const std::wstring taken = folder.wide(L"taken folder"), file = folder.wide(L"taken file");
    // A planted library in an existing folder of the same name must not be used by the run.
    test::write_file(test::to_path(taken + L"\\DSETUP.dll"), "planted");
    test::write_file(test::to_path(file), "someone's file");
    // An existing folder and an existing file both make CreateDirectory fail with the same error;
    // a missing parent gives another. The run stops each time before anything is installed or
    // backed up.
    struct {
        std::wstring name;
        const wchar_t* error;
    } const cases[] = {
        {taken, L"000000b7 (CreateDirectory)"},
        {file, L"000000b7 (CreateDirectory)"},
        {folder.wide(L"missing\\marrowin_{run}"), L"00000003 (CreateDirectory)"},
    };
    test::archive_bytes archive = product();
    archive.add(L"DSETUP.dll", L"<Temporary>", test::read_file(test::to_path(test::test_folder() + L"dsetup_good.dll")),
                kind(entry_kind::redistributable));
    for (const auto& c : cases) {
        SCOPED_TRACE(test::narrow(c.name));
        report = recording_report();
        // The namer reads `temporary` when called, so each case's name is the one the run gets.
        temporary = c.name;
        EXPECT_FALSE(run(archive));
        const std::wstring failed = L"Installation failed (Error Code " + std::wstring(c.error) + L").";
        EXPECT_EQ(report.status(), failed);
        EXPECT_EQ(report.log, L"[ruled ]\r\n" + failed + L"\r\n");
        EXPECT_FALSE(exists(install));
        EXPECT_TRUE(journal.current_entries.empty());
        // The journal was given no backup folder.
        EXPECT_TRUE(journal.backup_folder().empty());
    }
    // The planted library and the other file are untouched, and the missing parent was not made.
    EXPECT_EQ(content(taken + L"\\DSETUP.dll"), "planted");
    EXPECT_EQ(content(file), "someone's file");
    EXPECT_FALSE(exists(folder.wide(L"missing")));
}

TEST_F(InstallationRunTest, BackupsLiveInTheRunsOwnFolderUntilTheRunEnds)
{
    // What the run replaces: a program of before and, on a good run, the product's key.
    const std::wstring program = install + L"\\Vantrel.exe";
    // Each pass replaces an installed program and, on the good run, the product's existing key.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "failed extraction" : "good run");
        report = recording_report();
        journal.current_entries.clear();
        ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        test::write_file(test::to_path(program), "the installed program");
        HKEY raw = nullptr;
        // The key exists beforehand, so a good run has one to back up.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, product_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &raw, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(raw);
        const std::set<std::wstring> before = backups_in_temp();

        // Whenever the run shows something: is its folder there, and where are the backups.
        bool folder_while_copying = true;
        // Each backup path seen, true once it existed at any text shown.
        std::map<std::wstring, bool> backups; // path -> there when seen
        std::set<journal_kind> kinds;
        // At each shown text: checks that the run's folder exists while files are copied and notes
        // each backup path and journal kind; returns false, so it only observes.
        report.throw_on = [&](const std::wstring& text, const std::wstring&) {
            if (text.find(L"Copying File") != std::wstring::npos)
                folder_while_copying = folder_while_copying && exists(temporary);
            for (const JournalEntry& entry : journal.current_entries) {
                if (entry.backup.empty())
                    continue;
                backups[entry.backup] = backups[entry.backup] || exists(entry.backup);
                kinds.insert(entry.kind);
            }
            return false;
        };
        test::archive_bytes archive = product();
        if (damaged)
            archive.back().crc ^= 1;
        // The last entry's sum is flipped, so the extraction fails at the language module.
        EXPECT_EQ(run(archive), !damaged);

        EXPECT_TRUE(folder_while_copying);
        const std::set<journal_kind> expected_kinds =
            damaged ? std::set<journal_kind>{journal_kind::file}
                    : std::set<journal_kind>{journal_kind::file, journal_kind::uninstall_key};
        // A failed extraction backs up files only; the key is backed up only on a good run, which
        // reaches the registry step.
        EXPECT_EQ(kinds, expected_kinds);
        for (const auto& [backup, seen] : backups) {
            SCOPED_TRACE(test::narrow(backup));
            // Each backup sat directly in the run's temporary folder.
            EXPECT_EQ(backup.substr(0, backup.find_last_of(L'\\')), temporary); // the run's own folder
            // Each existed while the run showed something and is gone once it ended.
            EXPECT_TRUE(seen);
            EXPECT_FALSE(exists(backup));
        }
        EXPECT_EQ(content(program), damaged ? "the installed program" : "program");
        EXPECT_FALSE(exists(temporary));
        // Nothing is left in TEMP and the journal no longer names a backup folder.
        EXPECT_EQ(backups_in_temp(), before);
        EXPECT_TRUE(journal.backup_folder().empty());
        ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::SetFileAttributesW((install + L"\\Uninstall.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(InstallationRunTest, AFailedExtractionIsUndone)
{
    // An installed program exists, so the undo must put it back from its backup.
    test::write_file(test::to_path(install + L"\\Vantrel.exe"), "the installed program");
    test::archive_bytes archive = product();
    archive.back().crc ^= 1; // the language module arrives damaged
    const std::set<std::wstring> before = backups_in_temp();
    EXPECT_FALSE(run(archive));
    EXPECT_NE(report.log.find(copying(install + L"\\Lang\\Vantrel.en.dll", L"Failed")), std::wstring::npos)
        << test::narrow(report.log);
    // Code 3 comes from the module's damaged sum.
    EXPECT_EQ(report.status(), L"Installation failed (Error Code 3).");
    EXPECT_EQ(report.log.find(L"Shortcuts"), std::wstring::npos);
    // The old program is restored, and the uninstaller and the Lang folder the run made are
    // removed.
    EXPECT_EQ(content(install + L"\\Vantrel.exe"), "the installed program");
    EXPECT_FALSE(exists(install + L"\\Uninstall.exe"));
    EXPECT_FALSE(exists(install + L"\\Lang"));
    EXPECT_TRUE(journal.current_entries.empty());
    EXPECT_FALSE(exists(temporary));
    EXPECT_EQ(backups_in_temp(), before);
}

TEST_F(InstallationRunTest, AFolderSwappedForALinkBeforeTheUndoIsLeftAndSaysSo)
{
    // The copy fails, and before it is undone a user puts a link to their folder, which holds
    // a file of the same name, in the place of the folder the run made.
    const std::wstring lang = install + L"\\Lang", elsewhere = folder.wide(L"Elsewhere");
    std::filesystem::create_directories(test::to_path(elsewhere));
    test::write_file(test::to_path(elsewhere + L"\\Vantrel.en.dll"), "someone else's");
    test::archive_bytes archive = product();
    archive.back().crc ^= 1; // the language module arrives damaged
    bool linked = false;
    // Watches for the text that ends the failed copying line and, before the undo, replaces Lang
    // with a link to elsewhere; returns false, so nothing throws.
    report.throw_on = [&](const std::wstring& text, const std::wstring&) {
        if (text == L"Failed\r\n" && !linked) {
            EXPECT_TRUE(::MoveFileW(lang.c_str(), (install + L"\\Lang moved away").c_str()));
            linked = test::make_folder_link(lang, elsewhere);
        }
        return false;
    };
    const bool installed = run(archive);
    // Removed before the skip and the checks.
    test::remove_folder_link(lang);
    if (!linked)
        GTEST_SKIP() << "this system makes no folder links";
    EXPECT_FALSE(installed);
    EXPECT_EQ(content(elsewhere + L"\\Vantrel.en.dll"), "someone else's");
    const auto shown = [](const std::wstring& path) { return L"\"" + path + L"\""; };
    // Both the file and its folder report a failed undo, quoted, and the file behind the link
    // keeps its content.
    for (const std::wstring& left : {lang + L"\\Vantrel.en.dll", lang})
        EXPECT_NE(report.log.find(L"Undoing " + shown(left) + L"...Failed\r\n"), std::wstring::npos)
            << test::narrow(report.log);
    // What the run did elsewhere is undone all the same.
    EXPECT_FALSE(exists(install + L"\\Vantrel.exe"));
    EXPECT_FALSE(exists(temporary));
}

TEST_F(InstallationRunTest, StepsAfterTheExtractionAreNeverUndone)
{
    const std::wstring program = install + L"\\Vantrel.exe", log = install + L"\\Uninstall.ulog";
    // For each step after the extraction, the report throws on the text shown after that step's
    // opening text: the step's line ends in Failed, the run still succeeds and nothing is undone.
    struct {
        const wchar_t* failing; // the line that fails by an exception
        const wchar_t* throws_after; // the report throws on the first text after this log
        const wchar_t* following;    // a later step that still runs
    } const cases[] = {
        {L"Shortcuts Creation...Failed\r\n", L"Shortcuts Creation...", L"Installation Data Writing...OK\r\n"},
        {L"Registry Data Writing...Failed\r\n", L"Registry Data Writing...", L"Installation Data Writing...OK\r\n"},
        // Once the uninstall log is written the run is committed.
        {L"Installation Data Writing...Failed\r\n", L"Installation Data Writing...", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::narrow(c.failing));
        report = recording_report();
        ::SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(log.c_str());
        const std::wstring after = c.throws_after;
        // True when the log so far ends with `after`, so the next text shown, the step's outcome,
        // is the one that throws.
        report.throw_on = [after](const std::wstring&, const std::wstring& log) {
            return log.size() >= after.size() && log.compare(log.size() - after.size(), after.size(), after) == 0;
        };
        // The run counts as installed whichever of these steps fails.
        EXPECT_TRUE(run(product()));
        EXPECT_NE(report.log.find(c.failing), std::wstring::npos) << test::narrow(report.log);
        if (c.following) {
            EXPECT_NE(report.log.find(c.following), std::wstring::npos);
        }
        EXPECT_EQ(report.status(), L"Click on 'Next' to continue.");
        EXPECT_EQ(content(program), "program");
        // In the third case the throw comes only when the outcome is shown, after the uninstall
        // log was written, so the log exists in every case.
        EXPECT_TRUE(exists(log));
        EXPECT_FALSE(journal.entry_open);
        EXPECT_FALSE(exists(temporary));
        ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::SetFileAttributesW((install + L"\\Uninstall.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
        journal.DeleteBackups();
        journal.current_entries.clear();
    }
}

TEST_F(InstallationRunTest, BackupsGoEvenWhenNoLogCanBeWritten)
{
    // What the run replaces is backed up in TEMP: a program of before and the product's key.
    test::write_file(test::to_path(install + L"\\Vantrel.exe"), "the installed program");
    HKEY raw = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, product_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &raw, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(raw);
    // TEMP's backups are listed before the run, so the run can be shown to leave none there.
    const std::set<std::wstring> before = backups_in_temp();

    // Without an uninstaller there is nowhere to write the log.
    test::archive_bytes archive;
    archive.add(L"Vantrel.exe", L"<InstallPath>", "program", kind(entry_kind::program));
    // The run still succeeds although the log step fails.
    EXPECT_TRUE(run(archive));
    EXPECT_NE(report.log.find(L"Installation Data Writing...Failed\r\n"), std::wstring::npos)
        << test::narrow(report.log);
    EXPECT_EQ(content(install + L"\\Vantrel.exe"), "program");
    EXPECT_EQ(backups_in_temp(), before);
    // Each entry's backup was deleted and its name cleared, even with no log to hand them to.
    for (const JournalEntry& entry : journal.current_entries)
        EXPECT_TRUE(entry.backup.empty()) << test::narrow(entry.path);
}

TEST_F(InstallationRunTest, ALinkWhereAProductFolderGoesFailsTheRunAndIsNotFollowed)
{
    // A user made the product's folder in the shared data folder a link, before the product
    // was installed, to a folder of their choosing that holds a file of someone else's.
    wchar_t common[MAX_PATH] = {};
    // The shared data folder, where <CommonData> entries go.
    ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common), S_OK);
    // The process id makes the folder name unique to this run of the tests.
    const std::wstring company = std::wstring(common) + L"\\Vantrel link test " + std::to_wstring(::GetCurrentProcessId());
    const std::wstring linked = company + L"\\Vantrel";
    const std::wstring elsewhere = folder.wide(L"Elsewhere");
    test::write_file(test::to_path(elsewhere + L"\\Brushes.vlib"), "someone else's brushes");
    ASSERT_TRUE(::CreateDirectoryW(company.c_str(), nullptr));
    // Removes the link and the made folder on every way out, the skip included.
    struct cleanup {
        std::wstring company, linked;
        ~cleanup()
        {
            test::remove_folder_link(linked);
            ::RemoveDirectoryW(company.c_str());
        }
    } const remove{company, linked};
    if (!test::make_folder_link(linked, elsewhere))
        GTEST_SKIP() << "this system makes no folder link that it reports as one";

    test::archive_bytes archive = product();
    // Two user data files bound for the linked folder.
    archive.add(L"Brushes.vlib", L"<CommonData>\\Vantrel link test " + std::to_wstring(::GetCurrentProcessId())
                                     + L"\\Vantrel", "brushes", kind(entry_kind::user_data))
        .add(L"Colors.vlib", L"<CommonData>\\Vantrel link test " + std::to_wstring(::GetCurrentProcessId())
                                 + L"\\Vantrel", "colors", kind(entry_kind::user_data));
    EXPECT_FALSE(run(archive));

    // The first file through the link fails with a system error; the second is never copied there.
    EXPECT_NE(report.log.find(copying(linked + L"\\Brushes.vlib", L"Failed")), std::wstring::npos)
        << test::narrow(report.log);
    EXPECT_EQ(report.status(), L"Installation failed (Error Code 1:000002A9).");
    // Nothing went through the link, and what the run wrote before is undone.
    EXPECT_EQ(content(elsewhere + L"\\Brushes.vlib"), "someone else's brushes");
    EXPECT_FALSE(exists(elsewhere + L"\\Colors.vlib"));
    EXPECT_FALSE(exists(install + L"\\Vantrel.exe"));
    // The journal is emptied by the undo, and the program written before the failure is removed.
    EXPECT_TRUE(journal.current_entries.empty());
    EXPECT_FALSE(exists(temporary));
}

} // namespace
