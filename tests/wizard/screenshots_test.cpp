// Every page in the user's language at a display scale: a screenshot kept for people to look
// at, and a check that every text fits its control, no two controls overlap, the side picture
// fills its panel, the flags and icons have the scale's size and the frame fits the screens
// used at that scale. One run per language and scale, the language set through Wine's locale
// environment and the scale through the registry value Wine reads when a process starts (see
// CMakeLists.txt).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "helper_process.h"
#include "holders/handles.h"
#include "installation_fixture.h"
#include "screen_pixels.h"
#include "wizard_driver.h"

namespace {

// The display scale a run is given (VANTREL_TEST_DPI), 96 DPI (100 %) without one.
int test_dpi()
{
    const wchar_t* dpi = _wgetenv(L"VANTREL_TEST_DPI");
    return dpi && *dpi ? _wtoi(dpi) : 96;
}

std::wstring percent_of(int dpi)
{
    return std::to_wstring(::MulDiv(dpi, 100, 96));
}

constexpr wchar_t desktop_key[] = L"Control Panel\\Desktop";
constexpr wchar_t log_pixels[] = L"LogPixels";

// The user's display scale set to `dpi` for the programs started while it lives: Wine reads it
// when a process starts, so a program already running keeps its own. The previous value (or
// its absence) is put back at the end. The screenshot runs are serial: nothing else starts
// meanwhile.
class display_scale {
public:
    explicit display_scale(int dpi)
    {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, desktop_key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              key_.put(), nullptr)
            != ERROR_SUCCESS)
            throw std::runtime_error("cannot open the desktop settings");
        DWORD size = sizeof previous_, type = 0;
        had_value_ = ::RegQueryValueExW(key_.get(), log_pixels, nullptr, &type, reinterpret_cast<BYTE*>(&previous_),
                                        &size)
                         == ERROR_SUCCESS
                     && type == REG_DWORD;
        set(static_cast<DWORD>(dpi));
    }
    ~display_scale()
    {
        if (had_value_)
            set(previous_);
        else
            ::RegDeleteValueW(key_.get(), log_pixels);
    }
    display_scale(const display_scale&) = delete;
    display_scale& operator=(const display_scale&) = delete;

private:
    void set(DWORD dpi)
    {
        if (::RegSetValueExW(key_.get(), log_pixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi)
            != ERROR_SUCCESS)
            throw std::runtime_error("cannot set the display scale");
    }

    tal::unique_hkey key_;
    bool had_value_ = false;
    DWORD previous_ = 0;
};

// The dialogs' font, "MS Shell Dlg" 8 at `dpi`: a font of that many pixels measures the same
// in any DC, so the test measures at the installer's scale whatever its own.
class dialog_font {
public:
    explicit dialog_font(int dpi) : dc_(::CreateCompatibleDC(nullptr))
    {
        LOGFONTW font{};
        font.lfHeight = -::MulDiv(8, dpi, 72);
        font.lfCharSet = DEFAULT_CHARSET;
        ::lstrcpyW(font.lfFaceName, L"MS Shell Dlg");
        font_ = ::CreateFontIndirectW(&font);
        old_ = ::SelectObject(dc_, font_);
    }
    ~dialog_font()
    {
        ::SelectObject(dc_, old_);
        ::DeleteObject(font_);
        ::DeleteDC(dc_);
    }
    // The size the text needs, wrapped at `width` when `wrap`.
    SIZE measure(const std::wstring& text, int width, bool wrap) const
    {
        RECT r{0, 0, width, 0};
        ::DrawTextW(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
        return {r.right, r.bottom};
    }
    // The dialog base units of this font, as the dialog manager computes them: the average
    // width of the alphabet's letters, rounded, and the font's height.
    SIZE base_units() const
    {
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc_, &metrics);
        SIZE letters{};
        ::GetTextExtentPoint32W(dc_, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
        return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

std::wstring class_of(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

struct control {
    HWND window;
    int id;
    RECT rect; // in the dialog's client coordinates
};

std::vector<control> controls_of(HWND dialog)
{
    std::vector<control> list;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child) || class_of(child) == L"#32770")
            continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        list.push_back({child, ::GetDlgCtrlID(child), r});
    }
    return list;
}

// Room the control itself takes beside its text.
int chrome_of(HWND window, bool& wraps)
{
    const std::wstring name = class_of(window);
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    wraps = false;
    if (::lstrcmpiW(name.c_str(), L"Button") == 0) {
        const LONG type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX)
            return 12;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON)
            return 18;
        return 8;
    }
    if (::lstrcmpiW(name.c_str(), L"Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_RIGHT && type != SS_CENTER)
            return -1; // pictures, rectangles, lines: no text
        wraps = true;
        return 0;
    }
    return -1; // edits and lists scroll their text
}

