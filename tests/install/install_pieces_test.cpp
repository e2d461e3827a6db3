// The installation run's pieces: the progress percent, shortcuts through the shell link
// object, the DirectX setup library, and the Uninstall key.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "app/exit_codes.h"
#include "app/product.h"
#include "helper_process.h"
#include "shell_link.h"
#include "install/directx_setup.h"
#include "install/extraction_callback.h"
#include "install/failed_run_code.h"
#include "install/uninstall_key.h"
#include "state/journal.h"
#include "state_fixture.h"
#include "holders/handles.h"
#include "payload/compress_error.h"
#include "support/private_library.h"
#include "support/shortcut.h"

namespace {

// ProgressPercent rounds to the nearest percent but holds at 99 while bytes remain: 994999 of
// 1000000 is 99.4999, so 99. 10938 of 19194880 is about 0.06 percent, so 0, and exactly half of
// 19194880 gives 50. A total of zero reads as 0 percent.
TEST(Progress, PercentShowsAHundredOnlyAtTheEnd)
{
    EXPECT_EQ(ProgressPercent(994999, 1000000), 99);
    EXPECT_EQ(ProgressPercent(995000, 1000000), 99); // 99.5 rounds up, but bytes remain
    EXPECT_EQ(ProgressPercent(1000000, 1000000), 100);
    EXPECT_EQ(ProgressPercent(10938, 19194880), 0);
    EXPECT_EQ(ProgressPercent(9597440, 19194880), 50);
    EXPECT_EQ(ProgressPercent(0, 0), 0);
}


// CreateShortcut writes a .lnk into the given folder and returns its path through the last
// argument; the link is read back through the shell link object, and its working folder must be
// the target's own folder.
TEST(Shortcuts, LinksReadBackThroughTheShell)
{
    test::scratch_folder folder;
    const std::wstring target = folder / L"Program Folder\\Vantrel.exe";
    ::CreateDirectoryW((folder / L"Program Folder").c_str(), nullptr);
    test::write_text(target, "program");
    std::wstring link;
    ASSERT_TRUE(tal::CreateShortcut(target, folder.path(), L"Vantrel 7.05a", &link));
    EXPECT_EQ(link, folder / L"Vantrel 7.05a.lnk");
    // read_link gives the target path and the working folder as a pair, compared with what
    // CreateShortcut was given.
    const auto [path, working] = test::read_link(link);
    EXPECT_EQ(path, target);
    EXPECT_EQ(working, folder / L"Program Folder");

    // Without a name the link is named after the target.
    ASSERT_TRUE(tal::CreateShortcut(target, folder.path(), nullptr, &link));
    // The name comes from the target's file name with its extension dropped and ".lnk" added.
    EXPECT_EQ(link, folder / L"Vantrel.lnk");

    // No target, no link: nothing to take the working folder from.
    EXPECT_FALSE(tal::CreateShortcut(L"", folder.path(), L"Empty", &link));
    // A destination folder that does not exist makes creation fail rather than yield a link.
    EXPECT_FALSE(tal::CreateShortcut(target, folder / L"missing\\folder", L"Nowhere", &link));
}

// Each test gets its own scratch folder; use() copies one prepared variant over DSetup.dll there,
// so a test can switch variants between DirectXSetup objects.
class DirectX : public ::testing::Test {
protected:
    // A temporary folder holding one variant of the setup library as DSetup.dll.
    void use(const wchar_t* variant)
    {
        // FALSE for the fail-if-exists flag lets a later use() replace the variant an earlier one
        // copied.
        ASSERT_TRUE(::CopyFileW((test::test_folder() + variant).c_str(), (folder / L"DSetup.dll").c_str(), FALSE));
    }
    test::scratch_folder folder;
};

TEST_F(DirectX, UsableLibraryRunsAndKeepsTheWindowAlive)
{
    use(L"dsetup_good.dll");
    // DirectXSetup is given the folder, not the file; usable() reports whether a DSetup.dll there
    // was loaded and accepted.
    DirectXSetup setup(folder.path());
    ASSERT_TRUE(setup.usable());
    // A message waiting in the queue is handled while the setup runs.
    MSG drain;
    // The thread's queue is emptied first, so the only WM_APP + 7 message afterwards is the one
    // posted next.
    while (::PeekMessageW(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 7, 0, 0);
    EXPECT_TRUE(setup.Run(nullptr));
    MSG left;
    // The posted message is gone after Run, so Run pumped this thread's queue while the setup
    // worked instead of leaving messages to wait.
    EXPECT_FALSE(::PeekMessageW(&left, nullptr, WM_APP + 7, WM_APP + 7, PM_NOREMOVE));
    setup.Release();
}

TEST_F(DirectX, RestartNeededCountsAsSuccessAndErrorsAsFailure)
{
    use(L"dsetup_restart.dll");
    DirectXSetup restart(folder.path());
    ASSERT_TRUE(restart.usable());
    // A library that answers that a restart is needed still makes Run return true; only the
    // failing variant makes it false.
    EXPECT_TRUE(restart.Run(nullptr));
    // Released before use() copies the next variant over DSetup.dll, since Windows does not let a
    // loaded library's file be overwritten.
    restart.Release();
    use(L"dsetup_fail.dll");
    DirectXSetup failing(folder.path());
    ASSERT_TRUE(failing.usable());
    EXPECT_FALSE(failing.Run(nullptr));
}

TEST_F(DirectX, TooOldOrMissingLibrariesAreNotUsed)
{
    // With no DSetup.dll in the folder the setup is simply unusable.
    DirectXSetup none(folder.path());
    EXPECT_FALSE(none.usable());
    // Version and revision are checked separately: a new enough version with a low revision is
    // refused, just as an old version is.
    use(L"dsetup_old_revision.dll"); // version above 4.09, revision below 903
    EXPECT_FALSE(DirectXSetup(folder.path()).usable());
    use(L"dsetup_old_version.dll");
    EXPECT_FALSE(DirectXSetup(folder.path()).usable());
    // A file that is no library at all is refused the same way, by usable() returning false.
    test::write_text(folder / L"DSetup.dll", "not a library");
    EXPECT_FALSE(DirectXSetup(folder.path()).usable());
}

TEST_F(DirectX, ItsCompanionComesFromItsOwnFolderNeverFromTheProgramsFolder)
{
    // A dsetup32.dll planted beside the test program answers with a failure; the genuine one
    // goes beside the library. The loader's own search order would take the planted one.
    ASSERT_NE(::GetFileAttributesW((test::test_folder() + L"dsetup32.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    use(L"dsetup_importing.dll");
    {
        // Without its companion beside it the library cannot load at all.
        DirectXSetup alone(folder.path());
        // The planted companion is a loadable library, so the failure here shows the loader never
        // looked beside the test program for it.
        EXPECT_FALSE(alone.usable());
    }
    ASSERT_TRUE(::CopyFileW((test::test_folder() + L"companion\\dsetup32.dll").c_str(),
                            (folder / L"dsetup32.dll").c_str(), FALSE));
    DirectXSetup setup(folder.path());
    ASSERT_TRUE(setup.usable());
    // Run succeeds, so the companion in use is the genuine one; the planted one would have
    // answered with a failure.
    EXPECT_TRUE(setup.Run(nullptr));
    setup.Release();
}

// load_private_library refuses any name that is not a full path: a bare name, one relative to the
// current folder and a relative subfolder path all return null with ERROR_INVALID_PARAMETER.
TEST(PrivateLibrary, OnlyFullPathsAreLoaded)
{
    EXPECT_TRUE(tal::library_search_flags_supported()); // Wine has them, as Windows 8 and later do
    for (const wchar_t* name : {L"dsetup_good.dll", L".\\dsetup_good.dll", L"companion\\dsetup32.dll"}) {
        SCOPED_TRACE(test::narrow(name));
        ::SetLastError(0);
        EXPECT_EQ(tal::load_private_library(name), nullptr);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    const tal::unique_hmodule good(tal::load_private_library(test::test_folder() + L"dsetup_good.dll"));
    EXPECT_TRUE(good);
}

// The real product key; the tests that use it run alone.
class UninstallKey : public ::testing::Test {
protected:
    // RegDeleteTreeW removes the key's subkeys and values, then RegDeleteKeyW the key itself, so
    // every test starts with no product key.
    void TearDown() override
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    }
    std::wstring text(const wchar_t* name) const
    {
        wchar_t value[512] = {};
        // RegGetValueW takes the buffer size in bytes, hence sizeof the array rather than its
        // element count.
        DWORD size = sizeof value;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
            return L"<none>";
        return value;
    }
    // The key's value names in the order the registry keeps them (the order of writing).
    std::vector<std::wstring> value_names() const
    {
        std::vector<std::wstring> names;
        HKEY raw = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
            return names;
        const tal::unique_hkey opened(raw);
        // Counts up until RegEnumValueW fails, which ends the list at the last value and also at a
        // name too long for the buffer.
        for (DWORD index = 0;; ++index) {
            wchar_t name[256] = {};
            // In characters this time, and reset on each pass because the call overwrites it with
            // the name's length.
            DWORD size = 256;
            if (::RegEnumValueW(opened.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        return names;
    }
    DWORD number(const wchar_t* name) const
    {
        // 0xFFFFFFFF stays when the value is missing or not a DWORD, since the read's result is
        // ignored; no expected value here equals it.
        DWORD value = 0xFFFFFFFF, size = sizeof value;
        ::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
        return value;
    }
    // The same path below HKEY_LOCAL_MACHINE that WriteUninstallKey writes and TearDown deletes.
    std::wstring key = std::wstring(uninstall_key_parent) + L"\\" + GetProductKeyName();
    // The twelve names of the design first, then the engine's four from QuietUninstallString on;
    // one test compares it sorted, the other in this order.
    const std::vector<std::wstring> written_order{
        L"DisplayName", L"UninstallString", L"DisplayIcon", L"DisplayVersion", L"Publisher", L"URLInfoAbout",
        L"HelpLink", L"URLUpdateInfo", L"HelpTelephone", L"NoModify", L"NoRepair", L"TalLanguage",
        L"QuietUninstallString", L"InstallLocation", L"EstimatedSize", L"InstallDate"};
    // The writes are recorded here; the tests inspect its entries and backup after
    // WriteUninstallKey.
    InstallJournal journal{GetProductName(false), GetProductKeyName()};
};

TEST_F(UninstallKey, TheDesignsTwelveValuesThenTheEnginesFourAndAJournalEntry)
{
    // The local time is read before and after the write, so InstallDate can match either if the
    // date turns during the call.
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    // Program path, uninstaller path, language 14, install folder and a size of 5 MB plus one
    // byte.
    ASSERT_TRUE(WriteUninstallKey(journal, L"C:\\Program Files\\Marrowin\\Vantrel 7\\Vantrel.exe",
                                  L"C:\\Program Files\\Marrowin\\Vantrel 7\\Uninstall.exe", 14,
                                  L"C:\\Program Files\\Marrowin\\Vantrel 7", 5 * 1024 * 1024 + 1));
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    EXPECT_EQ(text(L"DisplayName"), L"Vantrel 7.05a");
    // Quoted: the path has blanks.
    EXPECT_EQ(text(L"UninstallString"), L"\"C:\\Program Files\\Marrowin\\Vantrel 7\\Uninstall.exe\"");
    EXPECT_EQ(text(L"DisplayIcon"), L"C:\\Program Files\\Marrowin\\Vantrel 7\\Vantrel.exe,0");
    EXPECT_EQ(text(L"DisplayVersion"), L"7.5.1.1");
    EXPECT_EQ(text(L"Publisher"), L"Marrowin");
    EXPECT_EQ(text(L"URLInfoAbout"), product_web_address);
    EXPECT_EQ(text(L"HelpLink"), product_web_address);
    EXPECT_EQ(text(L"URLUpdateInfo"), product_web_address);
    EXPECT_EQ(text(L"HelpTelephone"), product_support_telephone);
    EXPECT_EQ(number(L"NoModify"), 1u);
    EXPECT_EQ(number(L"NoRepair"), 1u);
    EXPECT_EQ(number(L"TalLanguage"), 14u);
    // Quoted whatever the path, with the switch that removes without asking.
    EXPECT_EQ(text(L"QuietUninstallString"), L"\"C:\\Program Files\\Marrowin\\Vantrel 7\\Uninstall.exe\" /S");
    EXPECT_EQ(text(L"InstallLocation"), L"C:\\Program Files\\Marrowin\\Vantrel 7");
    // 5 * 1024 * 1024 + 1 bytes is 5120 kilobytes and one byte, so 5121.
    EXPECT_EQ(number(L"EstimatedSize"), 5u * 1024 + 1); // kilobytes, rounded up
    const std::wstring date = text(L"InstallDate");
    EXPECT_TRUE(date == InstallDateText(before) || date == InstallDateText(after)) << test::narrow(date);
    // Those sixteen and no other.
    std::vector<std::wstring> names = value_names();
    std::vector<std::wstring> expected = written_order;
    // Both lists are sorted, because some registries do not enumerate in writing order; the order
    // itself is checked by the next test.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // One journal entry stands for the whole key, closed and marked as succeeded.
    ASSERT_EQ(journal.current_entries.size(), 1u);
    EXPECT_EQ(journal.current_entries.back().kind, journal_kind::uninstall_key);
    EXPECT_TRUE(journal.current_entries.back().succeeded);
    EXPECT_TRUE(journal.current_entries.back().backup.empty()); // a new key: nothing to save
    EXPECT_FALSE(journal.entry_open);
}

// Windows enumerates a key's values in the order they were written: the engines' four come
// after the design's twelve.
TEST_F(UninstallKey, TheEnginesValuesAfterTheDesignsTwelve)
{
    {
        // A probe: "b" is written before "a" and the names read back; only if they return in
        // writing order does comparing with written_order mean anything, so the probe values are
        // deleted and the test skips otherwise.
        HKEY raw = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
                  ERROR_SUCCESS);
        const tal::unique_hkey probe(raw);
        const DWORD one = 1;
        ::RegSetValueExW(probe.get(), L"b", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        ::RegSetValueExW(probe.get(), L"a", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        const bool keeps_order = value_names() == std::vector<std::wstring>{L"b", L"a"};
        ::RegDeleteValueW(probe.get(), L"b");
        ::RegDeleteValueW(probe.get(), L"a");
        if (!keeps_order)
            GTEST_SKIP() << "this registry (Wine's) enumerates values sorted by name, not in the order they were written";
    }
    ASSERT_TRUE(WriteUninstallKey(journal, L"C:\\V\\Vantrel.exe", L"C:\\V\\Uninstall.exe", 1, L"C:\\V", 1));
    // Unsorted this time: exactly the sixteen names, the engine's four after the design's twelve.
    EXPECT_EQ(value_names(), written_order);
}

TEST_F(UninstallKey, ExistingKeyIsSavedAndKeepsItsOtherValues)
{
    // The key exists beforehand with a value of its own, so the write must back the key up and
    // leave that value alone.
    HKEY raw = nullptr;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr);
    const std::wstring old = L"from before";
    ::RegSetValueExW(raw, L"Comments", 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()),
                     static_cast<DWORD>((old.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(raw);

    // Edge cases in one call: no program path, an uninstaller path without a blank, language 0 and
    // a size of 0.
    ASSERT_TRUE(WriteUninstallKey(journal, L"", L"D:\\Uninstall.exe", 0, L"D:\\", 0));
    EXPECT_EQ(text(L"Comments"), L"from before");
    EXPECT_EQ(text(L"DisplayIcon"), L",0"); // no program path
    EXPECT_EQ(text(L"UninstallString"), L"D:\\Uninstall.exe"); // no blank, no quotes
    // The quiet command is quoted even though this path has no blank.
    EXPECT_EQ(text(L"QuietUninstallString"), L"\"D:\\Uninstall.exe\" /S");
    EXPECT_EQ(number(L"EstimatedSize"), 0u);
    // The journal keeps the old key in a backup file, which must exist after the write; the test
    // deletes it itself.
    const std::wstring backup = journal.current_entries.back().backup;
    EXPECT_FALSE(backup.empty());
    EXPECT_NE(::GetFileAttributesW(backup.c_str()), INVALID_FILE_ATTRIBUTES);
    ::DeleteFileW(backup.c_str());
}

// A failed copy ends with the code that says why: the engine's reason decides.
TEST(FailedRun, ExitCodeFromTheEnginesReason)
{
    // The code depends on category and number together: ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL
    // as system errors and ENOSPC as a generic one mean a full disk, the three compress errors a
    // damaged payload, and anything else, an empty error_code included, a plain failure.
    const std::vector<std::pair<std::error_code, int>> cases{
        {{ERROR_DISK_FULL, std::system_category()}, EXIT_DISK_FULL},
        {{ERROR_HANDLE_DISK_FULL, std::system_category()}, EXIT_DISK_FULL},
        {{ENOSPC, std::generic_category()}, EXIT_DISK_FULL},
        {payload::compress_errc::archive_damaged, EXIT_DAMAGED_PAYLOAD},
        {payload::compress_errc::invalid_checksum, EXIT_DAMAGED_PAYLOAD},
        {payload::compress_errc::bzip2_error, EXIT_DAMAGED_PAYLOAD},
        {{ERROR_SHARING_VIOLATION, std::system_category()}, EXIT_INSTALLATION_FAILED},
        {{ERROR_ACCESS_DENIED, std::system_category()}, EXIT_INSTALLATION_FAILED},
        // The same numbers in the other category mean something else.
        {{ENOSPC, std::system_category()}, EXIT_INSTALLATION_FAILED},
        {{ERROR_DISK_FULL, std::generic_category()}, EXIT_INSTALLATION_FAILED},
        {{}, EXIT_INSTALLATION_FAILED},
    };
    // The category name and number are streamed so that a failing case names itself.
    for (const auto& [reason, code] : cases)
        EXPECT_EQ(FailedRunExitCode(reason), code) << reason.category().name() << " " << reason.value();
}

TEST(UninstallKeyValues, SizeInKilobytesAndDateAsEightDigits)
{
    // Rounded up to whole kilobytes: 1023 and 1024 bytes are 1, 1025 is 2. A size whose kilobytes
    // exceed MAXDWORD is clamped to MAXDWORD instead of wrapping round.
    const std::vector<std::pair<std::uint64_t, DWORD>> sizes{
        {0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {19 * 1024 * 1024, 19 * 1024},
        {(std::uint64_t{MAXDWORD} + 5) * 1024, MAXDWORD}, // more than a REG_DWORD holds
    };
    for (const auto& [bytes, kilobytes] : sizes)
        EXPECT_EQ(EstimatedSizeKilobytes(bytes), kilobytes) << bytes;
    // The date is year, month and day as eight digits, month and day padded to two: March 7 gives
    // 0307.
    SYSTEMTIME date{};
    date.wYear = 2026;
    date.wMonth = 3;
    date.wDay = 7;
    EXPECT_EQ(InstallDateText(date), L"20260307");
    date.wMonth = 12;
    date.wDay = 31;
    EXPECT_EQ(InstallDateText(date), L"20261231");
}

} // namespace
