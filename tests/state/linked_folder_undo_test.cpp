// A folder of the product swapped for a link to somebody else's folder, which holds files of
// the same names: the undo of the run, in the installer that made it or at the next start
// after it was killed, leaves that folder exactly as it was and says what it left in place.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "owned_by_users.h"
#include "state/journal.h"
#include "state/journal_file.h"
#include "state/run_recovery.h"
#include "state_fixture.h"
#include "support/pinned_folders.h"
#include "support/protected_folder.h"
#include "support/security.h"

namespace {

bool contains(const std::vector<std::wstring>& paths, const std::wstring& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The product's data folder Data\Marrowin\Vantrel with a file of a previous installation,
// somebody else's folder Elsewhere with files of the same names, and a run's folder.
class LinkedDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = root / L"Data";
        for (const std::wstring& folder : {data, data + L"\\Marrowin", data + L"\\Marrowin\\Vantrel", elsewhere(),
                                           elsewhere() + L"\\Textures"})
            ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << test::narrow(folder);
        product = data + L"\\Marrowin\\Vantrel";
        test::write_text(product + L"\\shared.dat", "the previous installation's data");
        test::write_text(elsewhere() + L"\\shared.dat", "somebody else's file");
        test::write_text(elsewhere() + L"\\Textures\\wood.bmp", "somebody else's picture");
        run_folder = root / L"marrowin_{run}";
        ASSERT_EQ(tal::create_protected_folder(run_folder), static_cast<DWORD>(ERROR_SUCCESS));
        journal.SetBackupFolder(run_folder);
        journal.SetAsideFolder(run_folder);
    }
    void TearDown() override
    {
        // The link goes first: the scratch folder's removal would follow it.
        test::remove_folder_link(product);
    }

    std::wstring elsewhere() const { return root / L"Elsewhere"; }

    // What the run does: replaces the shared file (moved to its backup) and writes a new file
    // in a folder it makes.
    void change()
    {
        journal.RecordFile(product + L"\\shared.dat", 4, false);
        test::write_text(product + L"\\shared.dat", "the new data");
        journal.CloseEntry(true);
        journal.RecordFile(product + L"\\Textures\\wood.bmp", 4, false);
        test::write_text(product + L"\\Textures\\wood.bmp", "half of the new picture");
    }

    // A user moves the product's folder away and puts a link to Elsewhere in its place.
    void swap_for_link()
    {
        ASSERT_TRUE(::MoveFileW(product.c_str(), (data + L"\\Marrowin\\Moved away").c_str()));
        if (!test::make_folder_link(product, elsewhere()))
            GTEST_SKIP() << "this system makes no folder links";
    }

    void expect_left_in_place(const std::vector<std::wstring>& left)
    {
        for (const std::wstring& path :
             {product + L"\\shared.dat", product + L"\\Textures\\wood.bmp", product + L"\\Textures"})
            EXPECT_TRUE(contains(left, path)) << test::narrow(path);
    }

    test::scratch_folder root;
    std::wstring data, product, run_folder;
    InstallJournal journal{L"Vantrel 7.05a", L"Vantrel Test " + std::to_wstring(::GetCurrentProcessId())};
};

TEST_F(LinkedDataFolder, ARollbackActsNeitherThroughTheLinkNorOnWhatItLeadsTo)
{
    change();
    const auto others = test::snapshot(elsewhere());
    ASSERT_NO_FATAL_FAILURE(swap_for_link());

    journal.Rollback();
    EXPECT_EQ(test::snapshot(elsewhere()), others);
    expect_left_in_place(journal.left_in_place);
}

// The run's journal on disk, its process killed, the folder swapped before the next start.
TEST_F(LinkedDataFolder, TheUndoOfAKilledRunActsNeitherThroughTheLinkNorOnWhatItLeadsTo)
{
    auto file = std::make_unique<JournalFile>();
    ASSERT_EQ(file->Create(run_folder), static_cast<DWORD>(ERROR_SUCCESS));
    journal.SetJournalFile(file.get());
    change();
    journal.SetJournalFile(nullptr);
    file.reset(); // the process dies
    const auto others = test::snapshot(elsewhere());
    ASSERT_NO_FATAL_FAILURE(swap_for_link());

    DWORD error = 0;
    std::vector<std::wstring> left;
    // Undone as far as it may go: the rest is left, and no later start is kept from installing.
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error, &left), run_recovery::undone);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(test::snapshot(elsewhere()), others);
    expect_left_in_place(left);
    EXPECT_FALSE(::PathFileExistsW(run_folder.c_str()));
}

TEST_F(LinkedDataFolder, ARunFolderSwappedForALinkIsNoRun)
{
    // The killed run's folder replaced by a link to a folder with a journal of its own that
    // names the other folder's files, and a backup of the same name as the run's.
    auto file = std::make_unique<JournalFile>();
    ASSERT_EQ(file->Create(run_folder), static_cast<DWORD>(ERROR_SUCCESS));
    journal.SetJournalFile(file.get());
    change();
    journal.SetJournalFile(nullptr);
    file.reset();
    const std::wstring decoy = root / L"Decoy";
    ASSERT_TRUE(::CreateDirectoryW(decoy.c_str(), nullptr));
    {
        JournalFile forged;
        ASSERT_EQ(forged.Create(decoy), static_cast<DWORD>(ERROR_SUCCESS));
        forged.Entry(journal_kind::file, false, INVALID_FILE_ATTRIBUTES, elsewhere() + L"\\shared.dat");
    }
    const auto others = test::snapshot(elsewhere());
    const auto decoys = test::snapshot(decoy);
    ASSERT_TRUE(::MoveFileW(run_folder.c_str(), (root / L"run moved away").c_str()));
    if (!test::make_folder_link(run_folder, decoy))
        GTEST_SKIP() << "this system makes no folder links";

    DWORD error = 0;
    EXPECT_EQ(recover_run(run_folder, journal.product_key_name(), error), run_recovery::not_a_run);
    EXPECT_EQ(test::snapshot(elsewhere()), others);
    EXPECT_EQ(test::snapshot(decoy), decoys);
    test::remove_folder_link(run_folder);
}

// A folder on the way that a user owns: nothing is acted on below it, though it is no link.
TEST_F(LinkedDataFolder, NothingIsUndoneBelowAFolderThatAUserOwns)
{
    change();
    if (!test::give_to_users(data + L"\\Marrowin"))
        GTEST_SKIP() << test::no_file_owners_under_wine;
    const std::string written = test::read_bytes(product + L"\\Textures\\wood.bmp");
    journal.Rollback();
    expect_left_in_place(journal.left_in_place);
    EXPECT_EQ(test::read_bytes(product + L"\\Textures\\wood.bmp"), written);
}

} // namespace