void expect_texts_fit(HWND dialog, const dialog_font& font, const std::string& where)
{
    const std::vector<control> list = controls_of(dialog);
    for (const control& c : list) {
        const std::wstring text = test::window_text(c.window);
        bool wraps = false;
        const int chrome = chrome_of(c.window, wraps);
        if (text.empty() || chrome < 0)
            continue;
        const int width = c.rect.right - c.rect.left, height = c.rect.bottom - c.rect.top;
        const SIZE need = font.measure(text, width - chrome, wraps);
        if (wraps)
            EXPECT_LE(need.cy, height) << where << ": control " << c.id << " needs " << need.cy << " of " << height
                                       << " pixels in height";
        else
            EXPECT_LE(need.cx + chrome, width) << where << ": control " << c.id << " needs " << need.cx + chrome
                                               << " of " << width << " pixels in width";
    }
    // No two controls overlap, group boxes and the frame's panel apart.
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            bool wraps = false;
            const auto container = [&](const control& c) {
                const LONG style = ::GetWindowLongW(c.window, GWL_STYLE);
                return (class_of(c.window) == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX)
                       || c.id == IDC_SIDE_BACKGROUND || c.id == IDC_SIDE_PICTURE
                       || (class_of(c.window) == L"Static" && chrome_of(c.window, wraps) < 0 && c.id == -1);
            };
            if (container(list[i]) || container(list[j]))
                continue;
            RECT overlap{};
            EXPECT_FALSE(::IntersectRect(&overlap, &list[i].rect, &list[j].rect))
                << where << ": controls " << list[i].id << " and " << list[j].id << " overlap";
        }
    }
}

RECT screen_rect_of(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

// The smallest screens in common use at each scale, taskbar included (40 pixels at 100 %):
// the frame must fit them whole.
struct smallest_screen {
    int dpi;
    int width, height;
};
constexpr smallest_screen smallest_screens[] = {{96, 1024, 768}, {120, 1366, 768}, {144, 1366, 768}, {192, 1920, 1080}};

void expect_frame_fits_screens(HWND frame, int dpi, const std::string& where)
{
    const RECT r = screen_rect_of(frame);
    const int width = r.right - r.left, height = r.bottom - r.top;
    for (const smallest_screen& screen : smallest_screens) {
        if (screen.dpi != dpi)
            continue;
        const int taskbar = ::MulDiv(40, dpi, 96);
        EXPECT_LE(width, screen.width) << where << ": the frame is wider than a " << screen.width << "x"
                                       << screen.height << " screen";
        EXPECT_LE(height, screen.height - taskbar) << where << ": the frame and the taskbar are taller than a "
                                                   << screen.width << "x" << screen.height << " screen";
    }
    // The screenshots show the whole frame only when it lies on the virtual screen.
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= ::GetSystemMetrics(SM_CXSCREEN)
                && r.bottom <= ::GetSystemMetrics(SM_CYSCREEN))
        << where << ": the frame (" << width << "x" << height << ") does not fit the test's screen ("
        << ::GetSystemMetrics(SM_CXSCREEN) << "x" << ::GetSystemMetrics(SM_CYSCREEN) << ")";
}

// The side picture fills its white panel as the template draws it at every scale: within 4
// dialog units of the panel's visible edges (3 at the sides and top, 4 at the bottom), and no
// blank white pixel on the screen in the panel beyond those margins.
void expect_picture_fills_panel(HWND frame, const dialog_font& font, const std::string& where)
{
    RECT client{};
    ::GetClientRect(frame, &client);
    ::MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT panel{};
    ::IntersectRect(&panel, &client, &static_cast<const RECT&>(screen_rect_of(::GetDlgItem(frame, IDC_SIDE_BACKGROUND))));
    const RECT picture = screen_rect_of(::GetDlgItem(frame, IDC_SIDE_PICTURE));
    const SIZE base = font.base_units();
    // Four dialog units, and a pixel for the dialog manager's rounding.
    const int across = base.cx + 1, down = base.cy / 2 + 1;
    RECT inside{};
    ASSERT_TRUE(::IntersectRect(&inside, &panel, &picture)) << where << ": the picture is outside its panel";
    EXPECT_TRUE(::EqualRect(&inside, &picture)) << where << ": the picture goes beyond its panel";
    EXPECT_LE(picture.left - panel.left, across) << where << ": blank margin left of the picture";
    EXPECT_LE(panel.right - picture.right, across) << where << ": blank margin right of the picture";
    EXPECT_LE(picture.top - panel.top, down) << where << ": blank margin above the picture";
    EXPECT_LE(panel.bottom - picture.bottom, down) << where << ": blank margin below the picture";

    const test::pixel_grid shot = test::capture_screen(panel);
    int blank = 0;
    for (int y = down; y < shot.height() - down; ++y) {
        for (int x = across; x < shot.width() - across; ++x)
            blank += shot.at(x, y) == test::white;
    }
    EXPECT_EQ(blank, 0) << where << ": " << blank << " blank white pixels in the panel of "
                        << shot.width() << "x" << shot.height() << " beside the picture";
}

