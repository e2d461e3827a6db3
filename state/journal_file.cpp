/*
 * Keeps an append-only, line-based record of an installation run's changes in a file named
 * run.journal, and reads such a record back. Each record is one line: a one-letter tag, then
 * tab-separated fields, each in UTF-8 with control bytes, DEL and '%' written as %XX, so no field
 * can hold a tab or newline. JournalFile::Create opens the file, and the record methods append
 * lines. Planned backups wait in pending_ until the next Write or Flush, and Backup, KeyOpening,
 * Key, Log and Commit also flush to disk. parse_journal keeps only lines that parse whole with the
 * field count their tag expects.
 */
#include "state/journal_file.h"

#include <cstdio>

#include "state/journal.h"
#include "support/path.h"
#include "support/utf8.h"

namespace {

constexpr const wchar_t* journal_file_name = L"run.journal";

// Value of one hex digit in either case, or -1; for example 'b' gives 11 and 'g' gives -1.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// For example, a tab (0x09) becomes "%09" and '%' becomes "%25". Bytes 0x80 and above pass
// through, so UTF-8 text stays readable.
std::string escape(const std::string& field)
{
    std::string result;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '%' || byte == 0x7F) {
            char code[4] = {};
            std::snprintf(code, sizeof code, "%%%02X", byte);
            result += code;
        } else {
            result += c;
        }
    }
    return result;
}

