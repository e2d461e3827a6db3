// A rollback of files that other programs hold open: what cannot be deleted is set aside or
// left to the next reboot, never a user's file lost, and the next start finishes the work.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "holders/handles.h"
#include "state/journal.h"
#include "state/reboot_deletions.h"
#include "state_fixture.h"

namespace {

constexpr const wchar_t* session_manager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* pending_renames = L"PendingFileRenameOperations";

bool exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The sources of the deletions that the system makes at the next reboot.
std::vector<std::wstring> pending_deletions()
{
    std::vector<std::wstring> sources;
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, session_manager, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return sources;
    const tal::unique_hkey key(raw);
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.get(), pending_renames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return sources;
    std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
    ::RegQueryValueExW(key.get(), pending_renames, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    std::vector<std::wstring> strings;
    for (const wchar_t* at = data.c_str(); at < data.c_str() + size / sizeof(wchar_t); at += std::wcslen(at) + 1)
        strings.emplace_back(at);
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i + 1].empty())
            sources.push_back(strings[i].rfind(L"\\??\\", 0) == 0 ? strings[i].substr(4) : strings[i]);
    }
    return sources;
}

bool pending(const std::wstring& path)
{
    const std::vector<std::wstring> all = pending_deletions();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::wstring& p) { return ::lstrcmpiW(p.c_str(), path.c_str()) == 0; });
}

tal::unique_hfile hold(const std::wstring& path, DWORD sharing)
{
    return tal::unique_hfile(::CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::vector<std::wstring> files_in(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const tal::unique_hfind search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (search) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (::FindNextFileW(search.get(), &found));
    }
    return names;
}

class HeldFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Nothing of the test may be deleted at the next reboot of the machine that ran it.
        for (const std::wstring& path : pending_deletions()) {
            if (path.rfind(product.path(), 0) == 0 || path.rfind(aside.path(), 0) == 0)
                cancel_reboot_deletion(path);
        }
    }

    test::scratch_folder product;
    test::scratch_folder aside;
    InstallJournal journal{L"Vantrel 7.05a", L"Vantrel Test " + std::to_wstring(::GetCurrentProcessId())};
};

struct holder_case {
    const char* name;
    DWORD sharing;
    bool renamed; // the file can be renamed under its holder: it goes into the aside folder
};

const holder_case holder_cases[] = {
    {"ReaderSharingDeletion", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
    {"ReaderSharingNothing", 0, false},
};

void PrintTo(const holder_case& c, std::ostream* out)
{
    *out << c.name;
}

class HeldNewFile : public HeldFiles, public ::testing::WithParamInterface<holder_case> {};

TEST_P(HeldNewFile, IsSetAsideOrLeftToTheRebootAndItsNameFreed)
{
    const holder_case& c = GetParam();
    const std::wstring file = product / L"Scenes.vlib";
    journal.RecordFile(file, 1, false);
    test::write_text(file, "half written");
    const tal::unique_hfile holder = hold(file, c.sharing);
    ASSERT_TRUE(holder);

    journal.SetAsideFolder(aside.path());
    journal.Rollback();
    if (c.renamed) {
        // Out of the product's folder, so that the next copy can take the name.
        EXPECT_FALSE(exists(file));
        EXPECT_EQ(files_in(aside.path()).size(), 1u);
        EXPECT_TRUE(journal.scheduled_at_reboot.empty());
        EXPECT_FALSE(pending(file));
    } else {
        EXPECT_TRUE(exists(file));
        EXPECT_EQ(journal.scheduled_at_reboot, std::vector<std::wstring>{file});
        EXPECT_TRUE(pending(file));
    }
}

INSTANTIATE_TEST_SUITE_P(By, HeldNewFile, ::testing::ValuesIn(holder_cases),
                         [](const ::testing::TestParamInfo<holder_case>& info) { return std::string(info.param.name); });

TEST_F(HeldFiles, AHeldFileThatABackupMustReplaceStaysAndSoDoesTheBackup)
{
    const std::wstring file = product / L"Vantrel.exe";
    test::write_text(file, "the user's older program");
    journal.SetBackupFolder(aside.path());
    journal.RecordFile(file, 1, false);
    const std::wstring backup = journal.current_entries.back().backup;
    ASSERT_FALSE(backup.empty());
    test::write_text(file, "new");
    {
        const tal::unique_hfile holder = hold(file, 0);
        ASSERT_TRUE(holder);
        journal.SetAsideFolder(aside.path());
        journal.Rollback();
        // Never deleted at reboot: the backup could not take its place then.
        EXPECT_FALSE(pending(file));
        EXPECT_TRUE(journal.scheduled_at_reboot.empty());
    }
    EXPECT_EQ(test::read_bytes(file), "new");
    EXPECT_EQ(test::read_bytes(backup), "the user's older program");
}

TEST_F(HeldFiles, ARebootListDeletesOnlyTheFileItNamedOnceItsHolderLetsGo)
{
    const std::wstring left = product / L"left.dat";
    const std::wstring replaced = product / L"replaced.dat";
    test::write_text(left, "the undone run's");
    test::write_text(replaced, "the undone run's");
    ASSERT_EQ(write_reboot_deletions(aside.path(), {left, replaced}), static_cast<DWORD>(ERROR_SUCCESS));
    for (const std::wstring& path : {left, replaced})
        ASSERT_TRUE(::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    // A later installation put its own file under the second name.
    ASSERT_TRUE(::DeleteFileW(replaced.c_str()));
    test::write_text(replaced, "a later installation's");
    {
        const tal::unique_hfile holder = hold(left, 0);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(finish_reboot_deletions(aside.path()));
        EXPECT_TRUE(exists(left));
        EXPECT_TRUE(pending(left));
        // The other file is no longer the one listed: it stays, and so does nothing at reboot.
        EXPECT_EQ(test::read_bytes(replaced), "a later installation's");
        EXPECT_FALSE(pending(replaced));
    }
    EXPECT_TRUE(finish_reboot_deletions(aside.path()));
    EXPECT_FALSE(exists(left));
    EXPECT_FALSE(pending(left));
    EXPECT_TRUE(files_in(aside.path()).empty());
    EXPECT_EQ(test::read_bytes(replaced), "a later installation's");
}

} // namespace
