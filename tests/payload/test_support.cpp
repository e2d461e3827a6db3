/*
 * Provides the engine's tests with their fixtures: a randomly named temporary folder removed with
 * its contents, whole-file reads and writes, a bitwise CRC-32, and bzip2 streams built through
 * libbz2. archive_bytes lays out a little-endian header (its size, a file count, then per file two
 * UTF-16 names, kind, size and CRC), followed by each file's data in the order the files were
 * added. recorder turns each engine notification into a text event plus counters, and answers
 * through `answer` when one is set. The folder-link helpers judge success only by whether the
 * platform reports a reparse point, falling back to the Unix ln and rm under Wine.
 */
#include "test_support.h"

#include <bzlib.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <random>
#include <stdexcept>

#include "payload/archive_format.h"
#include "payload/destination.h"
#include "payload/platform.h"

namespace test {

std::filesystem::path to_path(const std::wstring& path)
{
#ifdef _WIN32
    return std::filesystem::path(path);
#else
    return payload::platform::native_path(path);
#endif
}

temp_folder::temp_folder()
{
    // Seeded once per process and shared by every temp_folder, so two folders made in one run get
    // different numbers.
    static std::mt19937_64 random(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() / ("vantrel-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

temp_folder::~temp_folder()
{
    // The error_code overloads keep the destructor from throwing; if the folder is already gone,
    // the loop simply yields nothing.
    std::error_code ignored;
    // Tests leave read-only files behind; make them removable first.
    for (const auto& item : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::wstring temp_folder::wide(const std::wstring& below) const
{
    std::wstring folder = path_.wstring();
    if (below.empty())
        return folder;
    // An empty `below` gives the folder with no trailing separator; wide(L"a") gives the folder,
    // the engine's separator, then "a".
    return folder + payload::platform::path_separator + below;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Binary mode keeps every byte, CR LF pairs included.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // trunc drops older content; the single check after the write also catches a failed open,
    // because writing to an unopened stream sets failbit.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::uint32_t reference_crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string compress(const std::string& bytes)
{
    // Input plus 1% plus 600 bytes leaves room even for input that does not shrink: 10000 bytes
    // get a 10700-byte buffer.
    std::string out(bytes.size() + bytes.size() / 100 + 600, '\0');
    auto size = static_cast<unsigned>(out.size());
    // `size` goes in as the capacity and comes back as the compressed length, hence the resize; 9
    // is the block size, then verbosity 0 and the default work factor.
    const int status = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(bytes.data()),
                                                static_cast<unsigned>(bytes.size()), 9, 0, 0);
    if (status != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    out.resize(size);
    return out;
}

std::string compress_blocks(const std::vector<std::string>& chunks, int level)
{
    // Zeroed so that the allocator fields are null and libbz2 uses its default allocation.
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, level, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    std::string out;
    char buffer[65536];
    // Feeds `bytes` with `action` until libbz2 says the action is done.
    const auto pass = [&](const std::string& bytes, int action, int done) {
        stream.next_in = const_cast<char*>(bytes.data());
        stream.avail_in = static_cast<unsigned>(bytes.size());
        for (;;) {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            const int status = BZ2_bzCompress(&stream, action);
            // Whatever this call produced is kept, including output from the turn that reaches
            // `done`.
            out.append(buffer, sizeof buffer - stream.avail_out);
            // A flush reports BZ_FLUSH_OK until the block is out, then BZ_RUN_OK; a finish reports
            // BZ_FINISH_OK until BZ_STREAM_END; other non-negative statuses loop to drain more
            // output.
            if (status == done)
                return;
            if (status < 0)
                throw std::runtime_error("bzip2 compression failed");
        }
    };
    for (const std::string& chunk : chunks)
        pass(chunk, BZ_FLUSH, BZ_RUN_OK);
    pass({}, BZ_FINISH, BZ_STREAM_END);
    BZ2_bzCompressEnd(&stream);
    return out;
}

archive_bytes& archive_bytes::add(std::wstring source, std::wstring destination, std::string data, std::uint32_t kind)
{
    // CRC and size are taken before `data` is moved into the entry. Tests can later change them
    // through back() to write mismatched archives.
    const std::uint32_t crc = reference_crc32(data);
    const std::uint64_t size = data.size();
    files_.push_back({std::move(source), std::move(destination), kind, std::move(data), crc, size});
    return *this;
}

namespace {

void put(std::string& out, std::uint64_t value, int bytes)
{
    // Low byte first: put(out, 0x0102, 2) appends 0x02 then 0x01.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_text(std::string& out, const std::wstring& text)
{
    // The length counts wchar_t units, and each unit is then written as its low 16 bits.
    put(out, text.size(), 4);
    for (const wchar_t c : text)
        put(out, static_cast<std::uint16_t>(c), 2);
}

} // namespace

std::string archive_bytes::header() const
{
    std::string directory;
    for (const file& f : files_) {
        put_text(directory, f.source);
        put_text(directory, f.destination);
        put(directory, f.kind, 4);
        put(directory, f.size, 8);
        put(directory, f.crc, 4);
    }
    std::string header;
    // header_size counts its own 12 bytes (8 for the size, 4 for the count) plus the directory.
    // One file named "a" to "b" has a 28-byte entry (6 + 6 + 4 + 8 + 4), so header_size is 40.
    put(header, 12 + directory.size(), 8);
    put(header, files_.size(), 4);
    return header + directory;
}

std::string archive_bytes::bytes() const
{
    std::string all = header();
    for (const file& f : files_)
        all += f.data;
    return all;
}

payload::extract_callback recorder::callback()
{
    using payload::notification;
    // Captures this: the recorder must outlive every call of the returned callback.
    return [this](notification n) {
        switch (n.kind) {
        case notification::started: events.push_back("started"); break;
        case notification::finished:
            events.push_back("finished");
            bytes_read = n.bytes_read;
            bytes_total = n.bytes_total;
            break;
        case notification::file_begin:
            // The event keeps only the last element of the destination, while `paths` keeps it
            // whole.
            events.push_back("begin " + narrow(payload::last_element(n.entry->destination)));
            paths.push_back(n.entry->destination);
            break;
        case notification::file_end:
            events.push_back("end " + narrow(payload::last_element(n.entry->destination)));
            break;
        case notification::progress:
            // Consecutive progress reports collapse into one event, so event lists do not depend
            // on how often progress arrives.
            if (events.empty() || events.back() != "progress")
                events.push_back("progress");
            // Zero means not yet set, so a first report of 0 bytes leaves it for the next report.
            if (first_progress == 0)
                first_progress = n.bytes_done;
            last_progress = n.bytes_done;
            bytes_total = n.bytes_total;
            break;
        case notification::directory:
            directory_size = n.entries->size();
            // True when no file_begin came before the directory notification.
            directory_before_files = paths.empty();
            break;
        case notification::error:
            events.push_back("error");
            error = n.code;
            error_path = n.path;
            break;
        }
        return answer ? answer(n) : notification::result::proceed;
    };
}

int recorder::count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& e : events)
        n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

std::string narrow(const std::wstring& text)
{
    return to_path(text).string();
}

namespace {

bool reported_as_link(const std::wstring& path)
{
    try {
        // Any exception, for example on a missing path, counts as no link.
        return payload::platform::inspect_element(path).reparse_point;
    } catch (const std::exception&) {
        return false;
    }
}

#ifdef _WIN32
// The Unix name of a path under Wine, empty elsewhere.
std::string unix_name(const std::wstring& path)
{
    using get_unix_name = char*(__cdecl*)(const wchar_t*);
    // Looked up at run time: outside Wine the export is absent, so the result is empty.
    const auto function = reinterpret_cast<get_unix_name>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = function ? function(path.c_str()) : nullptr;
    if (!name)
        return {};
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

bool start_unix(const std::wstring& command_line);

// Starts a Unix program under Wine, which starts ELF files as they are. Wine does not wait
// for such a program: `done` is asked until it holds, for a few seconds at most.
template <class Done>
void run_unix(const std::wstring& command_line, Done done)
{
    // A failed start is not checked; `done` is still polled, 100 times 50 ms, five seconds at
    // most.
    start_unix(command_line);
    for (int i = 0; i < 100 && !done(); ++i)
        ::Sleep(50);
}

bool start_unix(const std::wstring& command_line)
{
    // CreateProcessW may write into the command line, so it gets a mutable copy.
    std::wstring line = command_line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

std::wstring quoted(const std::string& text)
{
    // Widens byte by byte, so only ASCII names come through unchanged.
    return L"\"" + std::wstring(text.begin(), text.end()) + L"\"";
}
#endif

} // namespace

bool make_folder_link(const std::wstring& link, const std::wstring& target)
{
    std::error_code error;
    // The error is ignored: success is judged only by what the platform reports at `link`.
    std::filesystem::create_directory_symlink(to_path(target), to_path(link), error);
    if (reported_as_link(link))
        return true;
#ifdef _WIN32
    // Both Unix names are empty on Windows proper, so the Unix fallback runs only under Wine.
    const std::string unix_link = unix_name(link), unix_target = unix_name(target);
    if (!unix_link.empty() && !unix_target.empty())
        run_unix(L"/bin/ln -s " + quoted(unix_target) + L" " + quoted(unix_link),
                 [&link] { return reported_as_link(link); });
#endif
    return reported_as_link(link);
}

void remove_folder_link(const std::wstring& link)
{
#ifdef _WIN32
    // A Windows link to a folder goes like an empty folder; a Unix one under Wine does not.
    if (::RemoveDirectoryW(link.c_str()) || !reported_as_link(link))
        return;
    const std::string unix_link = unix_name(link);
    // Only under Wine, where RemoveDirectoryW leaves the Unix link in place.
    if (!unix_link.empty())
        run_unix(L"/bin/rm -f " + quoted(unix_link), [&link] { return !reported_as_link(link); });
#else
    std::error_code ignored;
    // remove deletes the link itself, not the folder it points to; failures are ignored.
    std::filesystem::remove(to_path(link), ignored);
#endif
}

} // namespace test
