#pragma once
// TEMP and TMP pointed at another folder for a test's time, as the user who starts the
// installer or the uninstaller may set them for it.
#include <windows.h>

#include <string>

namespace test {

class temp_pointed_at {
public:
    explicit temp_pointed_at(const std::wstring& folder)
    {
        for (int i = 0; i < 2; ++i) {
            const DWORD size = ::GetEnvironmentVariableW(names_[i], nullptr, 0);
            had_[i] = size != 0;
            saved_[i].resize(size);
            if (size != 0)
                saved_[i].resize(::GetEnvironmentVariableW(names_[i], saved_[i].data(), size));
            set_ = ::SetEnvironmentVariableW(names_[i], folder.c_str()) && (i == 0 || set_);
        }
    }
    ~temp_pointed_at()
    {
        for (int i = 0; i < 2; ++i)
            ::SetEnvironmentVariableW(names_[i], had_[i] ? saved_[i].c_str() : nullptr);
    }
    temp_pointed_at(const temp_pointed_at&) = delete;
    temp_pointed_at& operator=(const temp_pointed_at&) = delete;

    // Whether both variables now name the folder.
    bool set() const { return set_; }

private:
    const wchar_t* names_[2] = {L"TEMP", L"TMP"};
    std::wstring saved_[2];
    bool had_[2] = {};
    bool set_ = false;
};

} // namespace test
