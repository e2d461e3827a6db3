#pragma once
// The /LOG file of an unattended run, as the tests read and compare it.
#include <string>
#include <vector>

namespace test {

// The file as text: UTF-8 after its byte order mark; "<no mark>" when the mark is missing.
std::wstring read_log(const std::wstring& path);

// The lines of `text`, each ended by CR LF; a last line without one says so.
std::vector<std::wstring> lines_of(const std::wstring& text);

// Each run names its own temporary folder: the lines of two runs differ only there.
std::vector<std::wstring> without_run_folders(std::vector<std::wstring> lines);

} // namespace test