// The flag of each language that has installer texts.
struct language_flag {
    const wchar_t* language;
    int icon;
};
constexpr language_flag language_flags[] = {{L"fr", IDI_FLAG_FRENCH},  {L"en", IDI_FLAG_ENGLISH},
                                            {L"de", IDI_FLAG_GERMAN},  {L"es", IDI_FLAG_SPANISH},
                                            {L"pt", IDI_FLAG_PORTUGUESE}, {L"tr", IDI_FLAG_TURKISH}};

// The language list shows the selected language's flag as the installer's icon draws it at
// 16x12 pixels at 100 %, scaled with the DPI, pixel for pixel, and its entries are tall
// enough for it.
void expect_flag_at_scale(HWND start_page, int dpi, const std::wstring& language, const std::string& where)
{
    const auto flag = std::find_if(std::begin(language_flags), std::end(language_flags),
                                   [&](const language_flag& f) { return language == f.language; });
    ASSERT_NE(flag, std::end(language_flags)) << where;
    const int width = ::MulDiv(16, dpi, 96), height = ::MulDiv(12, dpi, 96);
    const tal::unique_hmodule installer(
        ::LoadLibraryExW(test::installer_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(installer) << where << ": cannot read the installer's resources";
    const tal::unique_hicon icon(static_cast<HICON>(
        ::LoadImageW(installer.get(), MAKEINTRESOURCEW(flag->icon), IMAGE_ICON, width, height, 0)));
    ASSERT_TRUE(icon) << where;
    const HWND list = ::GetDlgItem(start_page, IDC_LANGUAGE);
    // The page opens with the focus in the list, which then draws its flag blended with the
    // selection's colour: the flag is compared as the list draws it without the focus.
    const HWND frame = ::GetParent(start_page);
    ::SendMessageW(frame, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(frame, IDOK)), TRUE);
    test::settle();
    const test::pixel_grid shown = test::capture_screen(screen_rect_of(list));
    ::SendMessageW(frame, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
    test::settle();
    EXPECT_TRUE(test::contains_pixels(shown, test::draw_icon(icon.get(), width, height)))
        << where << ": the language list does not show the flag at " << width << "x" << height << " pixels";
    const HWND inner = test::descendant_of_class(list, L"ComboBox");
    ASSERT_TRUE(inner) << where;
    for (const WPARAM item : {static_cast<WPARAM>(-1), WPARAM{0}})
        EXPECT_GE(::SendMessageW(inner, CB_GETITEMHEIGHT, item, 0), height)
            << where << ": the language list's items are lower than a flag";
}

// The title bar shows the application icon's own small image for the scale (16 pixels at
// 100 %), not a larger one shrunk: every opaque pixel of that image is on the screen in the
// caption. Wine answers WM_GETICON from another process with no icon, so the screen is asked.
void expect_title_bar_icon(HWND frame, int dpi, const std::string& where)
{
    const int size = ::MulDiv(16, dpi, 96);
    const tal::unique_hmodule installer(
        ::LoadLibraryExW(test::installer_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(installer) << where << ": cannot read the installer's resources";
    const tal::unique_hicon icon(static_cast<HICON>(
        ::LoadImageW(installer.get(), MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON, size, size, 0)));
    ASSERT_TRUE(icon) << where;
    const test::pixel_grid on_white = test::draw_icon(icon.get(), size, size, test::white);
    const test::pixel_grid on_black = test::draw_icon(icon.get(), size, size, 0);
    // The caption: from the window's top left corner down to the client area, 4 icons wide.
    RECT caption = screen_rect_of(frame);
    POINT client{0, 0};
    ::ClientToScreen(frame, &client);
    caption.bottom = client.y;
    caption.right = caption.left + 4 * size;
    const test::pixel_grid shown = test::capture_screen(caption);
    bool found = false;
    for (int top = 0; !found && top + size <= shown.height(); ++top) {
        for (int left = 0; !found && left + size <= shown.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < size; ++y) {
                for (int x = 0; same && x < size; ++x) {
                    // Only where the icon hides what is behind it.
                    if (on_white.at(x, y) == on_black.at(x, y))
                        same = shown.at(left + x, top + y) == on_white.at(x, y);
                }
            }
            found = same;
        }
    }
    EXPECT_TRUE(found) << where << ": the title bar does not show the icon's " << size << "-pixel image";
}

// The UI language that the run was given ("de", ...), or empty.
std::wstring ui_language()
{
    const wchar_t* language = _wgetenv(L"VANTREL_TEST_UI");
    return language ? language : L"";
}

TEST(Screenshots, EveryPageInTheUsersLanguage)
{
    const std::wstring language = ui_language();
    if (language.empty())
        GTEST_SKIP() << "runs with a UI language set through Wine's locale environment";
    const int dpi = test_dpi();
    const std::wstring prefix = language + L"-" + percent_of(dpi);
    const std::string name(prefix.begin(), prefix.end());
    const dialog_font font(dpi);
    const display_scale scale(dpi);

    test::wizard w;
    expect_frame_fits_screens(w.frame(), dpi, name + " frame");
    expect_title_bar_icon(w.frame(), dpi, name + " frame");
    const char* pages[] = {"start", "mode", "folder", "shortcuts", "installation"};
    for (int page = PAGE_START; page <= PAGE_INSTALL; ++page) {
        ASSERT_TRUE(w.wait_page(page)) << page;
        w.save_screenshot(prefix + L"-" + std::to_wstring(page) + L"-" + std::wstring(pages[page], pages[page] + strlen(pages[page])));
        expect_texts_fit(w.page(), font, name + " " + pages[page]);
        expect_texts_fit(w.frame(), font, name + " frame on " + pages[page]);
        if (page == PAGE_START) {
            expect_picture_fills_panel(w.frame(), font, name + " frame");
            expect_flag_at_scale(w.page(), dpi, language, name + " start");
        }
        if (page == PAGE_MODE)
            w.press_page(IDC_ADVANCED_MODE); // advanced, to see every page
        if (page < PAGE_INSTALL)
            w.next(); // on the installation page Next would install
    }

    ::PostMessageW(w.frame(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    const HWND about = test::wait_for_dialog(w.pid(), IDC_ABOUT_TITLE, 10000);
    ASSERT_TRUE(about);
    test::settle();
    test::screenshot(about, test::test_folder() + L"..\\screenshots\\" + prefix + L"-about.bmp");
    expect_texts_fit(about, font, name + " about");
    test::press(about, IDOK);
    test::settle();

    w.press_frame(IDCANCEL);
    const HWND confirm = test::wait_for_message_box(w.pid(), 10000);
    ASSERT_TRUE(confirm);
    test::screenshot(confirm, test::test_folder() + L"..\\screenshots\\" + prefix + L"-leave.bmp");
    test::press(confirm, IDYES);
    EXPECT_TRUE(w.ended(10000));
}

// The start page in the states that a previous installation gives it; the other pages read
// the same in every state.
struct previous_case {
    const char* name;
    const wchar_t* program; // the installed program's version module
};

class StartPageScreenshots : public ::testing::TestWithParam<previous_case> {};

TEST_P(StartPageScreenshots, TextsFitWithAPreviousInstallation)
{
    const std::wstring language = ui_language();
    if (language.empty())
        GTEST_SKIP() << "runs with a UI language set through Wine's locale environment";
    const int dpi = test_dpi();
    const std::wstring prefix = language + L"-" + percent_of(dpi);
    const std::string name = std::string(prefix.begin(), prefix.end()) + " start page, " + GetParam().name;
    const dialog_font font(dpi);
    const display_scale scale(dpi);
    const test::installed_product previous(GetParam().program);
    test::wizard w;
    ASSERT_TRUE(w.wait_page(PAGE_START));
    w.save_screenshot(prefix + L"-0-start-" + std::wstring(GetParam().name, GetParam().name + strlen(GetParam().name)));
    expect_texts_fit(w.page(), font, name);
    expect_texts_fit(w.frame(), font, name + ", frame");
    EXPECT_TRUE(w.leave());
}

INSTANTIATE_TEST_SUITE_P(States, StartPageScreenshots,
                         ::testing::Values(previous_case{"same-version", L"program_7_5_1_1.dll"},
                                           previous_case{"older-version", L"program_7_5_0_9.dll"},
                                           previous_case{"newer-version", L"program_8_0_0_0.dll"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Puts the installation's 100 % back after the scaled runs, even when one of them was killed
// before its own cleanup (a timeout). ctest runs it as the scaled runs' cleanup fixture.
TEST(DisplayScale, BackTo100Percent)
{
    tal::unique_hkey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, desktop_key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
    const DWORD dpi = 96;
    ASSERT_EQ(::RegSetValueExW(key.get(), log_pixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi),
              ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value;
    ASSERT_EQ(::RegQueryValueExW(key.get(), log_pixels, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 96u);
}

} // namespace
