// The archive test's copy of the decoded payload: what it gives back, who else may open it,
// and when it is gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "temp_pointed_at.h"
#include "holders/handles.h"
#include "install/decoded_copy.h"
#include "install/payload_check.h"
#include "payload/extract.h"
#include "support/protected_folder.h"
#include "support/temporary_folder.h"
#include "test_support.h"

namespace {

std::vector<std::wstring> matches(const std::wstring& pattern, bool folders)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data{};
    const tal::unique_hfind find(::FindFirstFileW(pattern.c_str(), &data));
    if (!find)
        return found;
    const std::wstring folder = pattern.substr(0, pattern.rfind(L'\\') + 1);
    do
        if (((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders)
            found.push_back(folder + data.cFileName);
    while (::FindNextFileW(find.get(), &data));
    return found;
}

// The copies' folders below `parent` (with its trailing backslash).
std::vector<std::wstring> copy_folders_in(const std::wstring& parent)
{
    return matches(parent + L"Vantrel-Decoded-*", true);
}

// The copies below `parent`, each in a folder of its own named after it. Found by name, not
// listed: Wine refuses to list a folder that a handle will delete on its close.
std::vector<std::wstring> copies_in(const std::wstring& parent)
{
    std::vector<std::wstring> found;
    const std::wstring prefix = L"Vantrel-Decoded-";
    for (const std::wstring& folder : copy_folders_in(parent)) {
        const std::wstring id = folder.substr(folder.rfind(L'\\') + 1 + prefix.size());
        const std::wstring file = folder + L"\\Vantrel-" + id + L".tmp";
        if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            found.push_back(file);
    }
    return found;
}

// Everything below `folder`, folders and files, as names relative to it.
std::vector<std::wstring> everything_in(const std::wstring& folder)
{
    std::vector<std::wstring> found;
    for (const bool folders : {true, false})
        for (const std::wstring& path : matches(folder + L"*", folders)) {
            const std::wstring name = path.substr(folder.size());
            if (name == L"." || name == L"..")
                continue;
            found.push_back(name);
            if (folders)
                for (const std::wstring& below : everything_in(path + L"\\"))
                    found.push_back(name + L"\\" + below);
        }
    return found;
}

std::wstring windows_temp()
{
    const std::wstring windows = tal::windows_folder();
    return windows.empty() ? std::wstring() : windows + L"\\Temp\\";
}

using test::temp_pointed_at;

std::string read_all(payload::decoded_reader& reader, std::size_t piece)
{
    std::string bytes;
    std::vector<char> buffer(piece);
    while (const std::size_t got = reader.read(buffer.data(), buffer.size()))
        bytes.append(buffer.data(), got);
    return bytes;
}

// Bytes that differ from piece to piece, so that a piece out of place shows.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

TEST(DecodedCopy, GivesBackWhatWasAppendedAndIsOpenToNobodyElse)
{
    test::temp_folder folder;
    const std::wstring where = folder.wide() + L"\\";
    const std::string bytes = pattern(700 * 1000 + 17); // several of its writes, and a rest
    {
        DecodedCopy copy = DecodedCopy::Create(where, bytes.size());
        ASSERT_TRUE(copy);
        for (std::size_t at = 0; at < bytes.size(); at += 4093)
            copy.Append(bytes.data() + at, std::min<std::size_t>(4093, bytes.size() - at));
        const std::vector<std::wstring> files = copies_in(where);
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(copy_folders_in(where).size(), 1u);
        // Its folder can be neither removed nor renamed while the copy is in it.
        const std::wstring folder = copy_folders_in(where)[0];
        EXPECT_FALSE(::RemoveDirectoryW(folder.c_str()));
        const HANDLE other = ::CreateFileW(files[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE
                                           | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

        std::unique_ptr<payload::decoded_reader> reader = copy.TakeReader(1234);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->bytes_read(), 0u);
        EXPECT_EQ(read_all(*reader, 4096), bytes);
        EXPECT_EQ(reader->bytes_read(), 1234u);
        // Taken once: the file went with the reader.
        EXPECT_FALSE(copy.TakeReader(1234));
        EXPECT_EQ(copies_in(where).size(), 1u);
    }
    // The file and its folder are gone with the reader.
    EXPECT_TRUE(everything_in(where).empty());
}

TEST(DecodedCopy, ACopyThatOutgrowsItsRoomIsGivenUp)
{
    test::temp_folder folder;
    const std::wstring where = folder.wide() + L"\\";
    const std::string bytes = pattern(300 * 1000);
    DecodedCopy copy = DecodedCopy::Create(where, bytes.size() - 1);
    ASSERT_TRUE(copy);
    copy.Append(bytes.data(), 1000);
    copy.Append(bytes.data() + 1000, bytes.size() - 1000);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(copy.Finish());
    EXPECT_FALSE(copy.TakeReader(1));
    EXPECT_TRUE(everything_in(where).empty());
}

TEST(DecodedCopy, NoFolderNoCopy)
{
    test::temp_folder folder;
    DecodedCopy copy = DecodedCopy::Create(folder.wide(L"missing") + L"\\", 1 << 20);
    EXPECT_FALSE(copy);
    copy.Append("abc", 3);
    EXPECT_FALSE(copy.TakeReader(1));
}

// The payload check keeps the decoded bytes of a sound payload for the extraction, once, and
// leaves nothing behind for a damaged one.
TEST(DecodedCopy, ThePayloadCheckKeepsTheDecodedBytesOfASoundPayload)
{
    test::archive_bytes archive;
    archive.add(L"Vantrel.exe", L"<InstallPath>", pattern(900 * 1000), 1);
    const std::string decoded = archive.bytes();
    const std::string sound = test::compress_blocks({decoded.substr(0, 400000), decoded.substr(400000)}, 1);
    std::string damaged = sound;
    damaged[damaged.size() / 2] ^= 0x55;
    // The copy goes below the Windows folder's Temp whatever TEMP names: here a folder of
    // the test's, where nothing may appear.
    const std::wstring temporary = windows_temp();
    ASSERT_FALSE(temporary.empty());
    test::temp_folder elsewhere;
    const std::wstring users_temp = elsewhere.wide() + L"\\";
    const temp_pointed_at pointed(users_temp);
    ASSERT_TRUE(pointed.set());
    ASSERT_EQ(tal::system_temporary_folder(), users_temp);
    const std::size_t before = copies_in(temporary).size();
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "in line");
        {
            PayloadCheck check(damaged.data(), damaged.size());
            if (background)
                check.Start(THREAD_PRIORITY_BELOW_NORMAL);
            EXPECT_FALSE(check.Sound());
            EXPECT_EQ(copies_in(temporary).size(), before);
        }
        PayloadCheck check(sound.data(), sound.size());
        if (background)
            check.Start(THREAD_PRIORITY_BELOW_NORMAL);
        ASSERT_TRUE(check.Sound());
        EXPECT_EQ(copies_in(temporary).size(), before + 1);
        EXPECT_EQ(copy_folders_in(temporary).size(), before + 1);
        EXPECT_TRUE(everything_in(users_temp).empty());
        {
            const std::unique_ptr<payload::decoded_reader> kept = check.OpenDecoded();
            EXPECT_EQ(read_all(*kept, 4096), decoded);
            EXPECT_EQ(kept->bytes_read(), sound.size());
        }
        EXPECT_EQ(copies_in(temporary).size(), before);
        EXPECT_EQ(copy_folders_in(temporary).size(), before);
        // Asked again, it decodes the payload.
        const std::unique_ptr<payload::decoded_reader> decoder = check.OpenDecoded();
        EXPECT_EQ(read_all(*decoder, 65536), decoded);
        EXPECT_EQ(decoder->bytes_read(), sound.size());
    }
    EXPECT_TRUE(everything_in(users_temp).empty());
}

// Without a parent named, the copy is made below the Windows folder's Temp, whatever TEMP
// names, in a new folder whose descriptor only SYSTEM and Administrators pass.
TEST(DecodedCopy, MadeBelowTheWindowsFoldersTempNeverBelowTemp)
{
    const std::wstring temporary = windows_temp();
    ASSERT_FALSE(temporary.empty());
    test::temp_folder elsewhere;
    const std::wstring users_temp = elsewhere.wide() + L"\\";
    const temp_pointed_at pointed(users_temp);
    ASSERT_TRUE(pointed.set());
    const std::vector<std::wstring> before = copy_folders_in(temporary);
    {
        DecodedCopy copy = DecodedCopy::Create();
        ASSERT_TRUE(copy);
        copy.Append("decoded", 7);
        ASSERT_TRUE(copy.Finish());
        std::vector<std::wstring> made = copy_folders_in(temporary);
        ASSERT_EQ(made.size(), before.size() + 1);
        EXPECT_TRUE(everything_in(users_temp).empty());
        // The folder is ours and new: a name that existed already would have been refused.
        for (const std::wstring& folder : before)
            made.erase(std::remove(made.begin(), made.end(), folder), made.end());
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(tal::create_protected_folder(made[0]), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        const std::unique_ptr<payload::decoded_reader> reader = copy.TakeReader(7);
        ASSERT_TRUE(reader);
        EXPECT_EQ(read_all(*reader, 3), "decoded");
    }
    EXPECT_EQ(copy_folders_in(temporary), before);
    EXPECT_TRUE(everything_in(users_temp).empty());
}

// A killed installer's file goes with it, and its folder may stay behind, empty: the next copy
// removes such folders, and none that holds anything.
TEST(DecodedCopy, TheNextCopyRemovesTheEmptyFoldersOfKilledRuns)
{
    const std::wstring temporary = windows_temp();
    ASSERT_FALSE(temporary.empty());
    const std::wstring left = temporary + L"Vantrel-Decoded-left-by-a-killed-run";
    const std::wstring in_use = temporary + L"Vantrel-Decoded-holding-a-file";
    const std::wstring other = temporary + L"Vantrel-Other-folder";
    for (const std::wstring& folder : {left, in_use, other})
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << test::narrow(folder);
    test::write_file(test::to_path(in_use + L"\\Vantrel-file.tmp"), "held");
    {
        DecodedCopy copy = DecodedCopy::Create();
        EXPECT_TRUE(copy);
    }
    EXPECT_EQ(::GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(in_use.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(test::read_file(test::to_path(in_use + L"\\Vantrel-file.tmp")), "held");
    EXPECT_NE(::GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
    ::DeleteFileW((in_use + L"\\Vantrel-file.tmp").c_str());
    for (const std::wstring& folder : {left, in_use, other})
        ::RemoveDirectoryW(folder.c_str());
}

} // namespace
