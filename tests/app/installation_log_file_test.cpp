// The /LOG file as the installer opens it.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/installation_log_file.h"
#include "command_line.h"
#include "payload/platform.h"
#include "state_fixture.h"

namespace {

TEST(SilentLog, AFileThatCannotBeMadeTellsWhy)
{
    InstallationLogFile file;
    EXPECT_EQ(file.Open(L"C:\\no such folder\\at all\\silent.log"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(file.is_open());
    file.Write(L"goes nowhere");
}

// Logs go to folders that others can write, and the installer runs elevated: a link, or a
// second name of someone else's file, must not have it empty and write that file.
class SilentLogFile : public ::testing::Test {
protected:
    ~SilentLogFile() override
    {
        for (const std::wstring& link : links)
            test::remove_folder_link(link);
    }

    void SetUp() override
    {
        ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW((elsewhere + L"\\Deeper").c_str(), nullptr));
        test::write_text(elsewhere + L"\\precious.txt", "someone else's");
        test::write_text(elsewhere + L"\\Deeper\\v.log", "someone else's log");
    }

    bool file_link(const std::wstring& link, const std::wstring& target)
    {
        links.push_back(link);
        return test::make_file_link(link, target);
    }

    bool folder_link(const std::wstring& link, const std::wstring& target)
    {
        links.push_back(link);
        return test::make_folder_link(link, target);
    }

    // Opens `path` as the installer does and closes it again: the code, and whether it opened.
    static DWORD open(const std::wstring& path, bool& opened)
    {
        InstallationLogFile file;
        const DWORD error = file.Open(path);
        opened = file.is_open();
        return error;
    }

    struct link_case {
        const char* name;
        std::wstring log;
        std::wstring current; // the current folder, for a relative log path; empty: unchanged
    };

    // Opens each case's log: refused as a link, and nothing changed where the links lead.
    void expect_refused_as_link(const std::vector<link_case>& cases) const;

    test::scratch_folder folder;
    const std::wstring elsewhere = folder / L"Elsewhere";
    std::vector<std::wstring> links;
    const DWORD linked =
        static_cast<DWORD>(payload::platform::link_fault_code(payload::link_fault::linked_file).value());
    const DWORD hard_linked =
        static_cast<DWORD>(payload::platform::link_fault_code(payload::link_fault::hard_linked_file).value());
};

// Restores the current folder that a case changes, so that a relative log path names the link.
class current_folder {
public:
    explicit current_folder(const std::wstring& folder)
    {
        wchar_t previous[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, previous);
        m_strPrevious = previous;
        EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    }
    ~current_folder() { ::SetCurrentDirectoryW(m_strPrevious.c_str()); }
    current_folder(const current_folder&) = delete;
    current_folder& operator=(const current_folder&) = delete;

private:
    std::wstring m_strPrevious;
};

void SilentLogFile::expect_refused_as_link(const std::vector<link_case>& cases) const
{
    const auto before = test::snapshot(elsewhere);
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<current_folder> in;
        if (!c.current.empty())
            in.emplace(c.current);
        bool opened = true;
        EXPECT_EQ(open(c.log, opened), linked);
        EXPECT_FALSE(opened);
        EXPECT_EQ(test::snapshot(elsewhere), before);
    }
    EXPECT_EQ(test::read_bytes(elsewhere + L"\\precious.txt"), "someone else's");
}

TEST_F(SilentLogFile, ALinkedFolderOnTheWayIsRefusedAndNothingWrittenWhereItLeads)
{
    if (!folder_link(folder / L"Linked", elsewhere))
        GTEST_SKIP() << "this system makes no folder link that it reports as one";
    expect_refused_as_link({
        {"the log's folder is a link", folder / L"Linked\\new.log", L""},
        {"the log's folder is a link, the log there already", folder / L"Linked\\Deeper\\v.log", L""},
        {"through a link and back out", folder / L"Linked\\..\\Linked\\new.log", L""},
        {"a relative path through a link", L"Linked\\Deeper\\v.log", folder.path()},
    });
}

TEST_F(SilentLogFile, ALinkedFileIsRefusedAndWhatItLeadsToUntouched)
{
    // Wine 8 shows a Unix link to a file as the file it leads to, without the reparse flag,
    // to every Win32 call; the verdict on such a link is tested on hand-built element states
    // in the payload's JudgeElements table.
    if (!file_link(folder / L"linked.log", elsewhere + L"\\precious.txt"))
        GTEST_SKIP() << "this system shows no link to a file as a reparse point (Wine 8 shows the file it leads to)";
    ASSERT_TRUE(file_link(folder / L"dangling.log", elsewhere + L"\\missing.txt"));
    ASSERT_TRUE(::CreateDirectoryW((folder / L"Plain").c_str(), nullptr));
    expect_refused_as_link({
        {"the log is a link to a file", folder / L"linked.log", L""},
        {"the log is a link to no file yet", folder / L"dangling.log", L""},
        {"a relative path to a link", L"..\\linked.log", folder / L"Plain"},
    });
    EXPECT_EQ(::GetFileAttributesW((elsewhere + L"\\missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SilentLogFile, AFileWithASecondNameIsRefusedUntouched)
{
    const std::wstring second = folder / L"second.log";
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), (elsewhere + L"\\precious.txt").c_str(), nullptr));
    bool opened = true;
    EXPECT_EQ(open(second, opened), hard_linked);
    EXPECT_FALSE(opened);
    EXPECT_EQ(test::read_bytes(elsewhere + L"\\precious.txt"), "someone else's");
    EXPECT_EQ(test::read_bytes(second), "someone else's");
}

TEST_F(SilentLogFile, APlainFileIsEmptiedOrMade)
{
    struct plain_case {
        const char* name;
        const wchar_t* log;
        const char* existing; // nullptr: no file yet
    };
    const plain_case cases[] = {
        {"a new file", L"new.log", nullptr},
        {"an older, longer log", L"old.log", "the previous installation's log, longer than a mark"},
        {"an empty file", L"empty.log", ""},
        {"a new file in a new name with blanks", L"my logs.log", nullptr},
    };
    for (const plain_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder / c.log;
        if (c.existing)
            test::write_text(path, c.existing);
        {
            InstallationLogFile file;
            ASSERT_EQ(file.Open(path), static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_TRUE(file.is_open());
            file.Write(L"line\r\n");
        }
        EXPECT_EQ(test::read_bytes(path), "\xEF\xBB\xBFline\r\n");
    }
    // A relative path is the current folder's file, as before.
    const current_folder in(folder.path());
    bool opened = false;
    EXPECT_EQ(open(L"relative.log", opened), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(opened);
    EXPECT_EQ(test::read_bytes(folder / L"relative.log"), "\xEF\xBB\xBF");
}

} // namespace
