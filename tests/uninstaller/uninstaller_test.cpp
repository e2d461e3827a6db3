// The built uninstaller over hand-written logs, started from the command line that the
// Uninstall key holds: it removes the product and leaves alone what the log names elsewhere.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "temp_pointed_at.h"
#include "command_line.h"
#include "owned_by_users.h"
#include "helper_process.h"
#include "holders/handles.h"
#include "state_fixture.h"
#include "support/protected_folder.h"
#include "support/security.h"

namespace {

const std::wstring product_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel 7";
const std::wstring foreign_key = L"Software\\Vantrel Test Foreign";

std::wstring shell_folder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
    return path;
}

bool exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool key_exists(const std::wstring& key)
{
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(raw);
    return true;
}

void set_text(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    HKEY raw = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    const tal::unique_hkey owned(raw);
    ::RegSetValueExW(raw, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The Windows folder's Temp, where the private copies go.
std::wstring temporary_folder()
{
    wchar_t windows[MAX_PATH + 1] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH + 1);
    return std::wstring(windows) + L"\\Temp\\";
}

// The user's TEMP as the programs this test starts see it.
std::wstring users_temporary_folder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    return temp;
}

// The names in `folder` (with its trailing backslash) that match `pattern`.
std::vector<std::wstring> names_in(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileW((folder + pattern).c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do
            if (std::wcscmp(data.cFileName, L".") != 0 && std::wcscmp(data.cFileName, L"..") != 0)
                found.push_back(data.cFileName);
        while (::FindNextFileW(search, &data));
        ::FindClose(search);
    }
    return found;
}

// What waits for the next start of the system, as MoveFileEx recorded it.
std::wstring pending_renames()
{
    wchar_t buffer[32768] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t) * 2;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                       L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, buffer, &size)
        != ERROR_SUCCESS)
        return {};
    std::wstring text(buffer, size / sizeof(wchar_t));
    std::replace(text.begin(), text.end(), L'\0', L'|');
    return text;
}

using test::temp_pointed_at;

// Whether the folder's DACL, read back, is protected and allows SYSTEM and Administrators alone.
bool private_to_administrators(const std::wstring& folder)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    PACL dacl = nullptr;
    if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &raw)
        != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, decltype(&::LocalFree)> descriptor(raw, &::LocalFree);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(raw, &control, &revision) || !(control & SE_DACL_PROTECTED) || dacl == nullptr)
        return false;
    bool system = false, administrators = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (::IsWellKnownSid(sid, WinLocalSystemSid))
            system = true;
        else if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
            administrators = true;
        else
            return false;
    }
    return system && administrators;
}

// The uninstaller's private folders in the Windows folder's Temp, by name.
std::vector<std::wstring> private_copies()
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileW((temporary_folder() + L"Vantrel-Uninstall-*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do
            found.push_back(data.cFileName);
        while (::FindNextFileW(search, &data));
        ::FindClose(search);
    }
    return found;
}

class Uninstaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::CreateDirectoryW(root.c_str(), nullptr);
        ::CreateDirectoryW(install.c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW((test::test_folder() + L"vantrel_uninstall.exe").c_str(),
                                (install + L"\\Uninstall.exe").c_str(), FALSE));
        ::SetFileAttributesW((install + L"\\Uninstall.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void TearDown() override
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, product_key.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, product_key.c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, foreign_key.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, foreign_key.c_str());
        test::remove_folder_link(data + L"\\Linked");
        test::remove_tree(shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin");
        test::remove_tree(root);
        // The copies wait for the next start of the system; the tests' go now.
        for (const std::wstring& name : private_copies()) {
            if (std::find(copies_before.begin(), copies_before.end(), name) == copies_before.end())
                test::remove_tree(temporary_folder() + name);
        }
    }

    // The log: a header for `install`, then one entry line per (flags, text), oldest first.
    void write_log(const std::vector<std::pair<std::wstring, std::wstring>>& entries)
    {
        // A log whose Start-menu line is empty is read only up to that line.
        const std::wstring shortcut_line = L"Shortcut Path : " + shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin\\Vantrel 7";
        std::wstring text = L"// Uninstall Log File v1\r\n"
                            L"// ############ WARNING: Do not delete or modify this file. ############\r\n"
                            L"// Install Vantrel 7.05a\r\n"
                            L"// Install Path : " + install + L"\r\n"
                            L"// " + shortcut_line + L"\r\n"
                            L"// " + std::wstring(shortcut_line.size(), L'-') + L"\r\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            wchar_t position[16];
            swprintf(position, 16, L"%04zu", i);
            text += std::wstring(position) + L":" + entries[i].first + L" -- " + entries[i].second + L"\r\n";
        }
        test::write_text(install + L"\\Uninstall.ulog", test::utf16_file(text));
    }

    // Registers the product as the installer does and runs the key's command line with /S;
    // returns what the uninstaller reported once it has removed the installation folder.
    std::string uninstall()
    {
        set_text(product_key, L"DisplayName", L"Vantrel 7.05a");
        set_text(product_key, L"UninstallString", L"\"" + install + L"\\Uninstall.exe\"");
        const std::wstring report = root + L"\\report.txt";
        SECURITY_ATTRIBUTES inherit{};
        inherit.nLength = sizeof inherit;
        inherit.bInheritHandle = TRUE;
        std::string lines;
        {
            const tal::unique_hfile file(::CreateFileW(report.c_str(), GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                                       CREATE_ALWAYS, 0, nullptr));
            EXPECT_TRUE(file);
            wchar_t command[512] = {};
            DWORD size = sizeof command;
            EXPECT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, product_key.c_str(), L"UninstallString", RRF_RT_REG_SZ,
                                     nullptr, command, &size),
                      ERROR_SUCCESS);
            DWORD code = 1;
            EXPECT_TRUE(test::run_command_line(std::wstring(command) + L" /S", 20000, code, file.get()));
            EXPECT_EQ(code, 0u);
            for (int i = 0; i < 200 && exists(install); ++i)
                ::Sleep(100);
            EXPECT_FALSE(exists(install));
        }
        ::Sleep(500); // the copy's last steps after the folder
        lines = test::read_bytes(report);
        return lines;
    }

    std::vector<std::wstring> copies_before = private_copies();
    std::wstring root = L"C:\\Vantrel Uninstall Test";
    std::wstring install = root + L"\\Vantrel 7";
    std::wstring data = shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin\\Vantrel";
};

