// The installed program held between its check and its start: only the file the payload
// holds is taken, and nobody can change it while it is held.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "install/held_file.h"
#include "payload/crc32.h"
#include "state_fixture.h"

namespace {

// Feeds the whole string to payload::crc32 in one update and returns the sum; every test computes
// it from `program`, so the file on disk is judged against the expected bytes, not against
// whatever it holds.
std::uint32_t crc_of(const std::string& bytes)
{
    payload::crc32 sum;
    sum.update(bytes.data(), bytes.size());
    return sum.value();
}

// The bytes the tests treat as what the payload holds: its size and its sum are the two facts each
// HoldCheckedFile call is given, and the file at `path` is matched against them.
const std::string program = "MZ the program the payload holds";

TEST(HeldFile, TheFileThePayloadHoldsIsHeldAgainstChangeUntilReleased)
{
    test::scratch_folder folder;
    const std::wstring path = folder / L"Vantrel.exe";
    test::write_text(path, program);
    {
        // HoldCheckedFile gets the expected size and sum rather than the bytes; a null holder
        // means refusal, with the reason left in the last error, which the assertion prints.
        const tal::unique_hfile held = HoldCheckedFile(path, program.size(), crc_of(program));
        ASSERT_TRUE(held) << ::GetLastError();
        // Still readable, as the system reads it to start it; not to be written, deleted or renamed.
        const tal::unique_hfile reader(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(reader);
        const tal::unique_hfile writer(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer);
        EXPECT_FALSE(::DeleteFileW(path.c_str()));
        EXPECT_FALSE(::MoveFileW(path.c_str(), (folder / L"Moved.exe").c_str()));
    }
    // Once the holder leaves its scope the same rename succeeds, so the hold lasts exactly as long
    // as the returned handle.
    EXPECT_TRUE(::MoveFileW(path.c_str(), (folder / L"Moved.exe").c_str()));
}

TEST(HeldFile, AnyOtherFileIsRefused)
{
    test::scratch_folder folder;
    const std::wstring path = folder / L"Vantrel.exe";
    const std::string other = "MZ another program of that size!";
    ASSERT_EQ(other.size(), program.size());
    struct refusal_case {
        const char* name;
        std::string bytes;
        bool second_name;
    };
    // Each case differs from the expected file in one way: other content of equal size, one byte
    // more, one byte less, or the right bytes reachable through a second hard link. All four must
    // fail with ERROR_CRC, so a second name is treated as a mismatch.
    const refusal_case cases[] = {
        {"other bytes of the same size", other, false},
        {"a longer file", program + "!", false},
        {"a shorter file", program.substr(1), false},
        {"the right bytes under a second name", program, true},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW((folder / L"Second.exe").c_str());
        // The file is rewritten on each pass, so a case sees only its own bytes.
        test::write_text(path, c.bytes);
        if (c.second_name) {
            // Only the last case makes the second name; the deletion at the top of the loop
            // removes it again before any later case.
            ASSERT_TRUE(::CreateHardLinkW((folder / L"Second.exe").c_str(), path.c_str(), nullptr));
        }
        const tal::unique_hfile held = HoldCheckedFile(path, program.size(), crc_of(program));
        EXPECT_FALSE(held);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CRC));
    }
    // A missing file fails with ERROR_FILE_NOT_FOUND instead of ERROR_CRC, so a caller can tell an
    // absent program from a changed one.
    EXPECT_FALSE(HoldCheckedFile(folder / L"Missing.exe", program.size(), crc_of(program)));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
