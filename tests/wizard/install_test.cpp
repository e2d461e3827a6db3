// A whole installation through the wizard: Install pressed, the run's log, what it leaves on
// the machine, and the end page.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <objbase.h>
#include <bzlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "command_line.h"
#include "helper_process.h"
#include "shell_link.h"
#include "payload/archive_format.h"
#include "payload/bzip2_reader.h"
#include "payload/crc32.h"
#include "payload/destination.h"
#include "payload/memstream.h"
#include "state_fixture.h"
#include "holders/handles.h"
#include "installation_fixture.h"
#include "wizard_driver.h"

namespace {

using test::Installation;
using test::install_quickly;
using test::product_key;
using test::registry_number;
using test::registry_text;
using test::shell_folder;


// The archive's directory as the built installer carries it: each entry's kind and target.
struct payload_target {
    std::uint32_t kind;
    std::wstring target;
    std::uint32_t crc;
};

// Reads the archive's directory out of the built installer's payload resource and gives, for each
// entry, its kind, the full path it is installed to and its recorded CRC. An installer without the
// resource gives an empty list, which the caller's count of 54 then rejects.
std::vector<payload_target> payload_targets(const std::wstring& install_folder)
{
    const tal::unique_hmodule installer(
        ::LoadLibraryExW(test::installer_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const HRSRC info = ::FindResourceW(installer.get(), MAKEINTRESOURCEW(IDR_PAYLOAD), MAKEINTRESOURCEW(RT_PAYLOAD));
    if (!info)
        return {};
    // The payload bytes are read in place from the module mapped as data; nothing is copied until
    // the bzip2 reader decodes them.
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(installer.get(), info)));
    tal::imemstream source(bytes, ::SizeofResource(installer.get(), info));
    payload::bzip2_reader reader(source);
    // The first 8 bytes of the decoded stream hold the header's total length, and that length
    // counts these 8 bytes too: for a value of 4096 the buffer grows to 4096 and the loop below
    // fetches the other 4088.
    std::string header(8, '\0');
    reader.read(header.data(), 8);
    header.resize(static_cast<std::size_t>(payload::read_u64(header.data())));
    // The loop is there because a single read may return fewer bytes than asked.
    for (std::size_t got = 8; got < header.size();)
        got += reader.read(header.data() + got, header.size() - got);
    std::vector<payload_target> targets;
    // The third root only shapes the paths of entries placed there; those paths are never looked
    // up on disk, since the test skips redistributable entries when it builds the log and when it
    // checks CRCs.
    const payload::destination_roots roots{install_folder, L"", L"C:\\temporary"};
    // Each target is the entry's resolved destination folder joined with the last element of its
    // source path, so "x\\Vantrel.exe" bound for the install folder becomes "<install
    // folder>\\Vantrel.exe".
    for (const payload::archive_entry& entry : payload::decode_directory(header.data(), header.size()))
        targets.push_back({entry.kind,
                           payload::join_path(payload::resolve_destination(entry.destination, roots),
                                              payload::last_element(entry.source)),
                           entry.crc});
    return targets;
}

// The folders that creating `folder` adds, top-down, from the first below the drive.
std::vector<std::wstring> new_folders(const std::wstring& folder, std::set<std::wstring>& created)
{
    std::vector<std::wstring> added;
    // The search starts at index 3 to step over the drive's "C:\\": for "C:\\Program
    // Files\\Marrowin" the first prefix is "C:\\Program Files", and the last pass, with at at
    // npos, takes the whole folder.
    for (std::size_t at = folder.find(L'\\', 3); ; at = folder.find(L'\\', at + 1)) {
        const std::wstring prefix = at == std::wstring::npos ? folder : folder.substr(0, at);
        // A prefix counts as new only if no earlier call recorded it and it is not yet on disk. So
        // the result depends on the machine's state at call time, and each folder is reported
        // once, at its first file.
        if (!created.count(prefix) && ::GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES) {
            created.insert(prefix);
            added.push_back(prefix);
        }
        // The break comes after the full path has had its turn, so the deepest folder is checked
        // as well.
        if (at == std::wstring::npos)
            break;
    }
    return added;
}

// The expected uninstall log is built before the wizard runs, because new_folders asks the disk
// which folders already exist.
TEST_F(Installation, QuickInstallationInstallsRegistersAndLogs)
{
    // The uninstall log this installation must write, computed before anything exists.
    const std::wstring menu = shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin\\Vantrel 7";
    // One set serves both the payload's folders and the menu's, so a folder shared by both is
    // logged only once.
    std::set<std::wstring> created;
    std::vector<std::wstring> lines;
    // Lines are numbered from 0000 in the order they are added, so the first becomes "0000:00ff:1
    // -- <folder>\r\n". The order of the add calls below is therefore the order expected in the
    // file.
    const auto add = [&lines](const std::wstring& flags, const std::wstring& text) {
        wchar_t position[16];
        swprintf(position, 16, L"%04zu", lines.size());
        lines.push_back(std::wstring(position) + L":" + flags + L" -- " + text + L"\r\n");
    };
    const auto targets = payload_targets(install_folder);
    // The count ties the expected log to this exact payload; any entry added or removed shows up
    // here first.
    ASSERT_EQ(targets.size(), 54u);
    for (const auto& [kind, target, crc] : targets) {
        // Redistributable entries leave no line and no folder in the uninstall log.
        if (kind == static_cast<std::uint32_t>(payload::entry_kind::redistributable))
            continue;
        // The folders a file needs are logged, with flag 00ff:1, just in front of the file itself.
        for (const std::wstring& folder : new_folders(target.substr(0, target.find_last_of(L'\\')), created))
            add(L"00ff:1", folder);
        // The flag is "010" followed by the entry's kind, so kind 1 gives "0101:1". This matches
        // the kind-1 program lines searched for in the update test, and it keeps four characters
        // only while the kind is a single digit.
        add(L"010" + std::to_wstring(kind) + L":1", target);
    }
    // The Start-menu folders follow every payload file, in front of the two links they hold.
    for (const std::wstring& folder : new_folders(menu, created))
        add(L"00ff:1", folder);
    add(L"02ff:1", menu + L"\\Vantrel 7.05a.lnk");
    add(L"03ff:1", menu + L"\\Uninstall Vantrel.lnk");
    add(L"04ff:1", shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk");
    add(L"07ff:1", L"Mise \u00e0 jour de DirectX...");
    add(L"05ff:1", L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel 7");
    add(L"06ff:1", L"HKEY_CLASSES_ROOT\\...");
    // The dashed line is exactly as long as the shortcut line, character for character.
    const std::wstring shortcut_line = L"Shortcut Path : " + menu;
    std::wstring expected_log = L"// Uninstall Log File v1\r\n"
                                L"// ############ WARNING: Do not delete or modify this file. ############\r\n"
                                L"// Install Vantrel 7.05a\r\n"
                                L"// Install Path : " + install_folder + L"\r\n"
                                L"// " + shortcut_line + L"\r\n"
                                L"// " + std::wstring(shortcut_line.size(), L'-') + L"\r\n";
    for (const std::wstring& line : lines)
        expected_log += line;

    // Two Next presses lead from the start page to the installation page; the third press is
    // Install.
    test::wizard w;
    w.next();
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
    w.next(); // Install
    // Until the run ends, the page's log and buttons may still change.
    ASSERT_TRUE(test::wait_run_end(w)); // Exit is enabled again at the end of the run
    const std::wstring log = test::item_text(w.page(), IDC_LOG);

    // The page log is printed if this first search fails, which makes the later failures readable.
    EXPECT_NE(log.find(L"Preparing Installation...OK\r\n"), std::wstring::npos) << test::narrow(log);
    EXPECT_NE(log.find(L"Copying File  \"" + install_folder + L"\\Vantrel.exe\"...OK\r\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"Shortcuts Creation...OK\r\n"), std::wstring::npos);
    // The DirectX line in the installer's language; the uninstall log above keeps the text that
    // every earlier installer wrote there.
    EXPECT_NE(log.find(L"DirectX Update...OK\r\n"), std::wstring::npos);
    // The product registered its document type and ended with -10.
    EXPECT_NE(log.find(L"Registry Data Writing...OK\r\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"Installation Data Writing...OK\r\n"), std::wstring::npos);
    // After a good run, Back stays disabled and the Cancel button reads Exit.
    EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Click on 'Next' to continue.");
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Next  >");
    EXPECT_EQ(test::item_text(w.frame(), IDCANCEL), L"Exit");
    EXPECT_FALSE(test::item_enabled(w.frame(), IDC_BACK));

    // On the machine: the files, read-only program and uninstaller, the log, the key, links.
    const DWORD program = ::GetFileAttributesW((install_folder + L"\\Vantrel.exe").c_str());
    // The program and the uninstaller must both carry the read-only attribute.
    ASSERT_NE(program, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(program & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(::GetFileAttributesW((install_folder + L"\\Uninstall.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(::PathFileExistsW((install_folder + L"\\Lang\\Vantrel.en.dll").c_str()));
    EXPECT_TRUE(::PathFileExistsW((install_folder + L"\\Uninstall.ulog").c_str()));
    // Data goes both to the machine-wide application data folder and to the current user's.
    EXPECT_TRUE(::PathFileExistsW((shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin\\Vantrel\\Styles.vlib").c_str()));
    EXPECT_TRUE(::PathFileExistsW((shell_folder(CSIDL_APPDATA) + L"\\Marrowin\\Vantrel\\UserImages.bmp").c_str()));
    EXPECT_TRUE(::PathFileExistsW(
        (shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin\\Vantrel 7\\Vantrel 7.05a.lnk").c_str()));
    EXPECT_TRUE(::PathFileExistsW(
        (shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin\\Vantrel 7\\Uninstall Vantrel.lnk").c_str()));
    EXPECT_TRUE(::PathFileExistsW((shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk").c_str()));
    const std::wstring links = shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin\\Vantrel 7\\";
    // read_link gives the link's target and working folder as a pair; every link starts in the
    // installation folder.
    EXPECT_EQ(test::read_link(links + L"Vantrel 7.05a.lnk"), std::make_pair(install_folder + L"\\Vantrel.exe", install_folder));
    EXPECT_EQ(test::read_link(links + L"Uninstall Vantrel.lnk"),
              std::make_pair(install_folder + L"\\Uninstall.exe", install_folder));
    EXPECT_EQ(test::read_link(shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk"),
              std::make_pair(install_folder + L"\\Vantrel.exe", install_folder));
    // The page's lines in their order.
    std::size_t at = 0;
    // Each line is searched from where the previous one was found, so the page must show them in
    // this order.
    for (const wchar_t* line : {L"Preparing Installation...OK", L"DSETUP.dll...OK", L"Wood.jpg...OK",
                                L"Vantrel.exe\"...OK", L"Shortcuts Creation...OK", L"DirectX Update...OK",
                                L"Registry Data Writing...OK", L"Installation Data Writing...OK"}) {
        const std::size_t next = log.find(line, at);
        EXPECT_NE(next, std::wstring::npos) << test::narrow(line);
        // If a line is missing, the position stays put, so the lines after it are still checked
        // from the last one found.
        at = next == std::wstring::npos ? at : next;
    }
    EXPECT_EQ(registry_text(L"DisplayName"), L"Vantrel 7.05a");
    EXPECT_EQ(registry_text(L"UninstallString"), L"\"" + install_folder + L"\\Uninstall.exe\"");
    EXPECT_EQ(registry_text(L"DisplayIcon"), install_folder + L"\\Vantrel.exe,0");
    EXPECT_EQ(registry_text(L"DisplayVersion"), L"7.5.1.1");
    EXPECT_EQ(registry_text(L"Publisher"), L"Marrowin");
    EXPECT_EQ(registry_number(L"NoModify"), 1u);
    EXPECT_EQ(registry_number(L"NoRepair"), 1u);
    EXPECT_EQ(registry_number(L"TalLanguage"), 1u);

    // Every file of the payload in place with its CRC; the uninstall log byte for byte.
    for (const auto& [kind, target, crc] : targets) {
        // The setup files went with the temporary folder (above).
        if (kind != static_cast<std::uint32_t>(payload::entry_kind::redistributable)) {
            // A CRC mismatch names the file; redistributables are left out because they went with
            // the temporary folder.
            EXPECT_EQ(payload::file_crc32(target), crc) << test::narrow(target);
        }
    }
    // The whole uninstall log is compared byte for byte, numbering and header included.
    EXPECT_EQ(test::read_bytes(install_folder + L"\\Uninstall.ulog"), test::utf16_file(expected_log));

    wchar_t document[64] = {};
    // RegGetValueW counts the buffer in bytes, so the size is sizeof of the array, 128 bytes, and
    // not its 64 characters.
    DWORD size = sizeof document;
    EXPECT_EQ(::RegGetValueW(HKEY_CLASSES_ROOT, L".vantrel", nullptr, RRF_RT_REG_SZ, nullptr, document, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(document, L"Vantrel.Document");
    // The temporary folder is gone with the setup files.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    WIN32_FIND_DATAW found;
    // No folder whose name starts with "marrowin_{" may remain in the user's temporary folder.
    const HANDLE search = ::FindFirstFileW((std::wstring(temp) + L"marrowin_{*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);

    // The end page, then Exit without a question.
    w.next();
    // On the end page Back is enabled, Next is not, and Exit must end the wizard within 10 seconds
    // without a question.
    ASSERT_TRUE(w.wait_page(PAGE_END));
    EXPECT_EQ(test::item_text(w.page(), IDC_TEXT), L"Installation is complete.");
    EXPECT_TRUE(test::item_enabled(w.frame(), IDC_BACK));
    EXPECT_FALSE(test::item_enabled(w.frame(), IDOK));
    w.press_frame(IDCANCEL);
    EXPECT_TRUE(w.ended(10000));

    // The product's uninstaller, started as the system starts the key's command, takes
    // everything away again.
    {
        // The code starts at 1, so a run that never sets it does not count as a success.
        DWORD code = 1;
        // " /S" is appended to the registered command exactly as written, quotes included, and the
        // command may take up to 20 seconds.
        ASSERT_TRUE(test::run_command_line(registry_text(L"UninstallString") + L" /S", 20000, code));
        EXPECT_EQ(code, 0u);
    }
    // The uninstaller's copy removes the newest entries first: the installation folder goes
    // before the data folders, so wait for all of them.
    const std::vector<std::wstring> removed = {
        shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin", shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin",
        shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin", shell_folder(CSIDL_APPDATA) + L"\\Marrowin",
        shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk"};
    // The removal goes on after the command returns, so the test waits for every path before
    // checking it.
    test::wait_until_gone(removed);
    for (const std::wstring& gone : removed)
        EXPECT_FALSE(::PathFileExistsW(gone.c_str())) << test::narrow(gone);
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
    HKEY raw = nullptr;
    // Both class keys, the extension and the document type, must be gone.
    EXPECT_NE(::RegOpenKeyExW(HKEY_CLASSES_ROOT, L".vantrel", 0, KEY_READ, &raw), ERROR_SUCCESS);
    EXPECT_NE(::RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Vantrel.Document", 0, KEY_READ, &raw), ERROR_SUCCESS);
}

// What an installation touches: the product's folders and its desktop link.
std::map<std::wstring, std::pair<DWORD, std::string>> machine_snapshot()
{
    // Maps each path to a pair of its attributes and a string. A missing folder or link is stored
    // with INVALID_FILE_ATTRIBUTES, so "absent before, absent after" also compares equal.
    std::map<std::wstring, std::pair<DWORD, std::string>> all;
    for (const int csidl : {CSIDL_PROGRAM_FILES, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_APPDATA, CSIDL_APPDATA}) {
        const std::wstring folder = shell_folder(csidl) + L"\\Marrowin";
        all[folder] = {::GetFileAttributesW(folder.c_str()), ""};
        // test::snapshot gives paths relative to the folder, which are prefixed here so the four
        // roots cannot collide.
        for (const auto& [path, item] : test::snapshot(folder))
            all[folder + L"\\" + path] = item;
    }
    const std::wstring link = shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk";
    all[link] = {::GetFileAttributesW(link.c_str()), ""};
    return all;
}

TEST_F(Installation, TargetHeldByAnotherProgramRollsEverythingBack)
{
    // A file of the product is in use: the extraction fails there and is undone.
    ::CreateDirectoryW((shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin").c_str(), nullptr);
    ::CreateDirectoryW(install_folder.c_str(), nullptr);
    const std::wstring held = install_folder + L"\\Vantrel.exe";
    test::write_text(held, "an older program, in use");
    // The key of the installation that is there already.
    HKEY raw = nullptr;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, product_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr);
    const std::wstring old_name = L"Vantrel 7.04", old_comment = L"kept";
    ::RegSetValueExW(raw, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(old_name.c_str()),
                     static_cast<DWORD>((old_name.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExW(raw, L"Comments", 0, REG_SZ, reinterpret_cast<const BYTE*>(old_comment.c_str()),
                     static_cast<DWORD>((old_comment.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(raw);
    // The snapshot is taken after this setup: the machine must end up exactly as arranged here.
    const auto before = machine_snapshot();
    {
        // The helper holds the program file open for up to 60 seconds; it is declared first, so it
        // outlives the wizard inside this block.
        test::helper_process holder(L"hold_file.exe", L"\"" + held + L"\" 60000");
        test::wizard w;
        const std::wstring log = install_quickly(w);
        EXPECT_NE(log.find(L"Copying File  \"" + held + L"\"...Failed\r\n"), std::wstring::npos) << test::narrow(log);
        EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Installation failed (Error Code 1:00000020).");
        // The button reads Install again, so the run can be repeated from the same page.
        EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Install"); // another run may be started
        EXPECT_TRUE(w.leave());
    }
    // Every folder, file, attribute and the desktop link are the same as before the run.
    EXPECT_EQ(machine_snapshot(), before);
    // The key is written only after a good extraction: it is as it was.
    EXPECT_EQ(registry_text(L"DisplayName"), L"Vantrel 7.04");
    EXPECT_EQ(registry_text(L"Comments"), L"kept");
    // The failed run added no UninstallString to the existing key.
    EXPECT_EQ(registry_text(L"UninstallString"), L"<none>");
}

TEST_F(Installation, AdvancedModeAnotherFolderAndTheDesktopShortcutAlone)
{
    const std::wstring chosen = L"C:\\My Programs\\Vantrel Seven";
    // The fixture's folder is set to the parent of the chosen folder, so its cleanup removes both.
    install_folder = L"C:\\My Programs"; // so that the fixture removes it afterwards
    {
        test::wizard w;
        w.next();
        // Advanced mode is switched on from the start page, which adds the folder and shortcut
        // pages.
        w.press_page(IDC_ADVANCED_MODE);
        w.next();
        ASSERT_TRUE(w.wait_page(PAGE_PATH));
        test::set_item_text(w.page(), IDC_FOLDER, chosen);
        w.next();
        ASSERT_TRUE(w.wait_page(PAGE_SHORTCUT));
        // Pressing the check box turns off the Start-menu shortcuts and leaves the desktop one.
        w.press_page(IDC_MENU_SHORTCUT); // no Start-menu shortcuts
        w.next();
        ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
        const std::wstring summary = test::item_text(w.page(), IDC_LOG);
        EXPECT_NE(summary.find(L"Installation Folder: \"" + chosen + L"\"."), std::wstring::npos);
        // The summary no longer mentions the Start menu once its shortcuts are off.
        EXPECT_EQ(summary.find(L"Start Menu"), std::wstring::npos);
        w.next();
        // The loop waits up to 200 times 100 ms, 20 seconds, for Exit to be enabled; on a timeout
        // it goes on, and the checks below fail.
        for (int i = 0; i < 200 && !test::item_enabled(w.frame(), IDCANCEL); ++i)
            ::Sleep(100);
        const std::wstring log = test::item_text(w.page(), IDC_LOG);
        EXPECT_NE(log.find(L"Shortcuts Creation...OK"), std::wstring::npos);
        EXPECT_NE(log.find(L"Registry Data Writing...OK"), std::wstring::npos) << test::narrow(log);
        w.press_frame(IDCANCEL);
        EXPECT_TRUE(w.ended(10000));
    }
    EXPECT_TRUE(::PathFileExistsW((chosen + L"\\Vantrel.exe").c_str()));
    // Without menu shortcuts, not even the Marrowin folder under the common programs is made.
    EXPECT_FALSE(::PathFileExistsW((shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin").c_str()));
    const auto [target, working] = test::read_link(shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk");
    EXPECT_EQ(target, chosen + L"\\Vantrel.exe");
    EXPECT_EQ(working, chosen);
    EXPECT_EQ(registry_text(L"UninstallString"), L"\"" + chosen + L"\\Uninstall.exe\"");
}

TEST_F(Installation, DamagedPayloadWritesNothing)
{
    const auto before = machine_snapshot();
    {
        // A copy of the installer whose payload is damaged, kept in the test folder.
        test::wizard w(test::test_folder() + L"InstallVantrel-damaged.exe");
        const std::wstring log = install_quickly(w);
        EXPECT_NE(log.find(L"Preparing Installation...Failed\r\n"), std::wstring::npos) << test::narrow(log);
        EXPECT_EQ(log.find(L"Copying File"), std::wstring::npos);
        // The damage is found in the preparation step, before any file is copied, and the run
        // reports error code 4.
        EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Installation failed (Error Code 4).");
        EXPECT_TRUE(w.leave());
    }
    EXPECT_EQ(machine_snapshot(), before);
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

// Resource-language callback: stores the language it is called with in the WORD that found points
// to, then returns FALSE to stop after the first one.
BOOL CALLBACK first_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found)
{
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// A copy of the built installer around a payload whose test takes a while and finds the damage
// only in its last block, made once beside the tests.
std::wstring slowly_tested_damaged_installer()
{
    // The static makes the copy once per test process; a failure gives an empty string, and later
    // calls get that same empty string.
    static const std::wstring path = [] {
        const std::wstring copy = test::test_folder() + L"InstallVantrel-damaged-late.exe";
        // 24 MB of sixteen letters: about a second of decoding.
        std::string data(24 << 20, '\0');
        // A fixed linear congruential sequence from seed 1 picks one of the letters 'a' to 'p' for
        // each byte, so every run builds the same data.
        std::uint32_t seed = 1;
        for (char& c : data) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>('a' + (seed >> 16) % 16);
        }
        payload::crc32 crc;
        crc.update(data.data(), data.size());
        // The archive holds a single kind-1 entry for Vantrel.exe going to <InstallPath>, with the
        // data's true size and CRC, followed by the data.
        const std::string archive =
            payload::encode_header({{L"Vantrel.exe", L"<InstallPath>", 1, data.size(), crc.value()}}) + data;
        // The buffer is larger than the input, to leave room for the growth bzip2 can cause on
        // data it cannot shrink.
        std::string compressed(archive.size() + archive.size() / 100 + 600, '\0');
        auto size = static_cast<unsigned>(compressed.size());
        // Block size 9, no verbosity and the default work factor; size goes in as the buffer's
        // capacity and comes back as the length written.
        if (BZ2_bzBuffToBuffCompress(compressed.data(), &size, const_cast<char*>(archive.data()),
                                     static_cast<unsigned>(archive.size()), 9, 0, 0) != BZ_OK)
            return std::wstring();
        compressed.resize(size);
        // One byte 64 bytes from the end is flipped, inside the last compressed block, so decoding
        // runs almost to the end before it fails.
        compressed[compressed.size() - 64] ^= 0x55;
        if (!::CopyFileW(test::installer_path().c_str(), copy.c_str(), FALSE))
            return std::wstring();
        // The payload is rewritten under the language it already has, so the update replaces it
        // instead of adding a second copy; neutral is used if none is found.
        WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
        {
            // The module is freed at the end of this block, before the file itself is opened for
            // the resource update.
            const tal::unique_hmodule installer(::LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
            ::EnumResourceLanguagesW(installer.get(), MAKEINTRESOURCEW(RT_PAYLOAD), MAKEINTRESOURCEW(IDR_PAYLOAD),
                                     first_language, reinterpret_cast<LONG_PTR>(&language));
        }
        // FALSE keeps every other resource of the copy.
        const HANDLE update = ::BeginUpdateResourceW(copy.c_str(), FALSE);
        if (!update)
            return std::wstring();
        if (!::UpdateResourceW(update, MAKEINTRESOURCEW(RT_PAYLOAD), MAKEINTRESOURCEW(IDR_PAYLOAD), language,
                               compressed.data(), static_cast<DWORD>(compressed.size()))) {
            ::EndUpdateResourceW(update, TRUE);
            return std::wstring();
        }
        // Changes reach the file only when this call succeeds.
        return ::EndUpdateResourceW(update, FALSE) ? copy : std::wstring();
    }();
    return path;
}

TEST_F(Installation, TheArchiveTestInTheBackgroundEndsWithTheWizard)
{
    // The archive is tested from when the wizard opens. Install pressed at once, most likely
    // while the test still runs, waits for its result; the wizard closed during the test ends
    // as at any other time. Either way nothing is written.
    const std::wstring installer = slowly_tested_damaged_installer();
    // An empty path means the damaged copy could not be made.
    ASSERT_FALSE(installer.empty());
    const auto before = machine_snapshot();
    {
        test::wizard w(installer);
        // Install is pressed right away, so the result of the check that is still running has to
        // be awaited.
        const std::wstring log = install_quickly(w);
        EXPECT_NE(log.find(L"Preparing Installation...Failed\r\n"), std::wstring::npos) << test::narrow(log);
        EXPECT_EQ(log.find(L"Copying File"), std::wstring::npos);
        EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Installation failed (Error Code 4).");
        EXPECT_TRUE(w.leave());
    }
    // The wizard is left once from the start page and once from the installation page while the
    // check may still be running.
    for (const int page : {PAGE_START, PAGE_INSTALL}) {
        SCOPED_TRACE(page);
        test::wizard w(installer);
        if (page == PAGE_INSTALL) {
            w.next();
            w.next();
            ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
        }
        std::wstring question;
        // Both times the wizard asks before leaving, with the text given below.
        EXPECT_TRUE(w.leave(&question));
        EXPECT_EQ(question, L"Installation is not complete.\r\n\r\nDo you still confirm exit Installation ?");
    }
    // Neither the runs nor the exits wrote anything.
    EXPECT_EQ(machine_snapshot(), before);
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

TEST_F(Installation, ReinstallationAndNewerVersion)
{
    {
        // The first installation, left from the end page with Exit.
        test::wizard first;
        install_quickly(first);
        first.press_frame(IDCANCEL);
        ASSERT_TRUE(first.ended(10000));
    }
    {
        // The same version again: the start page asks to confirm, and the textures are written again.
        test::wizard again;
        // The start page asks to confirm a reinstallation of the same version.
        EXPECT_EQ(test::item_text(again.page(), IDC_TEXT),
                  L"'Vantrel 7.05a' is already installed.\r\nDo you confirm Reinstallation ?");
        const std::wstring log = install_quickly(again);
        // The texture's line is accepted with or without a closing quote: the quoted form is
        // searched first, and the plain form only if the quoted one is absent.
        EXPECT_NE(log.find(L"Textures\\Vantrel\\Wood.jpg\"...OK") == std::wstring::npos
                      ? log.find(L"Textures\\Vantrel\\Wood.jpg...OK")
                      : log.find(L"Textures\\Vantrel\\Wood.jpg\"...OK"),
                  std::wstring::npos)
            << test::narrow(log);
        EXPECT_NE(log.find(L"Installation Data Writing...OK"), std::wstring::npos);
        again.press_frame(IDCANCEL);
        ASSERT_TRUE(again.ended(10000));
    }
    // A newer version installed: Next stays disabled and Exit leaves at once.
    const std::wstring program = install_folder + L"\\Vantrel.exe";
    ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Read-only is cleared first so the copy can overwrite the installed program; with that module
    // in place the wizard must refuse to go on.
    ASSERT_TRUE(::CopyFileW((test::test_folder() + L"program_8_0_0_0.dll").c_str(), program.c_str(), FALSE));
    test::wizard newer;
    // Next is disabled on the start page from the beginning.
    EXPECT_FALSE(test::item_enabled(newer.frame(), IDOK));
    newer.press_frame(IDCANCEL);
    EXPECT_TRUE(newer.ended(10000));
}

// Turns the installed product into an installation of the older 7.04: its program, a log
// whose title is the old one, a file of the old version that this one no longer installs, and
// the user's changed picture library.
void age_installation(const std::wstring& install_folder, const std::wstring& user_images)
{
    const std::wstring program = install_folder + L"\\Vantrel.exe";
    ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    // OLDER_PROGRAM is a narrow string that is widened one char at a time, which keeps the name
    // intact only for ASCII.
    const std::wstring older = test::test_folder() + L"..\\..\\sample\\" + std::wstring(OLDER_PROGRAM, OLDER_PROGRAM + strlen(OLDER_PROGRAM));
    // The installed program is read-only, so its attributes are cleared before it is overwritten.
    ASSERT_TRUE(::CopyFileW(older.c_str(), program.c_str(), FALSE));
    test::write_text(install_folder + L"\\Old.dll", "a module of 7.04");
    test::write_text(user_images, "the user's own pictures");

    const std::wstring log_path = install_folder + L"\\Uninstall.ulog";
    std::string bytes = test::read_bytes(log_path);
    std::wstring text;
    // The first two bytes of the file are skipped, and each following pair is joined low byte
    // first into a UTF-16 unit; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    const std::wstring title = L"// Install Vantrel 7.05a";
    text.replace(text.find(title), title.size(), L"// Install Vantrel 7.04");
    // An entry numbered 9999 for a file that this version no longer installs; the update must keep
    // it and renumber it.
    text += L"9999:0101:1 -- " + install_folder + L"\\Old.dll\r\n";
    ::SetFileAttributesW(log_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The log is read-only, so its attributes are cleared before it is rewritten.
    test::write_text(log_path, test::utf16_file(text));
}

TEST_F(Installation, UpdateFromAnOlderVersion)
{
    {
        test::wizard first;
        install_quickly(first);
        first.press_frame(IDCANCEL);
        ASSERT_TRUE(first.ended(10000));
    }
    const std::wstring user_images = shell_folder(CSIDL_APPDATA) + L"\\Marrowin\\Vantrel\\UserImages.bmp";
    // From here on the installation looks like 7.04, with the user's picture library changed.
    age_installation(install_folder, user_images);

    test::wizard update;
    // The start page names both versions.
    EXPECT_EQ(test::item_text(update.page(), IDC_TEXT), L"Update from 'Vantrel 7.04' to 'Vantrel 7.05a'.");
    const std::wstring log = install_quickly(update);
    EXPECT_EQ(log.find(L"Wood.jpg"), std::wstring::npos);        // textures skipped on an update
    EXPECT_EQ(log.find(L"UserImages.bmp"), std::wstring::npos);  // the user's files are kept
    EXPECT_EQ(log.find(L"DirectX"), std::wstring::npos);         // done by the installation before
    EXPECT_NE(log.find(L"Vantrel.exe\"...OK"), std::wstring::npos) << test::narrow(log);
    EXPECT_NE(log.find(L"Installation Data Writing...OK"), std::wstring::npos);
    // The user's picture library keeps the content written by age_installation.
    EXPECT_EQ(test::read_bytes(user_images), "the user's own pictures");

    // The new log: the update's title; the old version's file kept, in front of this run's.
    const std::string bytes = test::read_bytes(install_folder + L"\\Uninstall.ulog");
    // substr(2) drops the two bytes that utf16_file puts before the text, so the fragment can be
    // found in the middle of the file.
    EXPECT_NE(bytes.find(test::utf16_file(L"// Install Vantrel 7.05a -- Update (Vantrel 7.04)\r\n").substr(2)),
              std::string::npos);
    const std::size_t old_file = bytes.find(test::utf16_file(L":0101:1 -- " + install_folder + L"\\Old.dll\r\n").substr(2));
    const std::size_t program = bytes.find(test::utf16_file(L":0101:1 -- " + install_folder + L"\\Vantrel.exe\r\n").substr(2));
    ASSERT_NE(old_file, std::string::npos);
    ASSERT_NE(program, std::string::npos);
    // The kept old entry comes before the program's new one.
    EXPECT_LT(old_file, program);
    // No entry keeps the number 9999.
    EXPECT_EQ(bytes.find(test::utf16_file(L"9999:0101:1").substr(2)), std::string::npos); // renumbered
    update.press_frame(IDCANCEL);
    EXPECT_TRUE(update.ended(10000));
}

TEST_F(Installation, TheWizardsRunIsTracedThroughThePagesReport)
{
    // The installation page reports as the silent run does: the trace sees its lines and steps.
    const test::scratch_folder traces;
    // The folder and file name are joined by operator/; the name has a space, so the command line
    // quotes it.
    const std::wstring trace_file = traces / L"wizard trace.log";
    DWORD code = 0;
    std::wstring page_log;
    {
        test::wizard w(test::installer_path(), L"/TRACE=\"" + trace_file + L"\"");
        w.next();
        w.next();
        ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
        w.next(); // Install
        ASSERT_TRUE(test::wait_run_end(w));
        page_log = test::item_text(w.page(), IDC_LOG);
        w.next();
        ASSERT_TRUE(w.wait_page(PAGE_END));
        w.press_frame(IDCANCEL);
        // The wizard's exit code is captured to compare with the trace's last line.
        ASSERT_TRUE(w.ended(10000, code));
    }
    const std::string bytes = test::read_bytes(trace_file);
    // rfind at position 0 checks that the file starts with the UTF-8 byte order mark.
    ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    // UTF-8 never gives more UTF-16 units than it has bytes, so one wide character per byte is
    // room enough; the buffer is then cut to the count the conversion returns.
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3,
                                                               static_cast<int>(bytes.size() - 3), text.data(),
                                                               static_cast<int>(text.size()))));
    std::vector<std::wstring> steps;
    std::size_t logged = 0;
    // Lines are split at each CRLF; text after the last CRLF is not checked.
    for (std::size_t from = 0, end = text.find(L"\r\n"); end != std::wstring::npos;
         from = end + 2, end = text.find(L"\r\n", from)) {
        const std::wstring line = text.substr(from, end - from);
        // milliseconds, step, result, detail, code
        const std::size_t a = line.find(L'\t'), b = line.find(L'\t', a + 1), c = line.find(L'\t', b + 1),
                          d = line.find(L'\t', c + 1);
        ASSERT_NE(d, std::wstring::npos) << test::narrow(line);
        const std::wstring step = line.substr(a + 1, b - a - 1), detail = line.substr(c + 1, d - c - 1);
        // A step is kept with its result, for example "payload check OK".
        steps.push_back(step + L" " + line.substr(b + 1, c - b - 1));
        // Every log line whose detail does not start with "-- " must appear as a whole line of the
        // page's log.
        if (step == L"log" && detail.rfind(L"-- ", 0) != 0) {
            ++logged;
            EXPECT_NE(page_log.find(detail + L"\r\n"), std::wstring::npos) << test::narrow(detail);
        }
    }
    // More than 50 such lines show that the file copies were traced one by one.
    EXPECT_GT(logged, 50u);
    std::size_t at = 0;
    for (const wchar_t* step : {L"command line -", L"temporary folder OK", L"run folder OK", L"payload check OK",
                                L"file OK", L"extraction OK", L"shortcuts OK", L"registry OK", L"uninstall log OK",
                                L"exit -"}) {
        // Each step is searched after the one found before it, so the trace must hold them in this
        // order.
        const auto found = std::find(steps.begin() + static_cast<std::ptrdiff_t>(at), steps.end(), step);
        ASSERT_NE(found, steps.end()) << test::narrow(step);
        at = static_cast<std::size_t>(found - steps.begin()) + 1;
    }
    // The exit line's detail carries the same exit code the wizard's process ended with.
    EXPECT_NE(text.find(L"\texit\t-\texit code " + std::to_wstring(code) + L"\t"), std::wstring::npos);
}

} // namespace