TEST_F(Uninstaller, CraftedLinesOutsideTheProductAndAForeignKeyAreLeftAlone)
{
    const std::wstring publisher = shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin";
    ::CreateDirectoryW(publisher.c_str(), nullptr);
    ::CreateDirectoryW(data.c_str(), nullptr);
    ::CreateDirectoryW((install + L"\\Lang").c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\Other").c_str(), nullptr);
    ::CreateDirectoryW((publisher + L"\\Other Product").c_str(), nullptr);
    const std::vector<std::wstring> product_files{install + L"\\Vantrel.exe", install + L"\\Lang\\Vantrel.en.dll",
                                                  data + L"\\Styles.vlib"};
    const std::vector<std::wstring> foreign_files{root + L"\\Other\\keep.txt", root + L"\\Other\\kept too.txt",
                                                  publisher + L"\\Other Product\\keep.txt"};
    for (const std::wstring& file : product_files)
        test::write_text(file, "the product's");
    for (const std::wstring& file : foreign_files)
        test::write_text(file, "not the product's");
    set_text(foreign_key, L"Owner", L"someone else");
    write_log({{L"00ff:1", publisher},
               {L"00ff:1", data},
               {L"0104:1", data + L"\\Styles.vlib"},
               {L"0102:1", install + L"\\Uninstall.exe"},
               {L"00ff:1", install + L"\\Lang"},
               {L"0103:1", install + L"\\Lang\\Vantrel.en.dll"},
               {L"0101:1", install + L"\\Vantrel.exe"},
               // Lines a user added: another folder of the machine, a way out of the
               // installation folder, a neighbour of the product's data, and a key.
               {L"0101:1", root + L"\\Other\\keep.txt"},
               {L"0101:1", install + L"\\..\\Other\\kept too.txt"},
               {L"0104:1", publisher + L"\\Other Product\\keep.txt"},
               {L"00ff:1", root + L"\\Other"},
               {L"05ff:1", L"HKEY_LOCAL_MACHINE\\" + foreign_key}});

    const std::string report = uninstall();

    for (const std::wstring& file : product_files)
        EXPECT_FALSE(exists(file)) << test::narrow(file);
    EXPECT_FALSE(exists(data)) << report;
    EXPECT_FALSE(key_exists(product_key)); // the product's own key goes whatever the log says
    for (const std::wstring& file : foreign_files)
        EXPECT_TRUE(exists(file)) << test::narrow(file);
    EXPECT_TRUE(key_exists(foreign_key));
    for (const std::wstring& line :
         {L"Left alone, outside the product's folders: " + root + L"\\Other\\keep.txt",
          L"Left alone, not a plain full path: " + install + L"\\..\\Other\\kept too.txt",
          L"Left alone, outside the product's folders: " + publisher + L"\\Other Product\\keep.txt",
          L"Left alone, outside the product's folders: " + root + L"\\Other",
          L"Left alone, not the product's key: HKEY_LOCAL_MACHINE\\" + foreign_key})
        EXPECT_NE(report.find(test::narrow(line) + "\r\n"), std::string::npos) << test::narrow(line) << "\n" << report;
}

TEST_F(Uninstaller, RunsFromACopyInAFolderWithARandomName)
{
    write_log({{L"0102:1", install + L"\\Uninstall.exe"}, {L"0101:1", install + L"\\Vantrel.exe"}});
    test::write_text(install + L"\\Vantrel.exe", "the product's");
    // The user's TEMP elsewhere: nothing of the uninstaller's may appear there.
    test::scratch_folder users_temp;
    const std::wstring users_folder = users_temp.path() + L"\\";
    {
        const temp_pointed_at pointed(users_folder);
        ASSERT_TRUE(pointed.set());
        ASSERT_EQ(users_temporary_folder(), users_folder);
        EXPECT_EQ(uninstall(), "");
    }
    for (const std::wstring& name : names_in(users_folder, L"*"))
        ADD_FAILURE() << "below TEMP: " << test::narrow(name);
    EXPECT_FALSE(exists(install + L"\\Vantrel.exe"));
    std::vector<std::wstring> made;
    for (const std::wstring& name : private_copies()) {
        if (std::find(copies_before.begin(), copies_before.end(), name) == copies_before.end())
            made.push_back(name);
    }
    ASSERT_EQ(made.size(), 1u);
    const std::wstring suffix = made[0].substr(std::wstring(L"Vantrel-Uninstall-").size());
    EXPECT_EQ(suffix.size(), 32u);
    EXPECT_EQ(suffix.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << test::narrow(made[0]);
    const std::wstring copy = temporary_folder() + made[0] + L"\\Uninstall.exe";
    EXPECT_TRUE(exists(copy));
    // The copy is the uninstaller, byte for byte.
    EXPECT_EQ(test::read_bytes(copy), test::read_bytes(test::test_folder() + L"vantrel_uninstall.exe"));
    // The folder was new: a name that exists is refused, so it was made with its descriptor.
    EXPECT_EQ(tal::create_protected_folder(temporary_folder() + made[0]), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Read back, where the system keeps the descriptors of folders (a folder made here with
    // that descriptor shows whether it does).
    test::scratch_folder reference;
    ASSERT_EQ(tal::create_protected_folder(reference / L"made"), static_cast<DWORD>(ERROR_SUCCESS));
    if (private_to_administrators(reference / L"made"))
        EXPECT_TRUE(private_to_administrators(temporary_folder() + made[0])) << test::narrow(made[0]);
    else
        std::cout << "This Wine keeps no folder's DACL: the copy's folder is not read back\n";
    // The copy and then its folder go at the next start of the system, from where they are.
    const std::wstring pending = pending_renames();
    const std::size_t file_at = pending.find(made[0] + L"\\Uninstall.exe|");
    const std::size_t folder_at = pending.find(made[0] + L"|", file_at == std::wstring::npos ? 0 : file_at + 1);
    EXPECT_NE(file_at, std::wstring::npos) << test::narrow(pending);
    EXPECT_NE(folder_at, std::wstring::npos) << test::narrow(pending);
    EXPECT_EQ(pending.find(users_folder), std::wstring::npos) << test::narrow(pending);
    // Neither the old predictable name nor the user's TEMP is used.
    for (const std::wstring& folder : {users_temporary_folder(), temporary_folder()}) {
        EXPECT_TRUE(names_in(folder, L"Uninstall-Vantrel-*.exe").empty()) << test::narrow(folder);
    }
}

TEST_F(Uninstaller, NothingIsRemovedThroughALinkInTheDataFolder)
{
    // A user made a folder of the product's data a link to a folder of someone else's.
    ::CreateDirectoryW((shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin").c_str(), nullptr);
    ::CreateDirectoryW(data.c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\Target").c_str(), nullptr);
    const std::wstring victim = root + L"\\Target\\victim.txt";
    test::write_text(victim, "someone else's");
    if (!test::make_folder_link(data + L"\\Linked", root + L"\\Target"))
        GTEST_SKIP() << "this system makes no folder links";
    write_log({{L"00ff:1", data + L"\\Linked"},
               {L"0104:1", data + L"\\Linked\\victim.txt"},
               {L"0102:1", install + L"\\Uninstall.exe"},
               {L"0101:1", install + L"\\Vantrel.exe"}});
    test::write_text(install + L"\\Vantrel.exe", "the product's");

    const std::string report = uninstall();

    EXPECT_TRUE(exists(victim));
    EXPECT_FALSE(exists(install + L"\\Vantrel.exe"));
    EXPECT_NE(report.find(test::narrow(L"Left alone, reached through a link: " + data + L"\\Linked\\victim.txt")),
              std::string::npos)
        << report;
}

} // namespace

namespace {

// The product's data folder, or the maker's folder above it, swapped for a link to somebody
// else's folder that holds files of the same names: nothing there is removed.
TEST_F(Uninstaller, NothingIsRemovedWhenADataFolderIsALinkToAnotherFolder)
{
    const std::wstring maker = shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin";
    const struct {
        const char* name;
        std::wstring link;   // what the user replaced by a link
        std::wstring target; // somebody else's folder it leads to
        std::wstring data;   // the product's data folder as the target holds it
    } cases[] = {
        {"the product's folder", data, root + L"\\Other", root + L"\\Other"},
        {"the maker's folder", maker, root + L"\\OtherMaker", root + L"\\OtherMaker\\Vantrel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::remove_tree(maker);
        ::CreateDirectoryW(root.c_str(), nullptr);
        ::CreateDirectoryW(install.c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW((test::test_folder() + L"vantrel_uninstall.exe").c_str(),
                                (install + L"\\Uninstall.exe").c_str(), FALSE));
        if (c.link != maker)
            ::CreateDirectoryW(maker.c_str(), nullptr);
        ::CreateDirectoryW(c.target.c_str(), nullptr);
        ::CreateDirectoryW(c.data.c_str(), nullptr);
        ::CreateDirectoryW((c.data + L"\\Textures").c_str(), nullptr);
        test::write_text(c.data + L"\\shared.dat", "somebody else's file");
        test::write_text(c.data + L"\\Textures\\wood.bmp", "somebody else's picture");
        const auto before = test::snapshot(c.target);
        if (!test::make_folder_link(c.link, c.target))
            GTEST_SKIP() << "this system makes no folder links";
        write_log({{L"00ff:1", data},
                   {L"0104:1", data + L"\\shared.dat"},
                   {L"00ff:1", data + L"\\Textures"},
                   {L"0104:1", data + L"\\Textures\\wood.bmp"},
                   {L"0102:1", install + L"\\Uninstall.exe"}});

        const std::string report = uninstall();

        test::remove_folder_link(c.link);
        EXPECT_EQ(test::snapshot(c.target), before);
        EXPECT_NE(report.find(test::narrow(L"Left alone, reached through a link: " + data + L"\\Textures\\wood.bmp")),
                  std::string::npos)
            << report;
    }
}

// A folder on the way that a user owns is not acted in, though it is no link.
TEST_F(Uninstaller, NothingIsRemovedBelowADataFolderThatAUserOwns)
{
    const std::wstring maker = shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin";
    ::CreateDirectoryW(maker.c_str(), nullptr);
    ::CreateDirectoryW(data.c_str(), nullptr);
    test::write_text(data + L"\\shared.dat", "the product's data");
    if (!test::give_to_users(maker))
        GTEST_SKIP() << test::no_file_owners_under_wine;
    write_log({{L"0104:1", data + L"\\shared.dat"}, {L"0102:1", install + L"\\Uninstall.exe"}});

    const std::string report = uninstall();

    EXPECT_TRUE(exists(data + L"\\shared.dat"));
    EXPECT_NE(report.find(test::narrow(L"Left alone, a folder on the way is a link or not an administrator's: " + data
                                       + L"\\shared.dat")),
              std::string::npos)
        << report;
}

} // namespace
