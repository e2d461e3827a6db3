#pragma once
// The payload's decoded bytes, kept by the archive test in a temporary file so that the
// extraction reads them instead of decoding the payload a second time. The file is open to
// this process alone from its creation on, so nobody can change what the extraction will
// write, and it goes when its handle closes, at the process's end at the latest. It lives in
// a folder of its own that only SYSTEM and Administrators may use, below the Windows folder's
// Temp on a local fixed volume: never below TEMP, which the unelevated user names and which
// may be a share whose server answers the extraction's reads with other bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "holders/handles.h"
#include "payload/decoded_reader.h"

class DecodedCopy {
public:
    // No copy: it takes nothing and is never complete.
    DecodedCopy() = default;
    // A new copy below the Windows folder's Temp; none when that is not on a local fixed
    // volume or the copy cannot be made there.
    static DecodedCopy Create();
    // A new copy in a new protected folder below `parent` (with its trailing backslash) that
    // uses at most half of the volume's free space; none when the folder or the file cannot
    // be made.
    static DecodedCopy Create(const std::wstring& parent);
    // The same with `room` bytes at most.
    static DecodedCopy Create(const std::wstring& parent, std::uint64_t room);

    explicit operator bool() const noexcept { return static_cast<bool>(m_file); }

    // Adds the next decoded bytes. A failure, or a copy that outgrows its room, gives the copy
    // up: the extraction then decodes the payload itself.
    void Append(const char* bytes, std::size_t count) noexcept;
    // Writes what is buffered; true when the file holds every byte appended.
    bool Finish() noexcept;

    // A reader of the copy from its start that takes the file along; `compressed` is what the
    // archive's stream took from its source.
    std::unique_ptr<payload::decoded_reader> TakeReader(std::uint64_t compressed);

private:
    bool Flush() noexcept;
    void GiveUp() noexcept;

    // The folder goes when its handle closes, once the file in it has gone: declared first,
    // it is closed last.
    tal::unique_hfile m_folder;
    tal::unique_hfile m_file;
    std::vector<char> m_buffer;
    std::uint64_t m_written = 0;
    std::uint64_t m_room = 0;
};
