/*
 * Finds the runs recorded in the run register whose installer ended before they finished, undoes
 * them, and turns the outcome into one message. undo_interrupted_runs first forgets the folders
 * that are gone, then calls recover_run on each recorded folder, tallying the outcomes.
 * interrupted_runs_message reads that tally: a failure outranks paths left in place, which in turn
 * outrank plain success. run_folder_path names a run's temporary folder, preferring the Windows
 * folder's Temp.
 */
#include "app/interrupted_runs.h"

#include <shlwapi.h>

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/product.h"
#include "state/run_recovery.h"
#include "state/run_register.h"
#include "support/error_box.h"
#include "support/path.h"
#include "support/temporary_folder.h"

std::wstring run_folder_path(const std::wstring& name, DWORD& error)
{
    const std::wstring windows = tal::windows_folder();
    const std::wstring temp = windows.empty() ? std::wstring() : tal::append_path(windows, L"Temp");
    // When the Windows Temp folder is missing, or no path fits in it, the system's temporary path
    // decides both the result and the error.
    if (!temp.empty() && ::PathIsDirectoryW(temp.c_str())) {
        const std::wstring path =
            tal::choose_temporary_path(temp + L"\\", windows, name, error, tal::temporary_folder_room);
        if (!path.empty())
            return path;
    }
    return tal::temporary_path_for(name, error);
}

interrupted_runs_outcome undo_interrupted_runs(const std::wstring& register_key, const std::wstring& product_key_name)
{
    interrupted_runs_outcome outcome;
    const recorded_runs runs = read_recorded_runs(register_key);
    // A folder that is gone or was replaced is no run's any more.
    for (const std::wstring& folder : runs.gone)
        forget_run_folder(register_key, folder);
    // Runs never overlap, since each held the installer lock while it changed the machine:
    // each is undone on its own.
    for (const std::wstring& folder : runs.folders) {
        DWORD error = ERROR_SUCCESS;
        std::vector<std::wstring> left;
        // Paths that could not be put back are gathered across all runs, whatever each run's
        // outcome.
        const run_recovery recovery = recover_run(folder, product_key_name, error, &left);
        outcome.left_in_place.insert(outcome.left_in_place.end(), left.begin(), left.end());
        switch (recovery) {
        case run_recovery::undone:
            ++outcome.undone;
            forget_run_folder(register_key, folder);
            break;
        case run_recovery::set_aside:
            // Undone; what is still held waits in the folder, which stays recorded, for a later start.
            ++outcome.undone;
            break;
        case run_recovery::committed:
        case run_recovery::ended: forget_run_folder(register_key, folder); break;
        // left_over, like live and not_a_run, keeps its folder recorded and is counted nowhere.
        case run_recovery::left_over: break;
        case run_recovery::failed:
            ++outcome.failed;
            // Only the first failure's error is kept: failures with 5 and then 32 report 5.
            if (outcome.error == ERROR_SUCCESS)
                outcome.error = error;
            break;
        case run_recovery::live:
        case run_recovery::not_a_run: break;
        }
    }
    return outcome;
}

interrupted_runs_outcome undo_interrupted_runs()
{
    return undo_interrupted_runs(GetRunRegisterKey(), GetProductKeyName());
}

std::wstring interrupted_runs_message(const interrupted_runs_outcome& outcome)
{
    if (outcome.failed > 0)
        return FormatLocalizedMessage(MSG_INTERRUPTED_RUN_NOT_UNDONE,
                                      {GetProductName(true), tal::system_message_text(outcome.error, 0)});
    // Two paths left in place give two lines joined by CRLF, each the undoing text followed by the
    // step-failed text.
    if (!outcome.left_in_place.empty()) {
        std::wstring lines;
        for (const std::wstring& path : outcome.left_in_place)
            lines += (lines.empty() ? L"" : L"\r\n") + FormatLocalizedMessage(MSG_UNDOING, {path})
                     + LoadLocalizedString(MSG_STEP_FAILED);
        return FormatLocalizedMessage(MSG_INTERRUPTED_RUN_PARTLY_UNDONE, {GetProductName(true), lines});
    }
    if (outcome.undone > 0)
        return FormatLocalizedMessage(MSG_INTERRUPTED_RUN_UNDONE, {GetProductName(true)});
    // With nothing undone, failed or left in place, the text is empty, and UndoInterruptedRuns
    // shows no box for it.
    return {};
}
