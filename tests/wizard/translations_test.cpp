// The translations as the built installer carries them: what the wizard makes of them reads
// right in every language that has the installer's texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "holders/handles.h"
#include "support/language.h"
#include "wizard_driver.h"

namespace {

// Language indexes.
constexpr int english = 1;
// The indexes below pick rows of tal::language_table_row, so they must match that table's order;
// the wizard test expects index 1 for English and 2 for German in its language list too.
constexpr int german = 2;
constexpr int turkish = 7;
constexpr int romanian = 9;

class Translations : public ::testing::Test {
protected:
    // Message `key` of `language`'s own block, placeholders included.
    std::wstring text(int language, unsigned key) const
    {
        // Each language's block keeps messages at their offset from MSG_INSTALLER, so
        // MSG_INSTALLER itself maps to the block base and every other key lands the same distance
        // after it.
        const unsigned id = tal::language_table_row(language).block_base + key - MSG_INSTALLER;
        const wchar_t* begin = nullptr;
        // With a buffer size of zero LoadStringW stores a pointer to the resource's own text in
        // begin and returns its length; that text is not null-terminated, hence the explicit
        // length below.
        const int length = ::LoadStringW(installer_.get(), id, reinterpret_cast<LPWSTR>(&begin), 0);
        // A missing string gives an empty result, which the tests then treat as a failed
        // expectation.
        return length > 0 ? std::wstring(begin, static_cast<std::size_t>(length)) : std::wstring();
    }

    // Loaded only as a data file, so its resources can be read without running its code; a null
    // handle is caught by each test's ASSERT_TRUE.
    tal::unique_hmodule installer_{::LoadLibraryExW(test::installer_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
};

TEST_F(Translations, TheAboutItemsAcceleratorIsALetter)
{
    ASSERT_TRUE(installer_);
    // The frame puts "&" in front of the About text, whose %1 is the installer's title.
    for (int language = 0; language < tal::language_count; ++language) {
        // Languages without an installer translation are skipped, since the installer runs in
        // English for them.
        if (!IsInstallerTranslated(language))
            continue;
        std::wstring about = text(language, MSG_ABOUT);
        const std::size_t insert = about.find(L"%1");
        ASSERT_NE(insert, std::wstring::npos) << language;
        // The title replaces %1 here, so an About text that begins with the title gets its first
        // character from the title's translation.
        about.replace(insert, 2, text(language, MSG_INSTALLER));
        EXPECT_TRUE(::IsCharAlphaW(about.front())) << language;
    }
}

TEST_F(Translations, MendedWordings)
{
    ASSERT_TRUE(installer_);
    // All three exit messages must speak of the installer, not of ending the installation.
    for (const unsigned key : {MSG_CONTINUE_OR_EXIT, MSG_CLICK_TO_EXIT, MSG_CONFIRM_EXIT}) {
        const std::wstring message = text(german, key);
        EXPECT_NE(message.find(L"das Installationsprogramm"), std::wstring::npos) << key;
        EXPECT_EQ(message.find(L"die Installation zu beenden"), std::wstring::npos) << key;
        EXPECT_EQ(message.find(L"die Installation wirklich beenden"), std::wstring::npos) << key;
    }
    EXPECT_NE(text(german, MSG_CONFIRM_REINSTALLATION).find(L"erneute Installation"), std::wstring::npos);
    EXPECT_EQ(text(german, MSG_EXAMPLES), L"%1-Beispiele");
    EXPECT_EQ(text(turkish, MSG_UNINSTALL_PRODUCT), L"%1'i Kald\u0131r");
    EXPECT_EQ(text(romanian, MSG_NEXT), L"Urm\u0103torul");
}

TEST_F(Translations, TheLengthMessageInEveryTranslatedLanguage)
{
    ASSERT_TRUE(installer_);
    EXPECT_EQ(text(english, MSG_TOO_MANY_CHARACTERS), L"Please enter no more than %1 characters.");
    for (int language = 0; language < tal::language_count; ++language) {
        if (!IsInstallerTranslated(language))
            continue;
        for (const unsigned key : {MSG_TOO_MANY_CHARACTERS, MSG_FOLDER_NOT_FULL_PATH, MSG_FOLDER_TOO_LONG,
                                   MSG_MENU_FOLDER_TOO_LONG, MSG_FOLDER_REDIRECTED,
                                   MSG_FOLDER_OPEN_TO_OTHERS}) {
            const std::wstring message = text(language, key);
            // "#" counts as missing, just like an empty string.
            EXPECT_FALSE(message.empty() || message == L"#") << language << " " << key;
            // Every one of these messages carries %1 except MSG_FOLDER_NOT_FULL_PATH, which must
            // not.
            EXPECT_EQ(message.find(L"%1") != std::wstring::npos, key != MSG_FOLDER_NOT_FULL_PATH)
                << language << " " << key;
        }
    }
}

} // namespace
