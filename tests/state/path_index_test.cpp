// The merge's path index against the pairwise question it replaces: for any set of paths and
// any path, "covers" is true exactly when SamePath holds for one of the set.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "state/journal.h"
#include "state/path_index.h"
#include "state_fixture.h"

namespace {

// The set is built from consecutive slices of paths, and every path in the list is asked against
// each slice. The answer expected of the index is worked out by calling SamePath on each member of
// the slice.
TEST(PathIndex, CoversExactlyWhatSamePathFindsInTheSet)
{
    test::scratch_folder folder;
    // Two files of one size written in one second: only their identities tell them apart.
    test::write_text(folder / L"a.txt", "same");
    test::write_text(folder / L"b.txt", "same");
    ::CreateDirectoryW((folder / L"sub").c_str(), nullptr);
    ::CreateDirectoryW((folder / L"other").c_str(), nullptr);
    // link.txt is a second name for a.txt's file, so only the file's identity can match the two.
    ASSERT_TRUE(::CreateHardLinkW((folder / L"link.txt").c_str(), (folder / L"a.txt").c_str(), nullptr));
    std::wstring forward = folder / L"a.txt";
    // Gives the same file with forward slashes, e.g. "C:\T\a.txt" becomes "C:/T/a.txt".
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    wchar_t current[MAX_PATH] = {};
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, current), 0u);
    // Relative entries such as "a.txt" and "missing.txt" resolve inside the scratch folder; the
    // old directory is restored at the end.
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.path().c_str()));

    const std::vector<std::wstring> paths{folder / L"a.txt",
                                          folder / L"A.TXT",
                                          forward,
                                          folder / L"link.txt",
                                          folder / L"sub\\..\\a.txt",
                                          folder / L"b.txt",
                                          L"a.txt",
                                          folder / L"sub",
                                          folder / L"SUB",
                                          folder / L"sub\\",
                                          folder / L"other",
                                          folder / L"missing.txt",
                                          L"missing.txt",
                                          folder / L"MISSING.TXT",
                                          L"Q:\\Missing\\File.dll",
                                          L"q:\\missing\\FILE.DLL",
                                          L"Q:\\\\Missing\\File.dll",
                                          L"Q:\\Missing\\File.dll\\",
                                          L"Q:\\Missing\\File.dl",
                                          L""};
    // Each path alone, then growing sets, asked about every path.
    for (std::size_t first = 0; first < paths.size(); ++first) {
        // Sizes step by 3: from the first path, slices hold 1, 4, 7, … up to 19 of the 20 paths.
        for (std::size_t count = 1; first + count <= paths.size(); count += 3) {
            // A deque's emplace_back leaves references to earlier elements valid, so every
            // path_facts handed to add stays where it was while more are added.
            std::deque<state::path_facts> facts;
            state::path_index index;
            for (std::size_t i = first; i < first + count; ++i)
                index.add(facts.emplace_back(paths[i]));
            for (const std::wstring& asked : paths) {
                const bool expected = std::any_of(paths.begin() + static_cast<std::ptrdiff_t>(first),
                                                  paths.begin() + static_cast<std::ptrdiff_t>(first + count),
                                                  [&asked](const std::wstring& p) { return SamePath(p, asked); });
                state::path_facts question(asked);
                EXPECT_EQ(index.covers(question), expected)
                    << "asked " << asked << ", set from " << paths[first] << ", " << count << " paths";
            }
        }
    }
    // Checks that the reference itself separates the cases: the hard link matches, while b.txt,
    // with the same size and contents, does not.
    EXPECT_TRUE(SamePath(folder / L"link.txt", folder / L"a.txt"));
    EXPECT_FALSE(SamePath(folder / L"b.txt", folder / L"a.txt"));
    ::SetCurrentDirectoryW(current);
}

} // namespace
