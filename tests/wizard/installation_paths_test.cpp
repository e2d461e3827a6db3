// What the pages know of the paths an installation makes: read from the payload's directory,
// and the longest folders that leave room for them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "helper_process.h"
#include "holders/handles.h"
#include "payload/archive_format.h"
#include "payload/compress_error.h"
#include "payload/memstream.h"
#include "resources/resource_ids.h"
#include "test_support.h"
#include "install/installation_paths.h"
#include "wizard_driver.h"

namespace {

payload::archive_entry entry(const wchar_t* source, const wchar_t* destination, payload::entry_kind kind)
{
    payload::archive_entry e;
    e.source = source;
    e.destination = destination;
    e.kind = static_cast<std::uint32_t>(kind);
    return e;
}

// Covers each case the readers must tell apart: folders outside the install folder, a lower-case
// `<installpath>` token that is not matched, a forward slash, and two uninstallers in different
// folders.
const std::vector<payload::archive_entry> directory{
    entry(L"files/DirectX/DSETUP.dll", L"<Temporary>", payload::entry_kind::redistributable),
    entry(L"files/Textures/Wood.jpg", L"<CommonData>\\Marrowin\\Textures", payload::entry_kind::shared_data),
    entry(L"files/Uninstall.exe", L"<InstallPath>", payload::entry_kind::uninstaller),
    entry(L"files/Lang/Vantrel.de.dll", L"<InstallPath>\\Lang", payload::entry_kind::language_module),
    entry(L"files/Deep.txt", L"<InstallPath>/Deep/Er", payload::entry_kind::program),
    entry(L"files/Other.dll", L"<installpath>\\Lang", payload::entry_kind::language_module), // no token
    entry(L"files/Tools/Remove.exe", L"<InstallPath>\\Tools", payload::entry_kind::uninstaller),
    entry(L"files/Vantrel.exe", L"<InstallPath>", payload::entry_kind::program),
};

TEST(InstallationPaths, PathsBelowTheInstallFolderFromTheDirectory)
{
    // Only `<InstallPath>` destinations count, in directory order, with `/` turned into `\`. Each
    // uninstaller also gets an `Uninstall.ulog` in its own folder, so `Tools\Remove.exe` adds
    // `Tools\Uninstall.ulog`.
    const std::vector<std::wstring> expected{L"Uninstall.exe",     L"Uninstall.ulog",         L"Lang\\Vantrel.de.dll",
                                             L"Deep\\Er\\Deep.txt", L"Tools\\Remove.exe",      L"Tools\\Uninstall.ulog",
                                             L"Vantrel.exe"};
    EXPECT_EQ(PathsBelowInstallFolder(directory), expected);
}

TEST(InstallationPaths, LongestFolderLeavesRoomForTheDeepestPath)
{
    const std::vector<std::wstring> below{L"Lang\\Vantrel.de.dll", L"Uninstall.ulog"};
    // The deeper path, `Lang\Vantrel.de.dll`, has 19 characters; 259 - 19 - 1 for the separator
    // gives 239. With no paths the limit is 259. A 400-character path leaves 0 rather than
    // wrapping below zero.
    EXPECT_EQ(LongestFolderFor(below), 239u);
    EXPECT_EQ(LongestFolderFor({}), 259u);
    EXPECT_EQ(LongestFolderFor({std::wstring(400, L'x')}), 0u);
    // Each folder here is exactly `length` characters long (`C:\` plus `length - 3`), so
    // `FitsBelow` must switch from true to false exactly at the limit.
    for (std::size_t length = 200; length <= 270; ++length) {
        const std::wstring folder = L"C:\\" + std::wstring(length - 3, L'f');
        EXPECT_EQ(FitsBelow(folder, below), length <= LongestFolderFor(below)) << length;
        EXPECT_EQ(FitsBelow(folder, {}), length <= LongestFolderFor({})) << length;
    }
    // A closing separator is not counted twice.
    EXPECT_TRUE(FitsBelow(L"C:\\" + std::wstring(236, L'f') + L"\\", below));
}

TEST(InstallationPaths, DirectoryReadFromTheCompressedArchive)
{
    // Bytes after the header must be left unread, so a directory read from a whole payload still
    // matches entry for entry.
    const std::string archive = test::compress(payload::encode_header(directory) + "file bytes that follow");
    tal::imemstream source(archive.data(), archive.size());
    const std::vector<payload::archive_entry> read = ReadPayloadDirectory(source);
    ASSERT_EQ(read.size(), directory.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].source, directory[i].source);
        EXPECT_EQ(read[i].destination, directory[i].destination);
        EXPECT_EQ(read[i].kind, directory[i].kind);
    }
    // An archive cut inside its header.
    const std::string whole = test::compress(payload::encode_header(directory));
    // Two truncations: a header cut to 40 bytes and then compressed, and a well-compressed header
    // whose compressed stream is cut in half; both must throw.
    const std::string cut = test::compress(payload::encode_header(directory).substr(0, 40));
    tal::imemstream short_source(cut.data(), cut.size());
    EXPECT_ANY_THROW(ReadPayloadDirectory(short_source));
    tal::imemstream damaged(whole.data(), whole.size() / 2);
    EXPECT_ANY_THROW(ReadPayloadDirectory(damaged));
}