// Rejects a bare control byte or a '%' not followed by two hex digits; "%4" at the end fails,
// while "%41" gives 'A'. A false return leaves result partly filled.
bool unescape(const std::string& field, std::string& result)
{
    result.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false; // never written bare: damage
        if (field[i] != '%') {
            result += field[i];
            continue;
        }
        const int high = i + 1 < field.size() ? hex_digit(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? hex_digit(field[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The number of fields each record has.
int field_count(char tag)
{
    // A -1 count marks an unknown tag, which parse_line rejects.
    switch (tag) {
    case 'D': return 1;
    case 'E': return 4;
    case 'B': return 3;
    case 'P': return 1;
    case 'N': return 0;
    case 'V': return 3;
    case 'K': return 1;
    case 'L': return 2;
    case 'C': return 0;
    default: return -1;
    }
}

// "D\tC:\\x" gives one field. "N" with no fields is valid because the loop never runs. "D\t" gives
// one empty field.
bool parse_line(const std::string& line, JournalRecord& record)
{
    if (line.empty() || field_count(line[0]) < 0)
        return false;
    record.tag = static_cast<journal_tag>(line[0]);
    record.fields.clear();
    std::size_t at = 1;
    while (at < line.size()) {
        if (line[at] != '\t')
            return false;
        const std::size_t end = line.find('\t', at + 1);
        // With no later tab the field runs to the end of the line.
        const std::string raw = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        std::string bytes;
        std::wstring field;
        if (!unescape(raw, bytes) || !tal::from_utf8(bytes, field))
            return false;
        record.fields.push_back(std::move(field));
        // `at` lands on the next tab, or past the end, so every field after the tag must start
        // with a tab.
        at = end == std::string::npos ? line.size() : end;
    }
    return static_cast<int>(record.fields.size()) == field_count(line[0]);
}

} // namespace

std::string journal_line(journal_tag tag, const std::vector<std::wstring>& fields)
{
    std::string line(1, static_cast<char>(tag));
    for (const std::wstring& field : fields)
        line += '\t' + escape(tal::to_utf8(field));
    return line + '\n';
}

std::vector<JournalRecord> parse_journal(const std::string& bytes)
{
    std::vector<JournalRecord> records;
    std::size_t start = 0;
    // Text after the last newline is never parsed, so a line written without its newline is
    // dropped.
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        JournalRecord record;
        if (parse_line(bytes.substr(start, end - start), record))
            records.push_back(std::move(record));
        start = end + 1;
    }
    return records;
}

std::wstring journal_file_path(const std::wstring& folder)
{
    return tal::append_path(folder, journal_file_name);
}

// CREATE_NEW fails with the Windows error code when a journal already exists in the folder. Only
// reading is shared while it is open.
DWORD JournalFile::Create(const std::wstring& folder)
{
    path_ = journal_file_path(folder);
    file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_)
        return ::GetLastError();
    good_ = true;
    return ERROR_SUCCESS;
}

// Planned lines not yet written are dropped, not written. Without an open file nothing is deleted.
void JournalFile::Remove() noexcept
{
    pending_.clear();
    if (!file_)
        return;
    file_.reset();
    ::DeleteFileW(path_.c_str());
}

void JournalFile::Write(journal_tag tag, const std::vector<std::wstring>& fields, bool flush)
{
    if (!file_)
        return;
    // One call a record (with the planned ones before it): a process that dies leaves whole
    // lines only.
    pending_ += journal_line(tag, fields);
    // Writes pending planned lines and this record in one WriteFile call.
    WritePending();
    if (flush && !::FlushFileBuffers(file_.get()))
        good_ = false;
}

void JournalFile::WritePending()
{
    if (pending_.empty())
        return;
    DWORD written = 0;
    // A failed or short write clears good_. pending_ is discarded either way and never retried.
    if (!::WriteFile(file_.get(), pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr)
        || written != pending_.size())
        good_ = false;
    pending_.clear();
}

void JournalFile::Folder(const std::wstring& path)
{
    Write(journal_tag::folder, {path}, false);
}

void JournalFile::Entry(journal_kind kind, bool existed, DWORD attributes, const std::wstring& path)
{
    wchar_t number[16] = {};
    // Eight uppercase hex digits; INVALID_FILE_ATTRIBUTES gives "FFFFFFFF".
    std::swprintf(number, 16, L"%08lX", static_cast<unsigned long>(attributes));
    Write(journal_tag::entry, {std::to_wstring(static_cast<int>(kind)), existed ? L"1" : L"0", number, path}, false);
}

void JournalFile::Backup(bool copy, const std::wstring& origin, const std::wstring& backup)
{
    Write(journal_tag::backup, {copy ? L"1" : L"0", origin, backup}, true);
}

void JournalFile::PlannedBackup(DWORD attributes, const std::wstring& origin, const std::wstring& backup)
{
    if (!file_)
        return;
    // Thousands of them: gathered, and written in one call when they are flushed. A line cut
    // short leaves its file without a backup record, which is right while nothing is moved.
    wchar_t number[16] = {};
    std::swprintf(number, 16, L"%08lX", static_cast<unsigned long>(attributes));
    // A planned backup is recorded as an existing file entry followed by a move backup ("0", not a
    // copy).
    pending_ += journal_line(journal_tag::entry, {std::to_wstring(static_cast<int>(journal_kind::file)), L"1", number, origin});
    pending_ += journal_line(journal_tag::backup, {L"0", origin, backup});
}

void JournalFile::Flush()
{
    if (!file_)
        return;
    WritePending();
    if (!::FlushFileBuffers(file_.get()))
        good_ = false;
}

void JournalFile::EntryPath(const std::wstring& path)
{
    Write(journal_tag::entry_path, {path}, false);
}

void JournalFile::KeyOpening()
{
    Write(journal_tag::key_opening, {}, true);
}

void JournalFile::KeyValue(const std::wstring& name, DWORD type, const std::string& data)
{
    std::wstring hex;
    for (const char c : data) {
        wchar_t digits[3] = {};
        // Each byte becomes two hex digits; bytes 0x01 0xFF give "01FF".
        std::swprintf(digits, 3, L"%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        hex += digits;
    }
    Write(journal_tag::key_value, {name, std::to_wstring(type), hex}, false);
}

void JournalFile::Key(bool existed)
{
    Write(journal_tag::key, {existed ? L"1" : L"0"}, true);
}

void JournalFile::Log(const std::wstring& path, const std::wstring& backup)
{
    Write(journal_tag::log, {path, backup}, true);
}

void JournalFile::Commit()
{
    Write(journal_tag::commit, {}, true);
}
