// The end of a run shows its final state in place: the installation page is never hidden and
// shown again, and no button of the frame is ever without its text. Watched from inside the
// wizard's thread by a hook, and from outside by looking at the windows as often as possible.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "helper_process.h"
#include "holders/handles.h"
#include "installation_fixture.h"
#include "message_watch.h"
#include "wizard_driver.h"

namespace {

using test::Installation;

// What a look at the windows, again and again from another thread, ever saw go wrong.
class window_watcher {
public:
    window_watcher(HWND frame, HWND page) : frame_(frame), page_(page), thread_([this] { watch(); }) {}
    ~window_watcher() { stop(); }
    window_watcher(const window_watcher&) = delete;
    window_watcher& operator=(const window_watcher&) = delete;

    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

    long looks = 0;
    long page_hidden = 0;
    long empty_caption = 0;

private:
    void watch()
    {
        while (running_) {
            ++looks;
            if (!::IsWindowVisible(page_))
                ++page_hidden;
            for (const int id : {IDC_BACK, IDOK, IDCANCEL}) {
                // The caption the system keeps: read without a message the busy wizard would answer late.
                wchar_t text[64] = {};
                if (::InternalGetWindowText(::GetDlgItem(frame_, id), text, 64) == 0)
                    ++empty_caption;
            }
        }
    }

    HWND frame_;
    HWND page_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

TEST_F(Installation, TheEndOfARunShowsItsFinalStateInPlace)
{
    const tal::unique_handle section(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                          sizeof(message_watch_counts), message_watch_section));
    ASSERT_TRUE(section);
    const unique_mapped_view view(::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(message_watch_counts)));
    ASSERT_TRUE(view);
    auto* counts = static_cast<message_watch_counts*>(view.get());
    *counts = {};

    test::wizard w;
    w.next();
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
    const HWND page = w.page();
    counts->frame = static_cast<LONG>(reinterpret_cast<LONG_PTR>(w.frame()));
    counts->page = static_cast<LONG>(reinterpret_cast<LONG_PTR>(page));

    const tal::unique_hmodule library(::LoadLibraryW((test::test_folder() + L"message_watch.dll").c_str()));
    ASSERT_TRUE(library);
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(::GetProcAddress(library.get(), message_watch_procedure)));
    ASSERT_TRUE(procedure);
    const HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, procedure, library.get(),
                                           ::GetWindowThreadProcessId(w.frame(), nullptr));
    ASSERT_TRUE(hook);
    {
        window_watcher watcher(w.frame(), page);
        w.next(); // Install
        ASSERT_TRUE(test::wait_run_end(w));
        // The moments right after the run's end, while the wizard settles.
        test::settle();
        watcher.stop();
        EXPECT_GT(watcher.looks, 100);
        EXPECT_EQ(watcher.page_hidden, 0) << "of " << watcher.looks << " looks";
        EXPECT_EQ(watcher.empty_caption, 0) << "of " << watcher.looks << " looks";
    }
    ::UnhookWindowsHookEx(hook);

    // The hook ran in the wizard: it saw the captions change from Install and Cancel.
    EXPECT_GT(counts->messages, 0);
    EXPECT_GE(counts->captions, 2);
    EXPECT_EQ(counts->page_hides, 0);
    EXPECT_EQ(counts->page_shows, 0);
    EXPECT_EQ(counts->empty_captions, 0);

    // The final state: the page's data saved, the buttons recomputed.
    EXPECT_TRUE(::IsWindowVisible(page));
    EXPECT_EQ(w.page(), page);
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Next  >");
    EXPECT_EQ(test::item_text(w.frame(), IDCANCEL), L"Exit");
    EXPECT_FALSE(test::item_enabled(w.frame(), IDC_BACK));
    EXPECT_TRUE(test::item_enabled(w.frame(), IDOK));
    EXPECT_EQ(test::item_text(page, IDC_STATUS), L"Click on 'Next' to continue.");
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_END));
    w.press_frame(IDCANCEL);
    EXPECT_TRUE(w.ended(10000));
}

} // namespace