namespace {

// The directory, its header padded with zeros to `size` bytes and its header_size saying so:
// well formed whatever the size, so that only the cap can refuse it.
std::string archive_with_header_of(std::uint64_t size)
{
    // `resize` pads with zeros. The loop below then writes `size` little-endian into the first 8
    // bytes, where the header records its own size.
    std::string header = payload::encode_header(directory);
    header.resize(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    // The trailing bytes mean a reader that ignored the recorded size would not land on a clean
    // end.
    return test::compress(header + "file bytes that follow");
}

} // namespace

TEST(InstallationPaths, HeaderSizeAboveTheCapIsRefused)
{
    struct case_ {
        std::uint64_t size;
        bool read;
    };
    // A header exactly at the cap is read; one byte over, or a page over, must fail with
    // `unexpected_error`. Any other exception type escapes the try block and fails the test.
    for (const case_& c : {case_{payload::maximal_header_size, true}, case_{payload::maximal_header_size + 1, false},
                           case_{payload::maximal_header_size + 4096, false}}) {
        const std::string archive = archive_with_header_of(c.size);
        tal::imemstream source(archive.data(), archive.size());
        try {
            const std::vector<payload::archive_entry> read = ReadPayloadDirectory(source);
            EXPECT_TRUE(c.read) << c.size;
            EXPECT_EQ(read.size(), directory.size()) << c.size;
        } catch (const std::system_error& e) {
            EXPECT_FALSE(c.read) << c.size << ": " << e.what();
            EXPECT_EQ(e.code(), make_error_code(payload::compress_errc::unexpected_error)) << c.size;
        }
    }
}

TEST(InstallationPaths, TheBuiltInstallersPayload)
{
    const tal::unique_hmodule installer(
        ::LoadLibraryExW(test::installer_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(installer);
    const HRSRC info = ::FindResourceW(installer.get(), MAKEINTRESOURCEW(IDR_PAYLOAD), MAKEINTRESOURCEW(RT_PAYLOAD));
    ASSERT_TRUE(info);
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(installer.get(), info)));
    tal::imemstream source(bytes, ::SizeofResource(installer.get(), info));
    const std::vector<std::wstring> below = PathsBelowInstallFolder(ReadPayloadDirectory(source));
    for (const wchar_t* path : {L"Vantrel.exe", L"Uninstall.exe", L"Uninstall.ulog", L"Lang\\Vantrel.de.dll"})
        EXPECT_NE(std::find(below.begin(), below.end(), path), below.end()) << test::narrow(path);
    // This pins the full count, so an unexpected extra path below the install folder fails the
    // test even when the four required ones are found.
    EXPECT_EQ(below.size(), 10u); // the program, the uninstaller and its log, seven language modules
    // This matches the 239 of the two-path list in the earlier test, so no path in the built
    // payload is longer than `Lang\Vantrel.de.dll`.
    EXPECT_EQ(LongestFolderFor(below), 239u);
}

} // namespace
