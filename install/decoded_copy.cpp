#include "install/decoded_copy.h"

#include <algorithm>
#include <cstring>

#include "payload/compress_error.h"
#include "support/path.h"
#include "support/protected_folder.h"
#include "support/random_uuid.h"
#include "support/temporary_folder.h"

namespace {

// Few enough calls that the file costs next to nothing beside the decoding.
constexpr std::size_t chunk = 256 * 1024;

class copy_reader : public payload::decoded_reader {
public:
    copy_reader(tal::unique_hfile folder, tal::unique_hfile file, std::uint64_t size, std::uint64_t compressed)
        : folder_(std::move(folder)), file_(std::move(file)), left_(size), compressed_(compressed), buffer_(chunk)
    {
    }

    std::size_t read(char* out, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            if (next_ == end_ && !Refill())
                break;
            const std::size_t n = std::min(count - done, end_ - next_);
            std::memcpy(out + done, buffer_.data() + next_, n);
            next_ += n;
            done += n;
        }
        return done;
    }

    std::uint64_t bytes_read() const override { return left_ == 0 && next_ == end_ ? compressed_ : 0; }

private:
    bool Refill()
    {
        if (left_ == 0)
            return false;
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(buffer_.size(), left_));
        DWORD got = 0;
        if (!::ReadFile(file_.get(), buffer_.data(), want, &got, nullptr))
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "decoded copy");
        if (got == 0) // the file is shorter than what was written to it
            payload::raise(payload::compress_errc::unexpected_error);
        left_ -= got;
        next_ = 0;
        end_ = got;
        return true;
    }

    tal::unique_hfile folder_; // closed after the file, so that it is empty then
    tal::unique_hfile file_;
    std::uint64_t left_;
    std::uint64_t compressed_;
    std::vector<char> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

bool on_local_fixed_volume(const std::wstring& folder)
{
    std::wstring root(folder.size() + 2, L'\0');
    if (!::GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return false;
    return ::GetDriveTypeW(root.c_str()) == DRIVE_FIXED;
}

constexpr wchar_t folder_prefix[] = L"Vantrel-Decoded-";

// The folders that killed installers left below `parent`: the file in each went with the
// process, and its folder when the system closed the folder's handle after the file's. Only
// empty folders are removed, so a copy still in use keeps its own; RemoveDirectoryW removes a
// link planted under such a name, never what it points to.
void remove_left_folders(const std::wstring& parent)
{
    WIN32_FIND_DATAW found{};
    const tal::unique_hfind search(::FindFirstFileW((parent + folder_prefix + L"*").c_str(), &found));
    if (!search)
        return;
    do
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ::RemoveDirectoryW((parent + found.cFileName).c_str());
    while (::FindNextFileW(search.get(), &found));
}

} // namespace

DecodedCopy DecodedCopy::Create()
{
    // Named as the run folders' place is, from the Windows folder: TEMP and TMP are the
    // unelevated user's to point anywhere.
    const std::wstring windows = tal::windows_folder();
    if (windows.empty())
        return {};
    const std::wstring temp = tal::append_path(windows, L"Temp") + L"\\";
    if (!on_local_fixed_volume(temp))
        return {};
    remove_left_folders(temp);
    return Create(temp);
}

DecodedCopy DecodedCopy::Create(const std::wstring& parent)
{
    ULARGE_INTEGER free{};
    if (parent.empty() || !::GetDiskFreeSpaceExW(parent.c_str(), &free, nullptr, nullptr))
        return {};
    return Create(parent, free.QuadPart / 2);
}

DecodedCopy DecodedCopy::Create(const std::wstring& parent, std::uint64_t room)
{
    DecodedCopy copy;
    std::wstring folder;
    std::wstring name;
    try {
        const std::wstring id = tal::new_uuid_text();
        folder = parent + folder_prefix + id;
        name = folder + L"\\Vantrel-" + id + L".tmp";
    } catch (const std::exception&) {
        return copy;
    }
    // A new folder with its protected descriptor from its creation: the user who may create
    // folders in the Windows folder's Temp can neither open nor rename this one.
    if (tal::create_protected_folder(folder) != ERROR_SUCCESS)
        return copy;
    // The folder goes with its last handle, at the end or when the process is killed; opened
    // so while it is empty, since a folder with something in it may refuse it.
    copy.m_folder.reset(::CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT
                                          | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr));
    // A new name that nobody else can open while this process holds it.
    if (copy.m_folder)
        copy.m_file.reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                                            | FILE_FLAG_SEQUENTIAL_SCAN,
                                        nullptr));
    if (!copy.m_file || !copy.m_folder) {
        const bool closed_deletes = static_cast<bool>(copy.m_folder);
        copy.m_file.reset();
        copy.m_folder.reset();
        if (!closed_deletes)
            ::RemoveDirectoryW(folder.c_str());
        return {};
    }
    copy.m_room = room;
    copy.m_buffer.reserve(chunk);
    return copy;
}

void DecodedCopy::Append(const char* bytes, std::size_t count) noexcept
{
    if (!m_file)
        return;
    if (m_written + m_buffer.size() + count > m_room) {
        GiveUp();
        return;
    }
    while (count > 0) {
        const std::size_t n = std::min(count, chunk - m_buffer.size());
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
        if (m_buffer.size() == chunk && !Flush())
            return;
    }
}

bool DecodedCopy::Finish() noexcept
{
    return m_file && Flush();
}

bool DecodedCopy::Flush() noexcept
{
    DWORD wrote = 0;
    if (!m_buffer.empty()
        && (!::WriteFile(m_file.get(), m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &wrote, nullptr)
            || wrote != m_buffer.size())) {
        GiveUp();
        return false;
    }
    m_written += m_buffer.size();
    m_buffer.clear();
    return true;
}

void DecodedCopy::GiveUp() noexcept
{
    m_file.reset();
    m_folder.reset();
    m_buffer = {};
}

std::unique_ptr<payload::decoded_reader> DecodedCopy::TakeReader(std::uint64_t compressed)
{
    if (!Finish())
        return nullptr;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(m_file.get(), start, nullptr, FILE_BEGIN)) {
        GiveUp();
        return nullptr;
    }
    return std::make_unique<copy_reader>(std::move(m_folder), std::move(m_file), m_written, compressed);
}
